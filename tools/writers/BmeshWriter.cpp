// BmeshWriter: BMESH encoding of unindexed triangle lists.
#include "tools/writers/BmeshWriter.h"

#include <cstring>

#include "files/OutputFile.h"

namespace bmeshw {
namespace {

// Stores the value little-endian, low byte first; 0x01020304 becomes the bytes 04 03 02 01.
void putU32(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
    at[3] = uint8_t(value >> 24);
}

// Copies the float's bit pattern through memcpy and writes it as a little-endian 32-bit word.
void putFloat(uint8_t* at, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    putU32(at, bits);
}

}  // namespace

std::vector<uint8_t> encodeBmesh(const std::vector<MeshVert>& verts) {
    // Four bytes of vertex count, then 32 bytes per vertex; three vertices give 100 bytes.
    std::vector<uint8_t> out(4 + 32 * verts.size());
    putU32(out.data(), uint32_t(verts.size()));
    uint8_t* at = out.data() + 4;
    for (const MeshVert& v : verts) {
        // The field order here is the file's per-vertex layout.
        const float fields[8] = {v.position.x, v.position.y, v.position.z, v.normal.x,
                                 v.normal.y,   v.normal.z,   v.u,          v.v};
        for (float f : fields) {
            putFloat(at, f);
            at += 4;
        }
    }
    return out;
}

bool writeBmesh(const std::vector<MeshVert>& verts, const std::string& path) {
    return writers::saveFile(encodeBmesh(verts), path);
}

}  // namespace bmeshw
