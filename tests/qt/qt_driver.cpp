// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "qt_driver.h"

#include "support/modal_boxes.h"

#include "qt/picture_image.h"
#include "qt/circle_shape.h"
#include "qt/error_boundary.h"
#include "qt/lamp_box.h"
#include "qt/main_window.h"
#include "qt/about_window.h"
#include "support/sound_session_probe.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <stdexcept>

using namespace lumarek;
using namespace lumarek::testing;

namespace {

// Stands in for a user at a real TForm1: Open builds the window, the input methods send it keys
// and clicks through Qt Test, and Tick steps the countdown by hand because Open cuts the timer's
// signal off. Read gathers what the window shows into a Shown, telling the lamps apart by the two
// pictures loaded at Open. Boxes and laid sounds pile up in boxes_ and laid_ while other calls
// run, and are fetched afterwards. Calls that touch the window need Open first: form_ is null
// before it and again after Close.
QImage PictureOrNone(const QString& file)
{
    try {
        return LoadBitmapFile(file);
    } catch (const std::runtime_error&) {
        return {};
    }
}

} // namespace

QtDriver::QtDriver() = default;
// The sound report set in Open holds `this`. Members die in reverse order, laid_ before form_, so
// Close must end the form while laid_ can still be written.
QtDriver::~QtDriver() { Close(); }

void QtDriver::Open(unsigned r)
{
    // Opening twice is allowed: the old window and its report go before anything of the new one is
    // made.
    Close();
    // Bare names, looked up in the current folder, which must be set before Open. A picture that
    // fails to load stays null, and a lamp showing one then reads as Other.
    unlit_ = PictureOrNone(QStringLiteral("nesviti.bmp"));
    lit_ = PictureOrNone(QStringLiteral("sviti.bmp"));
    laid_.reset();
    // Made before the form, so that a box coming up during its construction finds the watcher in
    // place.
    boxes_ = std::make_unique<ModalBoxes>();
    // Each call of the function gives the same r, so what the window draws from it is settled by
    // the test.
    form_ = std::make_unique<TForm1>([r] { return r; });
    // The form is its parent and deletes it, so about_ is a plain pointer that must not be deleted
    // here.
    about_ = new TForm2(form_.get());
    form_->SetAboutWindow(about_);
    // The beat is the test's: the timer runs, but its ticks reach no one.
    QObject::disconnect(&form_->Timer(), &BeatTimer::timeout, form_.get(), nullptr);
    SoundSessionProbe(form_->MediaPlayer()).SetLaidReport([this](const std::optional<TickSounds>& laid) {
        laid_ = laid;
    });
    form_->show();
    form_->activateWindow();
    // Without an active window QApplication::focusWidget() is null, and Keys and Type would fall
    // back to the form itself.
    QApplication::setActiveWindow(form_.get());
}

void QtDriver::Close()
{
    // form_ is null on the first Open and on a second Close. The report comes off while the player
    // still exists, so nothing writes to laid_ during the teardown.
    if (form_)
        SoundSessionProbe(form_->MediaPlayer()).SetLaidReport(nullptr);
    about_ = nullptr;
    form_.reset();
    boxes_.reset();
}

Sequencer& QtDriver::Countdown() { return form_->Countdown(); }
bool QtDriver::SoundRead() { return form_->MediaPlayer().SoundOpen(); }

// The search goes down through all children, the About window's too. A wrong name ends the
// process, so callers use the result unchecked; they also cast it by name alone, so a name must
// keep its widget type.
QWidget* QtDriver::Control(const std::string& name) const
{
    auto* control = form_->findChild<QWidget*>(QString::fromStdString(name));
    if (!control)
        qFatal("no control %s", name.c_str());
    return control;
}

// A box closed gives the window back its input, as the window manager does
// (offscreen, nobody does).
void QtDriver::Activate()
{
    // With a modal box up nothing is activated, or the keys meant for the box would go to the
    // window behind it.
    if (QApplication::activeWindow() != form_.get() && !QApplication::activeModalWidget())
        QApplication::setActiveWindow(form_.get());
}

void QtDriver::Focus(const std::string& control)
{
    Activate();
    // A line edit selects its whole text when focus comes by Tab or shortcut, but not for this
    // reason, so Focus by itself selects nothing.
    Control(control)->setFocus(Qt::OtherFocusReason);
}

void QtDriver::Keys(const std::string& text)
{
    const Chord chord = ParseChord(text);
    Qt::KeyboardModifiers held;
    if (chord.shift)
        held |= Qt::ShiftModifier;
    if (chord.control)
        held |= Qt::ControlModifier;
    if (chord.alt)
        held |= Qt::AltModifier;
    // Letters and digits count up from the first of their kind: "c" is Key_A + 2, Key_C. Shift
    // with Tab becomes Key_Backtab, as Qt reports that pair. A name that fits no branch ends the
    // process.
    Qt::Key key = Qt::Key_unknown;
    if (chord.key == "Enter")
        key = Qt::Key_Return;
    else if (chord.key == "KeypadEnter") {
        // Qt tells the two Enter keys apart: the main one is Key_Return, the keypad's is Key_Enter
        // with the keypad modifier.
        key = Qt::Key_Enter;
        held |= Qt::KeypadModifier;
    } else if (chord.key == "Space")
        key = Qt::Key_Space;
    else if (chord.key == "Tab")
        key = chord.shift ? Qt::Key_Backtab : Qt::Key_Tab;
    else if (chord.key == "Escape")
        key = Qt::Key_Escape;
    else if (chord.key == "Backspace")
        key = Qt::Key_Backspace;
    else if (chord.key.size() == 1 && chord.key[0] >= 'a' && chord.key[0] <= 'z')
        key = Qt::Key(Qt::Key_A + (chord.key[0] - 'a'));
    else if (chord.key.size() == 1 && chord.key[0] >= '0' && chord.key[0] <= '9')
        key = Qt::Key(Qt::Key_0 + (chord.key[0] - '0'));
    else
        qFatal("no key %s", text.c_str());
    Activate();
    // Looked up after Activate, which may be what gives the application a focus widget at all.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form_.get();
    QTest::keyClick(target, key, held);
}

