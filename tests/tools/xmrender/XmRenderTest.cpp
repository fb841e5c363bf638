// xmrender run as a program on small modules written with the XM writer.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/BuildPaths.h"
#include "tools/writers/XmWriter.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    int status;
    std::string out, err;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class XmRender : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("xmrender-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs xmrender with `args`, in the folder `cwd` when one is given.
    Result run(const std::string& args, const fs::path& cwd = {}) {
        const fs::path out = dir / "stdout", err = dir / "stderr";
        const std::string cmd = (cwd.empty() ? "" : "cd '" + cwd.string() + "' && ") +
                                std::string(buildpaths::xmrender()) + " " + args + " >" + out.string() +
                                " 2>" + err.string();
        const int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    }

    // 2 channels, 16 rows at speed 6 and 125 BPM: 1.92 s; `jumpBack` ends the
    // last row with a jump to order 0 (the song's loop point); the first note
    // plays `arpeggio` (0: none).
    std::string module(bool jumpBack = false, uint8_t arpeggio = 0) {
        xmw::Module m;
        m.title = "Render me";
        m.channels = 2;
        m.order = {0};
        m.patterns.resize(1);
        m.patterns[0].rows = 16;
        m.patterns[0].cell(0, 0, 2) = {49, 1, 0, 0, arpeggio};
        if (jumpBack) m.patterns[0].cell(15, 1, 2) = {0, 0, 0, 0xB, 0};
        xmw::Instrument in;
        xmw::Sample s;
        s.is16Bit = true;
        for (int i = 0; i < 100; ++i) s.data.push_back(static_cast<int16_t>(i % 50 * 600 - 15000));
        s.loop = xmw::LOOP_FORWARD;
        s.loopLength = 100;
        in.samples.push_back(s);
        m.instruments.push_back(in);
        const fs::path p = dir / "in.xm";
        EXPECT_TRUE(xmw::saveXm(m, p.string()));
        return p.string();
    }

    fs::path dir;
};

uint32_t le32(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
           static_cast<uint8_t>(b[at + 2]) << 16 | uint32_t{static_cast<uint8_t>(b[at + 3])} << 24;
}

TEST_F(XmRender, HelpPrintsTheUsage) {
    const Result r = run("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: xmrender [--rules tracker|show] [--seconds N] IN.xm OUT.wav"),
              std::string::npos);
    EXPECT_NE(r.out.find("xmrender [--rules tracker|show] --info IN.xm"), std::string::npos);
}

TEST_F(XmRender, InfoPrintsOneKeyValueLineEach) {
    const Result r = run("--info " + module());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "title: Render me\nchannels: 2\npatterns: 1\ninstruments: 1\n"
              "frequency table: linear\nspeed: 6\nbpm: 125\nrules: tracker\nlength: 1.920 s\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(XmRender, InfoOfAModuleCutInItsSampleDataSaysWhatIsMissing) {
    const std::string whole = slurp(module());
    const fs::path cut = dir / "cut.xm";
    std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() - 150);
    const Result r = run("--info " + cut.string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "title: Render me\nchannels: 2\npatterns: 1\ninstruments: 1\n"
              "frequency table: linear\nspeed: 6\nbpm: 125\nrules: tracker\nlength: 1.920 s\n"
              "truncated: 150 bytes missing\n");
}

