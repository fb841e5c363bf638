// The platform of the system the program was built for (Win32 on Windows,
// SDL2 elsewhere), and what its implementations share.
#pragma once

#include <cstdint>

#include "engine/Vec4.h"
#include "platform/Platform.h"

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

// The window's title, its class (the X11 class and app name on SDL) and the
// caption of every error message box.
constexpr const char* WINDOW_TITLE = "divizev - vazurud baguette";
constexpr const char* WINDOW_CLASS = "DivizevEngine";
constexpr const char* ERROR_CAPTION = "Error";

// Virtual-key codes the key table holds (0..255).
constexpr int VIRTUAL_KEY_COUNT = 256;

// What the Win32 and SDL platforms do alike: the key table and mouse record
// their event handling fills, and the sound operations, which go to the
// shared mixer. The window, context, pump and clock are each system's own.
class NativePlatform : public Platform {
public:
    bool IsKeyDown(unsigned char key) override { return keyTable[key] != 0; }
    bool GetMouse(Vec4* position, Vec4* buttons) override;
    bool StartAudio(int sampleRate, int unused) override;
    int AddSound(Sound* sound, float volume) override;
    void RemoveSound(int channel) override;
    void SetSoundVolume(float volume, int channel) override;

protected:
    // Records virtual key `vk` as down or up.
    void SetKey(uint8_t vk, bool down) { keyTable[vk] = down ? 1 : 0; }

    MouseRecord mouse;

private:
    uint8_t keyTable[VIRTUAL_KEY_COUNT] = {};
};
