// The TGA and BMESH writers against the engine's loaders: what is written is
// exactly what the loaders hand back; the icon writer's layout, byte by byte
// where Windows reads it.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/resources/Image.h"
#include "engine/resources/Mesh.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tools/writers/BmeshWriter.h"
#include "tools/writers/IcoWriter.h"
#include "tools/writers/TgaWriter.h"

namespace {

TEST(TgaWriter, PicturesRoundTripThroughTheLoaderAtBothDepths) {
    LogCapture log;
    TempDir dir;
    for (int bits : {24, 32}) {
        // 3 x 3: odd height keeps a middle row; every byte distinct
        tgaw::Picture pic(3, 3, bits);
        for (size_t i = 0; i < pic.pixels.size(); ++i) pic.pixels[i] = uint8_t(7 + i * 5);
        // (Built with append: GCC 12 warns falsely on "literal" + std::string.)
        const std::string path = dir.File(std::string("p").append(std::to_string(bits)) + ".tga");
        ASSERT_TRUE(tgaw::writeTga(pic, path));
        Image image;
        ASSERT_TRUE(image.Load(path.c_str()));
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 3);
        EXPECT_EQ(image.bitsPerPixel, bits);
        ASSERT_NE(image.pixels, nullptr);
        EXPECT_EQ(0, std::memcmp(image.pixels, pic.pixels.data(), pic.pixels.size())) << bits;
    }
    EXPECT_EQ(log.Text().find("Error"), std::string::npos);
}

TEST(TgaWriter, RefusesWhatTheFormatCannotHold) {
    TempDir dir;
    struct Case {
        int w, h, bits;
        size_t bytes;
    };
    const Case cases[] = {
        {0, 4, 32, 0}, {4, 0, 24, 0}, {70000, 1, 24, 210000}, {2, 2, 16, 8}, {2, 2, 24, 11}};
    for (const Case& c : cases) {
        tgaw::Picture pic;
        pic.width = c.w, pic.height = c.h, pic.bitsPerPixel = c.bits;
        pic.pixels.assign(c.bytes, 0);
        EXPECT_TRUE(tgaw::encodeTga(pic).empty()) << c.w << "x" << c.h << "x" << c.bits;
        EXPECT_FALSE(tgaw::writeTga(pic, dir.File("bad.tga")));
    }
}

TEST(BmeshWriter, VerticesRoundTripThroughTheLoader) {
    LogCapture log;
    TempDir dir;
    std::vector<MeshVert> verts(6);
    for (size_t i = 0; i < verts.size(); ++i) {
        const float f = float(i);
        verts[i].position = Vec4(f, -f * 0.5f, 1e6f + f, 7.0f);  // w is not stored
        verts[i].normal = Vec4(0.0f, -1.0f, f * 0.25f, 3.0f);
        verts[i].u = f / 7.0f;
        verts[i].v = -f;
    }
    const std::string path = dir.File("m.bmesh");
    ASSERT_TRUE(bmeshw::writeBmesh(verts, path));
    EXPECT_EQ(bmeshw::encodeBmesh(verts).size(), 4u + 32u * verts.size());
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(path.c_str()));
    ASSERT_EQ(mesh.vertCount, 6);
    for (size_t i = 0; i < verts.size(); ++i) {
        const MeshVert& a = verts[i];
        const MeshVert& b = mesh.verts[i];
        EXPECT_EQ(b.position.x, a.position.x);
        EXPECT_EQ(b.position.y, a.position.y);
        EXPECT_EQ(b.position.z, a.position.z);
        EXPECT_EQ(b.position.w, 1.0f);
        EXPECT_EQ(b.normal.x, a.normal.x);
        EXPECT_EQ(b.normal.y, a.normal.y);
        EXPECT_EQ(b.normal.z, a.normal.z);
        EXPECT_EQ(b.normal.w, 1.0f);
        EXPECT_EQ(b.u, a.u);
        EXPECT_EQ(b.v, a.v);
    }
    EXPECT_FALSE(bmeshw::writeBmesh(verts, dir.File("missing/dir/m.bmesh")));
}

uint32_t le32At(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

TEST(IcoWriter, DirectoryOfTheImagesAndBottomUpBgraBitmapsWithAClearMask) {
    // 2 x 2 with the top-left pixel (10, 20, 30, 40), and a 256-pixel image
    // (any bytes: a PNG file in the real icon), whose entry says 0.
    tgaw::Picture small(2, 2, 32);
    small.At(0, 0)[0] = 10, small.At(0, 0)[1] = 20, small.At(0, 0)[2] = 30;
    small.At(0, 0)[3] = 40;
    const std::vector<uint8_t> bitmap = icow::encodeIconBitmap(small);
    ASSERT_EQ(bitmap.size(), 40u + 2 * 2 * 4 + 2 * 4);  // header, pixels, mask rows of 4 bytes
    EXPECT_EQ(le32At(bitmap, 8), 4u);                   // height counts colour and mask rows
    // The top row is stored last: its first pixel as blue, green, red, alpha.
    EXPECT_EQ(std::vector<uint8_t>(bitmap.begin() + 48, bitmap.begin() + 52),
              (std::vector<uint8_t>{30, 20, 10, 40}));

    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G'};
    const std::vector<uint8_t> b = icow::encodeIco({{2, bitmap}, {256, png}});
    ASSERT_EQ(b.size(), 6u + 2 * 16 + bitmap.size() + png.size());
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 6),
              (std::vector<uint8_t>{0, 0, 1, 0, 2, 0}));
    EXPECT_EQ(b[6], 2);   // width
    EXPECT_EQ(b[22], 0);  // 256
    EXPECT_EQ(le32At(b, 6 + 8), bitmap.size());
    EXPECT_EQ(le32At(b, 6 + 12), 6u + 2 * 16);
    EXPECT_EQ(le32At(b, 22 + 8), png.size());
    EXPECT_EQ(le32At(b, 22 + 12), 6u + 2 * 16 + bitmap.size());
    EXPECT_EQ(std::vector<uint8_t>(b.end() - 4, b.end()), png);

    // Only square 32-bit pictures of 1 to 256 pixels, only images with bytes.
    EXPECT_TRUE(icow::encodeIconBitmap(tgaw::Picture(2, 3, 32)).empty());
    EXPECT_TRUE(icow::encodeIconBitmap(tgaw::Picture(2, 2, 24)).empty());
    EXPECT_TRUE(icow::encodeIconBitmap(tgaw::Picture(512, 512, 32)).empty());
    EXPECT_TRUE(icow::encodeIco({}).empty());
    EXPECT_TRUE(icow::encodeIco({{16, {}}}).empty());
    EXPECT_TRUE(icow::encodeIco({{257, png}}).empty());
}

}  // namespace
