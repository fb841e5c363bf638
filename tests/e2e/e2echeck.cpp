// e2echeck: the measurements of the end-to-end test. Compares two XWD
// screenshots, describes one, and checks a raw capture of the sound device
// (48 kHz 16-bit stereo) for its length and for music.
//   e2echeck diff A.xwd B.xwd MIN_PERCENT   differing pixels >= MIN_PERCENT
//   e2echeck similar A.xwd B.xwd MAX_PERCENT  differing pixels <= MAX_PERCENT
//   e2echeck letterbox A.xwd                  black bars around a centred 4:3 frame
//   e2echeck describe A.xwd                 mean colour and distinct colours
//   e2echeck audio FILE MIN MAX             length in [MIN, MAX] s, and music
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB per pixel, rows top first
};

uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) |
           b[at + 3];
}

int shiftOf(uint32_t mask) {
    int s = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Reads a ZPixmap XWD file of 24 or 32 bits per pixel (what xwd writes for
// a true-colour screen).
bool readXwd(const char* path, Picture& pic) {
    const std::vector<uint8_t> b = readFile(path);
    if (b.size() < 100) return false;
    const uint32_t headerSize = be32(b, 0), width = be32(b, 16), height = be32(b, 20);
    const uint32_t byteOrder = be32(b, 28), bitsPerPixel = be32(b, 44), bytesPerLine = be32(b, 48);
    const uint32_t redMask = be32(b, 56), greenMask = be32(b, 60), blueMask = be32(b, 64);
    const uint32_t colours = be32(b, 76);
    if ((bitsPerPixel != 32 && bitsPerPixel != 24) || width == 0 || height == 0 || width > 16384 ||
        height > 16384 || colours > 65536)
        return false;
    const size_t start = size_t(headerSize) + size_t(colours) * 12;
    if (b.size() < start + size_t(bytesPerLine) * height) return false;
    const int bytes = int(bitsPerPixel / 8);
    if (size_t(bytesPerLine) < size_t(width) * bytes) return false;
    pic.width = int(width);
    pic.height = int(height);
    pic.rgb.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &b[start + size_t(y) * bytesPerLine + size_t(x) * bytes];
            uint32_t v = 0;
            for (int i = 0; i < bytes; ++i)
                v |= uint32_t(p[byteOrder == 0 ? i : bytes - 1 - i]) << (8 * i);
            const uint32_t r = (v & redMask) >> shiftOf(redMask),
                           g = (v & greenMask) >> shiftOf(greenMask),
                           bl = (v & blueMask) >> shiftOf(blueMask);
            pic.rgb[size_t(y) * width + x] = (r << 16) | (g << 8) | bl;
        }
    return true;
}

// Percentage of pixels that differ by more than a rounding step in some
// channel, or -1 when a picture cannot be read; -2 when the sizes differ.
double differingPercent(const char* a, const char* b) {
    Picture pa, pb;
    if (!readXwd(a, pa) || !readXwd(b, pb)) {
        std::printf("cannot read %s or %s\n", a, b);
        return -1;
    }
    if (pa.width != pb.width || pa.height != pb.height) {
        std::printf("sizes differ\n");
        return -2;
    }
    size_t differing = 0;
    for (size_t i = 0; i < pa.rgb.size(); ++i) {
        const uint32_t p = pa.rgb[i], q = pb.rgb[i];
        int worst = 0;
        for (int s = 0; s < 24; s += 8)
            worst = std::max(worst, std::abs(int((p >> s) & 255) - int((q >> s) & 255)));
        if (worst > 8) ++differing;  // more than a rounding step in some channel
    }
    const double percent = 100.0 * double(differing) / double(pa.rgb.size());
    std::printf("%.2f%% of the pixels differ\n", percent);
    return percent;
}

int diff(const char* a, const char* b, double minPercent) {
    const double percent = differingPercent(a, b);
    if (percent == -2) return 0;
    return percent >= minPercent ? 0 : 1;
}

int similar(const char* a, const char* b, double maxPercent) {
    const double percent = differingPercent(a, b);
    return percent >= 0 && percent <= maxPercent ? 0 : 1;
}

// Every pixel outside the largest centred 4:3 area is black, and the frame
// fills the area: most pixels of it, and of its outermost rows and columns,
// are lit.
int letterbox(const char* a) {
    Picture p;
    if (!readXwd(a, p)) {
        std::printf("cannot read %s\n", a);
        return 1;
    }
    int x0 = 0, y0 = 0, w = p.width, h = p.height;
    if (int64_t(p.width) * 3 > int64_t(p.height) * 4) {
        w = int(std::lround(p.height * 4.0 / 3.0));
        x0 = (p.width - w) / 2;
    } else {
        h = int(std::lround(p.width * 3.0 / 4.0));
        y0 = (p.height - h) / 2;
    }
    size_t litBars = 0, lit = 0, edge = 0, litEdge = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const bool on = p.rgb[size_t(y) * p.width + x] != 0;
            const bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
            if (!inside) {
                litBars += on;
                continue;
            }
            lit += on;
            if (x == x0 || x == x0 + w - 1 || y == y0 || y == y0 + h - 1) {
                ++edge;
                litEdge += on;
            }
        }
    const double litPercent = 100.0 * double(lit) / (double(w) * h);
    const double edgePercent = 100.0 * double(litEdge) / double(edge);
    std::printf(
        "%dx%d: frame %dx%d at (%d, %d), %.1f%% lit, %.1f%% of its edge lit; %zu lit pixels "
        "in the bars\n",
        p.width, p.height, w, h, x0, y0, litPercent, edgePercent, litBars);
    return litBars == 0 && litPercent >= 50 && edgePercent >= 50 ? 0 : 1;
}

