// Data resources of the running executable: FindResource on Windows, the
// list of embedded byte blocks elsewhere.
#include "xmplayer/Resources.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <strings.h>

#include <cstdio>
#endif

namespace xm {

namespace {
// Constant-initialised, so registrations may run in any order before main.
const EmbeddedResource* embedded = nullptr;
}  // namespace

EmbeddedResource::EmbeddedResource(const char* name, const uint8_t* begin, const uint8_t* end)
    : name(name), begin(begin), end(end), next(embedded) {
    embedded = this;
}

#ifdef _WIN32

bool findResource(const void* name, intptr_t module, const uint8_t** data, uint32_t* size) {
    if (name == nullptr) return false;
    HMODULE owner = module == 0 ? GetModuleHandleA(nullptr) : reinterpret_cast<HMODULE>(module);
    HRSRC found = FindResourceA(owner, static_cast<LPCSTR>(name), MAKEINTRESOURCEA(10));  // RCDATA
    if (found == nullptr) return false;
    HGLOBAL loaded = LoadResource(owner, found);
    if (loaded == nullptr) return false;
    *data = static_cast<const uint8_t*>(LockResource(loaded));
    *size = SizeofResource(owner, found);
    return *data != nullptr;
}

#else

namespace {
// An identifier rather than a name, as Windows tells them apart.
bool isIntegerName(const void* name) {
    return reinterpret_cast<uintptr_t>(name) < 0x10000;
}
}  // namespace

bool findResource(const void* name, intptr_t module, const uint8_t** data, uint32_t* size) {
    if (name == nullptr || module != 0) return false;
    // Names compare without regard to case, as resource names do; an integer
    // identifier matches the name written as its decimal number.
    char number[8];
    const char* wanted = static_cast<const char*>(name);
    if (isIntegerName(name)) {
        std::snprintf(number, sizeof number, "%u",
                      static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)));
        wanted = number;
    }
    for (const EmbeddedResource* entry = embedded; entry != nullptr; entry = entry->next) {
        if (strcasecmp(entry->name, wanted) == 0) {
            *data = entry->begin;
            *size = static_cast<uint32_t>(entry->end - entry->begin);
            return true;
        }
    }
    return false;
}

#endif

}  // namespace xm
