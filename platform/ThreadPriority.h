#pragma once
// What stands in for starting a worker thread "above normal": the calling
// thread asks for one nice step more than it has. Without the privilege the
// request is refused and the thread keeps its priority, which is fine.
void AskForAboveNormalPriority();