// Anyone's music plays as the trackers play it unless --rules show asks for
// the show's own rules: an arpeggio sounds otherwise, a header that counts
// 264 channels is refused with its reason, and --info says which rules apply.
TEST_F(XmRender, RulesAreTheTrackersUnlessTheShowsAreAskedFor) {
    const std::string arp = module(false, 0x47);
    std::string bytes = slurp(arp);
    std::string wav[3];
    const char* rules[3] = {"", "--rules tracker ", "--rules show "};
    for (int k = 0; k < 3; ++k) {
        const fs::path out = dir / ("out" + std::to_string(k) + ".wav");
        ASSERT_EQ(run(std::string(rules[k]) + arp + " " + out.string()).status, 0) << rules[k];
        wav[k] = slurp(out);
    }
    EXPECT_EQ(wav[0], wav[1]);
    EXPECT_NE(wav[1], wav[2]);
    EXPECT_EQ(wav[1].size(), wav[2].size());
    EXPECT_NE(run("--info " + arp).out.find("\nrules: tracker\n"), std::string::npos);
    EXPECT_NE(run("--rules show --info " + arp).out.find("\nrules: show\n"), std::string::npos);

    bytes[68] = 8;  // 0x108 channels: the show's rules read 8
    bytes[69] = 1;
    std::ofstream(dir / "wide.xm", std::ios::binary) << bytes;
    const std::string wide = (dir / "wide.xm").string();
    const Result refused = run("--info " + wide);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "xmrender: " + wide +
                               " is an XM module this player cannot play: the song header says "
                               "the module has 264 channels; the player plays 1 to 64\n");
    EXPECT_NE(run("--rules show --info " + wide).out.find("\nchannels: 8\n"), std::string::npos);

    const Result bad = run("--rules fasttracker " + arp);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--rules takes 'tracker' or 'show', not 'fasttracker'"),
              std::string::npos);
}

TEST_F(XmRender, RendersTheSongOnceToItsEndOrLoopPoint) {
    for (bool jumpBack : {false, true}) {
        const fs::path wav = dir / "out.wav";
        const Result r = run(module(jumpBack) + " " + wav.string());
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string b = slurp(wav);
        ASSERT_GE(b.size(), 44u);
        EXPECT_EQ(b.substr(0, 4), "RIFF");
        EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(le32(b, 24), 48000u);
        EXPECT_EQ(le32(b, 28), 192000u);
        EXPECT_EQ(b.substr(36, 4), "data");
        EXPECT_EQ(le32(b, 40), 16u * 6 * 960 * 4) << jumpBack;
        EXPECT_EQ(b.size(), 44 + le32(b, 40));
        EXPECT_EQ(le32(b, 4), 36 + le32(b, 40));
        EXPECT_NE(b.find_first_not_of('\0', 44), std::string::npos);  // not silent
    }
}

TEST_F(XmRender, SecondsRenderThatLongFollowingTheRestart) {
    const fs::path wav = dir / "out.wav";
    const Result r = run("--seconds 3 " + module(true) + " " + wav.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(le32(slurp(wav), 40), 3u * 48000 * 4);
}

TEST_F(XmRender, UnplayableInputFailsWithOneLineAndWritesNothing) {
    std::ofstream(dir / "bad.xm") << "this is not a module";
    const fs::path wav = dir / "out.wav";
    for (const std::string& in : {(dir / "bad.xm").string(), (dir / "missing.xm").string()}) {
        const Result r = run(in + " " + wav.string());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(in), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(wav));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3)
            << "nothing but bad.xm, stdout and stderr: no temporary file left";
        EXPECT_EQ(run("--info " + in).status, 1);
    }
}

TEST_F(XmRender, BadArgumentsFail) {
    const std::string in = module();
    const std::string out = (dir / "o.wav").string();
    for (const std::string& args : std::vector<std::string>{
             "", "--seconds", "--seconds x " + in + " " + out, "--seconds -1 " + in + " " + out,
             "--bogus " + in,
             // Only plain decimal numbers: no hex, exponent, sign or infinity.
             "--seconds 0x10 " + in + " " + out, "--seconds 1e1 " + in + " " + out,
             "--seconds +5 " + in + " " + out, "--seconds inf " + in + " " + out,
             "--seconds 1.2.3 " + in + " " + out, "--seconds . " + in + " " + out}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << args << ": wrong arguments, as in divizev";
        EXPECT_FALSE(r.err.empty()) << args;
        EXPECT_FALSE(fs::exists(out)) << args;
    }
}

