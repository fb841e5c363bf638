// Resource: the abstract base of every asset the ResourceManager owns.
#pragma once

#include <cstdint>

enum ResourceKind : int32_t {
    RES_IMAGE = 1,
    RES_MESH = 2,
    RES_SPRITE = 3,
    RES_SOUND = 4,
};

class Resource {
public:
    int32_t kind = 0;

    virtual ~Resource() = default;
    // Reads the resource from `path`; true when it was read. A failed load
    // leaves a usable, possibly empty object.
    virtual bool Load(const char* path) = 0;
};
