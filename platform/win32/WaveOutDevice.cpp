// The PCM streamer's device layer on WinMM: the ring's buffers are prepared
// and queued on a waveOut device opened without a callback; the streaming
// thread polls their done flags. Every waveOut call goes through the WinMM
// table (WinmmCalls.h), which tests replace with a scripted device.
// windows.h first: the WinMM header builds on its types.
// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include "platform/WaveOut.h"
#include "platform/win32/WinmmCalls.h"

namespace {
constexpr WORD CHANNELS = 2;
constexpr WORD BITS = 16;

void* handleOf(uintptr_t device) {
    return reinterpret_cast<void*>(device);
}

WAVEHDR* headerOf(const WaveBuffer& buffer) {
    return static_cast<WAVEHDR*>(buffer.header);
}
}  // namespace

bool WaveOut::OpenDevice() {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = CHANNELS;
    format.nSamplesPerSec = static_cast<DWORD>(sampleRate);
    format.wBitsPerSample = BITS;
    format.nBlockAlign = CHANNELS * BITS / 8;
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    // Device 0 is the first output; WAVE_MAPPER is what the system picks.
    const UINT id = deviceId == 0 ? WAVE_MAPPER : deviceId - 1;
    void* handle = nullptr;
    if (winmm().open(&handle, id, &format) != MMSYSERR_NOERROR) return false;
    device = reinterpret_cast<uintptr_t>(handle);
    // Every header starts done, so the first refill fills the whole ring.
    for (int32_t i = 0; i < bufferCount; ++i) {
        auto* header = new WAVEHDR{};
        header->dwFlags = WHDR_DONE;
        ring[i].header = header;
    }
    return true;
}

// A device opened without a callback plays what is written at once.
void WaveOut::StartDevice() {}

bool WaveOut::BufferDone(int32_t i) const {
    const WAVEHDR* header = headerOf(ring[i]);
    // The device sets the flag from its own thread.
    return (reinterpret_cast<const volatile WAVEHDR*>(header)->dwFlags & WHDR_DONE) != 0;
}

void WaveOut::Unprepare(int32_t i) {
    if (winmm().unprepare(handleOf(device), headerOf(ring[i]), sizeof(WAVEHDR)) !=
        MMSYSERR_NOERROR) {
        ReportError("waveOutUnprepareHeader() failed");
    }
    ring[i].prepared = false;
}

bool WaveOut::Queue(int32_t i) {
    WAVEHDR* header = headerOf(ring[i]);
    header->dwFlags = 0;
    header->lpData = reinterpret_cast<LPSTR>(ring[i].data.get());
    header->dwBufferLength = static_cast<DWORD>(bufferSize);
    header->dwLoops = 0;
    const char* failure = nullptr;
    if (winmm().prepare(handleOf(device), header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        failure = "waveOutPrepareHeader() failed";
    } else {
        ring[i].prepared = true;
        if (winmm().write(handleOf(device), header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            failure = "waveOutWrite() failed";
        }
    }
    if (failure == nullptr) {
        queueFailing = false;
        return true;
    }
    // The device will never return a buffer it did not take: it counts as
    // done, so a later refill offers it again and a stop does not wait for
    // it. A device that keeps refusing is reported once, not every pass.
    header->dwFlags |= WHDR_DONE;
    if (!queueFailing) ReportError(failure);
    queueFailing = true;
    return false;
}

bool WaveOut::ResetDevice() {
    if (winmm().reset(handleOf(device)) != MMSYSERR_NOERROR) {
        ReportError("waveOutReset() failed");
        return false;
    }
    return true;
}

bool WaveOut::CloseDevice() {
    if (winmm().close(handleOf(device)) != MMSYSERR_NOERROR) {
        ReportError("waveOutClose() failed");
        return false;
    }
    device = 0;
    for (WaveBuffer& buffer : ring) {
        delete headerOf(buffer);
        buffer.header = nullptr;
    }
    return true;
}

uint32_t WaveOut::DevicePlayedFrames() const {
    MMTIME time{};
    time.wType = TIME_SAMPLES;
    if (winmm().position(handleOf(device), &time, sizeof time) != MMSYSERR_NOERROR) {
        ReportError("waveOutGetPosition() failed");
        return 0;
    }
    if (time.wType != TIME_SAMPLES)
        ReportError("waveOutGetPosition() doesn't support TIME_SAMPLES");
    return time.u.sample;
}

const char* WaveOut::RaisePriority() {
    return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL)
               ? nullptr
               : "SetThreadPriority() failed";
}
