// The Ogg sound resource over a fixture encoded here with libvorbisenc: the
// whole stream comes out through repeated Reads, and files that are not Ogg
// Vorbis fail on Read without touching the caller's memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/resources/Manager.h"
#include "engine/resources/Sound.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OggFixture.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int RATE = 44100;
constexpr int CHANNELS = 2;

TEST(Sound, OneSecondOfStereoComesOutWholeThenZero) {
    TempDir dir;
    // The fixture's byte total checked below is RATE frames x 2 channels x 2 bytes.
    const std::string ogg = encodeOggTone(RATE, RATE);
    ASSERT_FALSE(ogg.empty());
    Sound sound;
    EXPECT_EQ(sound.kind, RES_SOUND);
    ASSERT_TRUE(sound.Load(dir.Write("tone.ogg", ogg).c_str()));
    ASSERT_NE(sound.info, nullptr);
    EXPECT_EQ(sound.info->channels, CHANNELS);
    EXPECT_EQ(sound.info->rate, RATE);

    // Too small for one sample frame (2 bytes x 2 channels).
    char tiny[3];
    EXPECT_LT(sound.Read(tiny, 3), 0);

    std::vector<char> buffer(4096);
    long total = 0;
    int reads = 0;
    // Reads until Read returns 0; each result must lie between 0 and the buffer size, and the cap
    // of 10000 reads stops a stream that never ends.
    for (;;) {
        const int32_t got = sound.Read(buffer.data(), static_cast<int32_t>(buffer.size()));
        ASSERT_GE(got, 0);
        ASSERT_LE(got, static_cast<int32_t>(buffer.size()));
        if (got == 0) break;
        total += got;
        ASSERT_LT(++reads, 10000);
    }
    // 44100 x 2 x 2 = 176400 bytes in all.
    EXPECT_EQ(total, static_cast<long>(RATE) * CHANNELS * 2);
    // Once the stream is exhausted, later reads keep returning 0.
    EXPECT_EQ(sound.Read(buffer.data(), 4096), 0);
}

TEST(Sound, NotOggLoadsButEveryReadFailsWithoutWriting) {
    TempDir dir;
    const std::string path =
        dir.Write("readme.ogg", "This is plain text, not an Ogg Vorbis stream.\n");
    Sound sound;
    // Load succeeds because the file opens, but info stays null; every Read then returns a
    // negative value and leaves the buffer's 0xAB bytes untouched.
    ASSERT_TRUE(sound.Load(path.c_str()));
    EXPECT_EQ(sound.info, nullptr);
    std::vector<unsigned char> buffer(64, 0xAB);
    EXPECT_LT(sound.Read(buffer.data(), 64), 0);
    EXPECT_LT(sound.Read(buffer.data(), 64), 0);
    EXPECT_EQ(buffer, std::vector<unsigned char>(64, 0xAB));

    Sound empty;  // never loaded
    EXPECT_LT(empty.Read(buffer.data(), 64), 0);
}

TEST(Sound, MissingFileFailsAndTheManagerSaysSo) {
    TempDir dir;
    const std::string path = dir.File("none.ogg");
    Sound sound;
    // The failed Load leaves file null, yet the manager still returns the Sound and logs only the
    // loading and "Cannot load" lines.
    EXPECT_FALSE(sound.Load(path.c_str()));
    EXPECT_EQ(sound.file, nullptr);

    ResourceManager manager;
    LogCapture log;
    EXPECT_NE(manager.Load(RES_SOUND, path.c_str()), nullptr);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Loading sound " + path + " \n",
                                                        "Error: Cannot load " + path + "! \n"}));
}

}  // namespace
