// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "lumarek.h"

#include "lumarek_help.h"
#include "message_boxes.h"
#include "files/picture_file.h"
#include "ui_lumarek.h"

#include "core/delay_number.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include <stdexcept>

using namespace lumarek;

namespace {

// Focus lost to another program, a minimised window, a modal box or a
// context menu does not count as leaving the field.
bool MovesWithinWindow(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
        && reason != Qt::MenuBarFocusReason;
}

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

void TakeOver(const QString& text, const QString& message, const char* resetText, TickNumber& delay,
              QLineEdit& field)
{
    if (const auto value = ParseDelay(text.toStdString())) {
        delay = *value;
        return;
    }
    ShowMessage(message);
    field.setText(QString::fromLatin1(resetText));
    delay = TickNumber(std::stoi(resetText));
}

} // namespace

TForm1::TForm1(QWidget* parent) : TForm1(ClockSeededDigits(UtcTimeOfDayMs()), parent) {}

TForm1::TForm1(DigitSource drawDigit, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm1>()), timer_(new BeatTimer(this)),
      countdown_(*this, std::move(drawDigit))
{
    mediaPlayer_.BeginOpen("start.wav"); // while the controls are built
    ui->setupUi(this);
    // Labels grow to their text, as the font here may be wider than the one
    // the layout was drawn with.
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3})
        label->resize(label->size().expandedTo(label->sizeHint()));
    timer_->setObjectName(QStringLiteral("Timer"));

    connect(timer_, &BeatTimer::timeout, this, &TForm1::Tick);
    connect(ui->StartStopButton, &QPushButton::clicked, this, &TForm1::StartStop);
    connect(ui->PausaButton, &QPushButton::clicked, this, &TForm1::Paused);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    for (QWidget* control : FilteredControls())
        control->installEventFilter(this);

    NactiObrazky();
    ui->StartStopButton->setFocus();
}

TForm1::~TForm1()
{
    for (QWidget* control : FilteredControls())
        control->removeEventFilter(this);
    timer_->stop();
    ZrusObrazky();
}

void TForm1::NactiObrazky()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The seed went into the DigitSource that the constructor was given.
    UnlitBitmap = QImage();
    LitBitmap = QImage();
    // Each file gets its own try, so one bad file spoils neither the other two
    // nor the defaults below.
    const auto attempt = [](auto&& load) {
        try {
            load();
        } catch (const std::exception& error) {
            ShowErrorBox(QString::fromUtf8(error.what()));
        }
    };
    attempt([this] { UnlitBitmap = LoadBitmapFile(QStringLiteral("nesviti.bmp")); });
    attempt([this] { LitBitmap = LoadBitmapFile(QStringLiteral("sviti.bmp")); });
    attempt([this] { mediaPlayer_.FinishOpen(); });
    SetLedColour(BrightYellow);
    countdown_.AllLightsOff();
    countdown_.LightDelay = 2;
    ui->LightDelayEdit->setText(QStringLiteral("2"));
    countdown_.Time1 = 20;
    ui->Time1Edit->setText(QStringLiteral("20"));
    countdown_.CalcLightTimes();
    countdown_.Running = false;
}

void TForm1::ZrusObrazky()
{
    UnlitBitmap = QImage();
    LitBitmap = QImage();
}

void TForm1::showEvent(QShowEvent* event)
{
    // Centred once, when the frame around the window is known.
    if (!centred_) {
        centred_ = true;
        CentreOnScreen(*this);
    }
    QWidget::showEvent(event);
}

void TForm1::StartStop() { countdown_.StartStop(); }
void TForm1::Paused() { countdown_.Paused(); }
void TForm1::Tick() { countdown_.Tick(); }

void TForm1::Button1Click()
{
    if (about_)
        about_->exec();
}

void TForm1::SetLightDelay()
{
    TakeOver(ui->LightDelayEdit->text(), QStringLiteral("Cislo musi byt v rozsahu 1..255"), "1",
             countdown_.LightDelay, *ui->LightDelayEdit);
    ui->StartStopButton->setFocus(Qt::OtherFocusReason);
}

