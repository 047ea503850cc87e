// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "lumarek.h"

#include "error_boundary.h"
#include "lumarek_help.h"
#include "message_boxes.h"
#include "ui_lumarek.h"

#include "core/button_keys.h"
#include "files/data_folder.h"
#include "files/picture_file.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScreen>

#include <exception>

using namespace lumarek;

namespace {

// Binds the countdown, the delay fields and the start-up steps to the Qt controls. Clicks and
// timer beats go to countdown_, while an event filter on five controls turns focus and key events
// into core calls; results come back through the methods that set pictures, text, captions and the
// timer. The constructor begins opening the sound, builds and connects the controls, and only then
// runs start-up. The connected slots and the filter run inside ReportingErrors, so an exception
// ends in the error box.
FocusReason FocusReasonOf(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason: return FocusReason::Keyboard;
    case Qt::MouseFocusReason: return FocusReason::Mouse;
    case Qt::ActiveWindowFocusReason: return FocusReason::OtherWindow;
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason: return FocusReason::Menu;
    // Covers Qt::OtherFocusReason, so a setFocus made by the code counts as Program.
    default: return FocusReason::Program;
    }
}

// Qt reports the main key as Key_Return and the keypad's as Key_Enter.
bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Goes by the text typed, not the key code, so the keyboard layout is respected. Only one
// printable ASCII character counts: Space (0x20) becomes a Character, while 0xE9 or a control code
// such as 0x01 leaves the key at its default.
ButtonKeyPress ButtonKeyPressOf(const QKeyEvent& event)
{
    ButtonKeyPress press;
    const QString text = event.text();
    if (IsEnter(event.key()))
        press.key = ButtonKeyPress::Key::Enter;
    else if (text.size() == 1 && text[0].unicode() < 0x80 && text[0].isPrint())
        press = {ButtonKeyPress::Key::Character, char(text[0].unicode())};
    // The modifiers come last because the braced assignment above replaces the whole press.
    const Qt::KeyboardModifiers held = event.modifiers();
    press.shift = held & Qt::ShiftModifier;
    // On macOS Qt reports Command as Control and the Control key as Meta, so either one counts.
    press.control = held & (Qt::ControlModifier | Qt::MetaModifier);
    press.alt = held & Qt::AltModifier;
    return press;
}

// Runs a handler of ours and catches what escapes it, returning its text.
template <class Step>
std::string ErrorOf(Step&& step)
{
    // Only std::exception becomes text; anything else passes on to the caller.
    try {
        step();
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

} // namespace

TForm1::TForm1(QWidget* parent) : TForm1(ClockSeededDigits(UtcTimeOfDayMs()), parent) {}

// countdown_ and delayFields_ receive *this before setupUi has created the controls, so nothing
// may reach a control through them until then.
TForm1::TForm1(DigitSource drawDigit, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm1>()), timer_(new BeatTimer(this)),
      countdown_(*this, std::move(drawDigit)), delayFields_(*this, countdown_)
{
    // A stream that fails after start-up is told of on the sound's own
    // thread; the box comes on ours, once the handler running now is done.
    mediaPlayer_.SetErrorReport([](const std::string& text) {
        // The text is captured by value, since the box is shown after this callback has returned.
        QMetaObject::invokeMethod(
            qApp, [text] { ::ShowErrorBox(QString::fromStdString(text)); }, Qt::QueuedConnection);
    });
    // OpenSound completes this with FinishOpen, so it has to come before start-up runs.
    mediaPlayer_.BeginOpen(DataFilePath(StartSoundFile)); // while the controls are built
    ui->setupUi(this);
    // Labels grow to their text, as the font here may be wider than the one
    // the layout was drawn with.
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3})
        label->resize(label->size().expandedTo(label->sizeHint()));
    timer_->setObjectName(QStringLiteral("Timer"));

    connect(timer_, &BeatTimer::timeout, this, ReportingSlot(this, &TForm1::Tick));
    connect(ui->StartStopButton, &QPushButton::clicked, this, ReportingSlot(this, &TForm1::StartStop));
    connect(ui->PausaButton, &QPushButton::clicked, this, ReportingSlot(this, &TForm1::Paused));
    connect(ui->Button1, &QPushButton::clicked, this, ReportingSlot(this, &TForm1::Button1Click));
    // The filter sees an event before the control does, which lets it take over Enter and
    // mnemonics. The list type is spelled out because buttons and line edits are different pointer
    // types.
    for (QWidget* control : std::initializer_list<QWidget*>{ui->StartStopButton, ui->PausaButton, ui->Button1,
                                                           ui->LightDelayEdit, ui->Time1Edit})
        control->installEventFilter(this);

    // An exception from start-up is shown and goes no further, so the constructor still finishes
    // and the focus is still set.
    ReportingErrors([this] { StartUp(*this, *this, *this, countdown_).NactiObrazky(); });
    ui->StartStopButton->setFocus();
}

