// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "countdowns.h"
#include "held_ticks.h"
#include "process_figures.h"

#include "qt/main_window.h"
#include "sound/mix_observer.h"
#include "support/sound_session_probe.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using lumarek::Nanos;
using lumarek::SteadyNow;

namespace bench {

namespace {

// Gathers what the mixer starts. The mixer may call from another thread than the one that takes
// the record, hence the lock. A sound is kept as its buffer's request time and the frame in that
// buffer, which MixedAt adds up later.
class MixProbe : public lumarek::MixObserver {
public:
    void BeepStarted(lumarek::Beep kind, Nanos callbackTime, int frame) override
    {
        const std::lock_guard guard(lock_);
        seen_.beeps.push_back({kind, callbackTime, frame});
    }
    void StartSoundStarted(Nanos callbackTime, int frame) override
    {
        const std::lock_guard guard(lock_);
        // The first start sound since the last Take() stands and a later one is dropped.
        // Beep::Simple merely fills the field here.
        if (!seen_.startSound)
            seen_.startSound = CountdownRecord::Mixed{lumarek::Beep::Simple, callbackTime, frame};
    }
    // What was mixed since the last call.
    CountdownRecord Take()
    {
        const std::lock_guard guard(lock_);
        return std::exchange(seen_, {});
    }

private:
    std::mutex lock_;
    CountdownRecord seen_;
};

} // namespace

// A filter on the application sees the events of all objects in its thread, so two BoxAnswers
// alive at once both note the same box. The application object must exist by now.
BoxAnswer::BoxAnswer() { qApp->installEventFilter(this); }
BoxAnswer::~BoxAnswer() { qApp->removeEventFilter(this); }

bool BoxAnswer::eventFilter(QObject* receiver, QEvent* event)
{
    if (event->type() == QEvent::Show)
        if (auto* box = qobject_cast<QMessageBox*>(receiver)) {
            seen_ << box->text();
            // exec() shows a box before it enters its loop, so an answer from within the Show
            // event would come too early; the next turn of the loop gives it. With the box as
            // context the timer lapses if the box goes first.
            QTimer::singleShot(0, box, [box] { box->done(0); });
        }
    return false;
}

struct CpuLoad::Workers {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};

CpuLoad::CpuLoad(int threads) : workers_(std::make_unique<Workers>())
{
    for (int i = 0; i < threads; ++i)
        workers_->threads.emplace_back([stop = &workers_->stop] {
            // On Linux a thread id here sets the nice value of that thread alone; a new thread
            // starts with its maker's.
            setpriority(PRIO_PROCESS, id_t(gettid()), 0); // other programs', not the beat's
            volatile std::uint64_t x = 0;
            while (!stop->load(std::memory_order_relaxed))
                for (int k = 0; k < 100000; ++k)
                    x = x + k;
        });
}

CpuLoad::~CpuLoad()
{
    workers_->stop = true;
    for (auto& t : workers_->threads)
        t.join();
}

bool WaitUntil(const std::function<bool()>& done, Nanos limit)
{
    const Nanos deadline = SteadyNow() + limit;
    QTimer wake; // so that the wait notices the time limit
    wake.start(50);
    // The condition is asked before the clock, so a limit of zero still asks it once, though it
    // runs no events then. A condition that stays false makes this a plain delay that keeps the
    // window alive.
    while (!done()) {
        if (SteadyNow() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

std::vector<CountdownRecord> RunCountdowns(TForm1& window, int countdowns, int ticks, Nanos settle, Nanos holdWindow,
                                           const TickHook& onTick)
{
    int run = 0;
    MixProbe mix;
    BoxAnswer boxes;
    lumarek::SoundSessionProbe(const_cast<lumarek::AudioOut&>(window.MediaPlayer())).SetMixObserver(&mix);
    std::vector<Nanos> ticksCame;
    const QMetaObject::Connection counting = QObject::connect(&window.Timer(), &BeatTimer::timeout, &window, [&] {
        ticksCame.push_back(window.Timer().TickCame());
        if (holdWindow > Nanos(0) && ticksCame.size() % HoldEvery == HoldAfterTick)
            QTimer::singleShot(300, &window, [holdWindow] { std::this_thread::sleep_for(holdWindow); });
        if (onTick)
            onTick(run, int(ticksCame.size()));
    });
    auto* startStop = window.findChild<QPushButton*>(QStringLiteral("StartStopButton"));
    std::vector<CountdownRecord> records;
    for (; run < countdowns; ++run) {
        if (run > 0 && !WaitUntil([&] { return !window.MediaPlayer().StreamOpen(); }, settle))
            break;
        window.Countdown().TakeLightDelay(0);
        window.Countdown().TakeTime1(lumarek::TickNumber(ticks - 1));
        ticksCame.clear();
        // Throws away what was mixed after the last record was taken, which would otherwise count
        // as this countdown's.
        mix.Take();
        const Nanos cpuBefore = OwnCpu();
        const auto threadsBefore = ThreadsOf(getpid());
        startStop->click();
        // Must follow the click, which runs its handlers before it returns; read earlier, it would
        // not be this countdown's origin.
        const Nanos start = window.Timer().BeatStart();
        // The longest hold is nine ticks.
        WaitUntil([&] { return !window.Countdown().Running(); }, (ticks + 16) * lumarek::TickInterval);
        // Read before the wait below, whose 100 ms are not part of the countdown.
        const Nanos cpu = OwnCpu() - cpuBefore;
        const auto threads = Between(threadsBefore, ThreadsOf(getpid()));
        const Nanos length = SteadyNow() - start;
        // The last sounds reach the mixer a buffer or two later.
        WaitUntil([] { return false; }, std::chrono::milliseconds(100));
        CountdownRecord record = mix.Take();
        record.start = start;
        record.ticks = ticksCame;
        record.cpu = cpu;
        record.boxes = boxes.Take();
        for (const ThreadDelta& t : threads)
            record.cpuByThread[t.name] += t.cpu;
        record.length = length;
        records.push_back(std::move(record));
    }
    // The handler and the mixer both refer to locals of this function, so both are let go before
    // it returns.
    QObject::disconnect(counting);
    lumarek::SoundSessionProbe(const_cast<lumarek::AudioOut&>(window.MediaPlayer())).SetMixObserver(nullptr);
    return records;
}

} // namespace bench
