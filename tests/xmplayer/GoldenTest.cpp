// Golden renders: the first 10 s of every module of the XM corpus, hashed.
//
// Why these hashes are trusted: every corpus module was rendered to the end
// with xmrender and with Debian's xmp 4.1.0 (`xmp -q --norc -d wav -f 48000
// -i linear`). Both renders have the same length to the millisecond; overall
// peak and RMS agree within 0.5 dB, the RMS of every 10 s window within 1 dB
// on both sides; silences (sox stats, runs of zero samples) sit at the same
// places; the waveforms correlate at 0.9 to 1.0 in 2 s windows (gemdropx,
// njam dali at 1.00), lower only in bomberclone (0.77) and heroes02 (0.65),
// where the phase drifts apart (heroes02 plays Amiga periods with fine-tunes,
// which this player interpolates between semitones) while the levels agree.
// Nobody listened: the build machine has no sound device. A changed hash means
// the output changed: compare again before updating a value.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/XmCorpus.h"
#include "xmplayer/Offline.h"

namespace {

uint64_t fnv1a(const int16_t* data, size_t count) {
    uint64_t h = 1469598103934665603ull;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    for (size_t i = 0; i < count * sizeof(int16_t); ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

struct Golden {
    const char* file;
    uint64_t hash;
};

class GoldenRender : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenRender, FirstTenSecondsHashAsReviewed) {
    if (const std::string why = corpus::unavailable(GetParam().file); !why.empty())
        GTEST_SKIP() << why;
    const std::string path = corpus::path(GetParam().file);
    // The same bits with the processor's wide loops and with the scalar loops.
    for (bool wide : {true, false}) {
        const bool previous = xm::useWideMixing(wide);
        xm::OfflinePlayer p;
        ASSERT_TRUE(p.LoadFile(path.c_str())) << path;
        constexpr uint32_t FRAMES = 10 * 48000;
        std::vector<int16_t> out(2 * FRAMES);
        ASSERT_EQ(p.Render(out.data(), FRAMES), FRAMES);
        xm::useWideMixing(previous);
        const uint64_t hash = fnv1a(out.data(), out.size());
        EXPECT_EQ(hash, GetParam().hash) << std::hex << hash << (wide ? " wide" : " scalar");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, GoldenRender,
    ::testing::Values(Golden{"ballz-data__finalman-quickie.xm", 0xf40d1be2f22c885e},
                      Golden{"bomberclone-data__cerror-bomberclone_numero_2.xm",
                             0x4fa28508210f6b61},
                      Golden{"gemdropx__hr_suds.xm", 0xbb2dd2b32529bc55},
                      Golden{"heroes-sound-tracks__endscroll.xm", 0x565bdeba097f98f7},
                      Golden{"heroes-sound-tracks__heroes02.xm", 0xb6e06b7ae1f8ba52},
                      Golden{"njam-data__dali.xm", 0xde62e14a4de5816b},
                      Golden{"pekka-kana-2-data__song08.xm", 0x766e8e00a0d4662c},
                      Golden{"vor__mph.xm", 0x23044ca2f0d76a05}),
    [](const auto& info) {
        std::string name = info.param.file;
        name = name.substr(0, name.rfind(".xm"));
        for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

}  // namespace