// 36 + 4 x 48,000 x N bytes must fit the RIFF header's 32-bit size: N up to
// 22,369.6 s. Longer lengths would wrap the size fields; they are refused.
TEST_F(XmRender, SecondsBeyondWhatAWavCanHoldAreRefused) {
    const std::string in = module();
    for (const char* seconds : {"22369.7", "22370", "86400", "99999999999999999999999"}) {
        const Result r =
            run(std::string("--seconds ") + seconds + " " + in + " " + (dir / "o.wav").string());
        EXPECT_EQ(r.status, 2) << seconds;
        EXPECT_NE(r.err.find("too long for a WAV file"), std::string::npos) << r.err;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3)
            << "only in.xm, stdout and stderr";
    }
    const Result ok = run("--seconds 0.5 " + in + " " + (dir / "o.wav").string());
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(le32(slurp(dir / "o.wav"), 40), 24000u * 4);
}

// Careless use: files it will not load say why, --info says when its length
// is the cap, "--" ends the options, and an output name as long as the file
// system allows still gets its temporary name beside it.
TEST_F(XmRender, CarelessUseGetsTheRealReasonOrWorks) {
    const std::string whole = slurp(module());
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    const std::string notXm = write("song.xm", "RIFF....WAVEfmt this is a wave file, not a module");
    const std::string cutHeader = write("cut.xm", whole.substr(0, 200));
    // A module whose one pattern header says it is 5 bytes long.
    std::string shortPatternHeader = whole;
    shortPatternHeader[336] = 5;
    const std::string refused = write("refused.xm", shortPatternHeader);
    // A real module with padding after it, past the 256 MiB the player loads.
    const std::string padded = write("padded.xm", whole);
    fs::resize_file(padded, (uint64_t{256} << 20) + 1);
    // A name that begins with a dash, given after "--" (the runs are in `dir`).
    write("-dash.xm", whole);
    const std::string dashed = "-dash.xm";
    // Speed 31 at 32 BPM over 256 orders of a 256-row pattern: about 44 hours.
    xmw::Module endless;
    endless.channels = 2;
    endless.speed = 31;
    endless.bpm = 32;
    endless.order.assign(256, 0);
    endless.patterns.resize(1);
    endless.patterns[0].rows = 256;
    ASSERT_TRUE(xmw::saveXm(endless, (dir / "endless.xm").string()));
    // 251 characters: the longest names allow 255.
    const std::string longName = std::string(247, 'n') + ".wav";

    const struct {
        std::string args;
        int status;
        std::string says;  // on stderr, or on stdout when the run succeeds
    } cases[] = {
        {"--info " + notXm, 1,
         "is not an XM module (it does not begin with \"Extended Module: \")"},
        {"--info " + cutHeader, 1, "is an XM module cut inside its header (200 bytes)"},
        {"--info " + refused, 1,
         refused + " is an XM module this player cannot play: the header of pattern 0 says it "
                   "is 5 bytes long; the player needs at least 9 (its length, packing type, row "
                   "count and data size)\n"},
        {"--info " + padded, 1,
         "is 268435457 bytes, larger than the 256 MiB (268435456 bytes) this player loads"},
        {notXm + " " + (dir / "o.wav").string(), 1, "is not an XM module"},
        {"--info " + (dir / "endless.xm").string(), 0,
         "length: 3600.000 s or more (measured up to this one-hour cap; the song goes on)\n"},
        {"--info -- " + dashed, 0, "title: Render me\n"},
        {"--seconds 0.1 -- " + dashed + " " + (dir / "dash.wav").string(), 0, ""},
        {"--info " + dashed, 2, "unknown option '" + dashed + "'"},
        {"--seconds 0.1 " + (dir / "in.xm").string() + " " + (dir / longName).string(), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = run(c.args, dir);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.says), std::string::npos)
            << r.out << r.err;
    }
    EXPECT_TRUE(fs::exists(dir / "dash.wav"));
    EXPECT_TRUE(fs::exists(dir / longName));
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_NE(entry.path().extension(), ".tmp") << "temporary file left: " << entry.path();
}

}  // namespace
