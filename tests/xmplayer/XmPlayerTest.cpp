// The xm* entry points on SDL's dummy and disk audio drivers: what the device
// receives, the flags, pause, order jumps, the volume table, stop at end, bad
// sources, and that no thread or device outlives a stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"
#include "tests/support/XmCorpus.h"
#include "tools/writers/XmWriter.h"
#include "xmplayer/Device.h"
#include "xmplayer/Offline.h"
#include "xmplayer/Output.h"
#include "xmplayer/XmPlayer.h"

namespace {

// A module whose one voice holds a steady tone from row 0 of each order: a
// looped sample of constant value, so the output level is the same in every
// segment once the note is running.
std::vector<uint8_t> toneModule(const std::string& title, int orders, int rows, int speed, int bpm,
                                int restart = 0) {
    xmw::Module m;
    m.title = title;
    m.channels = 2;
    m.speed = static_cast<uint16_t>(speed);
    m.bpm = static_cast<uint16_t>(bpm);
    m.restart = static_cast<uint16_t>(restart);
    xmw::Pattern pattern;
    pattern.rows = static_cast<uint16_t>(rows);
    pattern.cell(0, 0, m.channels) = {49, 1, 0, 0, 0};  // C-4, instrument 1
    m.patterns.push_back(pattern);
    m.order.assign(static_cast<size_t>(orders), 0);
    xmw::Sample sample;
    sample.data.assign(64, 100);
    sample.loop = xmw::LOOP_FORWARD;
    sample.loopLength = 64;
    xmw::Instrument instrument;
    instrument.samples.push_back(sample);
    m.instruments.push_back(instrument);
    return xmw::writeXm(m);
}

int32_t sizeOf(const std::vector<uint8_t>& bytes) {
    return static_cast<int32_t>(bytes.size());
}
uint32_t orderOf(uint32_t position) {
    return position >> 16;
}
uint32_t rowOf(uint32_t position) {
    return position & 0xFFFF;
}

// Nothing of a playback is left: no thread, no device, no title or time.
void expectFullyStopped() {
    EXPECT_EQ(xm::OutputThread::RunningCount(), 0);
    EXPECT_EQ(xm::LoopDevice::OpenCount(), 0);
    EXPECT_STREQ(xmGetTitle(), "");
    EXPECT_EQ(xmGetTime(), 0u);
    EXPECT_EQ(xmGetPosition(), 0u);
    EXPECT_EQ(xmGetLevels(), 0u);
    EXPECT_EQ(xmGetPlayedFrames(), 0u);
}

class XmPlayerTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override {
        xmPlay(nullptr, 0, 0);
        xmResume();
        xmSetVolume(25);
        unsetenv("SDL_DISKAUDIOFILE");
    }
    TempDir dir;
};

