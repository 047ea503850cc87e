// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The windows on a real X server (Xvfb), where other programs and the
// window manager act on them too.
#include "support/test_main.h"
#include "support/while_modal.h"
#include "support/window_fixture.h"
#include "support/x_window_system.h"

#include "qt/about_window.h"
#include "qt/message_boxes.h"

#include <QClipboard>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// The X id of a program's main window, once it shows; empty if it never does.
QString MainWindowOf(const QProcess& program)
{
    QProcess search;
    // --all: xdotool's default is any of the conditions, which would also
    // find this test's own windows of that name.
    search.start("xdotool",
                 {"search", "--sync", "--all", "--pid", QString::number(program.processId()), "--name",
                  "Startovní lumarek"});
    if (!search.waitForFinished(10000)) {
        search.kill();
        search.waitForFinished();
        return {};
    }
    return QString(search.readAllStandardOutput()).section('\n', 0, 0);
}

// What a window of any client shows at a point, 0xRRGGBB.
quint32 PixelOf(xcb_window_t window, int x, int y)
{
    xcb_get_image_reply_t* reply = xcb_get_image_reply(x11::Connection(),
                                                       xcb_get_image(x11::Connection(), XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                                     window, int16_t(x), int16_t(y), 1, 1, ~0u),
                                                       nullptr);
    quint32 pixel = 0xFFFFFFFF;
    if (reply && xcb_get_image_data_length(reply) >= 4)
        std::memcpy(&pixel, xcb_get_image_data(reply), 4);
    std::free(reply);
    return pixel & 0xFFFFFF;
}

QWidget* OpenBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

int StackPosition(const QWidget& window)
{
    const std::vector<uint32_t> stacking = x11::Stacking();
    return int(std::find(stacking.begin(), stacking.end(), x11::Of(window)) - stacking.begin());
}

} // namespace

