// logMessage: text passes through unchanged, long messages are cut safely.
#include <gtest/gtest.h>

#include <string>

#include "engine/Log.h"
#include "tests/support/LogCapture.h"

// "%d%s" inside an argument must come out literally rather than being expanded again, and
// logMessage(nullptr) logs nothing, so three messages remain.
TEST(Log, FormatsAndPassesArgumentTextThroughUnchanged) {
    LogCapture log;
    logMessage("Plain text without conversions\n");
    logMessage("Loading image %s \n", "data/100%d%s.tga");
    logMessage("%i %d %s %.2f\n", 7, -3, "x", 0.5);
    logMessage(nullptr);
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"Plain text without conversions\n",
                                        "Loading image data/100%d%s.tga \n", "7 -3 x 0.50\n"}));
}

// A message of exactly LOG_MAX_CHARS fits whole; the 1000-character one is cut to LOG_MAX_CHARS,
// with its last character replaced by a newline.
TEST(Log, CutsLongMessagesToTheBufferAndEndsTheLine) {
    LogCapture log;
    const std::string exact(LOG_MAX_CHARS, 'e');
    const std::string longer(1000, 'l');
    logMessage("%s", exact.c_str());
    logMessage("Error: Cannot load %s! \n", longer.c_str());
    const auto messages = log.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], exact);  // 255 characters fit whole
    ASSERT_EQ(messages[1].size(), static_cast<size_t>(LOG_MAX_CHARS));
    EXPECT_EQ(messages[1].substr(0, 19), "Error: Cannot load ");
    EXPECT_EQ(messages[1].back(), '\n');
}

// With no LogCapture active, output goes to stdout; the null call again adds nothing.
TEST(Log, WritesToStdoutWithoutASink) {
    testing::internal::CaptureStdout();
    logMessage("Image %s loaded! Width: %d Height: %d BPP: %d\n", "a%s.tga", 2, 3, 24);
    logMessage(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Image a%s.tga loaded! Width: 2 Height: 3 BPP: 24\n");
}
