// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "main_window.h"

#include "circle_shape.h"
#include "design.h"
#include "error_boundary.h"
#include "lamp_box.h"
#include "about_window.h"
#include "message_boxes.h"

#include "core/button_keys.h"
#include "files/data_folder.h"
#include "qt/picture_image.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <exception>

using namespace lumarek;

namespace {

// Builds the start light's window from the design tables in core and ties it to the countdown.
// CreateControls makes a widget for each FormControls entry and files it in controls_ under its
// FormControl, where the typed accessors, the lamps and the event filter find it again. Clicks and
// beats go to countdown_, focus and keys in the fields to delayFields_, and both act on the window
// through the private overrides. The sound begins to open before the controls are built, and
// OpenSound completes it.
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
    // Qt::OtherFocusReason lands here, which is the reason FocusStartStop gives.
    default: return FocusReason::Program;
    }
}

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// A press that is neither Enter nor a single printable ASCII character keeps the default key, but
// its modifiers are still filled in.
ButtonKeyPress ButtonKeyPressOf(const QKeyEvent& event)
{
    ButtonKeyPress press;
    const QString text = event.text();
    if (IsEnter(event.key()))
        press.key = ButtonKeyPress::Key::Enter;
    else if (text.size() == 1 && text[0].unicode() < 0x80 && text[0].isPrint())
        press = {ButtonKeyPress::Key::Character, char(text[0].unicode())};
    // Read after the key, as the braced assignment above would reset modifiers set earlier.
    const Qt::KeyboardModifiers held = event.modifiers();
    press.shift = held & Qt::ShiftModifier;
    // Meta counts too, since on macOS Qt swaps the meaning of Control and Meta.
    press.control = held & (Qt::ControlModifier | Qt::MetaModifier);
    press.alt = held & Qt::AltModifier;
    return press;
}

// Runs a handler of ours and catches what escapes it, returning its text.
template <class Step>
std::string ErrorOf(Step&& step)
{
    try {
        step();
    } catch (const std::exception& error) {
        return error.what();
    }
    // An empty string tells the caller that the step succeeded.
    return {};
}

// The widget for a control of this kind.
QWidget* NewControl(ControlKind kind, const QString& text, QWidget* form)
{
    // The form becomes the parent of each widget and so deletes it. Lamp boxes and the LED ignore
    // the text. Label and Counter share a widget class and are told apart later, when FitLabel
    // passes the kind on.
    switch (kind) {
    case ControlKind::PushButton: {
        auto* button = new QPushButton(text, form);
        button->setAutoDefault(true); // Enter presses the focused button
        return button;
    }
    case ControlKind::Field: return new QLineEdit(text, form);
    case ControlKind::LampBox: return new LampBox(form);
    case ControlKind::Led: return new CircleShape(form);
    case ControlKind::Label:
    case ControlKind::Counter: return new QLabel(text, form);
    }
    return nullptr;
}

} // namespace

TForm1::TForm1(QWidget* parent) : TForm1(ClockSeededDigits(UtcTimeOfDayMs()), parent) {}

// The header declares mediaPlayer_ before countdown_, and countdown_ before delayFields_. Keep
// that order: each is passed to the next one's constructor, and destruction runs in reverse.
// controls_ still holds only nulls here, so no control can be used before CreateControls.
TForm1::TForm1(DigitSource drawDigit, QWidget* parent)
    : QWidget(parent), timer_(new BeatTimer(this)), countdown_(*this, std::move(drawDigit), &mediaPlayer_),
      delayFields_(*this, countdown_)
{
    // A stream that fails after start-up is told of on the sound's own
    // thread; the box comes on ours, once the handler running now is done.
    mediaPlayer_.SetErrorReport([](const std::string& text) {
        // The lambda owns a copy of the text, because it runs after this callback has returned.
        QMetaObject::invokeMethod(
            qApp, [text] { ::ShowErrorBox(QString::fromStdString(text)); }, Qt::QueuedConnection);
    });
    mediaPlayer_.BeginOpen(DataFilePath(StartSoundFile)); // while the controls are built
    ApplyDesign(*this, MainWindowDesign);
    // Must precede the connections and filters below, as Control returns null until then.
    CreateControls();
    timer_->setObjectName(QStringLiteral("Timer"));

    connect(timer_, &BeatTimer::timeout, this, ReportingSlot(this, &TForm1::Tick));
    connect(Button(FormControl::StartStopButton), &QPushButton::clicked, this, ReportingSlot(this, &TForm1::StartStop));
    connect(Button(FormControl::PausaButton), &QPushButton::clicked, this, ReportingSlot(this, &TForm1::Paused));
    connect(Button(FormControl::Button1), &QPushButton::clicked, this, ReportingSlot(this, &TForm1::Button1Click));
    // Only controls listed in TabOrder get the filter; a field or button left out of it would lose
    // its focus and key handling here.
    for (FormControl control : TabOrder)
        Control(control)->installEventFilter(this);

    // A failure in start-up is shown, and the window is still constructed.
    ReportingErrors([this] { StartUp(*this, *this, *this, countdown_).NactiObrazky(); });
    Control(TabOrder.front())->setFocus();
}

