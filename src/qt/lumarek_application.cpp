// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "lumarek_application.h"

#include "message_boxes.h"

#include <QDialog>
#include <QFileInfo>
#include <QIcon>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <vector>

#ifdef Q_OS_LINUX
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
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
            bool noWaylandPlugin = false;
            for (const Message& m : held_) {
                noDisplay |= m.text.contains(QLatin1String("connect to display"))
                    || m.text.startsWith(QLatin1String("Failed to create wl_display"));
                noWaylandPlugin |= m.text.startsWith(QLatin1String("Could not find the Qt platform plugin \"wayland"));
            }
            if (noWaylandPlugin)
                std::fprintf(stderr, "%s\n", LumarekApplication::NoWaylandPluginText);
            else if (noDisplay)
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
//
// Where the session offers both a Wayland display and X (Xwayland), the
// windows open through X: there the program places them itself, the main
// window centred and the About window at its place, and the window manager
// draws each title bar with the buttons its window asks for. A Wayland
// compositor places every window as it likes, and Qt 6.4's own title bars
// there carry minimise and maximise on every window. Native Wayland where
// there is no X, and whatever the user chose with QT_QPA_PLATFORM or
// -platform. A list: the next is tried when X does not answer.
int& BeforeQtStarts(int& argc, char** argv)
{
#ifdef Q_OS_LINUX
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
        && !QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus")))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    const auto platformArgument = [&] {
        for (int i = 1; i < argc; ++i)
            if (qstrcmp(argv[i], "-platform") == 0 || qstrcmp(argv[i], "--platform") == 0)
                return true;
        return false;
    };
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !platformArgument()
        && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
#else
    (void)argv;
#endif
    PlatformStart::Begin();
    return argc;
}

// A window is blocked while another window is modal to the application, or
// to it.
bool BlockedByModal(const QWidget& window)
{
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal == &window)
        return false;
    return modal->windowModality() == Qt::ApplicationModal
        || (modal->parentWidget() && modal->parentWidget()->window() == &window);
}

// A command on sway's socket, where there is one (SWAYSOCK); nothing elsewhere.
void TellSway(const QString& command)
{
#ifdef Q_OS_LINUX
    const QByteArray path = qgetenv("SWAYSOCK");
    sockaddr_un address{};
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path)
        return;
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int sway = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sway < 0)
        return;
    if (::connect(sway, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const QByteArray text = command.toUtf8();
        // i3's message: magic, length, type 0 (a command), in the machine's byte order.
        const std::uint32_t header[2] = {std::uint32_t(text.size()), 0};
        QByteArray message("i3-ipc");
        message.append(reinterpret_cast<const char*>(header), sizeof header).append(text);
        // sway drops a command whose sender has hung up: its answer is awaited.
        pollfd answer{sway, POLLIN, 0};
        if (::send(sway, message.constData(), std::size_t(message.size()), MSG_NOSIGNAL) == message.size())
            (void)::poll(&answer, 1, 500);
    }
    ::close(sway);
#else
    (void)command;
#endif
}

// sway's criteria for one of this program's windows.
QString SwayCriteria(const QWidget& window)
{
    return QStringLiteral("[pid=%1 title=\"^%2$\"]")
        .arg(QCoreApplication::applicationPid())
        .arg(QRegularExpression::escape(window.windowTitle()));
}

} // namespace

