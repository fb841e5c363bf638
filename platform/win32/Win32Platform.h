// Win32Platform: the Platform on Win32, WGL and WinMM: the window of class
// "DivizevEngine" with its GL context and display-mode switch, the message
// pump filling the input record, the performance-counter clock,
// and the sound operations forwarded to the mixer. Main thread only.
#pragma once

#include "platform/Native.h"
#include "platform/Platform.h"

// A new Win32Platform for the Base's platform factory. Constructing it
// touches neither the window system nor the sound device.
Platform* createWin32Platform();

// Shows a message box; the default one is MessageBoxA with an OK button.
// Both arguments are fixed texts ("Display Mode Not Compatible", "Error").
using Win32MessageBox = void (*)(const char* text, const char* caption);
// Replaces the message box (tests and unattended runs); null restores the
// default.
void win32SetMessageBoxHook(Win32MessageBox hook);

// Whether an address wglGetProcAddress returned can be called: null and the
// values 1, 2, 3 and -1, which some drivers return for a name they lack, cannot.
bool win32ProcAddressUsable(const void* address);
// The GL or WGL function `name` of the current context, or null when the
// driver has none.
void* win32GlProcAddress(const char* name);
