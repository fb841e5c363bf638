// The configuration table: reading "key integer" lines and looking keys up.
#include "engine/Config.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/Log.h"
#include "engine/resources/FileBytes.h"

namespace {

// The largest configuration file read: a few keys need a few lines, and a
// sparse or endless file is refused before it is read.
constexpr uint64_t MAX_CONFIG_BYTES = uint64_t{1} << 20;
// Characters of a line quoted in a message about it.
constexpr int CONFIG_SHOWN_CHARS = 60;

std::vector<ConfigEntry> configTable;
bool configHasTable = false;

// Parses one line piece as a key and a decimal integer. The key is the first
// run of non-white characters, cut to CONFIG_KEY_CHARS; whatever follows the
// integer is ignored. A missing or unparsable integer (or one outside the
// 32-bit range) gives -1, so such a key reads as absent. A value that is not
// a whole number on its own ("1e3", "abc") is logged with what was made of
// it, since the window it sizes would otherwise look wrong for no clear reason.
ConfigEntry parseLine(const char* path, const char* line) {
    ConfigEntry entry{};
    entry.value = -1;
    const char* p = line;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    const char* text = p;
    int length = 0;
    while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p))) {
        if (length < CONFIG_KEY_CHARS) entry.name[length++] = *p;
        ++p;
    }
    entry.name[length] = '\0';
    if (length == 0) return entry;

    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    const char* after = p;  // past the integer, when there is one
    if (*p == '+' || *p == '-' || std::isdigit(static_cast<unsigned char>(*p))) {
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(p, &end, 10);
        if (end != p && errno != ERANGE && value >= INT32_MIN && value <= INT32_MAX) {
            entry.value = static_cast<int32_t>(value);
            after = end;
        }
    }
    const bool parsed = after != p;
    while (*after != '\0' && std::isspace(static_cast<unsigned char>(*after))) ++after;
    if (parsed && *after == '\0') return entry;  // a whole integer: nothing to say

    // The line as written, without its line break, for the message.
    int shown = static_cast<int>(std::strlen(text));
    while (shown > 0 && std::isspace(static_cast<unsigned char>(text[shown - 1]))) --shown;
    shown = std::min(shown, CONFIG_SHOWN_CHARS);
    if (parsed) {
        logMessage("%s: \"%.*s\" is read as %s %d \n", path, shown, text, entry.name,
                   static_cast<int>(entry.value));
    } else {
        logMessage("%s: \"%.*s\" has no whole number; %s reads as not set \n", path, shown, text,
                   entry.name);
    }
    return entry;
}

}  // namespace

void readConfig(const char* path) {
    std::FILE* file = resources::openFile(path, true, MAX_CONFIG_BYTES);
    if (file == nullptr) {
        logMessage("Error: Can't open log file %s \n", path != nullptr ? path : "(null)");
        return;
    }
    // Editors on Windows save text as UTF-16 or start UTF-8 with a
    // byte-order mark. UTF-16 (with its mark, or ASCII with every other
    // byte zero) cannot be read as key and number lines; the mark of UTF-8
    // is skipped so that the first line is read as written.
    unsigned char start[3] = {};
    const size_t got = std::fread(start, 1, sizeof start, file);
    const bool utf16 =
        got >= 2 && ((start[0] == 0xFF && start[1] == 0xFE) ||
                     (start[0] == 0xFE && start[1] == 0xFF) || (start[0] == 0) != (start[1] == 0));
    if (utf16) {
        std::fclose(file);
        logMessage("Error: %s is saved as UTF-16 and cannot be read; the defaults are used \n",
                   path);
        return;
    }
    const bool utf8Mark = got == 3 && start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF;
    if (!utf8Mark) std::rewind(file);

    // One read per line piece of at most CONFIG_LINE_CHARS characters; a
    // longer line continues in the next read and gives a further entry.
    std::vector<ConfigEntry> entries;
    char line[CONFIG_LINE_CHARS + 1];
    while (std::fgets(line, sizeof line, file) != nullptr) entries.push_back(parseLine(path, line));
    std::fclose(file);

    configTable = std::move(entries);
    configHasTable = true;
}

int32_t configLookup(const char* key) {
    if (key == nullptr) return -1;
    for (const ConfigEntry& entry : configTable) {
        if (std::strcmp(entry.name, key) == 0) return entry.value;
    }
    return -1;
}

bool configLoaded() {
    return configHasTable;
}

int32_t configCount() {
    return static_cast<int32_t>(configTable.size());
}

const ConfigEntry* configEntry(int32_t i) {
    if (i < 0 || i >= configCount()) return nullptr;
    return &configTable[static_cast<size_t>(i)];
}

void configClear() {
    configTable.clear();
    configHasTable = false;
}
