// The platform of the system the program was built for (Win32 on Windows,
// SDL2 elsewhere), and what its implementations share.
#pragma once

#include <cstdint>

class Platform;

// A new platform for the Base's platform factory. Constructing it touches
// neither the window system nor the sound device.
Platform* createNativePlatform();

// Makes the folder that holds the running program the working directory when
// the working directory has no data/ folder, so the program finds its
// divizev.ini and data/ from wherever it is started. Main thread, at start.
void enterProgramFolder();

// Milliseconds of a counter reading at `frequency` counts per second,
// truncated; 0 while the frequency is unknown (0). Exact for every counter.
uint64_t countsToMilliseconds(uint64_t counter, uint64_t frequency);

// The largest width or height OpenWindow accepts.
constexpr int MAX_WINDOW_SIDE = 16384;