// The controls live until the QWidget base is destroyed, after this class's members are gone.
// Without the filter, no event of theirs can reach members already torn down. Children that never
// had the filter are unaffected by its removal.
TForm1::~TForm1()
{
    for (QObject* control : children())
        control->removeEventFilter(this);
    // No beat may call Tick once countdown_ is being destroyed.
    timer_->stop();
}

void TForm1::showEvent(QShowEvent* event)
{
    // Centred once, when the frame around the window is known; kept on the
    // work area when the screen shrinks or its work area changes, as the
    // window cannot be made smaller to fit.
    if (!centred_) {
        // The flag guards the connection below as well: without it, each hide and show would add
        // another.
        centred_ = true;
        CentreOnScreen(*this);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            connect(screen, &QScreen::availableGeometryChanged, this, [this] { KeepOnScreen(*this); },
                    Qt::QueuedConnection);
    }
    QWidget::showEvent(event);
}

void TForm1::StartStop() { countdown_.StartStop(); }
void TForm1::Paused() { countdown_.PauseCounting(); }
void TForm1::Tick() { countdown_.Tick(); }

void TForm1::Button1Click()
{
    // Without an About window the click does nothing. exec returns only when that window closes,
    // but its event loop goes on delivering the timer's beats.
    if (about_)
        about_->exec();
}

// Returning true keeps the event from the control. If a handler throws, the assignment to handled
// never happens, so it stays false and the control still gets the event.
bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    bool handled = false;
    ReportingErrors([&] {
        if (watched == ui->LightDelayEdit)
            handled = FieldEvent(DelayField::LightDelay, event);
        else if (watched == ui->Time1Edit)
            handled = FieldEvent(DelayField::Time1, event);
        else if (auto* button = qobject_cast<QPushButton*>(watched))
            handled = ButtonEvent(button, event);
    });
    return handled;
}

bool TForm1::ButtonEvent(QPushButton* button, QEvent* event)
{
    if (event->type() == QEvent::Shortcut) {
        // Qt animates a mnemonic click and delivers it 100 ms late; a start
        // must come the moment the key is pressed.
        button->click();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    // The action need not concern the button that has the focus: ClickPausa clicks PausaButton
    // even when the key was pressed on Button1.
    switch (ActionOfButtonKey(ButtonKeyPressOf(*static_cast<QKeyEvent*>(event)))) {
    case ButtonKeyAction::ClickStartStop: ui->StartStopButton->click(); return true;
    case ButtonKeyAction::ClickPausa: ui->PausaButton->click(); return true;
    case ButtonKeyAction::ClickFocusedButton: button->click(); return true;
    case ButtonKeyAction::Ignore: return true;
    case ButtonKeyAction::LeaveToControl: return false;
    }
    return false;
}

// Null and widgets of other windows match no control and give Elsewhere.
FocusTarget TForm1::FocusTargetOf(const QWidget* widget) const
{
    if (widget == ui->StartStopButton)
        return FocusTarget::StartStopButton;
    if (widget == ui->PausaButton)
        return FocusTarget::PausaButton;
    if (widget == ui->Button1)
        return FocusTarget::Button1;
    if (widget == ui->LightDelayEdit)
        return FocusTarget::LightDelayEdit;
    if (widget == ui->Time1Edit)
        return FocusTarget::Time1Edit;
    return FocusTarget::Elsewhere;
}

bool TForm1::FieldEvent(DelayField field, QEvent* event)
{
    switch (event->type()) {
    // Focus events are only observed; the line edit needs them too, for its cursor and selection.
    case QEvent::FocusIn:
        delayFields_.FieldEntered(field);
        return false;
    case QEvent::FocusOut:
        // Qt has already given the focus to its new owner; a window being
        // hidden or closed has none of its own.
        delayFields_.FieldLeft(field, FocusTargetOf(QApplication::focusWidget()),
                               FocusReasonOf(static_cast<QFocusEvent*>(event)->reason()));
        return false;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Other keys go on to the line edit for normal typing; Enter is consumed below.
        if (!IsEnter(key))
            return false;
        if (field == DelayField::LightDelay)
            delayFields_.SetLightDelayKey(DelayFields::EnterKey);
        else
            delayFields_.SetTime1Key(DelayFields::EnterKey);
        return true;
    }
    default:
        return false;
    }
}

