// Mesh: the vertex array and its two file formats, BMESH (raw little-endian
// records) and the text mesh ("Meshdump" lines).
#include "engine/resources/Mesh.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/Log.h"
#include "engine/resources/FileBytes.h"

namespace {

constexpr size_t BMESH_RECORD_BYTES = 32;
// Longest piece of a text mesh line taken in one read.
constexpr int TEXT_LINE_CHARS = 254;
// Vertices a text mesh may count beyond its lines (they keep their default
// values): about 40 MB, so a count the file cannot describe stays bounded.
constexpr uint64_t TEXT_SPARE_VERTICES = 1 << 20;

// The refusal of a vertex count the file cannot hold.
void logBadCount(const char* path, long long count) {
    logMessage("Error: Bad vertex count %lld in mesh file %s \n", count, path);
}

// Parses a decimal integer like "%d"; false when there is none or it does
// not fit 32 bits.
bool parseCount(const char* text, int32_t& out) {
    const char* p = text;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p != '+' && *p != '-' && !std::isdigit(static_cast<unsigned char>(*p))) return false;
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(p, &end, 10);
    if (end == p || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

Mesh::Mesh() {
    kind = RES_MESH;
}

Mesh::Mesh(const Mesh& other) : Resource(other) {
    kind = RES_MESH;
    if (other.verts != nullptr && other.vertCount > 0) {
        Allocate(other.vertCount);
        if (verts != nullptr)
            std::memcpy(verts, other.verts, sizeof(MeshVert) * static_cast<size_t>(vertCount));
    }
}

Mesh::~Mesh() {
    delete[] verts;
}

void Mesh::Allocate(int32_t n) {
    delete[] verts;
    verts = nullptr;
    vertCount = 0;
    if (n <= 0) return;
    verts = new (std::nothrow) MeshVert[static_cast<size_t>(n)]();
    if (verts != nullptr) vertCount = n;
}

bool isBmeshPath(const char* path) {
    if (path == nullptr) return false;
    const char* dot = std::strrchr(path, '.');
    if (dot == nullptr) return false;
    const char* want = "BMESH";
    const char* p = dot + 1;
    for (; *p != '\0' && *want != '\0'; ++p, ++want) {
        if (std::toupper(static_cast<unsigned char>(*p)) != *want) return false;
    }
    return *p == '\0' && *want == '\0';
}

namespace {

bool loadBmesh(Mesh& mesh, const char* path) {
    std::vector<uint8_t> bytes;
    if (!resources::readFileBytes(path, bytes)) {
        logMessage("Error: Can't open mesh file %s \n", path);
        return false;
    }
    resources::ByteReader reader(bytes.data(), bytes.size());
    int32_t count = 0;
    if (!reader.ReadI32(count)) {
        logMessage("Error: Mesh file %s is too short \n", path);
        return false;
    }
    // The count must fit the records the file really holds; it is checked
    // before anything is allocated.
    if (count < 0 || static_cast<size_t>(count) > reader.Remaining() / BMESH_RECORD_BYTES) {
        logBadCount(path, count);
        return false;
    }
    mesh.Allocate(count);
    if (mesh.vertCount != count) return false;
    for (int32_t i = 0; i < count; ++i) {
        MeshVert& v = mesh.verts[i];
        float f[8] = {};
        for (float& value : f) reader.ReadF32(value);  // in bounds: checked above
        v.position = Vec4(f[0], f[1], f[2], 1.0f);
        v.normal = Vec4(f[3], f[4], f[5], 1.0f);
        v.u = f[6];
        v.v = f[7];
    }
    logMessage("Meshdump successful..\n");
    return true;
}

bool loadTextMesh(Mesh& mesh, const char* path) {
    uint64_t fileBytes = 0;
    std::FILE* file = resources::openFile(path, true, resources::MAX_ASSET_BYTES, &fileBytes);
    if (file == nullptr) {
        logMessage("Error: Can't open mesh file %s \n", path);
        return false;
    }

    char line[TEXT_LINE_CHARS + 1];
    int32_t count = 0;
    if (std::fgets(line, sizeof line, file) != nullptr) parseCount(line, count);
    // Missing lines leave default vertices, so a count beyond the lines is
    // valid; only a negative one, or one far beyond a vertex per byte of the
    // file, is refused before allocating.
    if (count < 0 || static_cast<uint64_t>(count) > fileBytes + TEXT_SPARE_VERTICES) {
        logBadCount(path, count);
        std::fclose(file);
        return false;
    }
    logMessage("Make %i new Meshverts..\n", count);
    mesh.Allocate(count);
    logMessage("New Meshverts done..\n");
    logMessage("Prepare Meshdump..\n");

    // Fields that do not parse keep the previous line's values.
    MeshVert scratch{};
    for (int32_t i = 0; i < mesh.vertCount; ++i) {
        // A last line without a line break is still a vertex line.
        if (std::fgets(line, sizeof line, file) == nullptr) break;
        std::sscanf(line, "%f %f %f %f %f %f %f %f", &scratch.position.x, &scratch.position.y,
                    &scratch.position.z, &scratch.normal.x, &scratch.normal.y, &scratch.normal.z,
                    &scratch.u, &scratch.v);
        mesh.verts[i] = scratch;
    }
    std::fclose(file);
    logMessage("Meshdump successful..\n");
    return true;
}

}  // namespace

bool Mesh::Load(const char* path) {
    logMessage("Begin to load Mesh..\n");
    if (path == nullptr) {
        logMessage("Error: Can't open mesh file %s \n", "(null)");
        return false;
    }
    if (isBmeshPath(path)) return loadBmesh(*this, path);
    return loadTextMesh(*this, path);
}
