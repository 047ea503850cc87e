// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The main window and its modal children as one group, whatever the window
// system asks of each: asked here through the windows' QWindow, as Qt 6.4's
// Wayland plugin and its title bars ask. What a click on the main window
// does is seen under sway (tests/wayland).
#include "support/test_main.h"
#include "support/while_modal.h"
#include "support/window_fixture.h"

#include "qt/about_window.h"
#include "qt/message_boxes.h"

#include <QMessageBox>
#include <QWindow>

namespace {

// Opens the About window (the main window's child, as the program makes it)
// or a field's message box, and runs `inside` while it is open.
void WhileOpen(TForm1& w, const QString& modal, const std::function<void(QWidget&)>& inside)
{
    TForm2 about(&w);
    w.SetAboutWindow(&about);
    if (modal == "About")
        WhileModal([&]() -> QWidget* { return &about; }, [&] { w.Button1Click(); }, inside);
    else
        WhileModal([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                   [] { ShowMessage(QStringLiteral("Cislo musi byt v rozsahu 1..255")); }, inside);
    w.SetAboutWindow(nullptr);
}

void Modals()
{
    QTest::addColumn<QString>("modal");
    QTest::newRow("About window") << "About";
    QTest::newRow("box") << "box";
}

} // namespace

class TestWindowGroup : public QObject {
    Q_OBJECT
private slots:
    void theChildrenBelongToTheMainWindow_data() { Modals(); }
    void theChildrenBelongToTheMainWindow()
    {
        QFETCH(QString, modal);
        auto w = OpenMainWindow();
        WhileOpen(*w, modal, [&](QWidget& open) {
            QCOMPARE(open.windowHandle()->transientParent(), w->windowHandle());
            QCOMPARE(open.windowModality(), Qt::ApplicationModal);
            QCOMPARE(open.minimumSize(), open.maximumSize());
            QVERIFY(!(open.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        });
    }

    // Qt 6.4's Wayland plugin closes a window itself when the compositor
    // asks, modal window or not.
    void theMainWindowStaysUnderItsModalWindow_data() { Modals(); }
    void theMainWindowStaysUnderItsModalWindow()
    {
        QFETCH(QString, modal);
        auto w = OpenMainWindow();
        WhileOpen(*w, modal, [&](QWidget& open) {
            w->windowHandle()->close();
            QCoreApplication::processEvents();
            QVERIFY(w->isVisible());
            QVERIFY(open.isVisible());
        });
        QVERIFY(w->windowHandle()->close()); // with nothing open, it closes
        QVERIFY(!w->isVisible());
    }

    // The box's or the About window's own minimise button (Qt's title bar on
    // Wayland) takes the main window along.
    void aMinimisedChildTakesTheMainWindowAlong_data() { Modals(); }
    void aMinimisedChildTakesTheMainWindowAlong()
    {
        QFETCH(QString, modal);
        auto w = OpenMainWindow();
        WhileOpen(*w, modal, [&](QWidget& open) {
            open.windowHandle()->setWindowState(Qt::WindowMinimized);
            QTRY_VERIFY(w->isMinimized());
            w->showNormal();
        });
    }

    // Qt's title bar on Wayland has a maximise button on every window, and a
    // compositor may make any window full screen.
    void aWindowOfFixedSizeReturnsToItsSize_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<Qt::WindowState>("state");
        QTest::newRow("main window maximised") << "main" << Qt::WindowMaximized;
        QTest::newRow("main window full screen") << "main" << Qt::WindowFullScreen;
        QTest::newRow("About window maximised") << "About" << Qt::WindowMaximized;
        QTest::newRow("About window full screen") << "About" << Qt::WindowFullScreen;
    }
    void aWindowOfFixedSizeReturnsToItsSize()
    {
        QFETCH(QString, window);
        QFETCH(Qt::WindowState, state);
        auto w = OpenMainWindow();
        const auto returns = [&](QWidget& which) {
            const QSize size = which.size();
            which.windowHandle()->setWindowState(state);
            QTRY_COMPARE(which.windowHandle()->windowStates(), Qt::WindowStates(Qt::WindowNoState));
            QCOMPARE(which.size(), size);
        };
        if (window == "main")
            returns(*w);
        else
            WhileOpen(*w, window, returns);
    }

    // A window that may grow keeps what it was asked for.
    void aResizableWindowStaysMaximised()
    {
        QWidget other;
        other.show();
        other.windowHandle()->setWindowState(Qt::WindowMaximized);
        QTest::qWait(50);
        QCOMPARE(other.windowHandle()->windowStates(), Qt::WindowStates(Qt::WindowMaximized));
    }
};

LUMAREK_TEST_MAIN(TestWindowGroup)
#include "tst_window_group.moc"