LampBox* TForm1::Lamp(int lamp) const
{
    // Lamps count from 1: lamp 1 is lamps[0], Image1, and lamp 5 is lamps[4], Image5. Callers must
    // stay within 1 to LampCount.
    LampBox* const lamps[LampCount] = {ui->Image1, ui->Image2, ui->Image3, ui->Image4, ui->Image5};
    return lamps[lamp - 1];
}

void TForm1::ShowLampPicture(int lamp, LampPicture picture)
{
    // A picture that was never loaded is null, and its box then shows the window's background.
    Lamp(lamp)->setPicture(picture == LampPicture::Lit ? LitBitmap : UnlitBitmap);
}

Colour TForm1::LedColour() const { return ui->Shape1->fillColour(); }
void TForm1::SetLedColour(Colour colour) { ui->Shape1->setFillColour(colour); }

void TForm1::SetCounterText(const std::string& text)
{
    ui->Label1->setText(QString::fromStdString(text));
    // Fits the label to the new text, which could otherwise be cut off at the old width.
    ui->Label1->adjustSize();
}

void TForm1::LayNextTickSounds(const TickSounds& sounds)
{
    // The sounds go out ahead with the time of the coming beat, so they need not wait for Tick to
    // be delivered.
    mediaPlayer_.LayTick(sounds, NextTickTime(timer_->Schedule()));
}
void TForm1::WithdrawTickSounds() { mediaPlayer_.Withdraw(); }
void TForm1::SetSoundWanted(bool wanted) { mediaPlayer_.SetStreamWanted(wanted); }

void TForm1::SetStartStopCaption(const std::string& caption)
{
    ui->StartStopButton->setText(QString::fromStdString(caption));
}

bool TForm1::TimerEnabled() const { return timer_->isActive(); }

void TForm1::SetTimerEnabled(bool enabled)
{
    // A repeated enable must not call start on a running timer.
    if (enabled == timer_->isActive())
        return;
    if (enabled)
        timer_->start();
    else
        timer_->stop();
}

// The :: reaches the free function, which this member's name hides.
void TForm1::ShowErrorBox(const std::string& text) { ::ShowErrorBox(QString::fromStdString(text)); }

QLineEdit* TForm1::FieldEdit(DelayField field) const
{
    return field == DelayField::LightDelay ? ui->LightDelayEdit : ui->Time1Edit;
}

std::string TForm1::FieldText(DelayField field) const { return FieldEdit(field)->text().toStdString(); }

void TForm1::SetFieldText(DelayField field, const std::string& text)
{
    FieldEdit(field)->setText(QString::fromStdString(text));
}

void TForm1::ShowFieldMessage(const std::string& text) { ShowMessage(QString::fromStdString(text)); }
// The field losing the focus sees OtherFocusReason, which FocusReasonOf turns into Program, so
// this move can be told from the user's own.
void TForm1::FocusStartStop() { ui->StartStopButton->setFocus(Qt::OtherFocusReason); }

void TForm1::SetTitleBarButtons()
{
    // CustomizeWindowHint drops the default hints, so the title bar has no maximise button.
    // setWindowFlags hides a visible window, so this belongs before the first show.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

std::string TForm1::LoadPicture(LampPicture picture, const std::string& fileName)
{
    QImage& bitmap = picture == LampPicture::Lit ? LitBitmap : UnlitBitmap;
    // The bitmap is assigned only after the load has succeeded; a failure leaves it as it was and
    // returns the error's text.
    return ErrorOf([&] { bitmap = LoadBitmapFile(QString::fromStdString(DataFilePath(fileName))); });
}

// The name goes unused because the constructor has already begun opening StartSoundFile; this
// finishes that and returns any error as text.
std::string TForm1::OpenSound(const std::string&) { return ErrorOf([this] { mediaPlayer_.FinishOpen(); }); }
