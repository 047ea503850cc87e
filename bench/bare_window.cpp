// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The yardsticks for start-up: a plain Qt window of Lumarek's size, linked
// against Qt Widgets alone. Prints the time of its first paint and its peak
// RSS. With --text it also shows a line of text, as any window with words
// does; built with BARE_WINDOW_SOUND it opens the sound device first, as the
// start light must. Together they show what a start light cannot do without.
#include "support/process_memory.h"
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#ifdef BARE_WINDOW_SOUND
#include "sound/audio_out.h"
#include "sound/pulse/pulse_device.h"
#include "sound/voice_mixer.h"

#include <memory>
#endif

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        if (painted_)
            return;
        painted_ = true;
        const auto at = std::chrono::steady_clock::now().time_since_epoch();
        const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at).count();
        QTimer::singleShot(0, [ns] {
            std::printf("painted %lld rss %ld\n", ns, lumarek::ProcessMemoryKb("VmHWM"));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }

private:
    bool painted_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
#ifdef BARE_WINDOW_SOUND
    // The program's stream: its rate and server queue, fed silence.
    lumarek::VoiceMixer mixer(lumarek::AudioOut::SampleRate, lumarek::AudioOut::Channels, lumarek::Nanos(0));
    const auto device = std::make_unique<lumarek::PulseDevice>();
    if (const std::string error = device->Open(mixer); !error.empty())
        std::fprintf(stderr, "no sound: %s\n", error.c_str());
#endif
    Window window;
    window.resize(536, 165);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0)
        new QLabel(QStringLiteral("Start"), &window);
    window.show();
    return app.exec();
}
