// Fuzz targets: any bytes as a BMESH file (MESH_EXTENSION ".bmesh") or as a
// text mesh file (".txt"); the build makes one target of each.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/Log.h"
#include "engine/resources/Mesh.h"
#include "fuzz/FuzzFile.h"

namespace {

// A text mesh may count up to about a million vertices it has no lines for,
// which costs tens of milliseconds of allocation and copying under the
// sanitizers and nothing but more of the same loop. The target passes over
// counts above this, so the fuzzer spends its time on the parsing; the unit
// tests hold the large counts and the bound.
constexpr long long FUZZ_MAX_TEXT_VERTICES = 1 << 16;

bool countTooLargeToFuzz(const uint8_t* data, size_t size) {
    if (std::strcmp(MESH_EXTENSION, ".txt") != 0) return false;
    char first[256] = {};
    std::memcpy(first, data, size < sizeof first - 1 ? size : sizeof first - 1);
    return std::strtoll(first, nullptr, 10) > FUZZ_MAX_TEXT_VERTICES;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    logSetSink([](const char*) {});
    if (countTooLargeToFuzz(data, size)) return 0;
    Mesh mesh;
    if (mesh.Load(fuzz::scratchFile(data, size, MESH_EXTENSION))) {
        // Every vertex the count claims must be readable, and a copy too.
        volatile float sum = 0;
        for (int32_t i = 0; i < mesh.vertCount; ++i) sum = sum + mesh.verts[i].position.x;
        Mesh copy(mesh);
    }
    return 0;
}
