// The PCM streamer on its waveOut device layer, with a scripted device in
// place of WinMM's: buffers written in ring order, the refill once a header
// comes back done, a stop while buffers are queued, a device whose writes,
// reset or close fail, and the sound mixer streaming through it.
// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/resources/Sound.h"
#include "platform/SoundMixer.h"
#include "platform/WaveOut.h"
#include "platform/win32/WinmmCalls.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Wait.h"

namespace {

// ---- The scripted device ----------------------------------------------------
// The streaming thread calls it; the test reads and steers it through atomics.
// Like WinMM, it takes a written header as not done and marks every queued
// header done on a reset; the test plays a buffer by marking its header done.

constexpr int MAX_WRITES = 256;
void* const HANDLE_VALUE = reinterpret_cast<void*>(0x5A5A);

std::atomic<int> opens{0}, closes{0}, resets{0}, unprepares{0};
std::atomic<int> writes{0};         // accepted writes
std::atomic<int> writeAttempts{0};  // accepted and refused
std::atomic<WAVEHDR*> written[MAX_WRITES];
std::atomic<int16_t> firstValue[MAX_WRITES];
std::atomic<bool> failOpen{false}, failWrites{false}, failReset{false}, failClose{false};

unsigned fakeOpen(void** handle, unsigned, const void*) {
    if (failOpen.load()) return MMSYSERR_NODRIVER;
    ++opens;
    *handle = HANDLE_VALUE;
    return MMSYSERR_NOERROR;
}
unsigned fakePrepare(void*, void* header, unsigned) {
    static_cast<WAVEHDR*>(header)->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}
unsigned fakeUnprepare(void*, void* header, unsigned) {
    ++unprepares;
    static_cast<WAVEHDR*>(header)->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}
unsigned fakeWrite(void*, void* raw, unsigned) {
    ++writeAttempts;
    if (failWrites.load()) return MMSYSERR_NOMEM;
    auto* header = static_cast<WAVEHDR*>(raw);
    const int n = writes.load();
    if (n < MAX_WRITES) {
        written[n].store(header);
        firstValue[n].store(reinterpret_cast<const int16_t*>(header->lpData)[0]);
    }
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    writes.store(n + 1);
    return MMSYSERR_NOERROR;
}
unsigned fakeReset(void*) {
    ++resets;
    if (failReset.load()) return MMSYSERR_ERROR;
    const int n = std::min(writes.load(), MAX_WRITES);
    for (int k = 0; k < n; ++k) {
        WAVEHDR* header = written[k].load();
        if (header != nullptr) header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    }
    return MMSYSERR_NOERROR;
}
unsigned fakeClose(void*) {
    ++closes;
    if (failClose.load()) return MMSYSERR_ERROR;
    // The streamer frees its headers once the device is closed.
    for (auto& header : written) header.store(nullptr);
    return MMSYSERR_NOERROR;
}
unsigned fakePosition(void*, void* raw, unsigned) {
    static_cast<MMTIME*>(raw)->u.sample = 0;
    return MMSYSERR_NOERROR;
}

constexpr WinmmCalls SCRIPTED = {fakeOpen,  fakePrepare, fakeUnprepare, fakeWrite,
                                 fakeReset, fakeClose,   fakePosition};

// Each value supplied is the next of a ramp 1, 2, 3, ...
std::atomic<int> ramp{0};
void rampSupplier(int32_t* count, int16_t* samples) {
    for (int32_t k = 0; k < *count; ++k) samples[k] = static_cast<int16_t>(++ramp);
}

// Plays buffer i: the device hands its header back done.
void complete(WaveOut& streamer, int i) {
    static_cast<WAVEHDR*>(streamer.ring[i].header)->dwFlags |= WHDR_DONE;
}

// Stop, run on a thread of its own so that a stop that never returns fails
// the run with a message instead of hanging it.
bool stopWithin(WaveOut& streamer, int seconds) {
    std::atomic<int> result{-1};
    std::thread stopper([&] { result.store(streamer.Stop() ? 1 : 0); });
    if (!waitFor([&] { return result.load() >= 0; }, seconds)) {
        std::fprintf(stderr, "WaveOut::Stop did not return within %d s\n", seconds);
        std::fflush(stderr);
        std::_Exit(1);
    }
    stopper.join();
    return result.load() == 1;
}

class WaveOutDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto* counter : {&opens, &closes, &resets, &unprepares, &writes, &writeAttempts}) {
            counter->store(0);
        }
        for (auto& header : written) header.store(nullptr);
        failOpen.store(false);
        failWrites.store(false);
        failReset.store(false);
        failClose.store(false);
        ramp.store(0);
        winmmSetCalls(&SCRIPTED);
        streamer.bufferCount = 4;
        streamer.bufferSize = 64;  // 32 values per buffer
        streamer.interval = 2;
    }
    void TearDown() override {
        failWrites.store(false);
        failReset.store(false);
        failClose.store(false);
        stopWithin(streamer, 10);
        winmmSetCalls(nullptr);
    }

    // Lets the streaming thread make a few more refill passes.
    static void fewPasses() { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }

    LogCapture log;
    WaveOut streamer;
};

