// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

// The program's two windows as both front ends build them: titles, sizes,
// places, every control's kind, place, text and hint, the tab order, and the
// rules that turn measured text and screens into sizes and places. All
// positions and sizes are pixels at 96 DPI; each window scales them as its
// toolkit does. What is the toolkit's own (window classes, styles, widget
// classes) each window chooses by a control's kind. A table in the core
// rather than a Designer form: the Windows build is cross-compiled with no Qt
// tools, and the core's tests read the table on both platforms.

#include "placement.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace lumarek {

// The font of both windows.
inline constexpr std::string_view FormFontFamily = "MS Sans Serif";
inline constexpr int FormFontPoints = 8;

// The Start/Stop button's caption while no countdown runs, and while one does.
inline constexpr std::string_view StartCaption = "&Start";
inline constexpr std::string_view StopCaption = "&Stop";

enum class ControlKind {
    PushButton,
    Field,   // a one-line text field
    LampBox, // shows a picture at its own size from the top-left corner
    Led,     // a circle with a black outline
    Label,   // grows to its text, never below its own size
    Counter, // a label sized to its text
};

// The main window's controls, in the order they are made, which is also the
// tab order of those that take the focus. The Windows window numbers them in
// this order. A control is added as a name here and a row in FormControls:
// the windows make it, and take it into the tab order, by its kind.
enum class FormControl {
    StartStopButton,
    PausaButton,
    LightDelayEdit,
    Time1Edit,
    Button1,
    Image1,
    Image2,
    Image3,
    Image4,
    Image5,
    Shape1,
    Label1,
    Label2,
    Label3,
};
inline constexpr int FormControlCount = int(FormControl::Label3) + 1;

struct DesignSize {
    int width = 0;
    int height = 0;
    bool operator==(const DesignSize&) const = default;
};

struct ControlDesign {
    FormControl control;
    std::string_view name; // the control's name in the program's design
    ControlKind kind;
    ScreenRect place;      // in the window's client area
    std::string_view text; // UTF-8, empty for none; "&" marks the access key
    std::string_view hint; // the tooltip, empty for none
};

inline constexpr std::array<ControlDesign, FormControlCount> FormControls = {{
    {FormControl::StartStopButton, "StartStopButton", ControlKind::PushButton, {72, 128, 105, 25}, StartCaption, ""},
    {FormControl::PausaButton, "PausaButton", ControlKind::PushButton, {184, 128, 105, 25}, "&Pauza", ""},
    {FormControl::LightDelayEdit,
     "LightDelayEdit",
     ControlKind::Field,
     {352, 136, 65, 21},
     "",
     "Prodleva při rozsvěcení světel"},
    {FormControl::Time1Edit, "Time1Edit", ControlKind::Field, {424, 136, 65, 21}, "", "Prodleva před spuštěním světel"},
    {FormControl::Button1, "Button1", ControlKind::PushButton, {40, 128, 25, 25}, "?", ""},
    // 104 pixels apart and 105 wide: neighbours overlap by one pixel.
    {FormControl::Image1, "Image1", ControlKind::LampBox, {8, 8, 105, 105}, "", ""},
    {FormControl::Image2, "Image2", ControlKind::LampBox, {112, 8, 105, 105}, "", ""},
    {FormControl::Image3, "Image3", ControlKind::LampBox, {216, 8, 105, 105}, "", ""},
    {FormControl::Image4, "Image4", ControlKind::LampBox, {320, 8, 105, 105}, "", ""},
    {FormControl::Image5, "Image5", ControlKind::LampBox, {424, 8, 105, 105}, "", ""},
    {FormControl::Shape1, "Shape1", ControlKind::Led, {296, 136, 9, 9}, "", "Indikace impulsu"},
    {FormControl::Label1,
     "Label1",
     ControlKind::Counter,
     {312, 136, 6, 13},
     "0",
     "Počet impulsů od stisknutí tlačítka start"},
    {FormControl::Label2, "Label2", ControlKind::Label, {352, 120, 54, 13}, "Zpoždění 1", ""},
    {FormControl::Label3, "Label3", ControlKind::Label, {424, 120, 54, 13}, "Zpoždění 2", ""},
}};

constexpr const ControlDesign& DesignOf(FormControl control) { return FormControls[std::size_t(control)]; }

// Buttons and fields take the keyboard focus; pictures and labels do not.
constexpr bool TakesFocus(ControlKind kind) { return kind == ControlKind::PushButton || kind == ControlKind::Field; }
constexpr bool TakesFocus(FormControl control) { return TakesFocus(DesignOf(control).kind); }

// Where the keyboard focus is or goes: one of the main window's controls, or
// somewhere outside them (std::nullopt).
using FocusTarget = std::optional<FormControl>;

// The order the focus moves in with Tab, the form's order; the focus starts
// on the first.
inline constexpr auto TabOrder = [] {
    constexpr auto count = std::count_if(FormControls.begin(), FormControls.end(),
                                         [](const ControlDesign& design) { return TakesFocus(design.kind); });
    std::array<FormControl, std::size_t(count)> order{};
    std::size_t at = 0;
    for (const ControlDesign& design : FormControls)
        if (TakesFocus(design.kind))
            order[at++] = design.control;
    return order;
}();

// Where a window goes when it is first shown.
enum class FirstPlace {
    Centred,     // at the centre of the primary screen's work area
    DesignPlace, // at its design place, on the screen's work area
};

struct WindowDesign {
    std::string_view name;  // its class in the program's design
    std::string_view title; // UTF-8
    DesignSize client;      // fixed: the user cannot resize it
    FirstPlace firstPlace;
    int left = 0, top = 0; // its frame's design place on the screen
};

inline constexpr WindowDesign MainWindowDesign = {"TForm1", "Startovní lumarek", {536, 165}, FirstPlace::Centred};

// The About window: one text box, Memo1, that fills it, and the lines of
// about_text.h in it.
inline constexpr WindowDesign AboutWindowDesign = {"TForm2",   "O programu, help",
                                                   {451, 222}, FirstPlace::DesignPlace,
                                                   220,        174};
inline constexpr std::string_view AboutTextName = "Memo1";

// The size a label of this kind takes for a text that measures `text` in the
// window's pixels, where its design size scaled there is `design`: a label
// grows to its text and never shrinks below its design size; the counter
// takes its text's width, as narrow as "0".
DesignSize FittedLabelSize(ControlKind kind, DesignSize design, DesignSize text);

// Where a window's frame of `frame`'s size goes when it is first shown, with
// `frame` at its design place (scaled as the window scales): centred on the
// primary screen, or at that place on the screen that holds it, kept in its
// work area either way.
ScreenRect FirstFramePlace(FirstPlace rule, std::span<const Screen> screens, const ScreenRect& frame);

} // namespace lumarek
