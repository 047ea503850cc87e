// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

// Each behaviour of the main window as one table, run on the Linux and the
// Windows window alike through their drivers. A row's Play gives what the
// window did, as text; Expected gives what it must do, from the row. Each
// test framework compares the two.

#include "support/timeline.h"
#include "support/window_driver.h"

#include "core/delay_fields.h"

#include <string>
#include <vector>

namespace lumarek::testing {

namespace detail {

// Wraps the descriptions in brackets with ", " between them. A size above 1 means something
// already follows the opening bracket, so the first box gets no comma. No boxes gives "[]", the
// very text the Expected functions spell out.
inline std::string Join(const std::vector<BoxSeen>& boxes)
{
    std::string text = "[";
    for (const BoxSeen& box : boxes)
        text += (text.size() > 1 ? ", " : "") + Describe(box);
    return text + "]";
}

// The strings in the `values` columns are compared with this text as a whole, so a change to its
// wording or spacing has to be made in those rows too. The first two numbers are the delays, the
// last four the lamp ticks.
inline std::string Values(const Sequencer& s)
{
    return "delays " + std::to_string(s.LightDelay()) + " " + std::to_string(s.Time1()) + " lamp ticks "
        + std::to_string(s.Time2()) + " " + std::to_string(s.Time3()) + " " + std::to_string(s.Time4()) + " "
        + std::to_string(s.Time5());
}

// Enters a field by keyboard, as a user tabbing into it; Time1Edit is
// reached backwards, since leaving LightDelayEdit always ends on Start/Stop.
inline std::string EnterByKeyboard(WindowDriver& d, const std::string& field)
{
    const bool forward = field == "LightDelayEdit";
    // The focus is first put on a neighbour of the field, because the field must be entered by a
    // key: Tab from PausaButton reaches LightDelayEdit, Shift+Tab from Button1 reaches Time1Edit.
    d.Focus(forward ? "PausaButton" : "Button1");
    d.Keys(forward ? "Tab" : "Shift+Tab");
    // Names the control that really has the focus, not the one asked for, so a changed tab order
    // shows up as a difference. Callers type straight after this and count on the whole text being
    // selected, so that the typing replaces it.
    return "entered " + d.Read().focus + (d.WholeTextSelected(field) ? " all selected" : " not all selected");
}

// Any name other than LightDelayEdit gives Time1Edit's text. The result refers into `shown`, so
// the Shown must outlive it; callers pass a named local.
inline const std::string& FieldText(const Shown& shown, const std::string& field)
{
    return field == "LightDelayEdit" ? shown.lightDelayField : shown.time1Field;
}

} // namespace detail

// Up to `count` ticks while the timer is on, as the beat would bring them:
// how many came, and the timeline of what they showed and were heard with.
struct Ticked {
    int count = 0;
    std::string timeline;
};

// Needs an open window. With the timer already off it gives a count of 0 and a timeline made from
// no ticks.
inline Ticked TickWhileOn(WindowDriver& d, int count)
{
    // Keeps just whether each lamp shows Lit; whatever else a lamp can show counts as not lit.
    const auto lit = [](const Shown& shown) {
        std::array<bool, 5> lamps{};
        for (std::size_t lamp = 0; lamp < 5; ++lamp)
            lamps[lamp] = shown.lamps[lamp] == LampShows::Lit;
        return lamps;
    };
    std::vector<TickSeen> ticks;
    // Read before the first tick, so that Timeline also has the state the first tick's lamps
    // follow on from.
    const std::array<bool, 5> litBefore = lit(d.Read());
    // The timer is looked at before each tick, so the tick that turns it off is still recorded and
    // is the last one. `count` is a ceiling, not a promise.
    for (int i = 0; i < count && d.Read().timer; ++i) {
        TickSeen tick;
        // Taken before Tick, so it is what had already been laid when the tick came. What the tick
        // itself lays can appear in the next entry at the earliest; swapping the two lines would
        // shift the sounds by one tick.
        tick.heard = d.Laid();
        d.Tick();
        const Shown shown = d.Read();
        tick.counter = shown.counter;
        tick.lit = lit(shown);
        tick.timer = shown.timer;
        ticks.push_back(tick);
    }
    return {int(ticks.size()), Timeline(ticks, litBefore)};
}

// The keys on the buttons and in the fields.
struct KeyRow {
    const char* name;
    // The control that has the focus when the chord is pressed.
    const char* focus;
    const char* chord;
    bool started; // a countdown running before the key
    // The state after the key. Running with the timer off is a paused countdown.
    bool running, timer;
};

// A bare letter works as a shortcut on the buttons but is text in a field, where Alt is needed.
// Enter with a modifier does nothing on a button, whether or not a countdown runs.
inline const KeyRow KeyRows[] = {
    {"Enter on Start", "StartStopButton", "Enter", false, true, true},
    {"keypad Enter on Start", "StartStopButton", "KeypadEnter", false, true, true},
    {"Space on Start", "StartStopButton", "Space", false, true, true},
    {"s on Start", "StartStopButton", "s", false, true, true},
    {"S on Start", "StartStopButton", "Shift+s", false, true, true},
    {"s on Pauza", "PausaButton", "s", false, true, true},
    {"s on ? stops", "Button1", "s", true, false, false},
    {"Alt+S on Start", "StartStopButton", "Alt+s", false, true, true},
    {"Alt+S in a field", "LightDelayEdit", "Alt+s", false, true, true},
    {"Alt+S in the other field stops", "Time1Edit", "Alt+s", true, false, false},
    {"p on Start pauses", "StartStopButton", "p", true, true, false},
    {"P on Pauza pauses", "PausaButton", "Shift+p", true, true, false},
    {"Alt+P in a field pauses", "Time1Edit", "Alt+p", true, true, false},
    {"p while idle does nothing", "StartStopButton", "p", false, false, false},
    {"Enter on Pauza while idle does nothing", "PausaButton", "Enter", false, false, false},
    {"s in a field is typed", "LightDelayEdit", "s", false, false, false},
    {"Shift+Enter on Start does nothing", "StartStopButton", "Shift+Enter", false, false, false},
    {"Ctrl+Enter on Start does nothing", "StartStopButton", "Ctrl+Enter", false, false, false},
    {"Alt+Enter on Stop does nothing", "StartStopButton", "Alt+Enter", true, true, true},
    {"Shift+Enter on Pauza does not pause", "PausaButton", "Shift+Enter", true, true, true},
    {"Enter on Pauza pauses", "PausaButton", "Enter", true, true, false},
    {"Space on Pauza pauses", "PausaButton", "Space", true, true, false},
    {"Ctrl+S on Start does nothing", "StartStopButton", "Ctrl+s", false, false, false},
};

// For "s in a field is typed" this gives "idle timer off button &Start typed boxes []"; for "p on
// Start pauses" it gives "running timer off button &Stop boxes []". The caption follows `running`,
// so a paused countdown still shows &Stop.
inline std::string Expected(const KeyRow& row)
{
    const std::string focus = row.focus;
    // A chord of one character, such as "s", is taken as text when a field has the focus. Longer
    // ones, such as "Alt+s", are expected to leave the field alone, so a new field row with
    // "Shift+s" would expect "not typed".
    const bool field = focus.ends_with("Edit"), plain = std::string(row.chord).size() == 1;
    return std::string(row.running ? "running" : "idle") + " timer " + (row.timer ? "on" : "off") + " button "
        + (row.running ? "&Stop" : "&Start") + (field ? plain ? " typed" : " not typed" : "") + " boxes []";
}

inline std::string Play(WindowDriver& d, const KeyRow& row)
{
    d.Open(0);
    // Started before the focus is set, so that the click cannot take the focus away from the row's
    // control.
    if (row.started)
        d.Click("StartStopButton");
    const std::string focus = row.focus;
    d.Focus(focus);
    // Read after the focus has moved and just before the key, so that a difference in the field's
    // text comes from the key alone.
    const Shown before = d.Read();
    d.Keys(row.chord);
    const Shown after = d.Read();
    // Whether it runs is asked of the countdown itself, while the timer and caption are what the
    // window shows, so the two falling out of step would be seen.
    std::string text = std::string(d.Countdown().Running() ? "running" : "idle") + " timer "
        + (after.timer ? "on" : "off") + " button " + after.caption;
    if (focus.ends_with("Edit"))
        text += detail::FieldText(after, focus) != detail::FieldText(before, focus) ? " typed" : " not typed";
    text += " boxes " + detail::Join(d.TakeBoxes());
    d.Close();
    return text;
}

// A field's text taken over as the focus leaves it by Tab.
struct FieldRow {
    const char* name;
    const char* field;
    const char* text;
    const char* message; // empty: none
    // A refused text is replaced: by 1 in LightDelayEdit, by 0 in Time1Edit.
    const char* shown;   // the field's text afterwards
    // The delays and lamp ticks afterwards: the lamp ticks follow Time1 at
    // once; a new delay waits for the next start.
    const char* values;
};

inline const char* const NoMessage = "";

// The lamp ticks are Time1 plus one to four times the delay in force, which is still 2 here: 40
// gives 42 44 46 48. They wrap at 256, so $FF, 255, gives 1 3 5 7, as 255 + 2 = 257 becomes 1. A
// new delay of 5 changes the first number but leaves 22 24 26 28.
inline const FieldRow FieldRows[] = {
    {"delay 5", "LightDelayEdit", "5", NoMessage, "5", "delays 5 20 lamp ticks 22 24 26 28"},
    {"delay 0 is valid", "LightDelayEdit", "0", NoMessage, "0", "delays 0 20 lamp ticks 22 24 26 28"},
    {"delay empty", "LightDelayEdit", "", DelayFields::LightDelayMessage, "1", "delays 1 20 lamp ticks 22 24 26 28"},
    {"delay letters", "LightDelayEdit", "abc", DelayFields::LightDelayMessage, "1",
     "delays 1 20 lamp ticks 22 24 26 28"},
    {"delay 300 refused", "LightDelayEdit", "300", DelayFields::LightDelayMessage, "1",
     "delays 1 20 lamp ticks 22 24 26 28"},
    {"delay -1 refused", "LightDelayEdit", "-1", DelayFields::LightDelayMessage, "1",
     "delays 1 20 lamp ticks 22 24 26 28"},
    {"delay $1F", "LightDelayEdit", "$1F", NoMessage, "$1F", "delays 31 20 lamp ticks 22 24 26 28"},
    {"delay leading space", "LightDelayEdit", " 7", NoMessage, " 7", "delays 7 20 lamp ticks 22 24 26 28"},
    {"delay trailing space", "LightDelayEdit", "7 ", DelayFields::LightDelayMessage, "1",
     "delays 1 20 lamp ticks 22 24 26 28"},
    {"time1 40", "Time1Edit", "40", NoMessage, "40", "delays 2 40 lamp ticks 42 44 46 48"},
    {"time1 letters", "Time1Edit", "xyz", DelayFields::Time1Message, "0", "delays 2 0 lamp ticks 2 4 6 8"},
    {"time1 256 refused", "Time1Edit", "256", DelayFields::Time1Message, "0", "delays 2 0 lamp ticks 2 4 6 8"},
    {"time1 300 refused", "Time1Edit", "300", DelayFields::Time1Message, "0", "delays 2 0 lamp ticks 2 4 6 8"},
    {"time1 $FF", "Time1Edit", "$FF", NoMessage, "$FF", "delays 2 255 lamp ticks 1 3 5 7"},
    {"time1 $FFFFFFFF refused", "Time1Edit", "$FFFFFFFF", DelayFields::Time1Message, "0",
     "delays 2 0 lamp ticks 2 4 6 8"},
};

inline std::string Expected(const FieldRow& row)
{
    // Leaving by Tab ends on a different control for each field: StartStopButton after
    // LightDelayEdit, Button1 after Time1Edit.
    const bool light = std::string(row.field) == "LightDelayEdit";
    const std::string message = row.message;
    const std::string boxes = message.empty() ? "[]" : "[box \"Lumarek\" \"" + message + "\" no icon 1 button centred]";
    return "entered " + std::string(row.field) + " all selected; boxes " + boxes + "; field \"" + row.shown
        + "\" focus " + (light ? "StartStopButton" : "Button1") + " " + row.values;
}

inline std::string Play(WindowDriver& d, const FieldRow& row)
{
    d.Open(0);
    std::string text = detail::EnterByKeyboard(d, row.field) + "; ";
    // Clears the selected text first. Without it the row with an empty text would type nothing and
    // leave the old value standing.
    d.Keys("Backspace");
    d.Type(row.text);
    // Moving the focus away is what makes the window take the text over, so the window, the boxes
    // and the values are read only after this.
    d.Keys("Tab");
    const Shown shown = d.Read();
    text += "boxes " + detail::Join(d.TakeBoxes()) + "; field \"" + detail::FieldText(shown, row.field) + "\" focus "
        + shown.focus + " " + detail::Values(d.Countdown());
    d.Close();
    return text;
}

// Enter in a field takes it over and moves to Start/Stop; a second Enter starts.
struct EnterRow {
    const char* name;
    const char* field;
    const char* chord;
    const char* values; // the delays and lamp ticks of the start
};

// Play types "4" in each row. As the values are read after the start, a new delay already counts
// here: delay 4 gives 20 + 4 = 24, then 28 32 36, while Time1 4 with the delay still 2 gives 6 8
// 10 12. Unlike on a button, a modifier held with Enter makes no difference in a field.
inline const EnterRow EnterRows[] = {
    {"delay, Enter", "LightDelayEdit", "Enter", "delays 4 20 lamp ticks 24 28 32 36"},
    {"delay, Shift+Enter", "LightDelayEdit", "Shift+Enter", "delays 4 20 lamp ticks 24 28 32 36"},
    {"time1, Enter", "Time1Edit", "Enter", "delays 2 4 lamp ticks 6 8 10 12"},
    {"time1, Ctrl+Enter", "Time1Edit", "Ctrl+Enter", "delays 2 4 lamp ticks 6 8 10 12"},
};

inline std::string Expected(const EnterRow& row)
{
    return "entered " + std::string(row.field) + " all selected; focus StartStopButton idle; running " + row.values
        + " boxes []";
}

inline std::string Play(WindowDriver& d, const EnterRow& row)
{
    d.Open(0);
    std::string text = detail::EnterByKeyboard(d, row.field) + "; ";
    d.Type("4");
    d.Keys(row.chord);
    // Noted between the two Enters, to show that the first one moves the focus without starting
    // the countdown.
    text += "focus " + d.Read().focus + (d.Countdown().Running() ? " running" : " idle") + "; ";
    d.Keys("Enter");
    text += std::string(d.Countdown().Running() ? "running " : "idle ") + detail::Values(d.Countdown()) + " boxes "
        + detail::Join(d.TakeBoxes());
    d.Close();
    return text;
}

// Start-up in a folder with missing and broken files: a box for each, and
// start-up goes on; a countdown still runs, silent without its sound.
struct StartUpRow {
    const char* name;
    // How nesviti.bmp, sviti.bmp and start.wav are laid, in that order.
    Lay unlit, lit, sound;
    // The texts of the boxes in the order they must appear: dark lamp, lit lamp, sound.
    std::vector<std::string> boxes;
};

inline const char* const NoUnlit = "Cannot open file nesviti.bmp.";
inline const char* const NoLit = "Cannot open file sviti.bmp.";
inline const char* const NoSound = "Cannot open file start.wav.";
inline const char* const Invalid = "Bitmap image is not valid.";
// A text ending in ")" gets no full stop.
inline const char* const NotWave = "Could not find RIFF or WAVE identifiers (not a Waveform file)";

// A missing file and a folder under its name both give "Cannot open file"; a file that opens but
// has the wrong content gives the message of its format instead.
inline const StartUpRow StartUpRows[] = {
    {"all there", Lay::Good, Lay::Good, Lay::Good, {}},
    {"no files", Lay::Missing, Lay::Missing, Lay::Missing, {NoUnlit, NoLit, NoSound}},
    {"dark lamp missing", Lay::Missing, Lay::Good, Lay::Good, {NoUnlit}},
    {"lit lamp missing", Lay::Good, Lay::Missing, Lay::Good, {NoLit}},
    {"sound missing", Lay::Good, Lay::Good, Lay::Missing, {NoSound}},
    {"dark lamp is text", Lay::Text, Lay::Good, Lay::Good, {Invalid}},
    {"lit lamp cut in half", Lay::Good, Lay::CutInHalf, Lay::Good, {Invalid}},
    {"dark lamp is a folder", Lay::Folder, Lay::Good, Lay::Good, {NoUnlit}},
    {"sound is text", Lay::Good, Lay::Good, Lay::Text, {NotWave}},
    // As most players do, the half that is there plays.
    {"sound cut in half", Lay::Good, Lay::Good, Lay::CutInHalf, {}},
    {"everything wrong", Lay::Text, Lay::Folder, Lay::Text, {Invalid, NoLit, NotWave}},
};

inline std::string Expected(const StartUpRow& row)
{
    std::vector<BoxSeen> boxes;
    for (const std::string& text : row.boxes)
        boxes.push_back({"Lumarek", text, true, 1, true});
    // The resting lamps depend on the dark picture alone, so a missing lit picture still leaves
    // "ooooo".
    const std::string lamps = row.unlit == Lay::Good ? "ooooo" : "-----";
    // A sound file cut in half counts as read, so it gets no box and the same tick as a good one.
    const bool sound = row.sound == Lay::Good || row.sound == Lay::CutInHalf;
    // The box list after the tick is empty for every row: a file that failed at start-up must not
    // be reported again when the countdown would use it. The tick's entry ends in S with a sound
    // read and in R without.
    return "boxes " + detail::Join(boxes) + "; lamps " + lamps
        + " led bright counter 0 button &Start fields 2|20 focus StartStopButton timer off; delays 2 20 lamp ticks 22 "
          "24 26 28; sound "
        + (sound ? "read" : "none") + "; one tick: 0:+++++" + (sound ? "S" : "R") + " lamps " + lamps
        + " counter 0 timer off, boxes []";
}

inline std::string Play(WindowDriver& d, const StartUpRow& row)
{
    WorkFolder folder;
    // The files are laid before the window opens, since start-up reads them. If one cannot be
    // laid, the returned sentence matches no Expected text, so the test fails with the reason; no
    // window is open yet, so there is none to close.
    if (!LayFile(folder.path, "nesviti.bmp", row.unlit) || !LayFile(folder.path, "sviti.bmp", row.lit)
        || !LayFile(folder.path, "start.wav", row.sound))
        return "the shipped data files are not in " + DataFolder().string();
    d.Open(0);
    // Taken before the countdown starts, so that the start-up boxes are kept apart from any the
    // tick brings.
    const std::string boxes = detail::Join(d.TakeBoxes());
    const Shown shown = d.Read();
    std::string text = "boxes " + boxes + "; " + Describe(shown) + "; " + detail::Values(d.Countdown()) + "; sound "
        + (d.SoundRead() ? "read" : "none");
    // Lamps and the release on the first tick: everything a tick can do.
    d.Countdown().TakeLightDelay(0);
    // Both delays are set to 0 on the countdown directly, not through the fields, so that one tick
    // is enough to reach the release.
    d.Countdown().TakeTime1(0);
    d.Click("StartStopButton");
    const std::string timeline = TickWhileOn(d, 1).timeline;
    const Shown rest = d.Read();
    text += "; one tick: " + timeline + " lamps " + LampsText(rest.lamps) + " counter " + rest.counter + " timer "
        + (rest.timer ? "on" : "off") + ", boxes " + detail::Join(d.TakeBoxes());
    d.Close();
    return text;
}

// The application's error box, for an error that leaves a handler; the
// program goes on.
struct ErrorBoxRow {
    const char* name;
    const char* text;
    const char* shown;
};

// The full stop is added only when the last character sorts after ".". The "v" of "start.wav"
// does, so it gets one; "!" (0x21) comes before "." (0x2E) and gets none, nor does "." itself. The
// accented letter must count as after it, although its UTF-8 bytes are negative where char is
// signed.
inline const ErrorBoxRow ErrorBoxRows[] = {
    {"a full stop added", "Cannot open file start.wav", "Cannot open file start.wav."},
    {"one there already", "Something failed.", "Something failed."},
    {"an exclamation sorts before it", "Stop!", "Stop!"},
    {"a letter with a diacritic sorts after it", "Zpoždění", "Zpoždění."},
};

inline std::string Expected(const ErrorBoxRow& row)
{
    return "boxes [box \"Lumarek\" \"" + std::string(row.shown) + "\" error icon 1 button centred]; then running";
}

inline std::string Play(WindowDriver& d, const ErrorBoxRow& row)
{
    d.Open(0);
    d.FailInHandler(row.text);
    std::string text = "boxes " + detail::Join(d.TakeBoxes());
    // The countdown is started after the box has been dealt with, which shows that the window
    // still takes keys once a handler has failed.
    d.Focus("StartStopButton");
    d.Keys("Enter");
    text += std::string("; then ") + (d.Countdown().Running() ? "running" : "idle");
    d.Close();
    return text;
}

// The counter must stand at the row's release time once the timer is off, with the lamps and the
// caption back at rest.
inline std::string Expected(const TimelineRow& row)
{
    return std::string(row.timeline) + "; counter " + std::to_string(row.releaseTime) + " lamps ooooo button &Start";
}

inline std::string Play(WindowDriver& d, const TimelineRow& row)
{
    d.Open(row.r);
    // Both pairs must have the same type for this list to compile, so `lightDelay` and `time1`
    // have to be of one type in the row.
    for (const auto& [field, value] :
         {std::pair{"LightDelayEdit", row.lightDelay}, std::pair{"Time1Edit", row.time1}}) {
        // The returned text is dropped here; the call matters for the focus and the selection,
        // which the typed number replaces.
        detail::EnterByKeyboard(d, field);
        d.Type(std::to_string(value));
        d.Keys("Enter");
    }
    // The Enter that took over Time1Edit has left the focus on Start/Stop, so this one starts the
    // countdown.
    d.Keys("Enter");
    // 300 is a ceiling that ends the test even if the timer never goes off. A countdown still on
    // by then shows in the caption, which would not be back at &Start.
    std::string text = TickWhileOn(d, 300).timeline;
    const Shown shown = d.Read();
    text += "; counter " + shown.counter + " lamps " + LampsText(shown.lamps) + " button " + shown.caption;
    d.Close();
    return text;
}

} // namespace lumarek::testing
