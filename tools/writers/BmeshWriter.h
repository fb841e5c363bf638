// BmeshWriter: encodes triangle lists as BMESH files (a little-endian vertex
// count, then per vertex eight floats: position, normal, u, v).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Vec4.h"

namespace bmeshw {

// The file bytes of an unindexed triangle list: 4 + 32 * verts.size() bytes.
// The w components of position and normal are not stored.
std::vector<uint8_t> encodeBmesh(const std::vector<MeshVert>& verts);
// Writes encodeBmesh(verts) to `path`; false when the file cannot be
// written completely (nothing half-written is left).
bool writeBmesh(const std::vector<MeshVert>& verts, const std::string& path);

}  // namespace bmeshw
