// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// A FIFO that a reader must not wait on. If a reader is still stuck in
// open() after a grace time, this opens the writing end and closes it, so the
// reader sees an empty file and the test fails instead of hanging.
class FifoUnblocker {
public:
    explicit FifoUnblocker(std::string path, std::chrono::milliseconds grace = std::chrono::seconds(3))
        : path_(std::move(path)), watch_([this, grace] { Watch(grace); })
    {
    }
    ~FifoUnblocker()
    {
        done_ = true;
        watch_.join();
    }
    FifoUnblocker(const FifoUnblocker&) = delete;
    FifoUnblocker& operator=(const FifoUnblocker&) = delete;

    // True when some reader had to be let go.
    bool Unblocked() const { return unblocked_; }

private:
    void Watch(std::chrono::milliseconds grace)
    {
        const auto until = std::chrono::steady_clock::now() + grace;
        while (!done_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Opening the writing end without blocking succeeds only while a
        // reader has it open, so this finds the stuck reader, if any.
        while (!done_) {
            const int end = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (end >= 0) {
                unblocked_ = true;
                ::close(end);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::string path_;
    std::atomic<bool> done_{false}, unblocked_{false};
    std::thread watch_;
};
