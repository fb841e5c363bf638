// The TGA loader: row and byte order, the "no conversion" mark, the ID
// field, and every refused header or short file.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engine/resources/Image.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using Strings = std::vector<std::string>;

// Only the header fields the loader is tested on; the defaults make an uncompressed 1 x 1, 24-bit
// image with no ID field and no colour map, and each test overrides single fields by designated
// initialisers.
struct TgaHeader {
    uint8_t idLength = 0;
    uint8_t colourMapType = 0;
    uint8_t imageType = 2;
    uint16_t firstEntry = 0;
    uint16_t width = 1;
    uint16_t height = 1;
    uint8_t depth = 24;
};

// Builds the 18-byte header with every unset byte zero and each 16-bit field little-endian (width
// 65535 gives bytes 12 and 13 both 0xff), then appends rest unchanged, so any ID field or pixel
// bytes must already be in rest.
std::string tga(const TgaHeader& h, const std::string& rest) {
    std::string b(18, '\0');
    b[0] = static_cast<char>(h.idLength);
    b[1] = static_cast<char>(h.colourMapType);
    b[2] = static_cast<char>(h.imageType);
    b[3] = static_cast<char>(h.firstEntry & 0xff);
    b[4] = static_cast<char>(h.firstEntry >> 8);
    b[12] = static_cast<char>(h.width & 0xff);
    b[13] = static_cast<char>(h.width >> 8);
    b[14] = static_cast<char>(h.height & 0xff);
    b[15] = static_cast<char>(h.height >> 8);
    b[16] = static_cast<char>(h.depth);
    b[17] = 0x20;  // top-left origin bit: does not change the row order
    return b + rest;
}

// Copies width x height x bytesPerPixel bytes from pixels, for example 2 x 2 x 3 = 12, so the
// caller must know pixels is set and at least that long.
std::string bytesOf(const Image& image) {
    return std::string(reinterpret_cast<const char*>(image.pixels),
                       static_cast<size_t>(image.width * image.height * image.bytesPerPixel));
}

// ok is Load's result, log holds only the messages written during that Load, and path lets
// expected messages name the file.
struct Loaded {
    bool ok;
    Strings log;
    std::string path;
};

// Every call writes the same file name, so a test that loads twice overwrites the first file; the
// capture starts after the write, so only Load's own messages are collected.
Loaded load(Image& image, const TempDir& dir, const std::string& bytes) {
    const std::string path = dir.Write("image.tga", bytes);
    LogCapture log;
    const bool ok = image.Load(path.c_str());
    return {ok, log.Messages(), path};
}

TEST(TgaLoader, FlipsRowsAndSwapsRedAndBlue) {
    TempDir dir;
    // 2 x 2, 24 bits: file row A then row B, pixels stored blue, green, red.
    const std::string rowA = "\x01\x02\x03\x04\x05\x06";
    const std::string rowB = "\x11\x12\x13\x14\x15\x16";
    Image image;
    Loaded r = load(image, dir, tga({.width = 2, .height = 2}, rowA + rowB));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.log, Strings{"Image " + r.path + " loaded! Width: 2 Height: 2 BPP: 24\n"});
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.bitsPerPixel, 24);
    EXPECT_EQ(image.bytesPerPixel, 3);
    EXPECT_EQ(image.textureId, 0u);
    // Trace: file row A (01..06) and row B (11..16) come out with row B first, and in each 3-byte
    // pixel the first and third bytes trade places, so 11 12 13 becomes 13 12 11.
    EXPECT_EQ(bytesOf(image), std::string("\x13\x12\x11\x16\x15\x14\x03\x02\x01\x06\x05\x04"));
}

TEST(TgaLoader, OddAndSingleRowImagesKeepTheMiddleRowAndAlpha) {
    TempDir dir;
    Image oneRow;  // 32 bits, one row: only the colour bytes move
    ASSERT_TRUE(
        load(oneRow, dir,
             tga({.width = 2, .height = 1, .depth = 32}, "\x01\x02\x03\x04\x05\x06\x07\x08"))
            .ok);
    // With 4-byte pixels only bytes one and three swap: 01 02 03 04 becomes 03 02 01 04, keeping
    // the fourth (alpha) byte in place.
    EXPECT_EQ(bytesOf(oneRow), std::string("\x03\x02\x01\x04\x07\x06\x05\x08"));

    Image threeRows;  // 1 x 3, 24 bits: rows 0 and 2 swap, row 1 stays
    ASSERT_TRUE(
        load(threeRows, dir, tga({.width = 1, .height = 3}, "\x01\x02\x03\x04\x05\x06\x07\x08\x09"))
            .ok);
    // Each 3-byte pixel is reversed and rows 0 and 2 swap, so the last row 07 08 09 comes out
    // first as 09 08 07 while the middle 04 05 06 turns into 06 05 04 in place.
    EXPECT_EQ(bytesOf(threeRows), std::string("\x09\x08\x07\x06\x05\x04\x03\x02\x01"));
}

