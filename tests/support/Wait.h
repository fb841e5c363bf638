// waitFor: polls a condition that another thread brings about, with a
// generous limit so a broken build fails instead of hanging. Not a timing check.
#pragma once

#include <chrono>
#include <thread>

template <typename Predicate>
bool waitFor(Predicate done, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
