// The executable's own data as a module source: the demo's module linked into
// this test program as the data resource "VAZURUD_REVOZODA" (an RCDATA
// resource on Windows), found by name and played by xmPlay without the memory
// or file flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/BuildPaths.h"
#include "xmplayer/Device.h"
#include "xmplayer/Output.h"
#include "xmplayer/Resources.h"
#include "xmplayer/XmPlayer.h"

namespace {

constexpr const char* RESOURCE = "VAZURUD_REVOZODA";

std::vector<uint8_t> fileBytes(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class ResourceSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef _WIN32
        setenv("SDL_AUDIODRIVER", "dummy", 1);  // a device that needs no sound card
#endif
    }
    void TearDown() override {
        xmPlay(nullptr, 0, 0);
    }
};

TEST_F(ResourceSourceTest, ResourceHoldsTheModuleFileByteForByte) {
    const std::vector<uint8_t> expected = fileBytes(buildpaths::musicFile());
    ASSERT_GT(expected.size(), 60u) << buildpaths::musicFile();

    const uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(xm::findResource(RESOURCE, 0, &data, &size));
    ASSERT_EQ(size, expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), data));
    // Names are found without regard to case, as Windows finds them.
    EXPECT_TRUE(xm::findResource("vazurud_revozoda", 0, &data, &size));

    struct Miss {
        const void* name;
        intptr_t module;
    };
    for (const Miss& miss :
         {Miss{"NO_SUCH_MODULE", 0}, Miss{reinterpret_cast<const void*>(7), 0}, Miss{nullptr, 0}}) {
        EXPECT_FALSE(xm::findResource(miss.name, miss.module, &data, &size));
    }
}

TEST_F(ResourceSourceTest, PlaysTheResourceWithNeitherMemoryNorFileFlag) {
    // The file source gives the title to expect.
    ASSERT_NE(xmPlay(buildpaths::musicFile(), 0, XM_FILE), 0) << "no sound device?";
    const std::string title = xmGetTitle();
    ASSERT_FALSE(title.empty());

    // XM_START_PAUSED and XM_STOP_AT_END are no source flags: still the resource.
    for (uint32_t flags : {0u, static_cast<uint32_t>(XM_START_PAUSED)}) {
        ASSERT_NE(xmPlay(RESOURCE, 0, flags), 0) << "flags " << flags;
        EXPECT_EQ(title, xmGetTitle());
        EXPECT_EQ(xm::OutputThread::RunningCount(), 1);
    }

    // A name the program does not hold fails and leaves nothing playing.
    EXPECT_EQ(xmPlay("NO_SUCH_MODULE", 0, 0), 0);
    EXPECT_STREQ(xmGetTitle(), "");
    EXPECT_EQ(xm::OutputThread::RunningCount(), 0);
    EXPECT_EQ(xm::LoopDevice::OpenCount(), 0);
}

}  // namespace
