// ResourceManager: creates, loads and owns every resource until process exit.
#pragma once

#include <cstdint>

#include "engine/resources/Resource.h"

constexpr int32_t MAX_RESOURCES = 1000;

class ResourceManager {
public:
    Resource** items;
    int32_t capacity;
    int32_t count;

    ResourceManager();
    ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Creates a resource of `kind` and loads it from `path`. A failed load
    // is logged and still returns (and keeps) the resource; null only for an
    // unknown kind or full storage.
    Resource* Load(int32_t kind, const char* path);
    // Stores a copy of `source`; null when storage is full.
    Resource* AddCopy(Resource* source);
};

// The one global manager.
extern ResourceManager resourceManager;
