#pragma once
// Where the windows keep their places and sizes between runs: the program's own
// folder of settings (~/.config/vlm/Velmora.conf), with what an earlier version
// kept under the framework's default organisation name carried over once.

// Names the store; call once the application object exists, before any window opens.
void UseWindowPlaces();