void TForm1::CreateControls()
{
    for (const ControlDesign& design : FormControls) {
        QWidget* control = NewControl(design.kind, QtText(design.text), this);
        control->setObjectName(QtText(design.name));
        control->setGeometry(QtRect(design.place));
        if (!design.hint.empty())
            control->setToolTip(QtText(design.hint));
        // The index is the enumerator's value, not the row's position, so reordering the rows
        // leaves lookups intact. It does change the stacking, as later siblings lie on top.
        controls_[std::size_t(design.control)] = control;
    }
    // Links neighbours, [0] to [1], then [1] to [2], and needs both widgets of a pair, hence its
    // place after the loop that creates them.
    for (std::size_t i = 1; i < TabOrder.size(); ++i)
        setTabOrder(Control(TabOrder[i - 1]), Control(TabOrder[i]));
    for (const ControlDesign& design : FormControls)
        if (design.kind == ControlKind::Label || design.kind == ControlKind::Counter)
            FitLabel(design.control);
}

void TForm1::FitLabel(FormControl control)
{
    QLabel* label = Label(control);
    // Measures from the drawn size in the design, not the label's current size, so that repeated
    // counter updates do not build on one another.
    const ControlDesign& design = DesignOf(control);
    const QSize text = label->sizeHint();
    const DesignSize fitted = FittedLabelSize(design.kind, {design.place.width, design.place.height},
                                              {text.width(), text.height()});
    label->resize(fitted.width, fitted.height);
}

// Members are destroyed before the child controls, which go with the QWidget base. Taking the
// filter off and stopping the timer first keeps late events and beats away from members already
// gone.
TForm1::~TForm1()
{
    for (QObject* control : children())
        control->removeEventFilter(this);
    timer_->stop();
}

void TForm1::showEvent(QShowEvent* event)
{
    // Centred once, when the frame around the window is known; kept on the
    // work area when the screen shrinks or its work area changes, as the
    // window cannot be made smaller to fit.
    if (!centred_) {
        // Also keeps the connections below from being made again at each later show.
        centred_ = true;
        PlaceFirst(*this, MainWindowDesign);
        // Both lambdas are copied into the connections, which outlive this call, so they capture
        // by value.
        const auto keepOnScreen = [this] { KeepOnScreen(*this); };
        const auto watch = [this, keepOnScreen](QScreen* screen) {
            connect(screen, &QScreen::availableGeometryChanged, this, keepOnScreen, Qt::QueuedConnection);
        };
        // Screens present now are watched directly and later ones through screenAdded. A removed
        // screen's connection ends with it; the queued call then moves the window once Qt has
        // dealt with the removal.
        for (QScreen* screen : QGuiApplication::screens())
            watch(screen);
        connect(qApp, &QGuiApplication::screenAdded, this, watch);
        connect(qApp, &QGuiApplication::screenRemoved, this, keepOnScreen, Qt::QueuedConnection);
    }
    QWidget::showEvent(event);
}

