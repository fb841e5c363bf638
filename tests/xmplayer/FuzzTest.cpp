// A bounded fuzz of the loader: random and truncated variants of the corpus
// and of writer fixtures must load into a playable module or fail cleanly.
// For long runs, XM_FUZZ_ITERATIONS sets the variants per input, XM_FUZZ_SEED
// the random seed and XM_FUZZ_FRAMES the frames rendered of each playable one.
// Each variant loads under the show's rules or the trackers', at random.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "tests/support/BuildPaths.h"
#include "tests/xmplayer/Fixture.h"

namespace {

std::vector<uint8_t> readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::vector<uint8_t>> seeds() {
    std::vector<std::vector<uint8_t>> out;
    // The real modules when they have been fetched; the fixture below always.
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(buildpaths::xmCorpus(), error)) {
        if (e.path().extension() == ".xm") out.push_back(readFile(e.path()));
    }
    xmw::Module m = fx::song(3, 8);
    m.instruments[0].volume.enabled = m.instruments[0].volume.sustain = true;
    m.instruments[0].volume.points = {{0, 64}, {5, 20}, {9, 40}};
    m.instruments[0].panning.enabled = m.instruments[0].panning.loop = true;
    m.instruments[0].panning.points = {{0, 0}, {3, 64}};
    xmw::Sample ping = fx::dcSample(50);
    ping.loop = xmw::LOOP_PINGPONG;
    m.instruments.push_back(fx::instrument(ping));
    for (int r = 0; r < 8; ++r)
        fx::cell(m, r, r % 3) = {static_cast<uint8_t>(40 + r), static_cast<uint8_t>(1 + r % 2),
                                 0x40, static_cast<uint8_t>(r), 0x11};
    out.push_back(xmw::writeXm(m));
    // The other layouts players accept: unreachable samples, long pattern
    // headers, the older layout with its sample data at the end.
    xmw::Module layouts = fx::layoutSong();
    layouts.instruments[0].samples.resize(20, fx::dcSample(30, 500));
    layouts.patternHeaderBytes = 40;
    out.push_back(xmw::writeXm(layouts));
    layouts.version = 0x0102;
    out.push_back(xmw::writeXm(layouts));
    return out;
}

void mutate(std::vector<uint8_t>& b, std::mt19937& rng) {
    auto pick = [&](size_t n) { return n ? rng() % n : 0; };
    switch (rng() % 6) {
        case 0:
            b.resize(pick(b.size() + 1));
            break;  // truncated anywhere
        case 1:
            for (int k = 1 + rng() % 8; k > 0 && !b.empty(); --k)
                b[pick(b.size())] = static_cast<uint8_t>(rng());
            break;
        case 2: {  // a structural field near the start takes an extreme value
            const size_t at = pick(std::min<size_t>(b.size(), 2048));
            const uint32_t values[] = {0,
                                       1,
                                       0xFF,
                                       0xFFFF,
                                       0x7FFFFFFF,
                                       0xFFFFFFFF,
                                       29,
                                       40,
                                       41,
                                       257,
                                       static_cast<uint32_t>(rng())};
            const uint32_t v = values[rng() % std::size(values)];
            for (int k = 0; k < 4 && at + k < b.size(); ++k)
                b[at + k] = static_cast<uint8_t>(v >> (8 * k));
            break;
        }
        case 3:
            if (!b.empty()) {
                const size_t from = pick(b.size());
                b.erase(b.begin() + from,
                        b.begin() + std::min<size_t>(b.size(), from + 1 + rng() % 64));
            }
            break;
        case 4:
            b.insert(b.begin() + pick(b.size() + 1), 1 + rng() % 32, static_cast<uint8_t>(rng()));
            break;
        default:
            for (auto& x : b) x = static_cast<uint8_t>(rng());  // noise of the same length
            break;
    }
}

TEST(LoaderFuzz, VariantsLoadIntoAPlayableModuleOrFailCleanly) {
    auto setting = [](const char* name, int fallback) {
        const char* v = std::getenv(name);
        return v ? std::atoi(v) : fallback;
    };
    const int iterations = setting("XM_FUZZ_ITERATIONS", 25);
    const uint32_t frames = static_cast<uint32_t>(setting("XM_FUZZ_FRAMES", 2048));
    std::mt19937 rng(static_cast<uint32_t>(setting("XM_FUZZ_SEED", 12345)));
    int loaded = 0, refused = 0;
    std::vector<int16_t> out(2 * size_t{frames});
    for (const auto& seed : seeds()) {
        for (int i = 0; i < iterations; ++i) {
            std::vector<uint8_t> b = seed;
            for (int k = 1 + rng() % 3; k > 0; --k) mutate(b, rng);
            xm::OfflinePlayer p;
            const uint32_t flags = rng() % 2 ? uint32_t{XM_STOP_AT_END} : 0u;
            const xm::Profile profile = rng() % 2 ? xm::Profile::Tracker : xm::Profile::Show;
            if (!p.LoadMemory(b.data(), b.size(), flags, profile)) {
                ++refused;
                EXPECT_FALSE(p.Loaded());
                EXPECT_FALSE(p.LoadError().empty()) << "a refusal names its reason";
                continue;
            }
            ++loaded;
            const uint32_t got = p.Render(out.data(), frames);
            ASSERT_LE(got, frames);
            const xm::SongState& s = p.State().song;
            ASSERT_LT(s.order, s.songLength);
            ASSERT_LT(s.orders[s.order], s.patternSlots);
        }
    }
    std::printf("fuzz: %d loaded, %d refused\n", loaded, refused);
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
