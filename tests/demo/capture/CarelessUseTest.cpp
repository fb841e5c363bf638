// Careless use of the capture, through the real divizev: no data/, art that
// does not load, sizes the encoders refuse, names as long as the file system
// allows, and SIGHUP, SIGTERM during a day's capture and Ctrl+C with an
// encoder that takes nothing. Runs in the folder that holds the built data/.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "demo/capture/Encoder.h"
#include "tests/demo/capture/ProgramRun.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A divizev started in the background, its stderr going to a file.
struct Running {
    pid_t pid = -1;
    std::string errFile;

    std::string Err() const {
        std::ifstream in(errFile);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Sends `signal` and waits for the end; the exit status (128 + signal
    // when killed) and the seconds it took after the signal.
    std::pair<int, double> Stop(int signal) {
        const auto sent = std::chrono::steady_clock::now();
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), took};
    }
};

Running start(const std::vector<std::string>& args, const std::string& errFile,
              const std::string& path = "") {
    std::vector<std::string> all = {buildpaths::program()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e) {
        if (path.empty() || std::strncmp(*e, "PATH=", 5) != 0) envText.emplace_back(*e);
    }
    if (!path.empty()) envText.push_back("PATH=" + path);
    std::vector<char*> env;
    for (std::string& e : envText) env.push_back(e.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Running r;
    r.errFile = errFile;
    posix_spawn(&r.pid, argv[0], &files, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&files);
    return r;
}

// Waits up to a minute for `done`.
template <typename Done>
bool waitFor(Done done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The bytes of the files in `folder` whose names end in ".part".
uintmax_t partBytes(const std::string& folder) {
    uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0)
            bytes += entry.file_size();
    }
    return bytes;
}

// A data/ folder like the built one in `dir`/`name`, with the files named
// in `cut` cut to a few bytes.
std::string dataWith(const TempDir& dir, const std::string& name,
                     const std::vector<std::string>& cut) {
    const std::string root = dir.File(name);
    fs::create_directories(root);
    fs::copy("data", root + "/data", fs::copy_options::recursive);
    for (const std::string& file : cut) fs::resize_file(root + "/" + file, 10);
    return root;
}

