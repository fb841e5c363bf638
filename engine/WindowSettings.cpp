// The window settings read from the configuration table.
#include "engine/WindowSettings.h"

#include "engine/Config.h"

// Starts from `defaults` and replaces Width, Height, Fullscreen and KeepAspect wherever the lookup
// is not -1, so a configured -1 cannot be set. Without a loaded table, the defaults come back
// unchanged.
WindowSettings readWindowSettings(const WindowSettings& defaults) {
    WindowSettings settings = defaults;
    if (!configLoaded()) return settings;
    int32_t value = configLookup("Width");
    if (value != -1) settings.width = value;
    value = configLookup("Height");
    if (value != -1) settings.height = value;
    value = configLookup("Fullscreen");
    if (value != -1) settings.fullscreen = (value & 0xff) != 0;
    value = configLookup("KeepAspect");
    if (value != -1) settings.keepAspect = value != 0;
    return settings;
}
