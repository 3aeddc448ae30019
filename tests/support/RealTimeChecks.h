#pragma once
// ThreadSanitizer slows every thread several times over, and on a small
// machine the sound then runs dry now and then. Its runs of the real-sound
// tests look for races; sample-exact playback is checked by the other builds.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kPlaybackIsRealTime = false;
#else
inline constexpr bool kPlaybackIsRealTime = true;
#endif
