// LogCapture: while alive, every logMessage text is kept here instead of
// going to stdout. One at a time.
#pragma once

#include <mutex>
#include <string>
#include <vector>

class LogCapture {
public:
    LogCapture();   // installs itself as the log sink
    ~LogCapture();  // restores stdout
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Each logMessage text, one entry per call, in order.
    std::vector<std::string> Messages() const;
    // All texts joined.
    std::string Text() const;
    // Whether some message equals `message` exactly.
    bool Has(const std::string& message) const;
    // How many messages equal `message` exactly.
    int Count(const std::string& message) const;
    void Clear();

    // Called by the sink (any thread).
    void Append(const char* text);

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};