class TestWindowSystem : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        managed_ = x11::StartWindowManager(manager_);
    }

    // Nothing owns the clipboard or the selection on a fresh X server.
    void pastingAnEmptyClipboardIntoTheAboutTextPastesNothing()
    {
        auto w = OpenMainWindow();
        TForm2 about;
        w->SetAboutWindow(&about);
        QTextEdit* memo = FindControl<QTextEdit>(about, "Memo1");
        const QString text = memo->toPlainText();
        WhileModal([&] { return &about; }, [&] { w->Button1Click(); },
                   [&](QWidget&) {
                       memo->setFocus();
                       memo->moveCursor(QTextCursor::End);
                       QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
                       QTest::keyClick(memo, Qt::Key_Insert, Qt::ShiftModifier);
                       QTest::mouseClick(memo->viewport(), Qt::MiddleButton, {}, QPoint(100, 100));
                       memo->paste();
                       QCOMPARE(memo->toPlainText(), text);
                       memo->moveCursor(QTextCursor::End);
                       // A clipboard with text in it still pastes.
                       QGuiApplication::clipboard()->setText(QStringLiteral(" ahoj"));
                       QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
                       QCOMPARE(memo->toPlainText(), text + " ahoj");
                       QGuiApplication::clipboard()->clear();
                   });
    }

    void theProgramEndsWhenAnotherProgramDestroysItsMainWindow()
    {
        QProcess program;
        program.setWorkingDirectory(qEnvironmentVariable("LUMAREK_DATA"));
        program.start(qEnvironmentVariable("LUMAREK_PROGRAM"), {});
        QVERIFY(program.waitForStarted());
        const QString window = MainWindowOf(program);
        QVERIFY2(!window.isEmpty(), "the main window never showed");
        QCOMPARE(QProcess::execute("xdotool", {"windowclose", window}), 0); // XDestroyWindow
        const bool ended = program.waitForFinished(5000);
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        QVERIFY2(ended, qPrintable("still running without its window; it said: " + program.readAllStandardError()));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // The program installed, its lamps in its data folder, started in a
    // folder that holds the user's own: the user's are drawn.
    void theStartFoldersPicturesWinOverTheInstalledOnes()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("usr/bin") && QDir(root.path()).mkpath("usr/share/lumarek")
                && QDir(root.path()).mkpath("here"));
        const QString program = root.filePath("usr/bin/lumarek");
        QVERIFY(QFile::copy(qEnvironmentVariable("LUMAREK_PROGRAM"), program));
        const QString data = qEnvironmentVariable("LUMAREK_DATA");
        for (const char* name : {"nesviti.bmp", "sviti.bmp", "start.wav"})
            QVERIFY(QFile::copy(data + "/" + name, root.filePath(QString("usr/share/lumarek/") + name)));
        // The user's dark lamp: red, with a green mark at the top-left.
        QImage mine(105, 105, QImage::Format_RGB32);
        mine.fill(Qt::red);
        for (int y = 2; y < 8; ++y)
            for (int x = 2; x < 8; ++x)
                mine.setPixel(x, y, qRgb(0, 255, 0));
        QVERIFY(mine.save(root.filePath("here/nesviti.bmp"), "BMP"));
        QVERIFY(mine.save(root.filePath("here/sviti.bmp"), "BMP"));

        QProcess started;
        started.setWorkingDirectory(root.filePath("here"));
        started.start(program, {});
        QVERIFY(started.waitForStarted());
        const QString window = MainWindowOf(started);
        QVERIFY2(!window.isEmpty(), qPrintable("the main window never showed: " + started.readAllStandardError()));
        const auto id = xcb_window_t(window.toULong());
        // Lamp 1 at 8, 8.
        quint32 centre = 0, mark = 0;
        const bool drawn = QTest::qWaitFor(
            [&] {
                centre = PixelOf(id, 8 + 52, 8 + 52);
                mark = PixelOf(id, 8 + 4, 8 + 4);
                return centre == 0xFF0000 && mark == 0x00FF00;
            },
            5000);
        if (!drawn)
            qWarning("lamp 1 shows #%06x in its centre and #%06x at its mark", centre, mark);
        QCOMPARE(QString::number(centre, 16), QString("ff0000"));
        QCOMPARE(QString::number(mark, 16), QString("ff00"));
        started.terminate();
        QVERIFY(started.waitForFinished(5000));
    }

    // The window cannot be made smaller; when the screen shrinks under it, it
    // is moved back onto the work area, as at start-up.
    void theMainWindowStaysOnAShrinkingScreen()
    {
        auto w = OpenMainWindow();
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(QTest::qWaitFor([&] { return w->isVisible() && x11::RootPosition(*w) != QPoint(-1, -1); }, 5000));
        // Where a user left it: near the bottom right.
        w->move(1024 - w->frameGeometry().width() - 10, 768 - w->frameGeometry().height() - 10);
        QVERIFY(QTest::qWaitFor([&] { return w->frameGeometry().right() > 900; }, 5000));
        const bool resized = x11::ResizeScreen(640, 480);
        const auto restore = qScopeGuard([] { x11::ResizeScreen(1024, 768); });
        QVERIFY2(resized, "the X server would not take 640 x 480");
        QTRY_COMPARE_WITH_TIMEOUT(screen->geometry(), QRect(0, 0, 640, 480), 5000);
        const auto inside = [&] { return screen->availableGeometry().contains(w->frameGeometry()); };
        QVERIFY2(QTest::qWaitFor(inside, 5000),
                 qPrintable(QString("frame at %1,%2 %3x%4 on %5x%6")
                                .arg(w->frameGeometry().x())
                                .arg(w->frameGeometry().y())
                                .arg(w->frameGeometry().width())
                                .arg(w->frameGeometry().height())
                                .arg(screen->availableGeometry().width())
                                .arg(screen->availableGeometry().height())));
        // As the X server has it too, not only Qt.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QPoint at = x11::RootPosition(*w);
                return at.x() >= 0 && at.y() >= 0 && at.x() + w->width() <= 640 && at.y() + w->height() <= 480;
            },
            5000));
    }

    // Where no session bus runs, libdbus would launch one through the X
    // server (dbus-launch --autolaunch), which then outlives the program.
    void theProgramStartsWithoutLaunchingASessionBus()
    {
        QTemporaryDir runtime;
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(qEnvironmentVariable("LUMAREK_DATA"));
        program.start(qEnvironmentVariable("LUMAREK_PROGRAM"), {});
        QVERIFY(program.waitForStarted());
        QVERIFY(!MainWindowOf(program).isEmpty());
        QCOMPARE(x11::AutolaunchedBusOwner(), xcb_window_t(XCB_NONE));
        program.terminate();
        QVERIFY(program.waitForFinished(5000));
    }

    // A box minimised with its window comes back with it, in front of it.
    void boxesGoAndComeBackWithTheMainWindow()
    {
        if (!managed_)
            QSKIP("no window manager here (openbox)");
        auto w = OpenMainWindow();
        QVERIFY(QTest::qWaitFor([&] { return x11::WmState(*w) == x11::State::Normal; }, 5000));
        QRect screen;
        WhileModal(
            OpenBox, [] { ShowMessage(QStringLiteral("Cislo musi byt v rozsahu 1..255")); },
            [&](QWidget& box) {
                QCOMPARE(x11::TransientFor(box), std::optional<xcb_window_t>(x11::Of(*w)));
                QVERIFY(QTest::qWaitFor([&] { return x11::WmState(box) == x11::State::Normal; }, 5000));

                // The user minimises the box alone: the main window goes with it...
                QVERIFY(x11::IconifyUntil(box, [&] {
                    return x11::WmState(box) == x11::State::Iconic && x11::WmState(*w) == x11::State::Iconic;
                }));
                // ...and the task bar's button of the main window brings both back, the box in front.
                x11::Activate(*w);
                QVERIFY(QTest::qWaitFor([&] { return x11::WmState(*w) == x11::State::Normal; }, 5000));
                QVERIFY(QTest::qWaitFor([&] { return x11::WmState(box) == x11::State::Normal; }, 5000));
                QVERIFY(StackPosition(box) > StackPosition(*w));

                // Minimising the main window takes the box along; Return still answers it.
                QVERIFY(x11::IconifyUntil(*w, [&] { return x11::WmState(box) == x11::State::Iconic; }));
                x11::Activate(*w);
                QVERIFY(QTest::qWaitFor([&] { return x11::WmState(box) == x11::State::Normal; }, 5000));
                // Still centred on the screen.
                screen = QGuiApplication::primaryScreen()->availableGeometry();
                QVERIFY(qAbs(box.frameGeometry().center().x() - screen.center().x()) <= 1);
            });
    }

    void cleanupTestCase()
    {
        manager_.terminate();
        manager_.waitForFinished(5000);
    }

private:
    QProcess manager_;
    bool managed_ = false;
};

LUMAREK_TEST_MAIN(TestWindowSystem)
#include "tst_window_system.moc"
