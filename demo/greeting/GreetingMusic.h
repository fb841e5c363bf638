// A greeting's own music: the XM module its [music] section names, read
// beside the greeting file, checked by the replayer's loader and played in
// place of the show's module under the trackers' rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "demo/MusicPlayer.h"
#include "demo/greeting/GreetingText.h"

// The largest module a greeting brings: a long song with many samples is a
// few megabytes.
constexpr uint64_t GREETING_MUSIC_MAX_BYTES = uint64_t{32} << 20;

// Why the `size` bytes at `bytes` are not a module the replayer plays under
// the trackers' rules (its loader's reason), or "" when they are one.
std::string musicModuleProblem(const void* bytes, size_t size);

// Reads the module `greeting` names ([music]), relative to the folder of
// `greetingPath`, into `module` and checks it. True with `module` filled, or
// with it empty when the greeting names none; false with `problem` at the
// name's line and column ("music.xm is an XM module this player cannot
// play: ...", "music.xm cannot be read: ...").
bool loadGreetingMusic(const Greeting& greeting, const std::string& greetingPath,
                       std::vector<uint8_t>& module, GreetingProblem& problem);

// For the show: the module `greeting`, read from `path`, names, checked. A
// module that cannot be played is logged ("Error: greetings.txt line 6:
// tune.xm is an XM module this player cannot play: ...; the show plays its
// own music") and none is given: the show goes on with its own music.
std::shared_ptr<const std::vector<uint8_t>> loadShowMusic(const char* path,
                                                          const Greeting& greeting);

// The show's music player with `module` (none or empty: none) in place of
// the show's own: it plays from the demo's music cue and loops, under the
// trackers' rules; a stop, or the show's own music, goes to `play`.
MusicPlayer greetingMusicPlayer(std::shared_ptr<const std::vector<uint8_t>> module,
                                MusicPlayer play);
