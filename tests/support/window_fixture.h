// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "qt/circle_shape.h"
#include "qt/lamp_box.h"
#include "qt/main_window.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <memory>

// A window's control by its object name, as a user finds it by its place.
template <class Control>
Control* FindControl(const QWidget& window, const char* name)
{
    auto* control = window.findChild<Control*>(QString::fromLatin1(name));
    if (!control)
        qFatal("no control %s", name);
    return control;
}

// The main window's controls, found by name.
struct MainControls {
    explicit MainControls(const QWidget& w)
        : StartStopButton(FindControl<QPushButton>(w, "StartStopButton")),
          PausaButton(FindControl<QPushButton>(w, "PausaButton")), Button1(FindControl<QPushButton>(w, "Button1")),
          LightDelayEdit(FindControl<QLineEdit>(w, "LightDelayEdit")),
          Time1Edit(FindControl<QLineEdit>(w, "Time1Edit")), Label1(FindControl<QLabel>(w, "Label1")),
          Label2(FindControl<QLabel>(w, "Label2")), Label3(FindControl<QLabel>(w, "Label3")),
          Shape1(FindControl<CircleShape>(w, "Shape1")), Image1(FindControl<LampBox>(w, "Image1")),
          Image2(FindControl<LampBox>(w, "Image2")), Image3(FindControl<LampBox>(w, "Image3")),
          Image4(FindControl<LampBox>(w, "Image4")), Image5(FindControl<LampBox>(w, "Image5"))
    {
    }
    QPushButton *StartStopButton, *PausaButton, *Button1;
    QLineEdit *LightDelayEdit, *Time1Edit;
    QLabel *Label1, *Label2, *Label3;
    CircleShape* Shape1;
    LampBox *Image1, *Image2, *Image3, *Image4, *Image5;
};

// The main window as the program opens it, started in the folder with the
// shipped data files; r is fixed so that every countdown is known ahead.
inline std::unique_ptr<TForm1> OpenMainWindow(unsigned r = 0)
{
    QDir::setCurrent(qEnvironmentVariable("LUMAREK_DATA"));
    auto window = std::make_unique<TForm1>([r] { return r; });
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    return window;
}
