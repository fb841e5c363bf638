// artgen: writes the demo's meshes and images into a data folder, the same
// bytes on every run, and the program's icon where asked.
// Usage: artgen <data dir> <font dir> [<icon file>]
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "tools/artgen/Glyphs.h"
#include "tools/artgen/Meshes.h"
#include "tools/artgen/Pictures.h"
#include "tools/artgen/Png.h"
#include "tools/writers/BmeshWriter.h"
#include "tools/writers/IcoWriter.h"
#include "tools/writers/TgaWriter.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: artgen <data dir> <font dir> [<icon file>]\n");
        return 2;
    }
    const std::string data = argv[1], fonts = std::string(argv[2]) + "/";
    mkdir(data.c_str(), 0755);
    mkdir((data + "/meshes").c_str(), 0755);
    mkdir((data + "/images").c_str(), 0755);

    const art::Font sans(fonts + "DejaVuSans-Bold.ttf");
    const art::Font serif(fonts + "DejaVuSerif-Bold.ttf");
    const art::Font mono(fonts + "DejaVuSansMono-Bold.ttf");
    if (!sans.IsOpen() || !serif.IsOpen() || !mono.IsOpen()) {
        std::fprintf(stderr, "artgen: cannot open the DejaVu fonts in %s\n", fonts.c_str());
        return 1;
    }

    bool ok = true;
    auto mesh = [&](const char* name, const std::vector<MeshVert>& verts) {
        const std::string path = data + "/meshes/" + name;
        if (verts.empty() || !bmeshw::writeBmesh(verts, path)) {
            std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
            ok = false;
        }
    };
    auto image = [&](const char* name, const tgaw::Picture& picture) {
        const std::string path = data + "/images/" + name;
        if (!tgaw::writeTga(picture, path)) {
            std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
            ok = false;
        }
    };

    mesh("divizev.bmesh", art::logoMesh(sans));
    mesh("ball.bmesh", art::ballMesh());
    mesh("plane.bmesh", art::planeMesh());
    image("font2.tga", art::glyphSheet(mono));
    image("uv_letters.tga", art::letterTexture());
    image("uv_boing.tga", art::boingTexture());
    image("uv_plane.tga", art::planeTexture());
    image("border.tga", art::borderPicture());
    image("arrow.tga", art::arrowPicture());
    image("arrow2.tga", art::smallArrowPicture());
    image("vuz_logo_final_1024.tga", art::finalLogoPicture(sans, serif));
    if (argc == 4) {
        // The sizes Explorer, the taskbar and the window caption ask for;
        // the largest as PNG, as Windows expects it.
        std::vector<icow::IconImage> sizes;
        for (int side : {16, 24, 32, 48, 64, 256}) {
            const tgaw::Picture icon = art::iconPicture(side);
            sizes.push_back(
                {side, side == 256 ? art::encodePng(icon) : icow::encodeIconBitmap(icon)});
        }
        if (!icow::writeIco(sizes, argv[3])) {
            std::fprintf(stderr, "artgen: cannot write %s\n", argv[3]);
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
