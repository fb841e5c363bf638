// The configuration table: reading "key integer" lines and looking keys up.
#include "engine/Config.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/Log.h"

namespace {

std::vector<ConfigEntry> configTable;
bool configHasTable = false;

// Parses one line piece as a key and a decimal integer. The key is the first
// run of non-white characters, cut to CONFIG_KEY_CHARS; whatever follows the
// integer is ignored. A missing or unparsable integer (or one outside the
// 32-bit range) gives -1, so such a key reads as absent.
ConfigEntry parseLine(const char* line) {
    ConfigEntry entry{};
    entry.value = -1;
    const char* p = line;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    int length = 0;
    while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p))) {
        if (length < CONFIG_KEY_CHARS) entry.name[length++] = *p;
        ++p;
    }
    entry.name[length] = '\0';
    if (length == 0) return entry;

    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p != '+' && *p != '-' && !std::isdigit(static_cast<unsigned char>(*p))) return entry;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return entry;
    entry.value = static_cast<int32_t>(value);
    return entry;
}

}  // namespace

void readConfig(const char* path) {
    std::FILE* file = path != nullptr ? std::fopen(path, "r") : nullptr;
    if (file == nullptr) {
        logMessage("Error: Can't open log file %s \n", path != nullptr ? path : "(null)");
        return;
    }
    // One read per line piece of at most CONFIG_LINE_CHARS characters; a
    // longer line continues in the next read and gives a further entry.
    std::vector<ConfigEntry> entries;
    char line[CONFIG_LINE_CHARS + 1];
    while (std::fgets(line, sizeof line, file) != nullptr) entries.push_back(parseLine(line));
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
