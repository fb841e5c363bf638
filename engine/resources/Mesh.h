// Mesh: an unindexed triangle list read from a BMESH or text mesh file.
#pragma once

#include <cstdint>

#include "engine/Vec4.h"
#include "engine/resources/Resource.h"

class Mesh : public Resource {
public:
    MeshVert* verts = nullptr;  // owned; every three consecutive vertices form a triangle
    int32_t vertCount = 0;

    Mesh();
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh&) = delete;
    ~Mesh() override;

    // Replaces the array by n default vertices.
    void Allocate(int32_t n);
    bool Load(const char* path) override;
};

// Whether the path names a BMESH file (rather than a text mesh).
bool isBmeshPath(const char* path);
