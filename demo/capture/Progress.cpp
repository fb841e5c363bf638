// The capture's progress line.
#include "demo/capture/Progress.h"

#include <unistd.h>

#include <cstdio>

// A terminal gets one line rewritten in place; a log gets a line per report.
Progress::Progress(uint64_t total) : total(total), tty(isatty(STDERR_FILENO) != 0) {}

void Progress::Update(uint64_t done, bool last) {
    const Clock::time_point now = Clock::now();
    // The rate is timed from the first frame, so the setup before it does not lower the count.
    if (done == 1) firstFrame = now;
    const double sincePrint = std::chrono::duration<double>(now - printed).count();
    // At most four reports a second on a terminal and one every five seconds elsewhere; the last
    // always prints.
    if (!last && sincePrint < (tty ? 0.25 : 5.0)) return;
    printed = now;
    const double fps = Rate(done);
    // Frames left over the rate: 3000 frames at 50 fps print 1:00.
    const double left = fps > 0.0 ? static_cast<double>(total - done) / fps : 0.0;
    const auto leftSeconds = static_cast<long>(left + 0.5);
    // The trailing spaces cover characters left by a longer earlier line.
    std::fprintf(stderr, "%scapture: %llu/%llu frames (%.1f %%), %.1f fps, %ld:%02ld left%s",
                 tty ? "\r" : "", static_cast<unsigned long long>(done),
                 static_cast<unsigned long long>(total),
                 100.0 * static_cast<double>(done) / static_cast<double>(total), fps,
                 leftSeconds / 60, leftSeconds % 60, tty && !last ? "   " : "   \n");
    std::fflush(stderr);
}

double Progress::Rate(uint64_t done) const {
    const double seconds = std::chrono::duration<double>(Clock::now() - firstFrame).count();
    // Counts the frames after the first: frame 61 after 2 s gives 30 fps.
    return done > 1 && seconds > 0.0 ? static_cast<double>(done - 1) / seconds : 0.0;
}

double Progress::Seconds() const {
    // Timed from `began`, not from the first frame as Rate is.
    return std::chrono::duration<double>(Clock::now() - began).count();
}
