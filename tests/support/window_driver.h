// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

// What a test does to a main window and reads from it, the same for the
// Linux and the Windows window: each has a driver (tests/qt/qt_driver.h,
// tests/win/win_driver.h) that finds the controls by their names, presses
// keys, types, clicks and reads what the window shows and lays to be heard.
// The tables of behaviour_tables.h and the script of equivalence.h run on
// any driver. Plain C++, for both builds.

#include "core/sequencer.h"
#include "core/tick.h"
#include "core/window_ops.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace lumarek::testing {

// What a lamp shows: no picture (the window's background), one of the two,
// or a picture that is neither.
enum class LampShows { Nothing, Unlit, Lit, Other };

// What the main window shows.
struct Shown {
    std::array<LampShows, 5> lamps{};
    Colour led = White;
    std::string counter, caption, lightDelayField, time1Field;
    std::string focus; // the control's name, or "elsewhere"
    bool timer = false;
};

inline std::string LampsText(const std::array<LampShows, 5>& lamps)
{
    std::string text;
    for (LampShows lamp : lamps)
        text += lamp == LampShows::Nothing ? '-' : lamp == LampShows::Unlit ? 'o' : lamp == LampShows::Lit ? '*' : '?';
    return text;
}

inline std::string ColourText(Colour colour)
{
    if (colour == BrightYellow)
        return "bright";
    if (colour == DimYellow)
        return "dim";
    if (colour == White)
        return "white";
    char hex[16];
    std::snprintf(hex, sizeof hex, "#%06x", unsigned(colour));
    return hex;
}

// "lamps ooooo led bright counter 0 button &Start fields 2|20 focus StartStopButton timer off"
inline std::string Describe(const Shown& shown)
{
    return "lamps " + LampsText(shown.lamps) + " led " + ColourText(shown.led) + " counter " + shown.counter
        + " button " + shown.caption + " fields " + shown.lightDelayField + "|" + shown.time1Field + " focus "
        + shown.focus + " timer " + (shown.timer ? "on" : "off");
}

// "s++S": a tick's simple beep, two default beeps and the start sound; "nothing".
inline std::string SoundsText(const std::optional<TickSounds>& sounds)
{
    if (!sounds)
        return "nothing";
    return "s" + std::string(std::size_t(sounds->defaultBeeps), '+') + (sounds->startSound ? "S" : "");
}

// A message box, as it opened; each is closed with its OK.
struct BoxSeen {
    std::string caption, text;
    bool icon = false; // the error icon; the program's own message has none
    int buttons = 0;
    bool centred = false; // on the work area of the screen
};

inline std::string Describe(const BoxSeen& box)
{
    return "box \"" + box.caption + "\" \"" + box.text + "\"" + (box.icon ? " error icon" : " no icon") + " "
        + std::to_string(box.buttons) + (box.buttons == 1 ? " button" : " buttons") + (box.centred ? " centred" : "");
}

// A key with the modifiers held: "Alt+s", "Shift+Enter", "KeypadEnter", "Space",
// "Tab", "Shift+Tab", "Escape", "Backspace", or one character.
struct Chord {
    bool shift = false, control = false, alt = false;
    std::string key;
};

inline Chord ParseChord(std::string text)
{
    Chord chord;
    for (;;) {
        if (text.starts_with("Shift+"))
            chord.shift = true;
        else if (text.starts_with("Ctrl+"))
            chord.control = true;
        else if (text.starts_with("Alt+"))
            chord.alt = true;
        else
            break;
        text = text.substr(text.find('+') + 1);
    }
    chord.key = text;
    return chord;
}

class WindowDriver {
public:
    virtual ~WindowDriver() = default;

    // The two windows as the program makes them, started in the current
    // folder with r fixed. The beat is the test's: a tick comes only from
    // Tick(). Boxes that start-up opens are kept for TakeBoxes.
    virtual void Open(unsigned r) = 0;
    virtual void Close() = 0;

    virtual Sequencer& Countdown() = 0;
    virtual bool SoundRead() = 0; // the start sound was read at start-up

    // The focus moved by the program; keys and text through the window
    // system's input, to the focused control; a click of the mouse.
    virtual void Focus(const std::string& control) = 0;
    virtual void Keys(const std::string& chord) = 0;
    virtual void Type(const std::string& text) = 0;
    virtual void Click(const std::string& control) = 0;
    virtual void Tick() = 0;

    virtual Shown Read() = 0;
    virtual bool WholeTextSelected(const std::string& field) = 0;
    // The boxes opened since the last call, each closed with OK.
    virtual std::vector<BoxSeen> TakeBoxes() = 0;
    // What the next tick sounds, as laid ahead; nothing after a withdrawal.
    virtual std::optional<TickSounds> Laid() = 0;
    // An error that leaves a handler, as the application's error box shows it.
    virtual void FailInHandler(const std::string& text) = 0;
    // "?" clicked, `ticks` ticks while the About window is open, then it is
    // closed with its close button: what it showed.
    virtual std::string About(int ticks) = 0;
};

// The data folder's files (LUMAREK_DATA), and the generated test files.
inline std::filesystem::path DataFolder()
{
    const char* folder = std::getenv("LUMAREK_DATA");
    return folder ? folder : "";
}

// How a data file is laid into the folder the program starts in.
enum class Lay { Good, Missing, Text, CutInHalf, Folder };

inline const char* LayName(Lay lay)
{
    switch (lay) {
    case Lay::Good: return "good";
    case Lay::Missing: return "missing";
    case Lay::Text: return "text";
    case Lay::CutInHalf: return "cut";
    case Lay::Folder: return "folder";
    }
    return "?";
}

inline std::optional<Lay> LayNamed(const std::string& name)
{
    for (Lay lay : {Lay::Good, Lay::Missing, Lay::Text, Lay::CutInHalf, Lay::Folder})
        if (name == LayName(lay))
            return lay;
    return std::nullopt;
}

// Lays the shipped file `name` into `folder`; false if the shipped one is not there.
inline bool LayFile(const std::filesystem::path& folder, const std::string& name, Lay lay)
{
    std::ifstream source(DataFolder() / name, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(source), {}};
    if (bytes.empty())
        return false;
    const std::filesystem::path path = folder / name;
    switch (lay) {
    case Lay::Missing: return true;
    case Lay::Folder: return std::filesystem::create_directory(path);
    case Lay::Good: std::ofstream(path, std::ios::binary) << bytes; return true;
    case Lay::CutInHalf: std::ofstream(path, std::ios::binary) << bytes.substr(0, bytes.size() / 2); return true;
    case Lay::Text: std::ofstream(path, std::ios::binary) << "not a picture, not a sound\n"; return true;
    }
    return false;
}

// A folder of its own that the process works in while it lives.
class WorkFolder {
public:
    WorkFolder() : before_(std::filesystem::current_path())
    {
        static int count = 0;
        path = std::filesystem::temp_directory_path()
            / ("lumarek-driver-" + std::to_string(std::random_device{}()) + "-" + std::to_string(++count));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        std::filesystem::current_path(path);
    }
    ~WorkFolder()
    {
        std::filesystem::current_path(before_);
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    std::filesystem::path path;

private:
    std::filesystem::path before_;
};

} // namespace lumarek::testing
