// The table of waveOut calls, filled with WinMM's own.
// windows.h first: the WinMM header builds on its types.
// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include "platform/win32/WinmmCalls.h"

namespace {

// Opens with no callback (the callback and instance are 0, CALLBACK_NULL), so the streamer must
// poll each header's done flag. The handle is stored whatever the result.
unsigned winmmOpen(void** handle, unsigned id, const void* format) {
    HWAVEOUT opened = nullptr;
    const MMRESULT result =
        waveOutOpen(&opened, id, static_cast<const WAVEFORMATEX*>(format), 0, 0, CALLBACK_NULL);
    *handle = opened;
    return result;
}
unsigned winmmPrepare(void* handle, void* header, unsigned size) {
    return waveOutPrepareHeader(static_cast<HWAVEOUT>(handle), static_cast<WAVEHDR*>(header), size);
}
unsigned winmmUnprepare(void* handle, void* header, unsigned size) {
    return waveOutUnprepareHeader(static_cast<HWAVEOUT>(handle), static_cast<WAVEHDR*>(header),
                                  size);
}
unsigned winmmWrite(void* handle, void* header, unsigned size) {
    return waveOutWrite(static_cast<HWAVEOUT>(handle), static_cast<WAVEHDR*>(header), size);
}
unsigned winmmReset(void* handle) {
    return waveOutReset(static_cast<HWAVEOUT>(handle));
}
unsigned winmmClose(void* handle) {
    return waveOutClose(static_cast<HWAVEOUT>(handle));
}
unsigned winmmPosition(void* handle, void* time, unsigned size) {
    return waveOutGetPosition(static_cast<HWAVEOUT>(handle), static_cast<MMTIME*>(time), size);
}

// The entries go in the order of WinmmCalls' fields.
constexpr WinmmCalls WINMM_CALLS = {winmmOpen,  winmmPrepare, winmmUnprepare, winmmWrite,
                                    winmmReset, winmmClose,   winmmPosition};
// A mutable copy that winmmSetCalls overwrites, while WINMM_CALLS keeps WinMM's own calls for
// restoring.
WinmmCalls calls = WINMM_CALLS;

}  // namespace

// Callers that call winmm() for each call see a replacement as soon as it is set.
const WinmmCalls& winmm() {
    return calls;
}

// The table is copied, so the caller's table need not outlive this call. Null restores WinMM's
// calls.
void winmmSetCalls(const WinmmCalls* replacement) {
    calls = replacement != nullptr ? *replacement : WINMM_CALLS;
}