int describe(const char* a) {
    Picture p;
    if (!readXwd(a, p)) {
        std::printf("cannot read %s\n", a);
        return 1;
    }
    double r = 0, g = 0, b = 0;
    std::set<uint32_t> distinct;
    for (uint32_t v : p.rgb) {
        r += (v >> 16) & 255;
        g += (v >> 8) & 255;
        b += v & 255;
        distinct.insert(v);
    }
    const double n = double(p.rgb.size());
    std::printf("%dx%d mean rgb (%.0f, %.0f, %.0f), %zu colours\n", p.width, p.height, r / n, g / n,
                b / n, distinct.size());
    // A real frame has texture detail, not a few flat colours.
    return distinct.size() >= 64 ? 0 : 1;
}

int audio(const char* path, double shortest, double longest) {
    const std::vector<uint8_t> raw = readFile(path);
    constexpr int RATE = 48000, FRAME_BYTES = 4;
    const size_t frames = raw.size() / FRAME_BYTES;
    const double length = double(frames) / RATE;
    std::printf("captured %.2f s (expected %.2f to %.2f)\n", length, shortest, longest);
    if (length < shortest || length > longest) return 1;

    // Levels of half-second windows: music is loud enough and it moves.
    const size_t window = RATE / 2;
    std::vector<double> levels;
    size_t silentWindows = 0;
    for (size_t w = 0; (w + 1) * window <= frames; ++w) {
        double sum = 0;
        for (size_t f = w * window; f < (w + 1) * window; ++f)
            for (int c = 0; c < 2; ++c) {
                const int16_t s = int16_t(raw[f * 4 + c * 2] | (raw[f * 4 + c * 2 + 1] << 8));
                sum += double(s) * s;
            }
        const double rms = std::sqrt(sum / (2.0 * window));
        levels.push_back(rms);
        if (rms < 30) ++silentWindows;
    }
    if (levels.size() < 4) {
        std::printf("too short to judge\n");
        return 1;
    }
    double mean = 0, lo = 1e9, hi = 0;
    for (double l : levels) {
        mean += l;
        lo = std::min(lo, l);
        hi = std::max(hi, l);
    }
    mean /= double(levels.size());
    std::printf("window rms: mean %.0f, min %.0f, max %.0f; %zu of %zu windows silent\n", mean, lo,
                hi, silentWindows, levels.size());
    const bool loud = mean > 300;
    const bool moving = hi > lo * 1.2 + 10;
    const bool mostlySounding = silentWindows * 4 < levels.size();
    return loud && moving && mostlySounding ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "diff" && argc == 5) return diff(argv[2], argv[3], std::atof(argv[4]));
    if (cmd == "similar" && argc == 5) return similar(argv[2], argv[3], std::atof(argv[4]));
    if (cmd == "letterbox" && argc == 3) return letterbox(argv[2]);
    if (cmd == "describe" && argc == 3) return describe(argv[2]);
    if (cmd == "audio" && argc == 5) return audio(argv[2], std::atof(argv[3]), std::atof(argv[4]));
    std::fprintf(stderr,
                 "usage: e2echeck diff A B MIN_PERCENT | similar A B MAX_PERCENT | letterbox A | "
                 "describe A | audio FILE MIN MAX\n");
    return 2;
}
