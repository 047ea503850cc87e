// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "core/beat_clock.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace lumarek {

// The thread of an output that feeds its stream itself: it opens the
// stream, says how that went, and feeds it until told to quit or the stream
// ends. Closing waits CloseWait at most; a thread stuck in the sound system
// is left behind and keeps what it shares.
class OutputThread {
public:
    static constexpr Nanos CloseWait = std::chrono::milliseconds(50);

    // What the thread and its owner share.
    class Control {
    public:
        // The thread: the stream is open, or `error` says why not.
        void Opened(const std::string& error);
        // The thread: the stream ended by itself.
        void Ended();
        // The thread: waits until `until` or a quit; true to go on.
        bool WaitUntil(Nanos until);
        bool Quitting();
        // The thread: runs `mix` unless told to quit, so that nothing is
        // mixed once Stop has returned; false when told to quit.
        template <typename Mix>
        bool Feeding(Mix mix)
        {
            const std::lock_guard held(lock_);
            if (quit_)
                return false;
            mix();
            return true;
        }

    private:
        friend class OutputThread;
        std::mutex lock_;
        std::condition_variable changed_;
        bool opened_ = false, playing_ = false, quit_ = false, finished_ = false;
        std::string error_;
    };
    using Feed = std::function<void(Control&)>;

    ~OutputThread() { Stop(); }
    // Runs `feed` on a thread of its own and waits up to `openWait` for its
    // Opened: its error, or one that says the device did not answer.
    std::string Start(Feed feed, Nanos openWait);
    bool Playing();
    void Stop();

private:
    std::shared_ptr<Control> control_;
};

} // namespace lumarek
