// SdlPlatform: the Platform on SDL2: one window with a GL context, the event
// pump filling the input record, the millisecond clock, and the
// sound operations forwarded to the mixer. Main thread only.
#pragma once

#include <cstdint>

#include "platform/Native.h"
#include "platform/Platform.h"

// A new SdlPlatform for the Base's platform factory. Constructing it touches
// neither SDL nor the window system.
Platform* createSdlPlatform();
// The same with an OpenGL ES 2.0 context in the window, for the renderer on
// ES 2.0 shaders; a system without one fails OpenWindow with a log line.
Platform* createSdlGles2Platform();

// Shows a window-system message box; the default one shows SDL's simple
// message box and waits for it to be dismissed. While any box shows, SIGINT
// and SIGTERM take their default action: they end the program. Both arguments are fixed
// texts ("Display Mode Not Compatible", "Error").
using MessageBoxHook = void (*)(const char* text, const char* caption);
// Replaces the message box (tests and unattended runs); null restores the
// default.
void sdlSetMessageBoxHook(MessageBoxHook hook);

// The Windows virtual-key number of an SDL keycode (Escape 27, Return 13,
// letters 65-90, ...), or 0 for keys without one.
int sdlKeyToVirtualKey(int32_t keycode);
