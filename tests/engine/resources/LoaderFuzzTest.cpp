// Mutated fixtures for every file reader of the engine: any bytes load or
// fail without reading or writing out of bounds (the sanitizers watch), and
// whatever loads is consistent with the file's size.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/Config.h"
#include "engine/Log.h"
#include "engine/resources/Image.h"
#include "engine/resources/Mesh.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int ROUNDS = 200;

// xorshift32: the same mutations on every run.
struct Random {
    uint32_t state = 0x9e3779b9u;
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    uint32_t Below(uint32_t n) { return n == 0 ? 0 : Next() % n; }
};

std::string mutate(const std::string& seed, Random& rnd) {
    std::string b = seed;
    switch (rnd.Below(4)) {
        case 0:  // flip a few bytes
            for (uint32_t i = 0, n = 1 + rnd.Below(4); i < n && !b.empty(); ++i)
                b[rnd.Below(static_cast<uint32_t>(b.size()))] = static_cast<char>(rnd.Next());
            break;
        case 1:  // cut the file
            b.resize(rnd.Below(static_cast<uint32_t>(b.size()) + 1));
            break;
        case 2:  // extreme values in a header byte
            if (!b.empty())
                b[rnd.Below(static_cast<uint32_t>(std::min<size_t>(b.size(), 20)))] =
                    rnd.Below(2) ? '\xff' : '\0';
            break;
        default:  // random tail
            for (uint32_t i = 0, n = rnd.Below(64); i < n; ++i) b += static_cast<char>(rnd.Next());
            break;
    }
    return b;
}

class LoaderFuzz : public testing::Test {
protected:
    void SetUp() override {
        logSetSink([](const char*) {});
    }
    void TearDown() override {
        logSetSink(nullptr);
        configClear();
    }
    TempDir dir;
    Random rnd;
};

TEST_F(LoaderFuzz, Tga) {
    std::string seed(18, '\0');
    seed[2] = 2;
    seed[12] = 3;
    seed[14] = 2;
    seed[16] = 32;
    seed += std::string(3 * 2 * 4, '\x5a');
    for (int i = 0; i < ROUNDS; ++i) {
        const std::string bytes = mutate(seed, rnd);
        Image image;
        if (image.Load(dir.Write("f.tga", bytes).c_str())) {
            ASSERT_NE(image.pixels, nullptr);
            ASSERT_LE(static_cast<size_t>(image.width * image.height * image.bytesPerPixel) + 18,
                      bytes.size());
        } else {
            ASSERT_EQ(image.pixels, nullptr);
        }
    }
}

TEST_F(LoaderFuzz, Bmesh) {
    std::string seed("\x03\x00\x00\x00", 4);
    for (int i = 0; i < 3 * 32; ++i) seed += static_cast<char>(i * 7);
    for (int i = 0; i < ROUNDS; ++i) {
        const std::string bytes = mutate(seed, rnd);
        Mesh mesh;
        if (mesh.Load(dir.Write("f.bmesh", bytes).c_str())) {
            ASSERT_LE(4 + 32 * static_cast<size_t>(mesh.vertCount), bytes.size());
        } else {
            ASSERT_EQ(mesh.vertCount, 0);
        }
    }
}

TEST_F(LoaderFuzz, TextMeshAndConfig) {
    const std::string mesh = "3\n1 2 3 0 0 1 0.5 0.5\n4 5 6 0 1 0 1 0\n7 8 9 1 0 0 0 1\n";
    const std::string config = "Width 1024\nHeight 768\nFullscreen 1\n";
    for (int i = 0; i < ROUNDS; ++i) {
        const std::string meshBytes = mutate(mesh, rnd);
        Mesh m;
        if (m.Load(dir.Write("f.txt", meshBytes).c_str())) {
            // Vertices beyond the file's lines are allowed, within a bound.
            ASSERT_LE(static_cast<size_t>(m.vertCount), meshBytes.size() + (1u << 20));
        }
        readConfig(dir.Write("f.ini", mutate(config, rnd)).c_str());
        configLookup("Width");
    }
}

}  // namespace