TEST(CaptureCarelessUse, RefusesBlankVideosAndOddSizesAndAcceptsLongNames) {
    TempDir dir;
    const std::string d = dir.Path();
    // The program copied alone, where no data/ is.
    fs::create_directory(d + "/alone");
    fs::copy_file(buildpaths::program(), d + "/alone/divizev");
    const std::string cutArt =
        dataWith(dir, "cut", {"data/images/border.tga", "data/meshes/ball.bmesh"});
    const std::string out = d + "/out";
    fs::create_directory(out);
    const std::string longName = out + "/" + std::string(247, 'v') + ".mkv";  // 251 characters

    const struct {
        std::string command;  // a shell command line
        int status;
        std::vector<std::string> says;
        bool makesFile;
    } cases[] = {
        {"cd " + quoted(d + "/alone") + " && ./divizev --capture " + quoted(out + "/a.mkv") +
             " --size 64x48 --seconds 1",
         1,
         {"no data/ folder", "nothing written"},
         false},
        {"cd " + quoted(cutArt) + " && " + quoted(buildpaths::program()) + " --capture " +
             quoted(out + "/a.mkv") + " --size 64x48 --seconds 1",
         1,
         {"data/meshes/ball.bmesh", "data/images/border.tga", "nothing written"},
         false},
        {quoted(buildpaths::program()) + " --capture " + quoted(out + "/a.mkv") + " --size 1x2",
         2,
         {"1x2 is too small"},
         false},
        {quoted(buildpaths::program()) + " --capture " + quoted(out + "/a.mp4") + " --size 2x1",
         2,
         {"2x1 is too small"},
         false},
        {quoted(buildpaths::program()) + " --capture " + quoted(out + "/a.mp4") + " --size 16384x16384",
         2,
         {"too large for ffmpeg"},
         false},
        // Just past the limit; the sizes the message offers do fit.
        {quoted(buildpaths::program()) + " --capture " + quoted(out + "/a.mp4") + " --size 16384x16250",
         2,
         {"16384x16250 is too large for ffmpeg", "16384x16128 or 16000x16516 fit"},
         false},
        // A relative name is taken from the folder divizev is started in,
        // also when that folder has no data/ and it runs from its own.
        {"cd " + quoted(out) + " && " + quoted(buildpaths::program()) +
             " --capture rel.mkv --size 64x48 --fps 10 --seconds 0.2",
         0,
         {"wrote"},
         true},
        // FFV1 takes an 8K frame in more slices than the usual four.
        {quoted(buildpaths::program()) + " --capture " + quoted(out + "/big.mkv") +
             " --size 7680x4320 --fps 50 --seconds 0.02",
         0,
         {"wrote"},
         true},
        {quoted(buildpaths::program()) + " --capture " + quoted(longName) +
             " --size 64x48 --fps 10 --seconds 0.2",
         0,
         {"wrote"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Result r = shell(c.command + " 2>&1 >/dev/null");
        EXPECT_EQ(r.status, c.status) << r.output;
        for (const std::string& text : c.says)
            EXPECT_NE(r.output.find(text), std::string::npos) << text << " in\n" << r.output;
        EXPECT_EQ(filesIn(out).size(), c.makesFile ? 1u : 0u) << r.output;
        for (const std::string& name : filesIn(out)) fs::remove(out + "/" + name);
    }
}

TEST(CaptureCarelessUse, EverySignalStopsPromptlyAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string d = dir.Path();
    // An encoder that never reads: it notes its process id and sleeps.
    fs::create_directory(d + "/stalled");
    dir.Write("stalled/ffmpeg",
              "#!/bin/sh\necho $$ > " + quoted(d + "/ffmpeg.pid") + "\nexec sleep 600\n");
    fs::permissions(d + "/stalled/ffmpeg", fs::perms::owner_all);
    const std::string realPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    const std::string out = d + "/out";
    fs::create_directory(out);

    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string path;  // PATH, empty: as is
        int signal;
        bool waitForStall;  // wait until the stall is reported
        bool playableFile;  // a file of the frames so far stays
    } cases[] = {
        // A closed terminal or a dropped ssh session.
        {"SIGHUP", {"--capture", out + "/hup.mkv", "--size", "64x48"}, "", SIGHUP, false, true},
        // A day of video: the sound comes with the frames, not all before them.
        {"a day",
         {"--capture", out + "/day.mkv", "--size", "64x48", "--seconds", "86400"},
         "",
         SIGTERM,
         false,
         true},
        {"stalled encoder",
         {"--capture", out + "/stall.mkv", "--size", "64x48"},
         d + "/stalled:" + realPath,
         SIGINT,
         true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Running run = start(c.args, d + "/stderr", c.path);
        ASSERT_GT(run.pid, 0);
        if (c.waitForStall) {
            EXPECT_TRUE(waitFor([&] {
                return run.Err().find("taken nothing") != std::string::npos;
            })) << run.Err();
        } else {
            // Frames reach the video being written, and the video is the only
            // temporary file.
            EXPECT_TRUE(waitFor([&] { return partBytes(out) > 20000; })) << run.Err();
            EXPECT_EQ(filesIn(out).size(), 1u);
        }
        const auto [status, took] = run.Stop(c.signal);
        EXPECT_EQ(status, 128 + c.signal) << run.Err();
        // Each run would go on for a day, or wait on an encoder asleep for ten
        // minutes: a capture that does not stop on the signal runs far past
        // this bound, while one that does stops within it at any load (the
        // signal is seen within the encoder's poll step; how soon is for a
        // benchmark, not for a test on a busy machine).
        EXPECT_LT(took, 2 * Encoder::STALL_SECONDS) << run.Err();
        EXPECT_EQ(partBytes(out), 0u) << "a temporary file was left";
        if (c.playableFile) {
            ASSERT_EQ(filesIn(out).size(), 1u);
            const Result decoded = shell("ffmpeg -v error -i " +
                                         quoted(out + "/" + filesIn(out)[0]) + " -f null - 2>&1");
            EXPECT_EQ(decoded.status, 0);
            EXPECT_EQ(decoded.output, "");
        } else {
            EXPECT_TRUE(filesIn(out).empty());
            std::ifstream pidFile(d + "/ffmpeg.pid");
            pid_t encoder = 0;
            pidFile >> encoder;
            ASSERT_GT(encoder, 0);
            EXPECT_NE(kill(encoder, 0), 0) << "the stalled encoder still runs";
        }
        for (const std::string& name : filesIn(out)) fs::remove(out + "/" + name);
    }
}

}  // namespace