TEST(TgaLoader, IdLengthOneMeansNoConversion) {
    TempDir dir;
    const std::string pixels = "\x01\x02\x03\x04\x05\x06\x11\x12\x13\x14\x15\x16";
    Image image;
    ASSERT_TRUE(load(image, dir, tga({.idLength = 1, .width = 2, .height = 2}, pixels)).ok);
    // No ID byte follows the header, yet all 12 bytes come out exactly as stored: an ID length of
    // 1 skips no byte and neither flips rows nor swaps colours.
    EXPECT_EQ(bytesOf(image), pixels);
}

TEST(TgaLoader, IdFieldOfTwoOrMoreBytesIsSkipped) {
    TempDir dir;
    Image image;
    ASSERT_TRUE(
        load(image, dir, tga({.idLength = 3, .width = 1, .height = 1}, "ID!\x01\x02\x03")).ok);
    // The three ID bytes are skipped, so the pixel starts at 01 02 03 and comes out swapped as 03
    // 02 01.
    EXPECT_EQ(bytesOf(image), std::string("\x03\x02\x01"));
}

TEST(TgaLoader, AcceptsTheWidestRow) {
    TempDir dir;
    Image image;
    ASSERT_TRUE(
        load(image, dir, tga({.width = 65535, .height = 1}, std::string(65535 * 3, '\x07'))).ok);
    EXPECT_EQ(image.width, 65535);
    EXPECT_NE(image.pixels, nullptr);
}

struct RefusedCase {
    const char* name;
    std::string bytes;
    const char* message;  // "open": Can't open, "error": Error opening, "": no message
};

// Lets gtest print the case name in failure output instead of the raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class TgaRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(TgaRefused, ReturnsFalseWithoutPixels) {
    const RefusedCase& c = GetParam();
    TempDir dir;
    Image image;
    Loaded r = load(image, dir, c.bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(image.pixels, nullptr);
    const std::string m = c.message;
    Strings want;
    // An empty message leaves want empty, so those cases must log nothing at all.
    if (m == "open") want = {"Error: Can't open image " + r.path + " \n"};
    if (m == "error") want = {"Error: Error opening image " + r.path + " \n"};
    EXPECT_EQ(r.log, want);
}

// Cases logging "Can't open" are rejected on the header (no bytes, 15 of 18 header bytes, type 10,
// a colour map, a non-zero first entry); "Error opening" covers zero width or height and depths 16
// and 8; the silent ones lack data, such as 11 of the 12 pixel bytes a 2 x 2 x 3 image needs. The
// lambda names each instance, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, TgaRefused,
    testing::Values(
        RefusedCase{"Empty", "", "open"},
        RefusedCase{"HeaderCutShort", tga({}, "").substr(0, 15), "open"},
        RefusedCase{"RunLengthEncoded", tga({.imageType = 10}, "\x01\x02\x03"), "open"},
        RefusedCase{"ColourMapped", tga({.colourMapType = 1, .imageType = 1}, "\x01"), "open"},
        RefusedCase{"FirstColourMapEntry", tga({.firstEntry = 1}, "\x01\x02\x03"), "open"},
        RefusedCase{"ZeroWidth", tga({.width = 0}, "\x01\x02\x03"), "error"},
        RefusedCase{"ZeroHeight", tga({.height = 0}, "\x01\x02\x03"), "error"},
        RefusedCase{"SixteenBits", tga({.depth = 16}, "\x01\x02"), "error"},
        RefusedCase{"EightBits", tga({.depth = 8}, "\x01"), "error"},
        RefusedCase{"PixelsOneByteShort", tga({.width = 2, .height = 2}, std::string(11, 'p')), ""},
        // 65535 x 65535 x 4 bytes promised, 4 present: refused before allocating.
        RefusedCase{"HugeHeaderTinyFile",
                    tga({.width = 65535, .height = 65535, .depth = 32}, "abcd"), ""},
        RefusedCase{"IdFieldPastTheEnd", tga({.idLength = 200}, "\x01\x02\x03"), ""}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(TgaLoader, MissingFileCannotBeOpened) {
    TempDir dir;
    Image image;
    LogCapture log;
    const std::string path = dir.File("none.tga");
    EXPECT_FALSE(image.Load(path.c_str()));
    // A missing file logs the same "Can't open" line as a rejected header.
    EXPECT_EQ(log.Messages(), Strings{"Error: Can't open image " + path + " \n"});
}

// The sized constructor sets the fields but allocates nothing; AllocatePixels then gives 3 x 2 x 4
// = 24 zero bytes, and returns null when width is zero or the depth yields 0 bytes per pixel.
TEST(Image, SizedImageAllocatesZeroedPixelsOnlyForARealSize) {
    Image image(3, 2, 32);
    EXPECT_EQ(image.kind, RES_IMAGE);
    EXPECT_EQ(image.bytesPerPixel, 4);
    EXPECT_EQ(image.pixels, nullptr);
    ASSERT_NE(image.AllocatePixels(), nullptr);
    EXPECT_EQ(bytesOf(image), std::string(24, '\0'));

    Image empty(0, 2, 24);
    EXPECT_EQ(empty.AllocatePixels(), nullptr);
    Image tooFewBits(2, 2, 4);  // 0 bytes per pixel
    EXPECT_EQ(tooFewBits.AllocatePixels(), nullptr);
}

}  // namespace
