// What the native desktop platforms (Win32 on Windows, SDL2 elsewhere) share:
// the program-folder lookup, the clock arithmetic, window limits and names,
// and the NativePlatform base with its input record and sound operations.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Vec4.h"
#include "platform/Input.h"
#include "platform/Platform.h"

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

// The window's title, its class (the X11 class and app name on SDL) and the
// caption of every error message box.
constexpr const char* WINDOW_TITLE = "divizev - vazurud baguette";
constexpr const char* WINDOW_CLASS = "DivizevEngine";
constexpr const char* ERROR_CAPTION = "Error";

// The title a window opens with: WINDOW_TITLE, or the one the program set
// before (a greeting of one's own names its own words). Main thread.
const char* windowTitle();
void setWindowTitle(const std::string& title);

// What the Win32 and SDL platforms do alike: the input record their event
// handling fills, and the sound operations, which go to the shared mixer.
// The window, context, pump and clock are each system's own.
class NativePlatform : public Platform {
public:
    bool IsKeyDown(unsigned char key) override { return input.IsKeyDown(key); }
    bool GetMouse(Vec4* position, Vec4* buttons) override;
    bool StartAudio(int sampleRate, int unused) override;
    int AddSound(Sound* sound, float volume) override;
    void RemoveSound(int channel) override;
    void SetSoundVolume(float volume, int channel) override;

protected:
    InputRecord input;
};