void QtDriver::Type(const std::string& text)
{
    Activate();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form_.get();
    // The target is picked once: if a character moves the focus, the rest still goes to the first
    // widget.
    QTest::keyClicks(target, QString::fromStdString(text));
}

void QtDriver::Click(const std::string& control)
{
    Activate();
    // Presses and releases at the control's centre. If that opens a modal window, the call returns
    // only when the window has closed, which About has to work around.
    QTest::mouseClick(Control(control), Qt::LeftButton);
}

void QtDriver::Tick()
{
    // Calls the form's tick directly, inside ReportingErrors, so an exception meets the same
    // wrapper as the one in FailInHandler.
    ReportingErrors([this] { form_->Tick(); });
}

Shown QtDriver::Read()
{
    Shown shown;
    for (int lamp = 0; lamp < 5; ++lamp) {
        // Lamps count from 0 here and from 1 in the window: lamp 0 is Image1, lamp 4 is Image5.
        const QImage& picture = static_cast<LampBox*>(Control("Image" + std::to_string(lamp + 1)))->picture();
        // Null is asked first: a picture file that failed to load is null too, and an empty lamp
        // would equal it. The other comparisons go by pixels, not by file name.
        shown.lamps[std::size_t(lamp)] = picture.isNull() ? LampShows::Nothing
            : picture == lit_                             ? LampShows::Lit
            : picture == unlit_                           ? LampShows::Unlit
                                                          : LampShows::Other;
    }
    shown.led = static_cast<CircleShape*>(Control("Shape1"))->fillColour();
    shown.counter = static_cast<QLabel*>(Control("Label1"))->text().toStdString();
    shown.caption = static_cast<QPushButton*>(Control("StartStopButton"))->text().toStdString();
    shown.lightDelayField = static_cast<QLineEdit*>(Control("LightDelayEdit"))->text().toStdString();
    shown.time1Field = static_cast<QLineEdit*>(Control("Time1Edit"))->text().toStdString();
    // Stays so when nothing has the focus, or when the widget that has it is not a direct child of
    // the form.
    shown.focus = "elsewhere";
    // The window's own: a box open over it has the input meanwhile.
    if (const QWidget* focus = form_->focusWidget(); focus && focus->parentWidget() == form_.get())
        shown.focus = focus->objectName().toStdString();
    shown.timer = form_->Timer().isActive();
    return shown;
}

bool QtDriver::WholeTextSelected(const std::string& field)
{
    const auto* edit = static_cast<QLineEdit*>(Control(field));
    // An empty field has no selection and gives false, though its empty selected text would equal
    // its text.
    return edit->hasSelectedText() && edit->selectedText() == edit->text();
}

std::vector<BoxSeen> QtDriver::TakeBoxes()
{
    std::vector<BoxSeen> boxes;
    // A box counts as centred up to 2 pixels off, both directions added: 1 and 1 pass, 2 and 1 do
    // not.
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    for (const ModalBoxes::Seen& seen : boxes_->seen)
        boxes.push_back({seen.caption.toStdString(), seen.text.toStdString(), seen.icon == QMessageBox::Critical,
                         int(seen.buttons.size()), (seen.centre - centre).manhattanLength() <= 2});
    // Emptied, so each box is handed out once.
    boxes_->seen.clear();
    return boxes;
}

// Reading does not clear it: the last report since Open is given again until another comes.
std::optional<TickSounds> QtDriver::Laid() { return laid_; }

void QtDriver::FailInHandler(const std::string& text)
{
    ReportingErrors([&] { throw std::runtime_error(text); });
}

std::string QtDriver::About(int ticks)
{
    // This text comes back if the window never turns up as the modal one.
    std::string seen = "about not opened";
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, about_, [&] {
        if (QApplication::activeModalWidget() != about_ || !about_->isVisible())
            return;
        // Stopped before the ticks: one that runs an event loop of its own would let the poll fire
        // again and do all this twice.
        poll.stop();
        for (int i = 0; i < ticks; ++i)
            Tick();
        const QString text = about_->findChild<QTextEdit*>(QStringLiteral("Memo1"))->toPlainText();
        seen = "about \"" + about_->windowTitle().toStdString() + "\" modal, first line \""
            + text.section(QLatin1Char('\n'), 0, 0).toStdString() + "\", " + std::to_string(ticks) + " ticks behind it";
        about_->close();
    });
    // Started before the click, which blocks while the window is open; the poll fires from the
    // modal window's own event loop.
    poll.start(10);
    Click("Button1");
    if (about_->isVisible())
        seen += ", still open";
    return seen;
}
