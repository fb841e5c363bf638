// The opener accepts regular files within the size asked for, through links,
// and refuses everything else at once with a reason a message can name.
#include "files/RegularFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/support/TempDir.h"

namespace {

// described is matched as a prefix, since the "cannot be opened" text goes on with a system
// reason.
struct Case {
    const char* name;
    const char* path;  // inside the fixture folder
    uint64_t maxBytes;
    FileCheck::Problem problem;
    const char* described;  // the start of describeFileProblem's words
};

// Each test gets a five-byte file and an empty file; off Windows it also gets a link to the first,
// a fifo and a directory.
class RegularFileTest : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override {
        dir.Write("five", "hello");
        dir.Write("empty", "");
#ifndef _WIN32
        ASSERT_EQ(::symlink(dir.File("five").c_str(), dir.File("link").c_str()), 0);
        ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);  // no writer: opening must not wait
        ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0700), 0);
#endif
    }
};

// For every case the descriptor is non-negative exactly when there is no problem, and
// closeFileDescriptor is called even on -1.
TEST_F(RegularFileTest, AcceptsRegularFilesAndRefusesTheRestWithTheirReason) {
    const Case cases[] = {
        {"regular", "five", 5, FileCheck::NONE, "can be read"},
        {"empty", "empty", 0, FileCheck::NONE, "can be read"},
        {"one byte over", "five", 4, FileCheck::TOO_LARGE, "is larger than 4 bytes"},
        {"missing", "nothing-here", 100, FileCheck::CANNOT_OPEN, "cannot be opened: "},
#ifndef _WIN32
        {"link to regular", "link", 5, FileCheck::NONE, "can be read"},
        {"fifo", "fifo", 100, FileCheck::NOT_REGULAR, "is not a regular file"},
        {"directory", "folder", 100, FileCheck::DIRECTORY, "is a directory"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileCheck check;
        const int fd = openRegularFile(dir.File(c.path).c_str(), c.maxBytes, check);
        EXPECT_EQ(check.problem, c.problem);
        EXPECT_EQ(fd >= 0, c.problem == FileCheck::NONE);
        // rfind with position 0 only matches at the start, so this checks the prefix.
        EXPECT_EQ(describeFileProblem(check).rfind(c.described, 0), 0u) << describeFileProblem(check);
        closeFileDescriptor(fd);
    }
    FileCheck check;
    // A null path is refused with -1 and CANNOT_OPEN.
    EXPECT_EQ(openRegularFile(nullptr, 1, check), -1);
    EXPECT_EQ(check.problem, FileCheck::CANNOT_OPEN);
}

TEST_F(RegularFileTest, StreamsReadTheWholeFileAndReportTheSize) {
    FileCheck check;
    std::FILE* stream = openRegularStream(dir.File("five").c_str(), false, 5, check);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(check.size, 5u);
    char bytes[8] = {};
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, stream), 5u);
    // bytes was zeroed, so the string ends after the five bytes read.
    EXPECT_EQ(std::string(bytes), "hello");
    std::fclose(stream);

    // A 2-byte limit refuses the five-byte file, and check records the limit it was given.
    EXPECT_EQ(openRegularStream(dir.File("five").c_str(), true, 2, check), nullptr);
    EXPECT_EQ(check.problem, FileCheck::TOO_LARGE);
    EXPECT_EQ(check.limit, 2u);
}

}  // namespace
