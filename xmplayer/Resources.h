// Data resources of the running executable, the replayer's third module
// source: RCDATA resources on Windows; elsewhere byte blocks linked into the
// program (divizev_embed_resource in CMake), each registered under its name.
#pragma once

#include <cstdint>

namespace xm {

// The bytes and size of the data resource `name` (a string, or an integer
// identifier below 65,536 cast to a pointer) in `module` (0 = the running
// executable). False when there is no such resource. Any thread.
bool findResource(const void* name, intptr_t module, const uint8_t** data, uint32_t* size);

// A block of bytes linked into the program under a name; constructed by the
// generated registration of each embedded file, before main.
struct EmbeddedResource {
    EmbeddedResource(const char* name, const uint8_t* begin, const uint8_t* end);
    const char* name;
    const uint8_t* begin;
    const uint8_t* end;
    const EmbeddedResource* next;
};

}  // namespace xm
