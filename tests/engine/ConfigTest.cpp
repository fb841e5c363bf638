// The configuration table: lookups, odd lines, over-long keys and lines.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/Config.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

// logged holds the expected messages without the path prefix and trailing " \n", which the test
// adds to each.
struct LookupCase {
    const char* name;
    std::string file;
    std::vector<std::pair<std::string, int32_t>> lookups;
    // What the log says about values that are not whole integers.
    std::vector<std::string> logged = {};
};

void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.name;
}

// The table is shared state, so it is cleared after each case so the next one starts empty.
class ConfigLookups : public testing::TestWithParam<LookupCase> {
protected:
    void TearDown() override { configClear(); }
};

// Log lines are compared in full, so any unexpected warning fails a case, and configLoaded must be
// true even for an empty file.
TEST_P(ConfigLookups, GiveTheFirstParsedValueOrMinusOne) {
    const LookupCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.Write("divizev.ini", c.file);
    LogCapture log;
    readConfig(path.c_str());
    EXPECT_TRUE(configLoaded());
    std::vector<std::string> logged;
    // A case line such as "\"Height 1e3\" is read as Height 1" is expected as path + ": " + that
    // text + " \n".
    for (const std::string& line : c.logged) logged.push_back(path + ": " + line + " \n");
    EXPECT_EQ(log.Messages(), logged);
    for (const auto& [key, value] : c.lookups) EXPECT_EQ(configLookup(key.c_str()), value) << key;
}

// 50 characters, longer than the 39 a key keeps, so the full key cannot be found but its first 39
// characters can.
const std::string LONG_KEY(50, 'K');

// Worked cases: lookups are case-sensitive, so "width" gives -1; "Height 1e3" gives 1 because only
// the leading integer is taken; 99999999999 does not fit in int32_t and reads as unset; tabs,
// leading spaces, a plus sign, CRLF and a last line with no newline are all accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigLookups,
    testing::Values(
        LookupCase{"TwoKeys",
                   "Width 1024\nHeight 768\n",
                   {{"Width", 1024}, {"Height", 768}, {"width", -1}, {"Fullscreen", -1}}},
        // The number is taken, the rest ignored, and the log says so.
        LookupCase{
            "TextAfterNumber",
            "Width 640 pixels\nHeight 1e3\n",
            {{"Width", 640}, {"Height", 1}},
            {"\"Width 640 pixels\" is read as Width 640", "\"Height 1e3\" is read as Height 1"}},
        LookupCase{"FirstLineWins", "Width 1\nWidth 2\n", {{"Width", 1}}},
        LookupCase{"MinusOneIsAbsent", "Width -1\n", {{"Width", -1}}},
        LookupCase{"WhiteSpaceAndSigns",
                   "  \tHeight\t +300\r\nDepth -8",
                   {{"Height", 300}, {"Depth", -8}}},
        // A value that does not parse is -1, the same as an absent key.
        LookupCase{"UnparsedValues",
                   "Width abc\nHeight\nFullscreen 99999999999\nOk 5\n",
                   {{"Width", -1}, {"Height", -1}, {"Fullscreen", -1}, {"Ok", 5}},
                   {"\"Width abc\" has no whole number; Width reads as not set",
                    "\"Height\" has no whole number; Height reads as not set",
                    "\"Fullscreen 99999999999\" has no whole number; Fullscreen reads as not set"}},
        LookupCase{"EmptyFile", "", {{"Width", -1}}},
        // Editors on Windows often start a UTF-8 file with a byte-order mark.
        LookupCase{"Utf8ByteOrderMarkIsSkipped",
                   "\xEF\xBB\xBFWidth 640\nHeight 480\n",
                   {{"Width", 640}, {"Height", 480}}},
        // A key longer than 39 characters keeps its first 39.
        LookupCase{"LongKeyIsCut",
                   LONG_KEY + " 5\nWidth 9\n",
                   {{LONG_KEY.substr(0, 39), 5}, {LONG_KEY, -1}, {"Width", 9}}}),
    [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// UTF-16 text, as "Width 640\n" saved by a Windows editor.
std::string utf16(const std::string& text, bool bigEndian, bool mark) {
    // Each character becomes two bytes, with the zero byte first for big-endian and second for
    // little-endian, so "W" becomes 'W' then zero byte in little-endian; only ASCII text comes out
    // right.
    std::string out;
    if (mark) out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : text) {
        if (bigEndian) out += '\0';
        out += c;
        if (!bigEndian) out += '\0';
    }
    return out;
}

