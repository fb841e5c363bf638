// WebPlatform: the Platform of the browser build over emscripten's html5.h:
// one canvas with a WebGL 1 context, keys, pointer and wheel queued from the
// page's events and handled one per PumpMessages, resizes that keep the
// drawable at the canvas' size times the device pixel ratio, and the
// millisecond clock (real, or stepped a fixed amount per presented frame).
// Browser main thread only.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

// The id of the canvas the platform draws into.
constexpr const char* WEB_CANVAS = "#divizev";

// A new WebPlatform for the Base's platform factory; it touches nothing of
// the page until OpenWindow.
Platform* createWebPlatform();

// The canvas' drawable size now: its CSS size times the device pixel ratio,
// rounded, at least 1 x 1.
void webCanvasDrawableSize(int* width, int* height);

// Clock of the platform made last: `fps` > 0 makes GetTime return
// frames x 1000 / fps, counting presented frames from 0 (the video capture's
// clock); 0 returns to the real clock. Also forgets held keys and buttons,
// so a new run starts with none down.
void webRestartClock(int32_t fps);
