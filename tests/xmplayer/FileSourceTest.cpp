// The file module source: which reads the 8,192-byte cache serves and which
// go to the file, seen through a reader that logs every file access.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempDir.h"
#include "xmplayer/FileSource.h"

namespace {

// Logs (offset, count) of every file access.
class CountingSource : public xm::FileSource {
public:
    using FileSource::FileSource;
    std::vector<std::pair<uint32_t, uint32_t>> accesses;

protected:
    uint32_t ReadAt(uint32_t offset, void* dst, uint32_t count) override {
        accesses.emplace_back(offset, count);
        return FileSource::ReadAt(offset, dst, count);
    }
};

using Accesses = std::vector<std::pair<uint32_t, uint32_t>>;

class FileSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 251);
        path = dir.Write("module.bin", content);
    }
    std::string Bytes(uint32_t from, uint32_t count) const { return content.substr(from, count); }

    TempDir dir;
    std::string content = std::string(40000, '\0');
    std::string path;
};

TEST_F(FileSourceTest, LongReadUsesCacheThenWholeBlocksThenRefill) {
    CountingSource source(path.c_str());
    ASSERT_TRUE(source.Open());
    EXPECT_EQ(source.Size(), 40000u);
    std::string head(100, '\0');
    ASSERT_EQ(source.Read(head.data(), 100), 100u);
    EXPECT_EQ(head, Bytes(0, 100));
    EXPECT_EQ(source.accesses, (Accesses{{0, 8192}}));  // the block at 0 is cached

    // 8,092 bytes from the cache, 8,192 straight from the file, a refill with
    // the block at 16,384 and the last 3,716 bytes from it.
    source.accesses.clear();
    std::string data(20000, '\0');
    ASSERT_EQ(source.Read(data.data(), 20000), 20000u);
    EXPECT_EQ(data, Bytes(100, 20000));
    EXPECT_EQ(source.accesses, (Accesses{{8192, 8192}, {16384, 8192}}));
    EXPECT_EQ(source.Position(), 20100u);

    // Anything inside the cached block comes without touching the file.
    source.accesses.clear();
    ASSERT_TRUE(source.Seek(16384, false));
    std::string cached(8192, '\0');
    ASSERT_EQ(source.Read(cached.data(), 8192), 8192u);
    EXPECT_EQ(cached, Bytes(16384, 8192));
    EXPECT_TRUE(source.accesses.empty());
}

TEST_F(FileSourceTest, FreshCacheHoldsNothingEvenNearTheStart) {
    // The empty cache is marked with a start of 1; a read from 1..8,191 must
    // still go to the file rather than to the empty cache.
    CountingSource source(path.c_str());
    ASSERT_TRUE(source.Open());
    ASSERT_TRUE(source.Seek(5, false));
    std::string data(10, '\0');
    ASSERT_EQ(source.Read(data.data(), 10), 10u);
    EXPECT_EQ(data, Bytes(5, 10));
    EXPECT_EQ(source.accesses, (Accesses{{0, 8192}}));
}

TEST_F(FileSourceTest, ReadsPastTheEndDeliverZeros) {
    CountingSource source(path.c_str());
    ASSERT_TRUE(source.Open());
    ASSERT_TRUE(source.Seek(39990, false));
    std::string data(30000, 'x');
    EXPECT_EQ(source.Read(data.data(), 30000), 10u);
    EXPECT_EQ(data.substr(0, 10), Bytes(39990, 10));
    EXPECT_EQ(data.substr(10), std::string(29990, '\0'));
    // Seeks stay within the file; relative ones too.
    EXPECT_FALSE(source.Seek(40001, false));
    EXPECT_FALSE(source.Seek(-1, false));
    ASSERT_TRUE(source.Seek(40000, false));
    EXPECT_FALSE(source.Seek(1, true));
    EXPECT_TRUE(source.Seek(-40000, true));
    EXPECT_EQ(source.Position(), 0u);
}

TEST_F(FileSourceTest, MissingFileDoesNotOpen) {
    CountingSource source(dir.File("absent.xm").c_str());
    EXPECT_FALSE(source.Open());
    std::string data(16, 'x');
    EXPECT_EQ(source.Read(data.data(), 16), 0u);
    EXPECT_EQ(data, std::string(16, '\0'));
    CountingSource directory(dir.Path().c_str());
    EXPECT_FALSE(directory.Open());
}

}  // namespace
