// The xm* entry points over the one static replayer: start-up with its three
// module sources, the stop procedure, and the controls and getters that the
// controlling thread shares with the output thread through atomics.
#include "xmplayer/XmPlayer.h"

#include <atomic>
#include <cstring>
#include <memory>

#include "xmplayer/Device.h"
#include "xmplayer/FileSource.h"
#include "xmplayer/Output.h"
#include "xmplayer/Replayer.h"
#include "xmplayer/Resources.h"
#include "xmplayer/Source.h"

namespace {

// Master volume for each level, 2 dB apart; level 25 is unity.
constexpr uint32_t VOLUME_TABLE[26] = {
    1,    130,  164,  207,  260,  328,  413,  519,   654,   823,   1036,  1305,  1642,
    2068, 2603, 3277, 4125, 5193, 6538, 8231, 10362, 13045, 16423, 20675, 26029, 32768,
};
constexpr uint32_t MAX_VOLUME_LEVEL = 25;
constexpr int TITLE_WORDS = 6;  // 24 bytes: 20 characters and at least 4 zeros

// Destroyed in reverse order at program end: the thread first, then the
// device it plays into, then the context it renders.
xm::Context player;
xm::LoopDevice device;
xm::OutputThread output;

// What the getters need beyond the context, kept in atomics because the
// output thread clears them when a song ends with stop at end.
std::atomic<uint32_t> title[TITLE_WORDS];
std::atomic<int32_t> songLength{0};  // 0 while nothing is loaded

void clearSongInfo() {
    for (auto& word : title) word.store(0);
    songLength.store(0);
}

// Output thread, after it has taken the playback down at the end of the song.
void songEnded() {
    clearSongInfo();
}

// The stop procedure: ends the thread, closes the device, releases the module
// and clears the records, time and title. Paused and the master volume stay.
// False only when a thread that would not end still owns the player.
bool stopPlayback() {
    if (!output.Stop(xm::OutputThread::STOP_TIMEOUT_MS)) return false;
    player.writeIndex = 0;
    device.Close();
    unloadModule(player);
    clearSongInfo();
    return true;
}

// The source chosen by the flags: memory wins over file; without either the
// source names a data resource of the module `param` (0 = this executable).
// None when there is no such resource.
std::unique_ptr<xm::ModuleSource> makeSource(const void* source, int32_t param, uint32_t flags) {
    if (flags & XM_MEMORY) {
        return std::make_unique<xm::MemorySource>(source,
                                                  param > 0 ? static_cast<size_t>(param) : 0);
    }
    if (flags & XM_FILE) return std::make_unique<xm::FileSource>(static_cast<const char*>(source));
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!xm::findResource(source, param, &data, &size)) return nullptr;
    return std::make_unique<xm::MemorySource>(data, size);
}

// Renders the whole buffer (16 segments) before the device starts. False when
// the song ended (with stop at end) before the buffer was full.
bool preRender() {
    int16_t slot[xm::SEGMENT_FRAMES * 2];
    do {
        const uint32_t index = player.writeIndex;
        if (renderSegment(player, slot) < xm::SEGMENT_FRAMES) return false;
        device.WriteSegment(index, slot);
    } while (player.writeIndex != 0);
    return true;
}

int failPlay() {
    stopPlayback();
    return 0;
}

}  // namespace

int xmPlay(const void* source, int32_t param, uint32_t flags) {
    return xmPlayWithProfile(source, param, flags, XM_PROFILE_SHOW);
}

int xmPlayWithProfile(const void* source, int32_t param, uint32_t flags, XmProfile profile) {
    if (!stopPlayback()) return 0;
    if (source == nullptr) return 0;

    player.stopAtEnd.store((flags & XM_STOP_AT_END) ? 1 : 0);
    player.paused.store((flags & XM_START_PAUSED) ? 1 : 0);
    if (player.masterVolume.load() == 0) player.masterVolume.store(xm::UNITY_VOLUME);

    std::unique_ptr<xm::ModuleSource> moduleSource = makeSource(source, param, flags);
    if (moduleSource == nullptr) return failPlay();
    // Without a device there is nothing to play on: give up before loading.
    if (!device.Open()) return failPlay();
    const xm::Profile rules =
        profile == XM_PROFILE_TRACKER ? xm::Profile::Tracker : xm::Profile::Show;
    if (!loadModule(player, *moduleSource, rules)) return failPlay();
    moduleSource.reset();

    for (int i = 0; i < TITLE_WORDS; ++i) {
        uint32_t word;
        std::memcpy(&word, player.title + 4 * i, 4);
        title[i].store(word);
    }
    title[TITLE_WORDS - 1].store(0);  // the last four bytes are always zero
    songLength.store(player.song.songLength);

    if (!preRender() || !device.Start()) return failPlay();
    if (!output.Start(player, device, songEnded)) return failPlay();
    return 1;
}

void xmSetOrder(uint32_t order) {
    const int32_t length = songLength.load();
    if (length <= 0) return;  // nothing is loaded
    const int32_t next = static_cast<int32_t>(order & 0xFFFF);
    // Order and row in one word: the sequencer takes both or neither.
    xm::requestOrder(player, next < length ? next : 0);
}

void xmSetVolume(uint32_t level) {
    player.masterVolume.store(VOLUME_TABLE[level > MAX_VOLUME_LEVEL ? MAX_VOLUME_LEVEL : level]);
}

void xmPause() {
    player.paused.store(1);
}

void xmResume() {
    player.paused.store(0);
}

uint32_t xmGetLevels() {
    return player.records[player.readIndex.load() % xm::SEGMENT_COUNT].levels.load();
}

uint32_t xmGetPosition() {
    return player.records[player.readIndex.load() % xm::SEGMENT_COUNT].position.load();
}

uint32_t xmGetTime() {
    return player.playedTime.load();
}

uint32_t xmGetPlayedFrames() {
    return player.playedBytes.load() / 4;
}

const char* xmGetTitle() {
    // A copy for the caller, taken word by word from the shared title.
    static char text[TITLE_WORDS * 4];
    for (int i = 0; i < TITLE_WORDS; ++i) {
        const uint32_t word = title[i].load();
        std::memcpy(text + 4 * i, &word, 4);
    }
    return text;
}
