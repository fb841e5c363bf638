// The platform of the system the program was built for (Win32 on Windows,
// SDL2 elsewhere), and what its implementations share.
#pragma once

#include <cstdint>

#include "engine/Vec4.h"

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

// Whether OpenWindow can make a window of w x h (1..MAX_WINDOW_SIDE on each
// side); logs why not.
bool windowSizeAllowed(int w, int h);

// The pointer and buttons as the window procedure last saw them.
struct MouseRecord {
    int32_t x = 0, y = 0;  // client pixels, origin top left
    uint8_t left = 0, middle = 0, right = 0;
    float wheel = 0.0f;  // last wheel turn, +1 per notch away from the user

    // GetMouse: position (x, y, 0, 1); buttons (left, middle, right, wheel),
    // each button 1 or 0. Either pointer may be null.
    void Report(Vec4* position, Vec4* buttons) const;
};
