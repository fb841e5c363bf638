// The replayer's looping device on a scripted waveOut in place of WinMM's:
// the count of open devices through an open whose header the device refuses,
// and through the output thread's close followed by the controlling thread's.
// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on
#include <gtest/gtest.h>

#include "platform/win32/WinmmCalls.h"
#include "xmplayer/Device.h"

namespace {

int opens = 0, closes = 0, unprepares = 0;
bool refusePrepare = false;

unsigned openedId = 0;

unsigned fakeOpen(void** handle, unsigned id, const void*) {
    ++opens;
    openedId = id;
    *handle = reinterpret_cast<void*>(0x5A5A);
    return MMSYSERR_NOERROR;
}
unsigned fakePrepare(void*, void* header, unsigned) {
    if (refusePrepare) return MMSYSERR_NOMEM;
    static_cast<WAVEHDR*>(header)->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}
unsigned fakeUnprepare(void*, void* header, unsigned) {
    ++unprepares;
    static_cast<WAVEHDR*>(header)->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}
unsigned fakeWrite(void*, void*, unsigned) {
    return MMSYSERR_NOERROR;
}
unsigned fakeReset(void*) {
    return MMSYSERR_NOERROR;
}
unsigned fakeClose(void*) {
    ++closes;
    return MMSYSERR_NOERROR;
}
unsigned fakePosition(void*, void* time, unsigned) {
    static_cast<MMTIME*>(time)->u.cb = 0;
    return MMSYSERR_NOERROR;
}

constexpr WinmmCalls SCRIPTED = {fakeOpen,  fakePrepare, fakeUnprepare, fakeWrite,
                                 fakeReset, fakeClose,   fakePosition};

class LoopDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        opens = closes = unprepares = 0;
        refusePrepare = false;
        winmmSetCalls(&SCRIPTED);
    }
    void TearDown() override { winmmSetCalls(nullptr); }
};

TEST_F(LoopDeviceTest, ARefusedHeaderClosesTheDeviceAndLeavesTheCountAtZero) {
    refusePrepare = true;
    xm::LoopDevice device;
    EXPECT_FALSE(device.Open());
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(xm::LoopDevice::OpenCount(), 0);
}

TEST_F(LoopDeviceTest, EachOpenDeviceCountsOnceWhoeverClosesIt) {
    xm::LoopDevice device;
    ASSERT_TRUE(device.Open());
    EXPECT_TRUE(device.Start());
    EXPECT_EQ(openedId, WAVE_MAPPER) << "the output the system picks";
    EXPECT_EQ(xm::LoopDevice::OpenCount(), 1);
    device.CloseDevice();  // the output thread, at the end of a song
    EXPECT_EQ(xm::LoopDevice::OpenCount(), 0);
    device.Close();  // the controlling thread's stop afterwards
    EXPECT_EQ(xm::LoopDevice::OpenCount(), 0);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(unprepares, 1);
}

}  // namespace
