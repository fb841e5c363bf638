// The final picture's words in the show, on the built data/: the shipped
// greeting keeps the picture byte for byte, other words change the words'
// space and leave the rest as it was, and long words stay whole inside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/lettering/PictureWords.h"
#include "engine/resources/Image.h"
#include "tests/support/LogCapture.h"

namespace {

using lettering::PICTURE_SIDE;

constexpr const char* FINAL_PICTURE = "data/images/vuz_logo_final_1024.tga";

uint64_t fnv1a(const uint8_t* bytes, size_t size) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
    return h;
}

size_t pictureBytes(const Image& image) {
    return size_t(image.width) * image.height * image.bytesPerPixel;
}

std::vector<uint8_t> pixelsOf(const Image& image) {
    return {image.pixels, image.pixels + pictureBytes(image)};
}

bool inside(const lettering::PixelBox& box, int x, int y) {
    return x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
}

TEST(PictureWords, TheShippedGreetingKeepsThePictureByteForByte) {
    Image picture;
    ASSERT_TRUE(picture.Load(FINAL_PICTURE));
    // The picture the show has had since its words were first painted; a
    // change of the art on purpose changes this figure.
    EXPECT_EQ(fnv1a(picture.pixels, pictureBytes(picture)), 0xafa05d57aa53e79bull)
        << std::hex << fnv1a(picture.pixels, pictureBytes(picture));
    const std::vector<uint8_t> shipped = pixelsOf(picture);

    PictureWords words;
    EXPECT_FALSE(words.Put(picture, {}));
    EXPECT_FALSE(words.Put(picture, lettering::builtInWords()));
    EXPECT_EQ(pixelsOf(picture), shipped);
    // Other words and back: the same bytes again.
    EXPECT_TRUE(words.Put(picture, {"mira!"}));
    EXPECT_NE(pixelsOf(picture), shipped);
    EXPECT_TRUE(words.Put(picture, {}));
    EXPECT_EQ(pixelsOf(picture), shipped);
}

TEST(PictureWords, OtherWordsChangeTheirSpaceAndLeaveTheRest) {
    Image shipped;
    ASSERT_TRUE(shipped.Load(FINAL_PICTURE));
    const lettering::PixelBox space = lettering::spaceBox();
    for (const std::vector<std::string>& rows :
         {std::vector<std::string>{"happy birthday", "mira!"},
          std::vector<std::string>{"all the best", "konstantin"}}) {
        Image picture(shipped);
        PictureWords words;
        LogCapture log;
        ASSERT_TRUE(words.Put(picture, rows)) << log.Text();
        int changedInside = 0;
        double squaredOutside = 0;
        int outsidePixels = 0;
        for (int y = 0; y < PICTURE_SIDE; ++y) {
            for (int x = 0; x < PICTURE_SIDE; ++x) {
                const size_t at = (size_t(y) * PICTURE_SIDE + x) * 3;
                int most = 0;
                for (int k = 0; k < 3; ++k) {
                    const int d = int(picture.pixels[at + k]) - int(shipped.pixels[at + k]);
                    most = std::max(most, std::abs(d));
                    if (!inside(space, x, y)) squaredOutside += double(d) * d;
                }
                if (inside(space, x, y)) {
                    changedInside += most > 16;
                } else {
                    ++outsidePixels;
                }
            }
        }
        EXPECT_GT(changedInside, 5000) << rows.back();
        const double mse = squaredOutside / (3.0 * outsidePixels);
        const double psnr = mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
        EXPECT_GE(psnr, 50.0) << rows.back();
    }
}

TEST(PictureWords, ALongNameStaysWholeInsideThePicture) {
    Image shipped;
    ASSERT_TRUE(shipped.Load(FINAL_PICTURE));
    Image picture(shipped);
    PictureWords words;
    // Without the built-in words: compare with the picture they were painted on.
    ASSERT_TRUE(words.Put(picture, {"x"}));
    const std::vector<uint8_t> bare = pixelsOf(picture);
    const std::vector<std::string> rows = {"with love from the whole book club",
                                           "maximiliana-josephine von wolkenstein"};
    ASSERT_TRUE(words.Put(picture, rows));
    // Its ink: the pixels the words changed clearly. None on the edge of the
    // space they are painted in (nothing cut), none right of the border's
    // inner edge (629 of 650 units).
    const lettering::PixelBox space = lettering::spaceBox();
    const int borderX = int(629.0f * PICTURE_SIDE / lettering::PICTURE_UNITS_WIDE);
    int ink = 0;
    for (int y = space.y0; y < space.y1; ++y) {
        for (int x = space.x0; x < space.x1; ++x) {
            const size_t at = (size_t(y) * PICTURE_SIDE + x) * 3;
            int most = 0;
            for (int k = 0; k < 3; ++k)
                most = std::max(most, std::abs(int(picture.pixels[at + k]) - int(bare[at + k])));
            const bool edge =
                x < space.x0 + 2 || x >= space.x1 - 2 || y < space.y0 + 2 || y >= space.y1 - 2;
            if (edge) {
                EXPECT_LE(most, 2) << x << ", " << y;
            }
            if (most > 64) {
                ++ink;
                EXPECT_LT(x, borderX) << x << ", " << y;
            }
        }
    }
    EXPECT_GT(ink, 3000);
}

TEST(PictureWords, WithoutItsDataThePictureKeepsItsWordsAndSaysWhy) {
    Image picture(PICTURE_SIDE, PICTURE_SIDE, 24);
    picture.AllocatePixels();
    PictureWords words;
    LogCapture log;
    // From a folder without data/.
    const std::filesystem::path home = std::filesystem::current_path();
    const std::filesystem::path empty =
        std::filesystem::temp_directory_path() / ("picturewords-" + std::to_string(getpid()));
    std::filesystem::create_directories(empty);
    std::filesystem::current_path(empty);
    EXPECT_FALSE(words.Put(picture, {"mira!"}));
    std::filesystem::current_path(home);
    std::filesystem::remove_all(empty);
    EXPECT_NE(log.Text().find(WORDS_PATCH_FILE), std::string::npos) << log.Text();
    EXPECT_FALSE(words.Put(picture, {"ines"}));
    for (size_t i = 0; i < pictureBytes(picture); ++i) ASSERT_EQ(picture.pixels[i], 0) << i;
}

}  // namespace
