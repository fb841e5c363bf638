// Mesh files: the format choice, BMESH records and refused counts, and the
// text mesh's lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engine/resources/Mesh.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using Strings = std::vector<std::string>;

// Little-endian two's complement, so -1 gives ff ff ff ff and 3 gives 03 00 00 00.
std::string i32(int32_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
    return b;
}

// The count comes first, then each float as its raw bits in little-endian order; a full record is
// 8 floats, 32 bytes. Count and records are independent, so a test can make them disagree.
std::string bmesh(int32_t count, const std::vector<std::vector<float>>& records) {
    std::string b = i32(count);
    for (const auto& r : records) {
        for (float f : r) {
            int32_t bits;
            std::memcpy(&bits, &f, 4);
            b += i32(bits);
        }
    }
    return b;
}

// The record order is position x, y, z, normal x, y, z, u, v; the loader sets position w to 1, and
// normal w is expected to be 1 unless given.
void expectVert(const MeshVert& v, const std::vector<float>& f, float normalW = 1.0f) {
    EXPECT_EQ(v.position.x, f[0]);
    EXPECT_EQ(v.position.y, f[1]);
    EXPECT_EQ(v.position.z, f[2]);
    EXPECT_EQ(v.position.w, 1.0f);
    EXPECT_EQ(v.normal.x, f[3]);
    EXPECT_EQ(v.normal.y, f[4]);
    EXPECT_EQ(v.normal.z, f[5]);
    EXPECT_EQ(v.normal.w, normalW);
    EXPECT_EQ(v.u, f[6]);
    EXPECT_EQ(v.v, f[7]);
}

// Only the text after the last dot counts, with case ignored: "dir.bmesh/mesh" fails because that
// text is "bmesh/mesh", "x." has an empty extension, and ".bmesh" passes with an empty stem.
TEST(Mesh, BmeshPathIsChosenByTheTextAfterTheLastDot) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"data/meshes/ball.bmesh", true},
        {"a.BMesh", true},
        {"A.BMESH", true},
        {"a.bmesh2", false},
        {"a.txt", false},
        {"noextension", false},
        {"dir.bmesh/mesh", false},
        {"x.", false},
        {"", false},
        {"my.dir/mesh.bmesh", true},
        {".bmesh", true},
    };
    for (const auto& [path, want] : cases) EXPECT_EQ(isBmeshPath(path), want) << path;
}

// Three records make a file of 4 + 3 x 32 = 100 bytes, read back field for field.
TEST(Mesh, BmeshRecordsFillTheVerticesWithWOne) {
    TempDir dir;
    const std::vector<std::vector<float>> recs = {{1, 2, 3, 0, 0, 1, 0.25f, 0.75f},
                                                  {-1, 0.5f, 9, 0, 1, 0, 1, 0},
                                                  {4, 5, 6, 1, 0, 0, 0.5f, 0.5f}};
    const std::string path = dir.Write("tri.bmesh", bmesh(3, recs));
    Mesh mesh;
    LogCapture log;
    ASSERT_TRUE(mesh.Load(path.c_str()));
    EXPECT_EQ(log.Messages(), (Strings{"Begin to load Mesh..\n", "Meshdump successful..\n"}));
    ASSERT_EQ(mesh.vertCount, 3);
    for (int i = 0; i < 3; ++i) expectVert(mesh.verts[i], recs[i]);

    Mesh empty;
    // A count of 0 with no records loads and leaves verts null; the upper-case extension still
    // selects the BMESH reader.
    ASSERT_TRUE(empty.Load(dir.Write("empty.BMESH", i32(0)).c_str()));
    EXPECT_EQ(empty.vertCount, 0);
    EXPECT_EQ(empty.verts, nullptr);
}

struct BadBmesh {
    const char* name;
    std::string bytes;
    const char* error;  // the loader's line, with %s for the path
};

void PrintTo(const BadBmesh& c, std::ostream* os) {
    *os << c.name;
}

class BmeshRefused : public testing::TestWithParam<BadBmesh> {};

// Every refusal logs the start line and exactly one error line, leaving vertCount 0 and verts
// null.
TEST_P(BmeshRefused, BeforeAllocatingWithItsOwnErrorLine) {
    const BadBmesh& c = GetParam();
    TempDir dir;
    const std::string path = dir.Write("bad.bmesh", c.bytes);
    Mesh mesh;
    LogCapture log;
    EXPECT_FALSE(mesh.Load(path.c_str()));
    EXPECT_EQ(mesh.vertCount, 0);
    EXPECT_EQ(mesh.verts, nullptr);
    std::string want = c.error;
    // Only the first "%s" is replaced by the path.
    want.replace(want.find("%s"), 2, path);
    EXPECT_EQ(log.Messages(), (Strings{"Begin to load Mesh..\n", want}));
}

const std::vector<float> ONE_RECORD = {1, 2, 3, 4, 5, 6, 7, 8};

// CountCutShort has 2 of the 4 count bytes; OneRecordShort promises 2 records, needing 4 + 64 = 68
// bytes, against 36; LastRecordCut stops at 35, one byte short of 36; Huge promises INT32_MAX
// records, also against 36.
INSTANTIATE_TEST_SUITE_P(
    Cases, BmeshRefused,
    testing::Values(BadBmesh{"Empty", "", "Error: Mesh file %s is too short \n"},
                    BadBmesh{"CountCutShort", "\x03\x00", "Error: Mesh file %s is too short \n"},
                    BadBmesh{"Negative", bmesh(-1, {ONE_RECORD}),
                             "Error: Bad vertex count -1 in mesh file %s \n"},
                    BadBmesh{"OneRecordShort", bmesh(2, {ONE_RECORD}),
                             "Error: Bad vertex count 2 in mesh file %s \n"},
                    BadBmesh{"LastRecordCut", bmesh(1, {ONE_RECORD}).substr(0, 35),
                             "Error: Bad vertex count 1 in mesh file %s \n"},
                    BadBmesh{"Huge", bmesh(INT32_MAX, {ONE_RECORD}),
                             "Error: Bad vertex count 2147483647 in mesh file %s \n"}),
    [](const testing::TestParamInfo<BadBmesh>& info) { return std::string(info.param.name); });

