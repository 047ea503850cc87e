// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "output_thread.h"

#include "sound_device.h"
#include "sound_session.h"

#include <thread>
#include <utility>

namespace lumarek {

namespace {
// Runs a feed function on a detached thread and lets its owner start, query and stop it through
// one shared Control. Control's flags are read and written under its lock, and changes to them are
// announced on one condition variable. Start waits for opened_; Stop sets quit_ and waits for
// finished_. The thread holds its own reference to Control, which therefore outlives an owner that
// stops waiting.
std::chrono::steady_clock::time_point SteadyPoint(Nanos time)
{
    return std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(time));
}
} // namespace

void OutputThread::Control::Opened(const std::string& error)
{
    const std::lock_guard held(lock_);
    opened_ = true;
    playing_ = error.empty();
    error_ = error;
    changed_.notify_all();
}

void OutputThread::Control::Ended()
{
    const std::lock_guard held(lock_);
    playing_ = false;
    changed_.notify_all();
}

bool OutputThread::Control::WaitUntil(Nanos until)
{
    std::unique_lock held(lock_);
    // A time already past does not wait, and quit_ is still looked at before going on.
    changed_.wait_until(held, SteadyPoint(until), [this] { return quit_; });
    return !quit_;
}

bool OutputThread::Control::Quitting()
{
    const std::lock_guard held(lock_);
    return quit_;
}

std::string OutputThread::Start(Feed feed, Nanos openWait)
{
    Stop();
    control_ = std::make_shared<Control>();
    std::thread([control = control_, feed = std::move(feed)] {
        feed(*control);
        const std::lock_guard held(control->lock_);
        // A feed that returns without calling Opened would otherwise keep Start waiting to its
        // limit.
        control->opened_ = true;
        control->playing_ = false;
        control->finished_ = true;
        control->changed_.notify_all();
    }).detach();
    std::unique_lock held(control_->lock_);
    if (!control_->changed_.wait_for(held, openWait, [this] { return control_->opened_; })) {
        // Stop takes this same lock, which one thread cannot take twice.
        held.unlock();
        Stop();
        return SoundDevice::DidNotAnswer;
    }
    const std::string error = control_->error_;
    held.unlock();
    if (!error.empty())
        Stop();
    return error;
}

bool OutputThread::Playing()
{
    if (!control_)
        return false;
    const std::lock_guard held(control_->lock_);
    return control_->playing_;
}

void OutputThread::Stop()
{
    if (!control_)
        return;
    std::unique_lock held(control_->lock_);
    control_->quit_ = true;
    control_->changed_.notify_all();
    if (!control_->changed_.wait_for(held, CloseWait, [this] { return control_->finished_; }))
        SoundSession::NoteThreadLeftBehind();
    held.unlock();
    control_.reset();
}

} // namespace lumarek