void TForm1::Button1Click()
{
    // The click does nothing until SetAboutWindow has been called. While exec waits for the window
    // to close, its event loop keeps the countdown's beats coming.
    if (about_)
        about_->exec();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    bool handled = false;
    ReportingErrors([&] {
        // The return below leaves only the lambda. handled is then still false, as it is after an
        // exception, and the event goes on to the control.
        const FocusTarget control = FormControlOf(watched);
        if (!control)
            return;
        if (const auto field = FieldOf(*control))
            handled = FieldEvent(*field, event);
        else if (DesignOf(*control).kind == ControlKind::PushButton)
            handled = ButtonEvent(Button(*control), event);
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
    // The key alone picks the action, so a key pressed on one button can click another.
    switch (ActionOfButtonKey(ButtonKeyPressOf(*static_cast<QKeyEvent*>(event)))) {
    case ButtonKeyAction::ClickStartStop: Button(FormControl::StartStopButton)->click(); return true;
    case ButtonKeyAction::ClickPausa: Button(FormControl::PausaButton)->click(); return true;
    case ButtonKeyAction::ClickFocusedButton: button->click(); return true;
    // Swallowed here, so the button never sees the key.
    case ButtonKeyAction::Ignore: return true;
    case ButtonKeyAction::LeaveToControl: return false;
    }
    return false;
}

FocusTarget TForm1::FormControlOf(const QObject* widget) const
{
    // The null check matters: with no focus widget, null would otherwise equal the empty slot of a
    // control not yet created.
    for (const ControlDesign& design : FormControls)
        if (widget && widget == Control(design.control))
            return design.control;
    return std::nullopt;
}

bool TForm1::FieldEvent(DelayField field, QEvent* event)
{
    switch (event->type()) {
    // The line edit must still get its focus events, or its cursor would not follow.
    case QEvent::FocusIn: delayFields_.FieldEntered(field); return false;
    case QEvent::FocusOut:
        // Qt has already given the focus to its new owner; a window being
        // hidden or closed has none of its own.
        delayFields_.FieldLeft(field, FormControlOf(QApplication::focusWidget()),
                               FocusReasonOf(static_cast<QFocusEvent*>(event)->reason()));
        return false;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both Enter keys become EnterKey and other keys keep Qt's code. The answer from FieldKey
        // decides whether the line edit still receives the key.
        return delayFields_.FieldKey(field, IsEnter(key) ? DelayFields::EnterKey : key);
    }
    default: return false;
    }
}

// These casts are unchecked: the control asked for must be of a kind that NewControl builds as
// that class.
QPushButton* TForm1::Button(FormControl button) const { return static_cast<QPushButton*>(Control(button)); }
QLabel* TForm1::Label(FormControl label) const { return static_cast<QLabel*>(Control(label)); }
CircleShape* TForm1::Led() const { return static_cast<CircleShape*>(Control(FormControl::Shape1)); }

LampBox* TForm1::Lamp(int lamp) const
{
    // Lamps count from 1, so lamp 1 is Image1 and lamp 3 the enumerator two after it. The lamp
    // images must therefore stay consecutive in FormControl.
    return static_cast<LampBox*>(Control(FormControl(int(FormControl::Image1) + lamp - 1)));
}

void TForm1::ShowLampPicture(int lamp, LampPicture picture)
{
    Lamp(lamp)->setPicture(picture == LampPicture::Lit ? LitBitmap : UnlitBitmap);
}

void TForm1::SetLedColour(Colour colour) { Led()->setFillColour(colour); }

void TForm1::SetCounterText(const std::string& text)
{
    Label(FormControl::Label1)->setText(QString::fromStdString(text));
    // The new text may need another width, so the label is fitted again after each change.
    FitLabel(FormControl::Label1);
}

const lumarek::BeatSchedule& TForm1::Beat() const { return timer_->Schedule(); }

void TForm1::SetStartStopCaption(const std::string& caption)
{
    Button(FormControl::StartStopButton)->setText(QString::fromStdString(caption));
}

void TForm1::SetTimerEnabled(bool enabled)
{
    // Enabling a running timer leaves its schedule alone instead of calling start again.
    if (enabled == timer_->isActive())
        return;
    if (enabled)
        timer_->start();
    else
        timer_->stop();
}

void TForm1::ShowErrorBox(const std::string& text) { ::ShowErrorBox(QString::fromStdString(text)); }

QLineEdit* TForm1::FieldEdit(DelayField field) const { return static_cast<QLineEdit*>(Control(ControlOf(field))); }

std::string TForm1::FieldText(DelayField field) const { return FieldEdit(field)->text().toStdString(); }

void TForm1::SetFieldText(DelayField field, const std::string& text)
{
    FieldEdit(field)->setText(QString::fromStdString(text));
}

void TForm1::ShowFieldMessage(const std::string& text) { ShowMessage(QString::fromStdString(text)); }
// This reason reaches the field losing the focus and is read there as Program, not as a move by
// the user.
void TForm1::FocusStartStop() { Control(FormControl::StartStopButton)->setFocus(Qt::OtherFocusReason); }

void TForm1::SetTitleBarButtons()
{
    // With CustomizeWindowHint only the listed parts appear, so there is no maximise button.
    // Changing flags hides a visible window, so call this before showing it.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

std::string TForm1::LoadPicture(LampPicture picture, const std::string& fileName)
{
    QImage& bitmap = picture == LampPicture::Lit ? LitBitmap : UnlitBitmap;
    // If the load throws, the assignment is skipped and the earlier bitmap, null at first, stays.
    return ErrorOf([&] { bitmap = LoadBitmapFile(QString::fromStdString(DataFilePath(fileName))); });
}

// Ignores the name, because BeginOpen was given StartSoundFile in the constructor. An error in
// finishing comes back as text, empty on success.
std::string TForm1::OpenSound(const std::string&)
{
    return ErrorOf([this] { mediaPlayer_.FinishOpen(); });
}