LumarekApplication::LumarekApplication(int& argc, char** argv) : QApplication(BeforeQtStarts(argc, argv), argv)
{
    PlatformStart::End();
    // Only the name: a display name would be appended to every window title.
    setApplicationName(ApplicationTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icons/lumarek-32.png")));
    installNativeEventFilter(this);
    installEventFilter(this); // sees every object's events
    connect(this, &QGuiApplication::focusWindowChanged, this, &LumarekApplication::FocusWindowChanged);
}

LumarekApplication::~LumarekApplication()
{
    removeEventFilter(this);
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
    const auto windowOf = [this](xcb_window_t id) -> QWidget* {
        for (QWidget* window : topLevelWidgets())
            if (window->internalWinId() == WId(id))
                return window;
        return nullptr;
    };
    switch (event->response_type & 0x7F) {
    case XCB_DESTROY_NOTIFY:
        // Qt destroys its own windows only after it has let go of them, so a
        // window that Qt still holds was destroyed by someone else.
        if (QWidget* window = windowOf(static_cast<const xcb_destroy_notify_event_t*>(message)->window))
            WindowDestroyedElsewhere(*window);
        break;
    case XCB_FOCUS_IN:
        // Qt hands the focus of a blocked window to the modal one itself, and
        // tells no one else.
        if (QWidget* window = windowOf(static_cast<const xcb_focus_in_event_t*>(message)->event))
            HandBackToModal(*window);
        break;
    default:
        break;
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

// The windows as one group: the About window and the boxes are the main
// window's children, modal to it. On X the window manager keeps such a group together;
// on Wayland, Qt 6.4 closes a blocked window when the compositor asks it to,
// its own title bars minimise or maximise any window, and sway raises a
// clicked window over its dialog. So, on every window system:
// - a blocked window is not closed: the user closes the modal one first;
// - activating a blocked window activates the modal one, which comes to the front;
// - a child window minimised takes the main window along, and is brought
//   back with it by the rule above;
// - a window of fixed size that is maximised or made full screen returns.
bool LumarekApplication::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto& widget = static_cast<QWidget&>(*watched);
    switch (event->type()) {
    case QEvent::Close:
        if (widget.isWindow() && BlockedByModal(widget)) {
            event->ignore();
            return true;
        }
        return false;
    case QEvent::Show:
        if (widget.isWindow() && widget.windowHandle())
            connect(widget.windowHandle(), &QWindow::windowStateChanged, this,
                    &LumarekApplication::WindowStateChanged, Qt::UniqueConnection);
        return false;
    default:
        return false;
    }
}

void LumarekApplication::FocusWindowChanged(QWindow* focused)
{
    for (QWidget* window : topLevelWidgets())
        if (focused && window->windowHandle() == focused)
            HandBackToModal(*window);
}

// sway answers a window's request to be activated by marking it urgent
// (its focus_on_window_activation is "urgent" unless its user chose
// otherwise) and leaves it behind the window just clicked; asked on its own
// socket, it focuses and raises it. Qt itself asks to activate the blocked
// window that was clicked, and once sway has taken that request, the window
// is no longer marked as wanting attention.
void LumarekApplication::HandBackToModal(const QWidget& window)
{
    if (!BlockedByModal(window))
        return;
    // Once this activation is over, or the compositor takes it back.
    QMetaObject::invokeMethod(
        this,
        [this, modal = QPointer<QWidget>(activeModalWidget()), blocked = QPointer<const QWidget>(&window)] {
            if (!modal || !modal->isVisible() || !blocked)
                return;
            modal->activateWindow();
            TellSway(SwayCriteria(*modal) + QStringLiteral(" focus"));
            QTimer::singleShot(200, this, [blocked] {
                if (blocked)
                    TellSway(SwayCriteria(*blocked) + QStringLiteral(" urgent disable"));
            });
        },
        Qt::QueuedConnection);
}

void LumarekApplication::WindowStateChanged(Qt::WindowState state)
{
    auto* handle = qobject_cast<QWindow*>(sender());
    if (!handle)
        return;
    QWidget* main = MainWindow();
    const bool fixedSize = handle->minimumSize() == handle->maximumSize();
    if ((state == Qt::WindowMaximized || state == Qt::WindowFullScreen) && fixedSize) {
        QMetaObject::invokeMethod(
            handle, [handle] { handle->setWindowStates(Qt::WindowNoState); }, Qt::QueuedConnection);
    } else if (state == Qt::WindowMinimized && main && main->windowHandle() != handle
               && handle->transientParent() == main->windowHandle() && !main->isMinimized()) {
        main->showMinimized();
    }
}
