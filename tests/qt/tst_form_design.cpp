// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// What the Qt windows show, read from the widgets and compared with the
// form's description: every control's kind, place, text and hint, the tab
// order, the windows' titles, sizes and places.

#include "support/test_main.h"
#include "support/window_fixture.h"

#include "qt/about_window.h"

#include "core/form_design.h"

#include <QScreen>

using namespace lumarek;

namespace {

// Takes its expectations from the core's design tables, so a control added to FormControls gets a
// test row without a change here. The helpers translate between the core and Qt: UTF-8 views into
// QString, control kinds into widget classes, and Qt's screens and text sizes into arguments for
// the core's own placing and fitting rules. The slots open a window, find controls by object name
// and compare. Since expected places and label sizes are computed by those core rules, the tests
// show that the windows follow the rules, not that the rules themselves are right.
QString Text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

bool IsOfKind(const QWidget& control, ControlKind kind)
{
    // Each qobject_cast gives null for a foreign class, which becomes false; a subclass of the
    // expected class passes too. With no default case, a compiler can warn when a new kind is not
    // handled.
    switch (kind) {
    case ControlKind::PushButton: return qobject_cast<const QPushButton*>(&control);
    case ControlKind::Field: return qobject_cast<const QLineEdit*>(&control);
    case ControlKind::LampBox: return qobject_cast<const LampBox*>(&control);
    case ControlKind::Led: return qobject_cast<const CircleShape*>(&control);
    case ControlKind::Label:
    case ControlKind::Counter: return qobject_cast<const QLabel*>(&control);
    }
    return false;
}

// Where the core's rules put a frame of this size, on the screens Qt has.
QPoint FirstPlaceOf(const WindowDesign& design, QSize frame)
{
    std::vector<Screen> screens;
    const auto add = [&](const QScreen* screen) {
        const QRect all = screen->geometry(), work = screen->availableGeometry();
        screens.push_back(
            {{all.x(), all.y(), all.width(), all.height()}, {work.x(), work.y(), work.width(), work.height()}});
    };
    // The primary screen goes in first and the loop skips it, so it stands at index 0 and appears
    // once, whatever order Qt lists the screens in.
    add(QGuiApplication::primaryScreen());
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            add(screen);
    // The position comes from the design but the size from the real frame, because the borders are
    // known only to the window system.
    const ScreenRect placed = FirstFramePlace(design.firstPlace, screens,
                                              {design.left, design.top, frame.width(), frame.height()});
    return {placed.left, placed.top};
}

// The size a label must have for the text it shows now.
QSize FittedSize(const QLabel& label, const ControlDesign& design)
{
    // The size hint is Qt's measure of the current text, so this must be called after the text has
    // changed, not before.
    const QSize text = label.sizeHint();
    const DesignSize fitted = FittedLabelSize(design.kind, {design.place.width, design.place.height},
                                              {text.width(), text.height()});
    return {fitted.width, fitted.height};
}

} // namespace

class TestFormDesign : public QObject {
    Q_OBJECT
private slots:
    void mainWindow()
    {
        auto w = OpenMainWindow();
        QCOMPARE(w->objectName(), Text(MainWindowDesign.name));
        QCOMPARE(w->windowTitle(), Text(MainWindowDesign.title));
        const QSize client(MainWindowDesign.client.width, MainWindowDesign.client.height);
        // Equal size, minimum and maximum together mean that the user cannot resize the window.
        QCOMPARE(w->size(), client);
        QCOMPARE(w->minimumSize(), client);
        QCOMPARE(w->maximumSize(), client);
        QCOMPARE(w->font().family(), Text(FormFontFamily));
        QCOMPARE(w->font().pointSize(), FormFontPoints);
        QCOMPARE(w->frameGeometry().topLeft(), FirstPlaceOf(MainWindowDesign, w->frameGeometry().size()));
    }