// Both formats log the same opening line before failing.
TEST(Mesh, MissingFilesCannotBeOpened) {
    TempDir dir;
    for (const char* name : {"none.bmesh", "none.txt"}) {
        const std::string path = dir.File(name);
        Mesh mesh;
        LogCapture log;
        EXPECT_FALSE(mesh.Load(path.c_str()));
        EXPECT_EQ(log.Messages(), (Strings{"Begin to load Mesh..\n",
                                           "Error: Can't open mesh file " + path + " \n"}));
    }
}

// V1 to V3 are text vertex lines; F1 to F3 below hold the same values as floats.
const char* V1 = "1 2 3 0 0 1 0.5 0.25\n";
const char* V2 = "4 5 6 0 1 0 1 0\n";
const char* V3 = "7 8 9 1 0 0 0 1\n";
const std::vector<float> F1 = {1, 2, 3, 0, 0, 1, 0.5f, 0.25f};
const std::vector<float> F2 = {4, 5, 6, 0, 1, 0, 1, 0};
const std::vector<float> F3 = {7, 8, 9, 1, 0, 0, 0, 1};

TEST(TextMesh, ReadsTheCountedLinesAndLogsEachStep) {
    TempDir dir;
    // The count says 3, so only the first three lines are read and the two extra lines (V1 and V2
    // again) are ignored.
    const std::string path = dir.Write("mesh", std::string("3\n") + V1 + V2 + V3 + V1 + V2);
    Mesh mesh;
    LogCapture log;
    ASSERT_TRUE(mesh.Load(path.c_str()));
    EXPECT_EQ(log.Messages(), (Strings{"Begin to load Mesh..\n", "Make 3 new Meshverts..\n",
                                       "New Meshverts done..\n", "Prepare Meshdump..\n",
                                       "Meshdump successful..\n"}));
    ASSERT_EQ(mesh.vertCount, 3);
    expectVert(mesh.verts[0], F1);
    expectVert(mesh.verts[1], F2);
    expectVert(mesh.verts[2], F3);
}

// With 3 counted but two lines present, the third vertex keeps its defaults: position and normal
// zero, each with w 1. The second file's last line has no line break yet still fills vertex 1.
TEST(TextMesh, MissingLinesKeepDefaultsAndALastLineWithoutBreakCounts) {
    TempDir dir;
    Mesh shortMesh;
    ASSERT_TRUE(shortMesh.Load(dir.Write("short.txt", std::string("3\n") + V1 + V2).c_str()));
    ASSERT_EQ(shortMesh.vertCount, 3);
    expectVert(shortMesh.verts[1], F2);
    EXPECT_EQ(shortMesh.verts[2].position.x, 0.0f);
    EXPECT_EQ(shortMesh.verts[2].position.w, 1.0f);
    EXPECT_EQ(shortMesh.verts[2].normal.z, 0.0f);
    EXPECT_EQ(shortMesh.verts[2].normal.w, 1.0f);

    Mesh noBreak;
    ASSERT_TRUE(noBreak.Load(
        dir.Write("nobreak.txt", std::string("2\n") + V1 + "4 5 6 0 1 0 1 0").c_str()));
    expectVert(noBreak.verts[1], F2);
}

TEST(TextMesh, FieldsThatDoNotParseKeepThePreviousLine) {
    TempDir dir;
    Mesh mesh;
    ASSERT_TRUE(
        mesh.Load(dir.Write("partial.txt", std::string("2\n") + V1 + "9 9 x 5 5 5 5 5\n").c_str()));
    // Parsing stops at "x", so the two nines are taken and every later field keeps V1's values (3,
    // 0, 0, 1, 0.5, 0.25); the fives after the "x" are never read.
    expectVert(mesh.verts[1], {9, 9, 3, 0, 0, 1, 0.5f, 0.25f});
}

TEST(TextMesh, ACountBeyondTheLinesLoadsThatManyVertices) {
    TempDir dir;
    Mesh mesh;
    // 1000 vertices are made though only two lines follow; vertex 999 keeps the defaults.
    ASSERT_TRUE(mesh.Load(dir.Write("many.txt", std::string("1000\n") + V1 + V2).c_str()));
    ASSERT_EQ(mesh.vertCount, 1000);
    expectVert(mesh.verts[0], F1);
    expectVert(mesh.verts[1], F2);
    EXPECT_EQ(mesh.verts[999].position.x, 0.0f);
    EXPECT_EQ(mesh.verts[999].position.w, 1.0f);
}

// -2 and 1000000000 are refused before any vertices are made, and the message repeats the count as
// written.
TEST(TextMesh, ImpossibleCountsAreRefused) {
    TempDir dir;
    for (const char* count : {"-2", "1000000000"}) {
        const std::string path = dir.Write("count.txt", std::string(count) + "\n" + V1);
        Mesh mesh;
        LogCapture log;
        EXPECT_FALSE(mesh.Load(path.c_str()));
        EXPECT_EQ(mesh.vertCount, 0);
        EXPECT_EQ(log.Messages(),
                  (Strings{"Begin to load Mesh..\n", std::string("Error: Bad vertex count ") +
                                                         count + " in mesh file " + path + " \n"}));
    }
}

}  // namespace
