// logMessage: formats into a per-call buffer of LOG_MAX_CHARS + 1 characters
// and writes it to stdout or to the installed sink.
#include "engine/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
std::atomic<LogSink> logSink{nullptr};
}

void logSetSink(LogSink sink) {
    logSink.store(sink);
}

void logMessage(const char* format, ...) {
    // Each call formats into its own buffer, so the main thread and the PCM
    // streaming thread can log at the same time without sharing memory.
    char buffer[LOG_MAX_CHARS + 1];
    std::memset(buffer, 0, sizeof buffer);
    if (format == nullptr) return;

    va_list args;
    va_start(args, format);
    int needed = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (needed < 0) return;
    // A cut message still ends its line, so the next message starts on a
    // line of its own.
    if (needed > LOG_MAX_CHARS) buffer[LOG_MAX_CHARS - 1] = '\n';

    LogSink sink = logSink.load();
    if (sink != nullptr) {
        sink(buffer);
    } else {
        std::fputs(buffer, stdout);
        std::fflush(stdout);
    }
}
