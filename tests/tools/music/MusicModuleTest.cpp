// The demo tune as the build writes it: its header, the score composed again
// giving the same bytes, and renders through the offline player: the first
// ten seconds, the length to the loop point and the levels up to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/BuildPaths.h"
#include "tools/musicgen/Song.h"
#include "tools/writers/XmWriter.h"
#include "xmplayer/Offline.h"

namespace {

constexpr uint32_t RATE = 48000;
constexpr int SILENCE_LEVEL = 33;  // below -60 dBFS

std::vector<uint8_t> readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double dbfs(int peak) { return 20.0 * std::log10(std::max(peak, 1) / 32768.0); }

TEST(MusicModule, HeaderFieldsAndSize)
{
    std::vector<uint8_t> bytes = readFile(buildpaths::musicFile());
    ASSERT_FALSE(bytes.empty()) << buildpaths::musicFile();
    EXPECT_LT(bytes.size(), 300u * 1024u);

    xm::OfflinePlayer player;
    ASSERT_TRUE(player.LoadFile(buildpaths::musicFile()));
    const xm::SongState& song = player.State().song;
    EXPECT_STREQ(player.State().title, "vazurud revozoda");
    EXPECT_EQ(song.channels, 8);
    EXPECT_EQ(song.songLength, 17);
    EXPECT_EQ(song.restart, 2);
    EXPECT_EQ(song.patternSlots, 17);
    EXPECT_EQ(song.instrumentCount, 10);
    EXPECT_EQ(song.flags & 1, 1) << "linear frequency table";
    EXPECT_EQ(song.defaultTempo, 6);
    EXPECT_EQ(song.defaultBpm, 125);
}

TEST(MusicModule, ComposingAgainGivesTheBuiltFile)
{
    int clashes = -1;
    xmw::Module module = musicgen::composeSong(clashes);
    EXPECT_EQ(clashes, 0);
    EXPECT_EQ(xmw::writeXm(module), readFile(buildpaths::musicFile()));
}

TEST(MusicModule, FirstTenSecondsRender)
{
    xm::OfflinePlayer player;
    ASSERT_TRUE(player.LoadFile(buildpaths::musicFile()));
    std::vector<int16_t> out(10 * RATE * 2);
    ASSERT_EQ(player.Render(out.data(), 10 * RATE), 10 * RATE);
    EXPECT_FALSE(player.Ended());
    // Every second of the intro is audible (it fades in over the first one).
    for (uint32_t s = 0; s < 10; ++s) {
        int peak = 0;
        for (uint32_t i = s * RATE * 2; i < (s + 1) * RATE * 2; ++i) peak = std::max(peak, std::abs(int{out[i]}));
        EXPECT_GT(dbfs(peak), -30.0) << "second " << s;
    }
}

// Renders up to the loop point: no clipped sample, the loudest second peaks
// between -12 and -1 dBFS, no silence of two seconds; then the song goes on
// from its restart order instead of ending.
TEST(MusicModule, LoopsAfterTwoToThreeMinutesWithSoundLevels)
{
    xm::OfflinePlayer player;
    ASSERT_TRUE(player.LoadFile(buildpaths::musicFile()));
    player.SetStopAtLoop(true);
    uint64_t length = player.MeasureLength(uint64_t{200} * RATE);
    EXPECT_GE(length, uint64_t{120} * RATE);
    EXPECT_LE(length, uint64_t{180} * RATE);

    player.SetStopAtLoop(false);
    ASSERT_TRUE(player.LoadFile(buildpaths::musicFile()));
    std::vector<int16_t> out(static_cast<size_t>(length) * 2);
    ASSERT_EQ(player.Render(out.data(), static_cast<uint32_t>(length)), length);

    int clipped = 0, loudest = 0;
    uint64_t quietRun = 0, longestQuiet = 0;
    for (uint64_t s = 0; s * RATE < length; ++s) {
        int peak = 0;
        for (uint64_t f = s * RATE; f < std::min(length, (s + 1) * RATE); ++f) {
            int l = std::abs(int{out[2 * f]}), r = std::abs(int{out[2 * f + 1]});
            clipped += (l >= 32767) + (r >= 32767);
            peak = std::max({peak, l, r});
            quietRun = (l < SILENCE_LEVEL && r < SILENCE_LEVEL) ? quietRun + 1 : 0;
            longestQuiet = std::max(longestQuiet, quietRun);
        }
        loudest = std::max(loudest, peak);
    }
    EXPECT_EQ(clipped, 0);
    EXPECT_LE(dbfs(loudest), -1.0);
    EXPECT_GE(dbfs(loudest), -12.0);
    EXPECT_LT(longestQuiet, 2 * RATE);

    std::vector<int16_t> more(5 * RATE * 2);
    EXPECT_EQ(player.Render(more.data(), 5 * RATE), 5 * RATE);
    EXPECT_FALSE(player.Ended());
    EXPECT_EQ(player.Position() >> 16, 2u) << "continues in the theme after the loop";
}

}  // namespace
