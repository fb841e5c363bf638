// Fuzz targets: any bytes as a BMESH file (MESH_EXTENSION ".bmesh") or as a
// text mesh file (".txt"); the build makes one target of each.
#include <cstddef>
#include <cstdint>

#include "engine/Log.h"
#include "engine/resources/Mesh.h"
#include "fuzz/FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    logSetSink([](const char*) {});
    Mesh mesh;
    if (mesh.Load(fuzz::scratchFile(data, size, MESH_EXTENSION))) {
        // Every vertex the count claims must be readable, and a copy too.
        volatile float sum = 0;
        for (int32_t i = 0; i < mesh.vertCount; ++i) sum = sum + mesh.verts[i].position.x;
        Mesh copy(mesh);
    }
    return 0;
}