TEST_F(XmPlayerTest, DeviceReceivesExactlyTheOfflineRender) {
    // The disk driver writes every byte the device callback hands it to a
    // file, at the pace of a real device. What it got must be, byte for byte
    // from the start of the song, what the offline player renders from the
    // same file: both run the same renderSegment over a freshly loaded module.
    const char* name = "ballz-data__finalman-quickie.xm";
    if (const std::string why = corpus::unavailable(name); !why.empty()) GTEST_SKIP() << why;
    const std::string module = corpus::path(name);
    const std::string output = dir.File("device.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    ASSERT_NE(xmPlay(module.c_str(), 0, XM_FILE), 0);
    // About two seconds of the song (the render runs 341 ms ahead).
    ASSERT_TRUE(waitFor([] { return xmGetTime() >= 2300; }));
    const uint32_t played = xmGetPlayedFrames();
    EXPECT_EQ(xmPlay(nullptr, 0, 0), 0);

    std::ifstream file(output, std::ios::binary);
    std::vector<char> heard((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    ASSERT_GE(heard.size(), 192000u);  // at least a second reached the device
    ASSERT_EQ(heard.size() % 4, 0u);

    xm::OfflinePlayer offline;
    ASSERT_TRUE(offline.LoadFile(module.c_str()));
    std::vector<int16_t> rendered(heard.size() / 2);
    ASSERT_EQ(offline.Render(rendered.data(), static_cast<uint32_t>(rendered.size() / 2)),
              rendered.size() / 2);
    // SDL writes whole periods (256 frames) of silence while the device is
    // open but not yet started (during the load and the pre-render); the
    // song starts after them, at the first period from which the bytes match.
    const char* song = reinterpret_cast<const char*>(rendered.data());
    constexpr size_t PERIOD_BYTES = 1024;
    size_t start = 0;
    while (start + PERIOD_BYTES < heard.size() && heard[start] == 0 && heard[start + 1] == 0 &&
           std::memcmp(heard.data() + start, song, PERIOD_BYTES) != 0) {
        ASSERT_EQ(std::count(heard.begin() + start, heard.begin() + start + PERIOD_BYTES, 0),
                  static_cast<long>(PERIOD_BYTES));
        start += PERIOD_BYTES;
    }
    EXPECT_LE(start, 16 * PERIOD_BYTES);
    size_t same = 0;
    while (start + same < heard.size() && heard[start + same] == song[same]) ++same;
    EXPECT_EQ(start + same, heard.size())
        << "the device got " << heard.size() - start << " bytes of song after " << start
        << " of silence; they differ from the offline render at byte " << same;
    EXPECT_NE(std::count(rendered.begin(), rendered.end(), 0), static_cast<long>(rendered.size()));
    // The position heard counts frames of the song the device took (never
    // more), and the song had been heard for a while.
    EXPECT_GT(played, 0u);
    EXPECT_LE(played, (heard.size() - start) / 4);
}

TEST_F(XmPlayerTest, TimeAndPositionMoveWhilePlayingAndHoldWhilePaused) {
    const std::vector<uint8_t> bytes = toneModule("Steady tone", 2, 64, 6, 125);
    ASSERT_NE(xmPlay(bytes.data(), sizeOf(bytes), XM_MEMORY), 0);
    EXPECT_STREQ(xmGetTitle(), "Steady tone");
    EXPECT_EQ(xm::OutputThread::RunningCount(), 1);
    EXPECT_EQ(xm::LoopDevice::OpenCount(), 1);

    const uint32_t startTime = xmGetTime();
    ASSERT_TRUE(
        waitFor([&] { return xmGetTime() > startTime + 200 && rowOf(xmGetPosition()) >= 2; }));
    ASSERT_TRUE(waitFor([] { return xmGetLevels() != 0; }));

    xmPause();
    // Once the silent segments have come round to the one being heard, the
    // level reads 0 and nothing moves any more.
    ASSERT_TRUE(waitFor([] { return xmGetLevels() == 0; }));
    const uint32_t time = xmGetTime();
    const uint32_t position = xmGetPosition();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(xmGetTime(), time);
    EXPECT_EQ(xmGetPosition(), position);
    EXPECT_EQ(xmGetLevels(), 0u);

    xmResume();
    ASSERT_TRUE(waitFor([&] { return xmGetTime() > time && xmGetPosition() != position; }));

    EXPECT_EQ(xmPlay(nullptr, 0, 0), 0);
    expectFullyStopped();
    EXPECT_EQ(xmPlay(nullptr, 0, 0), 0);  // nothing playing: nothing changes
    expectFullyStopped();
}

TEST_F(XmPlayerTest, FlagsChooseTheSourceAndTheStartState) {
    const std::vector<uint8_t> bytes = toneModule("Flags", 2, 64, 6, 125);
    // Memory wins over file: the bytes are no path.
    ASSERT_NE(xmPlay(bytes.data(), sizeOf(bytes), XM_MEMORY | XM_FILE), 0);
    EXPECT_STREQ(xmGetTitle(), "Flags");

    // The file source reads the same module from disk.
    const std::string path = dir.Write("flags.xm", std::string(bytes.begin(), bytes.end()));
    ASSERT_NE(xmPlay(path.c_str(), 0, XM_FILE), 0);
    EXPECT_STREQ(xmGetTitle(), "Flags");

    // Start paused: the pre-rendered segments are silent and the song holds.
    ASSERT_NE(xmPlay(bytes.data(), sizeOf(bytes), XM_MEMORY | XM_START_PAUSED), 0);
    EXPECT_EQ(xmGetTime(), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(xmGetTime(), 0u);
    EXPECT_EQ(xmGetLevels(), 0u);
    xmResume();
    ASSERT_TRUE(waitFor([] { return xmGetTime() > 0; }));

    // Every start sets the pause flag from its flags.
    xmPause();
    ASSERT_NE(xmPlay(bytes.data(), sizeOf(bytes), XM_MEMORY), 0);
    const uint32_t time = xmGetTime();
    EXPECT_GT(time, 0u);
    ASSERT_TRUE(waitFor([&] { return xmGetTime() > time; }));

    // Data resources of the executable are not available: no flag, no source.
    EXPECT_EQ(xmPlay("vazurud", 0, 0), 0);
    expectFullyStopped();
}

TEST_F(XmPlayerTest, StopAtEndTakesThePlaybackDownWithoutTheCaller) {
    // 32 rows of one tick at 125 BPM: 640 ms, longer than the 341 ms rendered
    // before the device starts, so the end comes on the output thread.
    const std::vector<uint8_t> bytes = toneModule("Short song", 1, 32, 1, 125);
    ASSERT_NE(xmPlay(bytes.data(), sizeOf(bytes), XM_MEMORY | XM_STOP_AT_END), 0);
    ASSERT_TRUE(waitFor(
        [] { return xm::OutputThread::RunningCount() == 0 && xm::LoopDevice::OpenCount() == 0; }));
    expectFullyStopped();
    EXPECT_EQ(xmPlay(nullptr, 0, 0), 0);

    // A song that ends inside the first 16 segments never starts.
    const std::vector<uint8_t> tiny = toneModule("Tiny song", 1, 4, 1, 125);
    EXPECT_EQ(xmPlay(tiny.data(), sizeOf(tiny), XM_MEMORY | XM_STOP_AT_END), 0);
    expectFullyStopped();
    // Without stop at end the same song loops and plays.
    EXPECT_NE(xmPlay(tiny.data(), sizeOf(tiny), XM_MEMORY), 0);
}

TEST_F(XmPlayerTest, SetOrderJumpsAndWrapsBeyondTheSong) {
    xmSetOrder(1);  // nothing loaded: ignored
    // Three orders of 256 rows at about 10 ms a row; the song restarts at
    // order 1, so only a jump can bring it back to order 0.
    const std::vector<uint8_t> bytes = toneModule("Orders", 3, 256, 1, 255, 1);
    ASSERT_NE(xmPlay(bytes.data(), sizeOf(bytes), XM_MEMORY), 0);
    ASSERT_EQ(orderOf(xmGetPosition()), 0u);

    xmSetOrder(0x10002);  // only the low 16 bits count
    ASSERT_TRUE(waitFor([] { return orderOf(xmGetPosition()) == 2; }));
    xmSetOrder(3);  // at the song length: back to order 0, row 0
    ASSERT_TRUE(waitFor([] { return orderOf(xmGetPosition()) == 0; }));
    EXPECT_LT(rowOf(xmGetPosition()), 200u);
}

TEST_F(XmPlayerTest, VolumeLevelsFollowTheTable) {
    // The level of a steady tone at each volume setting equals the level the
    // offline player measures with the table's master volume. A volume set
    // before a start stays in force.
    const std::vector<uint8_t> bytes = toneModule("Volume", 4, 64, 6, 125);
    struct Row {
        uint32_t level, masterVolume;
    };
    const Row rows[] = {{0, 1}, {13, 2068}, {24, 26029}, {25, 32768}, {200, 32768}};
    for (const Row& row : rows) {
        xm::OfflinePlayer offline;
        offline.State().masterVolume = row.masterVolume;
        ASSERT_TRUE(offline.LoadMemory(bytes.data(), bytes.size()));
        std::vector<int16_t> frames(40 * 1024 * 2);
        offline.Render(frames.data(), 40 * 1024);
        const uint32_t expected = offline.State().records[offline.State().writeIndex].levels;
        if (row.level == 25) {
            ASSERT_NE(expected, 0u);
        }

        xmSetVolume(row.level);
        ASSERT_NE(xmPlay(bytes.data(), sizeOf(bytes), XM_MEMORY), 0);
        EXPECT_TRUE(waitFor([&] { return xmGetLevels() == expected; }, 5))
            << "level " << row.level << ": " << std::hex << xmGetLevels() << " for " << expected;
    }
}

TEST_F(XmPlayerTest, NoDeviceMeansNoPlayback) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const std::vector<uint8_t> bytes = toneModule("Silent", 1, 64, 6, 125);
    EXPECT_EQ(xmPlay(bytes.data(), sizeOf(bytes), XM_MEMORY), 0);
    expectFullyStopped();
}

TEST_F(XmPlayerTest, ModulesThatDoNotLoadLeaveThePlayerStopped) {
    const std::vector<uint8_t> bytes = toneModule("Good", 2, 64, 6, 125);
    const std::vector<uint8_t> garbage(4000, 0x5A);
    struct Case {
        const char* name;
        const void* source;
        int32_t param;
        uint32_t flags;
    };
    const std::string missing = dir.File("missing.xm");
    const Case cases[] = {
        {"missing file", missing.c_str(), 0, XM_FILE},
        {"directory", dir.Path().c_str(), 0, XM_FILE},
        {"not a module", garbage.data(), sizeOf(garbage), XM_MEMORY},
        {"cut inside its header", bytes.data(), 200, XM_MEMORY},
        {"negative size", bytes.data(), -5, XM_MEMORY},
    };
    for (const Case& c : cases) {
        // Each follows a module that plays, which must go as well.
        ASSERT_NE(xmPlay(bytes.data(), sizeOf(bytes), XM_MEMORY), 0) << c.name;
        EXPECT_EQ(xmPlay(c.source, c.param, c.flags), 0) << c.name;
        expectFullyStopped();
    }
}

// xmPlay plays by the show's rules, xmPlayWithProfile by the one it is given:
// a header counting 264 channels plays as 8 under the show's rules and is
// refused under the trackers'.
TEST_F(XmPlayerTest, TheProfileIsChosenWhenTheModuleStarts) {
    std::vector<uint8_t> bytes = toneModule("Wide", 1, 64, 6, 125);
    bytes[68] = 8;  // 0x108 channels
    bytes[69] = 1;
    EXPECT_NE(xmPlay(bytes.data(), sizeOf(bytes), XM_MEMORY), 0);
    EXPECT_STREQ(xmGetTitle(), "Wide");
    EXPECT_NE(xmPlayWithProfile(bytes.data(), sizeOf(bytes), XM_MEMORY, XM_PROFILE_SHOW), 0);
    EXPECT_EQ(xmPlayWithProfile(bytes.data(), sizeOf(bytes), XM_MEMORY, XM_PROFILE_TRACKER), 0);
    expectFullyStopped();
    bytes[69] = 0;  // 8 channels: the trackers' rules play it too
    EXPECT_NE(xmPlayWithProfile(bytes.data(), sizeOf(bytes), XM_MEMORY, XM_PROFILE_TRACKER), 0);
    EXPECT_STREQ(xmGetTitle(), "Wide");
    xmPlay(nullptr, 0, 0);
    expectFullyStopped();
}

TEST_F(XmPlayerTest, HundredStartsAndStopsLeaveNothingBehind) {
    const std::vector<uint8_t> bytes = toneModule("Cycles", 2, 64, 3, 140);
    for (int i = 0; i < 100; ++i) {
        // Odd rounds start over a playing module, even ones stop first.
        ASSERT_NE(xmPlay(bytes.data(), sizeOf(bytes), XM_MEMORY), 0) << "round " << i;
        EXPECT_EQ(xm::OutputThread::RunningCount(), 1);
        EXPECT_EQ(xm::LoopDevice::OpenCount(), 1);
        if (i % 2 == 0) {
            EXPECT_EQ(xmPlay(nullptr, 0, 0), 0);
        }
    }
    xmPlay(nullptr, 0, 0);
    expectFullyStopped();
}

TEST_F(XmPlayerTest, AThreadThatMissedItsStopIsWaitedForBeforeItsPlayerGoes) {
    // A device that never starts keeps the thread polling; a stop with no
    // time at all leaves it running, as a slow machine might.
    auto context = std::make_unique<xm::Context>();
    auto device = std::make_unique<xm::LoopDevice>();
    auto output = std::make_unique<xm::OutputThread>();
    ASSERT_TRUE(device->Open());
    ASSERT_TRUE(output->Start(*context, *device, nullptr));
    EXPECT_FALSE(output->Stop(0));
    EXPECT_EQ(xm::OutputThread::RunningCount(), 1);
    // Destroying it waits for the thread, before its context and device go.
    output.reset();
    EXPECT_EQ(xm::OutputThread::RunningCount(), 0);
    device.reset();
    context.reset();
    EXPECT_EQ(xm::LoopDevice::OpenCount(), 0);
}

}  // namespace
