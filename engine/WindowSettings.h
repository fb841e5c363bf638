// The window settings of the configuration file ("Width", "Height",
// "Fullscreen", "KeepAspect") with their defaults: one reader for the Base's
// start-up and for the video capture. Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t DEFAULT_WINDOW_WIDTH = 800;
constexpr int32_t DEFAULT_WINDOW_HEIGHT = 600;

struct WindowSettings {
    int32_t width = DEFAULT_WINDOW_WIDTH;    // "Width"
    int32_t height = DEFAULT_WINDOW_HEIGHT;  // "Height"
    bool fullscreen = false;                 // low 8 bits of "Fullscreen" non-zero
    bool keepAspect = true;                  // frames keep 4:3 unless "KeepAspect" is 0
};

// `defaults` with every key the configuration table sets (not -1) in its
// place; `defaults` alone when no table has been read. Values are taken as
// they are, without a range test.
WindowSettings readWindowSettings(const WindowSettings& defaults = WindowSettings());
