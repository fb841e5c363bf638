// The resource manager: log sequences, failed loads kept, unknown kinds,
// the storage limit and AddCopy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/resources/Image.h"
#include "engine/resources/Manager.h"
#include "engine/resources/Mesh.h"
#include "engine/resources/Sound.h"
#include "engine/resources/Sprite.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using Strings = std::vector<std::string>;

// The exact line logged on each refusal for lack of room; unlike the other messages it has no
// trailing newline.
const char* FULL = "Resource storage exceeded, try setting bigger MAX_RESOURCES in Manager!";

// Each kind logs "Loading <kind> path", then its loader's own lines, then "Cannot load"; the
// resource is still returned and counted even though its load failed.
TEST(ResourceManager, FailedLoadsAreLoggedAndStillStored) {
    TempDir dir;
    ResourceManager manager;
    LogCapture log;
    const std::string image = dir.File("missing.tga");
    auto* img = dynamic_cast<Image*>(manager.Load(RES_IMAGE, image.c_str()));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->pixels, nullptr);
    EXPECT_EQ(log.Messages(),
              (Strings{"Loading image " + image + " \n", "Error: Can't open image " + image + " \n",
                       "Error: Cannot load " + image + "! \n"}));

    log.Clear();
    const std::string mesh = dir.File("missing.bmesh");
    EXPECT_NE(dynamic_cast<Mesh*>(manager.Load(RES_MESH, mesh.c_str())), nullptr);
    EXPECT_EQ(log.Messages(), (Strings{"Loading mesh " + mesh + " \n", "Begin to load Mesh..\n",
                                       "Error: Can't open mesh file " + mesh + " \n",
                                       "Error: Cannot load " + mesh + "! \n"}));

    log.Clear();
    const std::string sound = dir.File("missing.ogg");
    EXPECT_NE(dynamic_cast<Sound*>(manager.Load(RES_SOUND, sound.c_str())), nullptr);
    EXPECT_EQ(log.Messages(),
              (Strings{"Loading sound " + sound + " \n", "Error: Cannot load " + sound + "! \n"}));

    log.Clear();  // a sprite reads nothing, so any path succeeds
    auto* sprite = dynamic_cast<Sprite*>(manager.Load(RES_SPRITE, "no/such/sprite"));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->vertCount, 6);
    EXPECT_EQ(log.Messages(), Strings{"Loading sprite no/such/sprite \n"});
    // Four loads, failures included, took four slots in load order, so the sprite sits at index 3.
    EXPECT_EQ(manager.count, 4);
    EXPECT_EQ(manager.items[3], sprite);
}

// Kinds 0, 5 and -1 give null, take no slot and write no message.
TEST(ResourceManager, UnknownKindsTakeNoSlotAndLogNothing) {
    ResourceManager manager;
    LogCapture log;
    for (int32_t kind : {0, 5, -1}) {
        EXPECT_EQ(manager.Load(kind, "x"), nullptr);
    }
    EXPECT_EQ(manager.count, 0);
    EXPECT_TRUE(log.Messages().empty());
}

// Load does not look paths up, so the same path loaded twice makes two distinct resources.
TEST(ResourceManager, SamePathTwiceGivesTwoResources) {
    ResourceManager manager;
    LogCapture log;
    Resource* a = manager.Load(RES_SPRITE, "s");
    Resource* b = manager.Load(RES_SPRITE, "s");
    EXPECT_NE(a, b);
    EXPECT_EQ(manager.count, 2);
}

// Once MAX_RESOURCES slots are used, both Load and AddCopy return null, each logs FULL once, and
// count stays at the limit.
TEST(ResourceManager, StorageHoldsAThousand) {
    ResourceManager manager;
    LogCapture log;
    for (int i = 0; i < MAX_RESOURCES; ++i) ASSERT_NE(manager.Load(RES_SPRITE, "s"), nullptr);
    log.Clear();
    EXPECT_EQ(manager.Load(RES_SPRITE, "s"), nullptr);
    EXPECT_EQ(manager.AddCopy(manager.items[0]), nullptr);
    EXPECT_EQ(manager.count, MAX_RESOURCES);
    EXPECT_EQ(log.Messages(), (Strings{FULL, FULL}));
}

