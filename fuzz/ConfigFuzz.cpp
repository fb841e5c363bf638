// Fuzz target: any bytes as the configuration file, then the lookups the
// program makes and a walk over every entry.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/Config.h"
#include "engine/Log.h"
#include "fuzz/FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    logSetSink([](const char*) {});
    readConfig(fuzz::scratchFile(data, size, ".ini"));
    for (const char* key : {"Width", "Height", "Fullscreen", ""}) configLookup(key);
    for (int32_t i = 0; i < configCount(); ++i) {
        const ConfigEntry* e = configEntry(i);
        if (std::strlen(e->name) > CONFIG_KEY_CHARS) __builtin_trap();
        configLookup(e->name);
    }
    configClear();
    return 0;
}