void TForm1::SetTime1()
{
    TakeOver(ui->Time1Edit->text(), QStringLiteral("Cislo musi byt v rozsahu 0..255"), "0", countdown_.Time1,
             *ui->Time1Edit);
    countdown_.CalcLightTimes();
}

void TForm1::SetLightDelayKey(int& key, Qt::KeyboardModifiers)
{
    if (IsEnter(key))
        ui->StartStopButton->setFocus(Qt::OtherFocusReason);
}

void TForm1::SetTime1Key(int& key, Qt::KeyboardModifiers)
{
    if (IsEnter(key))
        ui->StartStopButton->setFocus(Qt::OtherFocusReason);
}

std::array<QWidget*, 5> TForm1::FilteredControls() const
{
    return {ui->StartStopButton, ui->PausaButton, ui->Button1, ui->LightDelayEdit, ui->Time1Edit};
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->LightDelayEdit || watched == ui->Time1Edit)
        return FieldEvent(watched, event);
    return ButtonEvent(watched, event);
}

bool TForm1::ButtonEvent(QObject* button, QEvent* event)
{
    if (event->type() == QEvent::Shortcut) {
        // Qt animates a mnemonic click and delivers it 100 ms late; a start
        // must come the moment the key is pressed.
        static_cast<QPushButton*>(button)->click();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    const QString letter = key->text().toLower();
    if (letter == QLatin1String("s")) {
        ui->StartStopButton->click();
        return true;
    }
    if (letter == QLatin1String("p")) {
        ui->PausaButton->click();
        return true;
    }
    return false;
}

bool TForm1::FieldEvent(QObject* field, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        enteredField_ = field;
        return false;
    case QEvent::FocusOut: {
        // Qt has already given the focus to its new owner; a window being
        // hidden or closed has none of its own.
        const QWidget* next = QApplication::focusWidget();
        if (!next || next == field || !isAncestorOf(next)
            || !MovesWithinWindow(static_cast<QFocusEvent*>(event)->reason()))
            return false; // the field is still the one the user is in
        // Qt also sends FocusOut to a field that was only passed through on
        // the way, and that field was never entered.
        const bool wasEntered = enteredField_ == field;
        enteredField_ = nullptr;
        if (wasEntered) {
            if (field == ui->LightDelayEdit)
                SetLightDelay();
            else
                SetTime1();
        }
        return false;
    }
    case QEvent::KeyPress: {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        int key = keyEvent->key();
        if (field == ui->LightDelayEdit)
            SetLightDelayKey(key, keyEvent->modifiers());
        else
            SetTime1Key(key, keyEvent->modifiers());
        return IsEnter(key);
    }
    default:
        return false;
    }
}

LampBox* TForm1::Lamp(int lamp) const
{
    LampBox* const lamps[LampCount] = {ui->Image1, ui->Image2, ui->Image3, ui->Image4, ui->Image5};
    return lamps[lamp - 1];
}

void TForm1::ShowLampPicture(int lamp, LampPicture picture)
{
    Lamp(lamp)->setPicture(picture == LampPicture::Lit ? LitBitmap : UnlitBitmap);
}

Colour TForm1::LedColour() const { return ui->Shape1->fillColour(); }
void TForm1::SetLedColour(Colour colour) { ui->Shape1->setFillColour(colour); }

void TForm1::SetCounterText(const std::string& text)
{
    ui->Label1->setText(QString::fromStdString(text));
    ui->Label1->adjustSize();
}

BeepTime TForm1::CurrentTickTime() const
{
    return {timer_->BeatStart(), timer_->TickDue() - timer_->BeatStart()};
}

void TForm1::SimpleBeep() { mediaPlayer_.SimpleBeep(CurrentTickTime()); }
void TForm1::DefaultBeep() { mediaPlayer_.DefaultBeep(CurrentTickTime()); }
void TForm1::PlayStartSound() { mediaPlayer_.PlayStartSound(CurrentTickTime()); }

void TForm1::SetStartStopCaption(const std::string& caption)
{
    ui->StartStopButton->setText(QString::fromStdString(caption));
}

bool TForm1::TimerEnabled() const { return timer_->isActive(); }

void TForm1::SetTimerEnabled(bool enabled)
{
    if (enabled == timer_->isActive())
        return;
    if (enabled)
        timer_->start();
    else
        timer_->stop();
}
