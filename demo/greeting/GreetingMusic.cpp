// A greeting's own music: reading the module beside the greeting file, its
// check by the replayer's loader, and the player that puts it in place of
// the show's module.
#include "demo/greeting/GreetingMusic.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/Log.h"
#include "files/RegularFile.h"
#include "xmplayer/Offline.h"
#include "xmplayer/XmPlayer.h"

namespace {
bool isSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// `name` as written in a greeting at `greetingPath`: taken from the
// greeting file's folder unless it is absolute. Kept as UTF-8 bytes, as the
// file functions take every path.
std::string besideGreeting(const std::string& name, const std::string& greetingPath) {
    bool absolute = !name.empty() && isSeparator(name[0]);
#ifdef _WIN32
    absolute = absolute || (name.size() >= 2 && name[1] == ':');
#endif
    if (absolute) return name;
    size_t folderEnd = greetingPath.size();
    while (folderEnd > 0 && !isSeparator(greetingPath[folderEnd - 1])) --folderEnd;
    return greetingPath.substr(0, folderEnd) + name;
}
}  // namespace

std::string musicModuleProblem(const void* bytes, size_t size) {
    if (bytes == nullptr || size == 0) return "the file is empty";
    xm::OfflinePlayer player;
    if (player.LoadMemory(bytes, size, 0, xm::Profile::Tracker)) return "";
    return player.LoadError().empty() ? "it is not an XM module the replayer can play"
                                      : player.LoadError();
}

bool loadGreetingMusic(const Greeting& greeting, const std::string& greetingPath,
                       std::vector<uint8_t>& module, GreetingProblem& problem) {
    module.clear();
    if (greeting.music.empty()) return true;
    problem = GreetingProblem{greeting.musicLine, greeting.musicColumn, ""};
    const std::string path = besideGreeting(greeting.music, greetingPath);
    FileCheck check;
    std::FILE* file = openRegularStream(path.c_str(), false, GREETING_MUSIC_MAX_BYTES, check);
    if (file == nullptr) {
        problem.message = greeting.music + " " + describeFileProblem(check);
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(check.size));
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) {
        problem.message = greeting.music + " cannot be read: " + std::strerror(error);
        return false;
    }
    bytes.resize(got);
    const std::string reason = musicModuleProblem(bytes.data(), bytes.size());
    if (!reason.empty()) {
        problem.message = greeting.music + " is an XM module this player cannot play: " + reason;
        return false;
    }
    module = std::move(bytes);
    return true;
}

std::shared_ptr<const std::vector<uint8_t>> loadShowMusic(const char* path,
                                                          const Greeting& greeting) {
    auto module = std::make_shared<std::vector<uint8_t>>();
    GreetingProblem problem;
    if (!loadGreetingMusic(greeting, path, *module, problem)) {
        logMessage("Error: %s line %d: %s; the show plays its own music \n", path, problem.line,
                   problem.message.c_str());
        return nullptr;
    }
    if (module->empty()) return nullptr;
    logMessage("Music from %s: %s \n", path, greeting.music.c_str());
    return module;
}

MusicPlayer greetingMusicPlayer(std::shared_ptr<const std::vector<uint8_t>> module,
                                MusicPlayer play) {
    if (module == nullptr || module->empty()) return play;
    return [module = std::move(module), play = std::move(play)](const void* source, int32_t param,
                                                                uint32_t flags) {
        if (source == nullptr) return play(source, param, flags);
        // The show's own module is asked for: the greeting's plays in its
        // place, from memory, looping as the show's does.
        return xmPlayWithProfile(module->data(), static_cast<int32_t>(module->size()),
                                 (flags & ~static_cast<uint32_t>(XM_FILE)) | XM_MEMORY,
                                 XM_PROFILE_TRACKER);
    };
}
