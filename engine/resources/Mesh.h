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

    // Replaces the array by n default vertices (u, v = 0); n <= 0 leaves
    // no array and a count of 0.
    void Allocate(int32_t n);
    // Reads a BMESH file (by the path's extension, see isBmeshPath) or a text
    // mesh file; false when the file cannot be opened or its vertex count
    // cannot be right, leaving an empty mesh.
    bool Load(const char* path) override;
};

// Whether the path names a BMESH file (rather than a text mesh): the text
// after the path's last '.' is "BMESH" in any letter case.
bool isBmeshPath(const char* path);
