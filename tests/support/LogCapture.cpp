// LogCapture: a log sink that keeps the messages for assertions.
#include "tests/support/LogCapture.h"

#include <atomic>

#include "engine/Log.h"

namespace {
// The sink is a plain function with no context, so it finds the live capture through this pointer;
// while it is null, messages are dropped.
std::atomic<LogCapture*> activeCapture{nullptr};

void captureSink(const char* text) {
    LogCapture* capture = activeCapture.load();
    if (capture != nullptr) capture->Append(text);
}
}  // namespace

LogCapture::LogCapture() {
    // The pointer is stored before the sink is installed, so the first message that reaches
    // captureSink already finds this capture.
    activeCapture.store(this);
    logSetSink(captureSink);
}

LogCapture::~LogCapture() {
    // Teardown runs in the reverse order: the sink is detached first, then the pointer cleared.
    logSetSink(nullptr);
    activeCapture.store(nullptr);
}

void LogCapture::Append(const char* text) {
    // The lock is needed because Append may run on a logging thread while the test reads the
    // messages.
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.emplace_back(text);
}

std::vector<std::string> LogCapture::Messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

std::string LogCapture::Text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string all;
    for (const std::string& m : messages_) all += m;
    return all;
}

bool LogCapture::Has(const std::string& message) const {
    // Has does not lock: Count takes the non-recursive mutex itself.
    return Count(message) > 0;
}

int LogCapture::Count(const std::string& message) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const std::string& m : messages_) n += m == message ? 1 : 0;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.clear();
}
