// The PCM streamer on SDL's dummy and disk audio drivers: ring refill order,
// the data reaching the device, the start/stop protocol and its log lines.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/WaveOut.h"
#include "tests/support/Wait.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

// The supplier under test records every call: how many values were asked for
// and how many the streamer had written before it.
struct SupplierCall {
    int32_t count;
    uint32_t writtenBefore;
};
constexpr int MAX_CALLS = 64;
SupplierCall calls[MAX_CALLS];
std::atomic<int> callCount{0};
WaveOut* streamer = nullptr;
// Each value written is the next number of a ramp 1..30000, so silence (0)
// stands apart from data.
int16_t rampValue = 0;

void recordingSupplier(int32_t* count, int16_t* samples) {
    int index = callCount.load();
    if (index < MAX_CALLS) {
        calls[index] = {*count, streamer->writtenCount.load()};
        callCount.store(index + 1);
    }
    for (int32_t k = 0; k < *count; ++k) {
        rampValue = static_cast<int16_t>(rampValue % 30000 + 1);
        samples[k] = rampValue;
    }
}

// Hands out at most 1000 values per call, as a decoder with little ready would.
void shortSupplier(int32_t* count, int16_t* samples) {
    if (*count > 1000) *count = 1000;
    for (int32_t k = 0; k < *count; ++k) {
        rampValue = static_cast<int16_t>(rampValue % 30000 + 1);
        samples[k] = rampValue;
    }
}

class WaveOutTest : public ::testing::Test {
protected:
    void SetUp() override {
        callCount.store(0);
        rampValue = 0;
        streamer = &waveOut;
    }
    void TearDown() override { waveOut.Stop(); }
    WaveOut waveOut;
};

TEST_F(WaveOutTest, FirstRefillQueuesTheWholeRing) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(waveOut.Open(nullptr, recordingSupplier));
    ASSERT_TRUE(waitFor([] { return callCount.load() >= 4; }));
    // One call of a whole buffer (8192 bytes = 4096 values) per ring entry.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[i].count, 4096) << "call " << i;
        EXPECT_EQ(calls[i].writtenBefore, 4096u * i) << "call " << i;
    }
    ASSERT_TRUE(waitFor([&] { return waveOut.GetWrittenSamples() >= 16384; }));
    EXPECT_EQ(waveOut.GetWrittenSamples() % 4096, 0u);
    // The device plays them and counts frames as it goes.
    EXPECT_TRUE(waitFor([&] { return waveOut.GetPlayedSamples() > 0; }));
}

TEST_F(WaveOutTest, DevicePlaysEveryValueOnceInRingOrder) {
    TempDir dir;
    const std::string path = dir.File("stream.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    waveOut.bufferSize = 2000;  // not a multiple of the device's period
    ASSERT_TRUE(waveOut.Open(nullptr, shortSupplier));
    // A few passes round the ring (4 x 500 frames at 44.1 kHz is 45 ms).
    ASSERT_TRUE(waitFor([&] { return waveOut.GetPlayedSamples() > 12000; }));
    ASSERT_TRUE(waveOut.Stop());
    unsetenv("SDL_DISKAUDIOFILE");

    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 48000u);
    std::vector<int16_t> values(bytes.size() / 2);
    std::memcpy(values.data(), bytes.data(), values.size() * 2);
    // Silence may stand before the first refill lands or in a late one; the
    // data between is the ramp, with nothing lost, doubled or reordered.
    int16_t expected = 1;
    size_t data = 0;
    for (size_t k = 0; k < values.size(); ++k) {
        if (values[k] == 0) continue;
        ASSERT_EQ(values[k], expected) << "at value " << k;
        expected = static_cast<int16_t>(expected % 30000 + 1);
        ++data;
    }
    EXPECT_GE(data, 24000u);
}

TEST_F(WaveOutTest, StopProtocolAndLogLines) {
    LogCapture log;
    // Never opened: nothing to do, nothing said.
    EXPECT_TRUE(waveOut.Stop());
    EXPECT_TRUE(log.Messages().empty());

    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(waveOut.SetPlaying(true));
    EXPECT_TRUE(waveOut.Init());  // already open: no second start
    ASSERT_TRUE(waitFor([&] { return waveOut.GetWrittenSamples() >= 16384; }));
    // The counters keep their low 23 bits.
    waveOut.writtenCount.fetch_add(0x800000);
    EXPECT_LT(waveOut.GetWrittenSamples(), 0x800000u);

    ASSERT_TRUE(waveOut.SetPlaying(false));
    EXPECT_FALSE(waveOut.open.load());
    EXPECT_EQ(waveOut.GetPlayedSamples(), 0u);
    EXPECT_EQ(waveOut.GetWrittenSamples(), 0u);
    std::vector<std::string> expected = {"WaveOut Init\n", "WaveOut Stop\n"};
    std::vector<std::string> lines;
    for (const std::string& line : log.Messages()) {
        // A refused priority raise is reported, once, and changes nothing.
        if (line != "WaveOut Error: SDL_SetThreadPriority() failed\n") lines.push_back(line);
    }
    EXPECT_EQ(lines, expected);

    // The streamer can start again after a stop.
    ASSERT_TRUE(waveOut.Init());
    EXPECT_TRUE(waveOut.open.load());
}

TEST_F(WaveOutTest, NoDeviceLeavesTheStreamerClosed) {
    LogCapture log;
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(waveOut.Open(nullptr, recordingSupplier));
    EXPECT_FALSE(waveOut.open.load());
    EXPECT_TRUE(log.Has("WaveOut Error: waveOutOpen() failed\n"));
    EXPECT_EQ(callCount.load(), 0);
    EXPECT_TRUE(waveOut.Stop());
}

}  // namespace
