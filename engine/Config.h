// The configuration table: the "key integer" lines of the configuration file
// ("divizev.ini"), looked up by key. Main thread only.
#pragma once

#include <cstdint>

// Longest stored key; a longer key in the file is cut to this many characters.
constexpr int CONFIG_KEY_CHARS = 39;
// Longest piece of a line taken in one read; the rest of a longer line is
// read as a further line.
constexpr int CONFIG_LINE_CHARS = 254;

struct ConfigEntry {
    char name[CONFIG_KEY_CHARS + 1];
    int32_t value;  // -1 when the line has no integer after its key
};

// Reads the file into the table, replacing an earlier table. A file that
// cannot be opened (also a directory, a FIFO, a device or a file over 1 MiB)
// logs "Error: Can't open log file %s \n" and keeps the old one. A value that
// is not a whole integer is logged with what it reads as.
void readConfig(const char* path);
// The value of the first entry named `key` (case-sensitive), or -1 when
// there is none or no table.
int32_t configLookup(const char* key);
// Whether a table has been read.
bool configLoaded();
// The number of entries in the table (0 without one).
int32_t configCount();
// Entry i in file order, or null when i is out of range.
const ConfigEntry* configEntry(int32_t i);
// Drops the table, as before the first readConfig.
void configClear();
