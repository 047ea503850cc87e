// The yardstick for start-up: a plain Qt window of Lumarek's size, linked
// against Qt Widgets alone. Prints the time of its first paint and its peak RSS.
#include "core/process_memory.h"
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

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
    Window window;
    window.resize(536, 165);
    window.show();
    return app.exec();
}