// All three encodings, including the one with no mark, must be rejected with one error line,
// nothing loaded and Width left at -1.
TEST(Config, Utf16FileLogsOneLineAndLeavesTheDefaults) {
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"little-endian with mark", utf16("Width 640\nHeight 480\n", false, true)},
        {"big-endian with mark", utf16("Width 640\nHeight 480\n", true, true)},
        {"little-endian without mark", utf16("Width 640\nHeight 480\n", false, false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.Write("divizev.ini", c.file);
        LogCapture log;
        readConfig(path.c_str());
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Error: " + path +
                                                           " is saved as UTF-16 and cannot be "
                                                           "read; the defaults are used \n"});
        EXPECT_FALSE(configLoaded());
        EXPECT_EQ(configLookup("Width"), -1);
        configClear();
    }
}

// "Pad 1" plus CONFIG_LINE_CHARS - 5 spaces fills the line buffer exactly, so "Width 5 " starts
// the next entry, the rest of the x run is split into further entries, and "Height 7" after the
// newline must still be read.
TEST(Config, LineLongerThanTheBufferContinuesAsAFurtherEntry) {
    TempDir dir;
    // The first 254 characters are one entry; the rest of the line is the next.
    std::string line = "Pad 1" + std::string(CONFIG_LINE_CHARS - 5, ' ') + "Width 5 " +
                       std::string(600, 'x') + "\nHeight 7\n";
    readConfig(dir.Write("long.ini", line).c_str());
    EXPECT_EQ(configLookup("Pad"), 1);
    EXPECT_EQ(configLookup("Width"), 5);
    EXPECT_EQ(configLookup("Height"), 7);
    // ASSERT guards the configEntry(2) call below, which needs at least three entries, and at
    // least four are made.
    ASSERT_GE(configCount(), 4);
    const ConfigEntry* xs = configEntry(2);
    ASSERT_NE(xs, nullptr);
    // A leftover run of x is kept as a key cut to CONFIG_KEY_CHARS, with value -1 because no
    // number follows it.
    EXPECT_EQ(std::string(xs->name), std::string(CONFIG_KEY_CHARS, 'x'));
    EXPECT_EQ(xs->value, -1);
    configClear();
}

#ifndef _WIN32
// A directory, a FIFO (which would block an ordinary open) and a device
// (which would never end) are reported like a missing file, with what they are.
TEST(Config, UnreadableFileLogsAndKeepsTheEarlierTable) {
    TempDir dir;
    const std::string missing = dir.File("missing.ini");
    const std::string directory = dir.File("dir.ini");
    const std::string fifo = dir.File("fifo.ini");
    const std::string zero = dir.File("zero.ini");
    ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // The path looks like an ordinary file name, but the expected message shows the check sees a
    // device and reports it as not regular.
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    const std::string notRegular = " is not a regular file (a FIFO, device or socket) \n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {missing, ""},
        {directory, "Error: " + directory + " is a directory \n"},
        {fifo, "Error: " + fifo + notRegular},
        {zero, "Error: " + zero + notRegular},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        // Loading a.ini first gives a table that the failed read below must leave in place.
        readConfig(dir.Write("a.ini", "Width 1024\n").c_str());
        LogCapture log;
        readConfig(path.c_str());
        std::vector<std::string> expected;
        if (!reason.empty()) expected.push_back(reason);
        // Every failure, a missing file included, ends with this same "Can't open log file"
        // message, and a missing file logs nothing else.
        expected.push_back("Error: Can't open log file " + path + " \n");
        EXPECT_EQ(log.Messages(), expected);
        EXPECT_EQ(configLookup("Width"), 1024);

        // After a clear, the failed read leaves nothing loaded.
        configClear();
        readConfig(path.c_str());
        EXPECT_FALSE(configLoaded());
        EXPECT_EQ(configLookup("Width"), -1);
    }
}
#endif

}  // namespace
