// artgen: writes the demo's meshes and images into a data folder, the same
// bytes on every run, and the program's icon where asked.
// Usage: artgen <data dir> <font dir> [<icon file>]
//        artgen --lettering-metrics <font dir>   (the source of the metrics
//        table the program carries, on standard output)
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "demo/lettering/Lettering.h"
#include "demo/lettering/LetteringMetrics.h"
#include "tools/artgen/Glyphs.h"
#include "tools/artgen/Meshes.h"
#include "tools/artgen/Pictures.h"
#include "tools/artgen/Png.h"
#include "tools/writers/BmeshWriter.h"
#include "tools/writers/IcoWriter.h"
#include "tools/writers/TgaWriter.h"

namespace {

// The metrics of the lettering as the program's table holds them.
struct Metrics {
    float advances[2][95];
    float extent[2][2];
};

Metrics measure(const lettering::Glyphs& glyphs) {
    Metrics m{};
    for (int f = 0; f < 2; ++f) {
        const auto& plain = glyphs.faces[f == 0 ? lettering::SANS : lettering::SERIF];
        const auto& rim = glyphs.faces[f == 0 ? lettering::SANS_RIM : lettering::SERIF_RIM];
        float top = 0.0f, bottom = 0.0f;
        for (int i = 0; i < lettering::GLYPH_COUNT; ++i) {
            m.advances[f][i] = plain[size_t(i)].advance;
            for (const art::Contour& c : rim[size_t(i)].outline)
                for (const art::Pt& p : c) top = std::max(top, p.y), bottom = std::min(bottom, p.y);
        }
        m.extent[f][0] = top;
        m.extent[f][1] = bottom;
    }
    return m;
}

void printMetrics(const Metrics& m) {
    std::printf(
        "// Written by artgen --lettering-metrics; do not edit.\n"
        "#include \"demo/lettering/LetteringMetrics.h\"\n\n"
        "namespace lettering {\n\n"
        "const float LETTERING_ADVANCES[2][95] = {\n");
    for (int f = 0; f < 2; ++f) {
        std::printf("    {");
        for (int i = 0; i < 95; ++i)
            std::printf("%s%af,", i % 4 == 0 ? "\n        " : " ", double(m.advances[f][i]));
        std::printf("},\n");
    }
    std::printf(
        "};\nconst float LETTERING_RIM_EXTENT[2][2] = {{%af, %af}, {%af, %af}};\n\n"
        "}  // namespace lettering\n",
        double(m.extent[0][0]), double(m.extent[0][1]), double(m.extent[1][0]),
        double(m.extent[1][1]));
}

bool sameAsTable(const Metrics& m) {
    return std::memcmp(m.advances, lettering::LETTERING_ADVANCES, sizeof m.advances) == 0 &&
           std::memcmp(m.extent, lettering::LETTERING_RIM_EXTENT, sizeof m.extent) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--lettering-metrics") == 0) {
        const std::string fonts = std::string(argv[2]) + "/";
        const art::Font sans(fonts + "DejaVuSans-Bold.ttf");
        const art::Font serif(fonts + "DejaVuSerif-Bold.ttf");
        if (!sans.IsOpen() || !serif.IsOpen()) {
            std::fprintf(stderr, "artgen: cannot open the DejaVu fonts in %s\n", fonts.c_str());
            return 1;
        }
        printMetrics(measure(art::letteringGlyphs(sans, serif)));
        return 0;
    }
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
    // The final picture's lettering: its glyphs for the show, which lays
    // words out with the metrics it carries, so those must be these fonts'.
    const lettering::Glyphs glyphs = art::letteringGlyphs(sans, serif);
    if (!sameAsTable(measure(glyphs))) {
        std::fprintf(stderr,
                     "artgen: the fonts in %s measure otherwise than the lettering's table in "
                     "demo/lettering/LetteringMetrics.cpp; write it anew with\n"
                     "  artgen --lettering-metrics %s > demo/lettering/LetteringMetrics.cpp\n",
                     fonts.c_str(), argv[2]);
        return 1;
    }
    {
        const std::string path = data + "/images/lettering_glyphs.bin";
        const std::vector<uint8_t> bytes = lettering::encodeGlyphs(glyphs);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        const bool written =
            f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (f == nullptr || std::fclose(f) != 0 || !written) {
            std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
            ok = false;
        }
    }
    const art::FinalPicture final = art::finalLogoPicture(sans, glyphs);
    if (final.spills) {
        std::fprintf(stderr,
                     "artgen: the final picture's words change pixel (%d, %d), outside the "
                     "lettering's space\n",
                     final.outside.x, final.outside.y);
        ok = false;
    }
    image("vuz_logo_final_1024.tga", final.picture);
    image("vuz_logo_final_words.tga", final.wordsPatch);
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
