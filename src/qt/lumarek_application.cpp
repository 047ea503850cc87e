// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "lumarek_application.h"

#include "message_boxes.h"

#include <QDialog>
#include <QFileInfo>
#include <QIcon>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <vector>

#ifdef Q_OS_LINUX
#include <xcb/xcb.h>
#endif

namespace {

// Qt's own messages while the window system starts. Without a display Qt
// prints several lines, advises reinstalling and aborts with a core dump;
// the program says what is wrong in one line instead and ends with status 1.
// Any other message is passed on once Qt has started.
class PlatformStart {
public:
    static void Begin()
    {
        previous_ = qInstallMessageHandler(Collect);
    }
    static void End()
    {
        qInstallMessageHandler(previous_);
        std::vector<Message> held;
        {
            const std::lock_guard lock(mutex_);
            held.swap(held_);
        }
        for (const Message& m : held) {
            const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
            qt_message_output(m.type, context, m.text);
        }
    }

private:
    struct Message {
        QtMsgType type;
        QByteArray category;
        QString text;
    };

    static void Collect(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        const std::lock_guard lock(mutex_);
        if (type == QtFatalMsg) {
            bool noDisplay = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
            for (const Message& m : held_)
                noDisplay |= m.text.contains(QLatin1String("connect to display"));
            if (noDisplay)
                std::fprintf(stderr, "%s\n", LumarekApplication::NoDisplayText);
            else
                std::fprintf(stderr, "lumarek: %s\n", qPrintable(text.section(QLatin1Char('\n'), 0, 0)));
            std::fflush(stderr);
            std::_Exit(1);
        }
        held_.push_back({type, QByteArray(context.category ? context.category : "default"), text});
    }

    static inline QtMessageHandler previous_ = nullptr;
    static inline std::mutex mutex_;
    static inline std::vector<Message> held_;
};

// Runs before Qt's application object is made: Qt and the sound library ask
// for a session bus, and where none runs, libdbus forks to launch one (which
// outlives the program, and can deadlock in a sanitizer build). Telling it
// there is none keeps it from trying.
int& BeforeQtStarts(int& argc)
{
#ifdef Q_OS_LINUX
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
        && !QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus")))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
#endif
    PlatformStart::Begin();
    return argc;
}

} // namespace

LumarekApplication::LumarekApplication(int& argc, char** argv) : QApplication(BeforeQtStarts(argc), argv)
{
    PlatformStart::End();
    // Only the name: a display name would be appended to every window title.
    setApplicationName(ApplicationTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icons/lumarek-32.png")));
    installNativeEventFilter(this);
}

LumarekApplication::~LumarekApplication()
{
    removeNativeEventFilter(this);
}

bool LumarekApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowErrorBox(QStringLiteral("Unknown error"));
    }
    return true;
}

bool LumarekApplication::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
#ifdef Q_OS_LINUX
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY)
        return false;
    // Qt destroys its own windows only after it has let go of them, so a
    // window that Qt still holds was destroyed by someone else.
    const xcb_window_t gone = static_cast<const xcb_destroy_notify_event_t*>(message)->window;
    for (QWidget* window : topLevelWidgets()) {
        if (window->internalWinId() == WId(gone)) {
            WindowDestroyedElsewhere(*window);
            break;
        }
    }
#else
    (void)eventType;
    (void)message;
#endif
    return false;
}

void LumarekApplication::WindowDestroyedElsewhere(QWidget& window)
{
    if (auto* dialog = qobject_cast<QDialog*>(&window)) {
        dialog->reject(); // a box or the About window: its loop ends
        return;
    }
    if (&window == MainWindow())
        exit(0); // the main window: every loop ends, and so does the program
}