TEST_F(WaveOutDeviceTest, WritesTheRingInOrderAndRefillsEachBufferOnceDone) {
    ASSERT_TRUE(streamer.Open(nullptr, rampSupplier));
    ASSERT_TRUE(waitFor([] { return writes.load() >= 4; }));
    fewPasses();
    ASSERT_EQ(writes.load(), 4) << "buffers the device still holds were written again";
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(written[i].load(), streamer.ring[i].header) << "write " << i;
        EXPECT_EQ(firstValue[i].load(), 1 + 32 * i) << "write " << i;
    }
    EXPECT_EQ(streamer.GetWrittenSamples(), 128u);

    // Buffer 0 comes back: it is refilled with the next data and written again.
    complete(streamer, 0);
    ASSERT_TRUE(waitFor([] { return writes.load() >= 5; }));
    EXPECT_EQ(written[4].load(), streamer.ring[0].header);
    EXPECT_EQ(firstValue[4].load(), 129);

    // Buffer 2 back before buffer 1: the ring waits for buffer 1, then
    // writes both in order.
    complete(streamer, 2);
    fewPasses();
    EXPECT_EQ(writes.load(), 5);
    complete(streamer, 1);
    ASSERT_TRUE(waitFor([] { return writes.load() >= 7; }));
    EXPECT_EQ(written[5].load(), streamer.ring[1].header);
    EXPECT_EQ(written[6].load(), streamer.ring[2].header);
    EXPECT_EQ(firstValue[5].load(), 161);
    EXPECT_EQ(firstValue[6].load(), 193);
}

TEST_F(WaveOutDeviceTest, StopWhilePlayingResetsUnpreparesAndCloses) {
    ASSERT_TRUE(streamer.Open(nullptr, rampSupplier));
    ASSERT_TRUE(waitFor([] { return writes.load() >= 4; }));
    ASSERT_TRUE(stopWithin(streamer, 10));
    EXPECT_FALSE(streamer.open.load());
    EXPECT_EQ(resets.load(), 1);
    EXPECT_EQ(unprepares.load(), 4);
    EXPECT_EQ(closes.load(), 1);
    EXPECT_EQ(streamer.device, 0u);
    EXPECT_TRUE(log.Has("WaveOut Stop\n"));
    // And it starts again on the same device layer.
    ASSERT_TRUE(streamer.Init());
    EXPECT_EQ(opens.load(), 2);
}

TEST_F(WaveOutDeviceTest, RefusedWritesEndEachPassAreLoggedOnceAndStopStillReturns) {
    failWrites.store(true);
    ASSERT_TRUE(streamer.Open(nullptr, rampSupplier));
    ASSERT_TRUE(waitFor([] { return writeAttempts.load() >= 3; }));
    // One refused write per pass (every 2 ms), not a loop round the ring.
    const int before = writeAttempts.load();
    fewPasses();
    EXPECT_LT(writeAttempts.load() - before, 60);
    EXPECT_EQ(log.Count("WaveOut Error: waveOutWrite() failed\n"), 1) << log.Text();
    EXPECT_EQ(streamer.GetWrittenSamples(), 0u);

    // The device takes buffers again: the ring is written from its first entry.
    failWrites.store(false);
    ASSERT_TRUE(waitFor([] { return writes.load() >= 4; }));
    EXPECT_EQ(written[0].load(), streamer.ring[0].header);
    EXPECT_EQ(written[3].load(), streamer.ring[3].header);

    failWrites.store(true);
    EXPECT_TRUE(stopWithin(streamer, 10));
}

TEST_F(WaveOutDeviceTest, StopAfterARefusedResetOrCloseCanBeTriedAgain) {
    ASSERT_TRUE(streamer.Open(nullptr, rampSupplier));
    ASSERT_TRUE(waitFor([] { return writes.load() >= 4; }));

    failReset.store(true);
    EXPECT_FALSE(stopWithin(streamer, 10));
    EXPECT_TRUE(log.Has("WaveOut Error: waveOutReset() failed\n"));
    EXPECT_TRUE(streamer.open.load());  // the device may still read the buffers

    failReset.store(false);
    failClose.store(true);
    EXPECT_FALSE(stopWithin(streamer, 10));
    EXPECT_TRUE(log.Has("WaveOut Error: waveOutClose() failed\n"));
    EXPECT_TRUE(streamer.open.load());

    // The thread ended with the first stop; the last one has none to wait for.
    failClose.store(false);
    EXPECT_TRUE(stopWithin(streamer, 10));
    EXPECT_FALSE(streamer.open.load());
}

// A sound for the mixer whose every read fills what is asked with 1000.
int32_t constantRead(Sound*, void* dest, int32_t size) {
    auto* values = static_cast<int16_t*>(dest);
    for (int32_t k = 0; k < size / 2; ++k) values[k] = 1000;
    return size / 2 * 2;
}

TEST_F(WaveOutDeviceTest, TheMixerStreamsThroughTheDeviceLayerAndStops) {
    Sound sound;
    soundSetReader(constantRead);
    EXPECT_TRUE(soundStartAudio(48000));
    EXPECT_TRUE(soundStreamerOpen());
    ASSERT_TRUE(waitFor([] { return writes.load() >= 4; }));
    EXPECT_EQ(firstValue[0].load(), 0);  // nothing plays yet: silence
    ASSERT_EQ(soundAdd(&sound, 1.0f), 0);
    // The next buffer written carries the mix: the one channel at full
    // volume as it is.
    written[0].load()->dwFlags |= WHDR_DONE;
    ASSERT_TRUE(waitFor([] { return writes.load() >= 5; }));
    EXPECT_EQ(firstValue[4].load(), 1000);
    soundShutdown();
    EXPECT_FALSE(soundStreamerOpen());
    EXPECT_EQ(closes.load(), 1);
    soundSetReader(nullptr);
}

TEST_F(WaveOutDeviceTest, TheMixerWithoutADeviceStaysClosed) {
    failOpen.store(true);
    EXPECT_TRUE(soundStartAudio(44100));
    EXPECT_FALSE(soundStreamerOpen());
    EXPECT_TRUE(log.Has("WaveOut Error: waveOutOpen() failed\n"));
    soundShutdown();
}

}  // namespace
