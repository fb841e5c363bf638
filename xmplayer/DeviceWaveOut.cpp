// LoopDevice: the looping output buffer on WinMM's waveOut. One header marked
// as both the beginning and the end of a loop, with the largest loop count,
// is written once; the device plays it until it is reset. Every waveOut call
// goes through the WinMM table (WinmmCalls.h), which tests replace with a
// scripted device.
// windows.h first: the WinMM header builds on its types.
// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <cstring>

#include "platform/win32/WinmmCalls.h"
#include "xmplayer/Device.h"

namespace xm {

namespace {
constexpr WORD CHANNELS = 2;
constexpr WORD BITS = 16;
constexpr DWORD ENDLESS = 0xFFFFFFFF;

void* handleOf(uintptr_t device) {
    return reinterpret_cast<void*>(device);
}
}  // namespace

std::atomic<int> LoopDevice::openCount{0};

bool LoopDevice::Open() {
    Close();
    std::memset(buffer, 0, sizeof buffer);
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = CHANNELS;
    format.nSamplesPerSec = OUTPUT_RATE;
    format.wBitsPerSample = BITS;
    format.nBlockAlign = CHANNELS * BITS / 8;
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    void* handle = nullptr;
    if (winmm().open(&handle, WAVE_MAPPER, &format) != MMSYSERR_NOERROR) return false;
    device = reinterpret_cast<uintptr_t>(handle);
    // Counted from here: a failure below closes it, which uncounts it.
    openCount.fetch_add(1);
    auto* loop = new WAVEHDR{};
    loop->lpData = reinterpret_cast<LPSTR>(buffer);
    loop->dwBufferLength = OUTPUT_BUFFER_BYTES;
    loop->dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    loop->dwLoops = ENDLESS;
    header = loop;
    if (winmm().prepare(handle, loop, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        Close();
        return false;
    }
    return true;
}

bool LoopDevice::Start() {
    if (device == 0) return false;
    return winmm().write(handleOf(device), header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
}

void LoopDevice::CloseDevice() {
    if (device == 0) return;
    auto* loop = static_cast<WAVEHDR*>(header);
    winmm().reset(handleOf(device));
    if ((loop->dwFlags & WHDR_PREPARED) != 0)
        winmm().unprepare(handleOf(device), loop, sizeof(WAVEHDR));
    winmm().close(handleOf(device));
    device = 0;
    openCount.fetch_sub(1);
}

void LoopDevice::Close() {
    if (device != 0) {
        CloseDevice();
    }
    delete static_cast<WAVEHDR*>(header);
    header = nullptr;
}

uint32_t LoopDevice::PlayedBytes() const {
    if (device == 0) return 0;
    MMTIME time{};
    time.wType = TIME_BYTES;
    if (winmm().position(handleOf(device), &time, sizeof time) != MMSYSERR_NOERROR) return 0;
    if (time.wType == TIME_SAMPLES) return time.u.sample * 4;
    return time.u.cb;
}

void LoopDevice::WriteSegment(uint32_t index, const int16_t* frames) {
    std::memcpy(buffer + (index % SEGMENT_COUNT) * SEGMENT_FRAMES * 2, frames, SEGMENT_BYTES);
}

}  // namespace xm