    void controls_data()
    {
        QTest::addColumn<int>("control");
        // The name is a string_view, which need not end in a zero, so it is copied to a
        // std::string before its characters go to newRow. The control travels as an int and is
        // cast back in the test.
        for (const ControlDesign& design : FormControls)
            QTest::newRow(std::string(design.name).c_str()) << int(design.control);
    }
    void controls()
    {
        QFETCH(int, control);
        const ControlDesign& design = DesignOf(FormControl(control));
        auto w = OpenMainWindow();
        auto* widget = w->findChild<QWidget*>(Text(design.name));
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget(), w.get());
        QVERIFY(IsOfKind(*widget, design.kind));
        QCOMPARE(widget->pos(), QPoint(design.place.left, design.place.top));
        QCOMPARE(widget->toolTip(), Text(design.hint));
        // Labels take their size from the text they show, so the design's width and height are
        // only an input to the fitting; other controls must have the designed size exactly.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            QCOMPARE(label->text(), Text(design.text));
            QCOMPARE(label->size(), FittedSize(*label, design));
        } else {
            QCOMPARE(widget->size(), QSize(design.place.width, design.place.height));
        }
        if (auto* button = qobject_cast<QPushButton*>(widget))
            QCOMPARE(button->text(), Text(design.text));
        // Checked in both directions: a control in TabOrder must accept Tab, and one outside it
        // must not.
        const bool tabStop = std::find(TabOrder.begin(), TabOrder.end(), design.control) != TabOrder.end();
        QCOMPARE(bool(widget->focusPolicy() & Qt::TabFocus), tabStop);
    }

    // The counter keeps fitting its text as the count grows.
    void counterFitsItsText()
    {
        auto w = OpenMainWindow();
        const ControlDesign& design = DesignOf(FormControl::Label1);
        QLabel* counter = FindControl<QLabel>(*w, std::string(design.name).c_str());
        const int narrow = counter->width();
        // Counting from 0 to 123 makes 124 ticks; the first shows 0, so the last shows 123. Three
        // digits against the opening text make the growth in width visible.
        for (int tick = 0; tick <= 123; ++tick) // the count goes on between countdowns
            w->Tick();
        QCOMPARE(counter->text(), QString("123"));
        QCOMPARE(counter->size(), FittedSize(*counter, design));
        QVERIFY(counter->width() > narrow);
    }

    void tabOrderAndFirstFocus()
    {
        auto w = OpenMainWindow();
        QWidget* first = w->findChild<QWidget*>(Text(DesignOf(TabOrder.front()).name));
        QCOMPARE(QApplication::focusWidget(), first);
        QStringList chain;
        QWidget* at = first;
        // The focus chain is a ring, so stepping on from the first control comes back to it. The
        // ring also holds widgets that Tab passes over, and these are left out by the policy and
        // visibility test.
        do {
            if (at->focusPolicy() & Qt::TabFocus && at->isVisible())
                chain << at->objectName();
            at = at->nextInFocusChain();
        } while (at != first);
        QStringList described;
        for (FormControl control : TabOrder)
            described << Text(DesignOf(control).name);
        QCOMPARE(chain, described);
    }

    void aboutWindow()
    {
        auto w = OpenMainWindow();
        TForm2 about;
        QCOMPARE(about.objectName(), Text(AboutWindowDesign.name));
        QCOMPARE(about.windowTitle(), Text(AboutWindowDesign.title));
        const QSize client(AboutWindowDesign.client.width, AboutWindowDesign.client.height);
        QCOMPARE(about.size(), client);
        QCOMPARE(about.minimumSize(), about.maximumSize());
        QCOMPARE(about.font().family(), Text(FormFontFamily));
        QTextEdit* memo = FindControl<QTextEdit>(about, std::string(AboutTextName).c_str());
        QCOMPARE(memo->geometry(), QRect(QPoint(0, 0), client));
        about.show();
        // The frame's place can be relied on only once the window system has shown the window.
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.frameGeometry().topLeft(), FirstPlaceOf(AboutWindowDesign, about.frameGeometry().size()));
        about.close();
    }
};

LUMAREK_TEST_MAIN(TestFormDesign)
#include "tst_form_design.moc"
