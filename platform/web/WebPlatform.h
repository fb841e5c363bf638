// WebPlatform: the Platform of the browser build over emscripten's html5.h:
// one canvas with a WebGL 1 context; keys, pointer, wheel, focus loss and the
// page's resizes queued from the page's events into the input record, all
// handled in each PumpMessages; the page's show clock in milliseconds (the
// music being heard while it plays). Browser main thread only.
#pragma once

#include "platform/Platform.h"

// The id of the canvas the platform draws into.
constexpr const char* WEB_CANVAS = "#divizev";
// The most pixels the canvas' backing store gets: the 4:3 picture at
// 1280 x 960. A phone held upright at density 3 (1170 x 878) stays within it
// at its full density; larger screens and densities are drawn at this size
// and scaled up by the browser, which keeps a phone-class GPU at 60 frames per
// second (every frame fills each pixel several times over). The page sizes
// the canvas by it (it learns it from divizevPageFacts).
constexpr int WEB_PIXEL_BUDGET = 1280 * 960;

class WebPlatform : public Platform {
public:
    // Forgets held keys and buttons and the events not yet handled, so that
    // a new run starts with none down (the releases of the keys that ended
    // the last run came while nothing pumped).
    virtual void ForgetInput() = 0;
};

// A new WebPlatform for the Base's platform factory; it touches nothing of
// the page until OpenWindow.
WebPlatform* createWebPlatform();

// The canvas' drawable size now, as the page sizes it (its CSS size times
// the device pixel ratio, within the page's pixel budget), at least 1 x 1.
void webCanvasDrawableSize(int* width, int* height);
