// The program-folder lookup, the window title, the clock arithmetic and the
// sound operations shared by the Win32 and SDL platforms.
#include "platform/Native.h"

#include <filesystem>
#include <system_error>

#include "engine/Log.h"
#include "platform/SoundMixer.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {
// The running program's own path; empty when the system does not say.
std::filesystem::path programPath() {
#ifdef _WIN32
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, sizeof buffer / sizeof buffer[0]);
    if (length == 0 || length >= sizeof buffer / sizeof buffer[0]) return {};
    return std::filesystem::path(std::wstring(buffer, length));
#else
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self;
#endif
}
}  // namespace

void enterProgramFolder() {
    std::error_code error;
    if (std::filesystem::is_directory("data", error)) return;
    const std::filesystem::path folder = programPath().parent_path();
    if (folder.empty()) return;
    std::filesystem::current_path(folder, error);
}

uint64_t countsToMilliseconds(uint64_t counter, uint64_t frequency) {
    if (frequency == 0) return 0;
    // 128-bit product: counter x 1000 no longer wraps once the counter passes
    // 2^64 / 1000 (about 213 days of uptime at a nanosecond counter).
    return static_cast<uint64_t>(static_cast<unsigned __int128>(counter) * 1000u / frequency);
}

namespace {
std::string ownTitle;  // empty: WINDOW_TITLE
}  // namespace

const char* windowTitle() {
    return ownTitle.empty() ? WINDOW_TITLE : ownTitle.c_str();
}

void setWindowTitle(const std::string& title) {
    ownTitle = title;
}

bool windowSizeAllowed(int w, int h) {
    if (w > 0 && h > 0 && w <= MAX_WINDOW_SIDE && h <= MAX_WINDOW_SIDE) return true;
    logMessage("Error: Can't open a window of %d x %d pixels (1 to %d on each side) \n", w, h,
               MAX_WINDOW_SIDE);
    return false;
}

// ---- What both native platforms share ----------------------------------------

bool NativePlatform::GetMouse(Vec4* position, Vec4* buttons) {
    input.Report(position, buttons);
    return true;
}

bool NativePlatform::StartAudio(int sampleRate, int) {
    return soundStartAudio(sampleRate);
}

int NativePlatform::AddSound(Sound* sound, float volume) {
    return soundAdd(sound, volume);
}

void NativePlatform::RemoveSound(int channel) {
    soundRemove(channel);
}

void NativePlatform::SetSoundVolume(float volume, int channel) {
    soundSetVolume(volume, channel);
}