TEST(ResourceManager, AddCopyMakesIndependentCopiesWithoutLogging) {
    ResourceManager manager;
    LogCapture log;

    Image image(2, 1, 24);
    image.AllocatePixels();
    for (int i = 0; i < 6; ++i) image.pixels[i] = static_cast<uint8_t>(i + 1);
    image.textureId = 5;
    auto* imageCopy = dynamic_cast<Image*>(manager.AddCopy(&image));
    ASSERT_NE(imageCopy, nullptr);
    EXPECT_EQ(imageCopy->width, 2);
    EXPECT_EQ(imageCopy->bitsPerPixel, 24);
    // textureId is not carried over: the copy reads 0 though the source has 5.
    EXPECT_EQ(imageCopy->textureId, 0u);
    // The pixels are duplicated into a new buffer with the same six bytes, so changing one image
    // leaves the other alone.
    ASSERT_NE(imageCopy->pixels, image.pixels);
    EXPECT_EQ(std::memcmp(imageCopy->pixels, image.pixels, 6), 0);

    Image failed;  // a failed load: no pixels, so the copy has none either
    failed.SetSize(4, 4, 24);
    auto* failedCopy = dynamic_cast<Image*>(manager.AddCopy(&failed));
    ASSERT_NE(failedCopy, nullptr);
    EXPECT_EQ(failedCopy->pixels, nullptr);

    Mesh mesh;
    mesh.Allocate(3);
    mesh.verts[2].position = Vec4(7, 8, 9);
    auto* meshCopy = dynamic_cast<Mesh*>(manager.AddCopy(&mesh));
    ASSERT_NE(meshCopy, nullptr);
    EXPECT_EQ(meshCopy->kind, RES_MESH);
    ASSERT_EQ(meshCopy->vertCount, 3);
    EXPECT_NE(meshCopy->verts, mesh.verts);
    EXPECT_EQ(meshCopy->verts[2].position.z, 9);

    // The sprite copy keeps pointing at the same Image while its six vertices are copied byte for
    // byte, including the selected cell's coordinates.
    Sprite sprite(Vec4(2, 2, 8, 8), Vec4(0, 0, 0, 1), &image);
    sprite.SelectCell(3);
    auto* spriteCopy = dynamic_cast<Sprite*>(manager.AddCopy(&sprite));
    ASSERT_NE(spriteCopy, nullptr);
    EXPECT_EQ(spriteCopy->image, &image);
    EXPECT_EQ(std::memcmp(spriteCopy->verts, sprite.verts, 6 * sizeof(MeshVert)), 0);

    Sound sound;
    auto* soundCopy = dynamic_cast<Sound*>(manager.AddCopy(&sound));
    ASSERT_NE(soundCopy, nullptr);
    EXPECT_EQ(soundCopy->file, nullptr);
    char buffer[16];
    // A copied Sound has no file, so Read on it returns a negative value.
    EXPECT_LT(soundCopy->Read(buffer, sizeof buffer), 0);

    Mesh odd;
    odd.kind = 9;
    // AddCopy goes by the kind field, not the object's type: a Mesh with kind 9 is refused, as is
    // null.
    EXPECT_EQ(manager.AddCopy(&odd), nullptr);
    EXPECT_EQ(manager.AddCopy(nullptr), nullptr);
    // Five copies took slots (image, failed image, mesh, sprite, sound); the two refused ones took
    // none, and no copy logged anything.
    EXPECT_EQ(manager.count, 5);
    EXPECT_TRUE(log.Messages().empty());
}

}  // namespace
