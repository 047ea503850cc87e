// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "core/delay_fields.h"
#include "support/recorder.h"

#include <doctest/doctest.h>

#include <deque>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace lumarek;

namespace {

// How a window reports a focus change. Qt's order: the new owner is known
// before the old one is told it lost the focus, and is told it gained it
// only if it still holds it then. Win32's: the new owner is told at once,
// the old one's leaving is posted and handled from the queue once the change
// is complete (by the main loop or a box's). FocusStartStop from a handler
// moves the focus the same way.
enum class Order { Qt, Win32 };

class FocusedWindow : public Recorder {
public:
    explicit FocusedWindow(Order order)
        : order(order), countdownRig(*this, [] { return 0u; }), fields(*this, countdownRig)
    {
        Recorder::fields[0] = "2";
        Recorder::fields[1] = "20";
        countdownRig.TakeLightDelay(2);
        countdownRig.TakeTime1(20);
    }

    const Order order;
    Sequencer countdownRig;
    DelayFields fields;
    FocusTarget focus = FormControl::StartStopButton;
    // Reports of a field being left, waiting for Dispatch. Filled in the Win32 order only.
    std::deque<std::function<void()>> posted;

    void MoveFocus(FocusTarget to, FocusReason reason)
    {
        const FocusTarget from = focus;
        if (from == to)
            return;
        focus = to;
        const auto left = FieldOf(from), entered = FieldOf(to);
        if (order == Order::Win32) {
            if (entered)
                fields.FieldEntered(*entered);
            if (left)
                posted.push_back([this, field = *left, to, reason] { fields.FieldLeft(field, to, reason); });
            return;
        }
        if (left)
            fields.FieldLeft(*left, to, reason);
        if (entered && focus == to)
            fields.FieldEntered(*entered);
    }
    // What a message loop does with the posted reports.
    void Dispatch()
    {
        while (!posted.empty()) {
            const auto report = std::move(posted.front());
            posted.pop_front();
            report();
        }
    }
    void FocusStartStop() override
    {
        Recorder::FocusStartStop();
        MoveFocus(FormControl::StartStopButton, FocusReason::Program);
    }

    static std::optional<DelayField> FieldOf(FocusTarget target)
    {
        return target ? lumarek::FieldOf(*target) : std::nullopt;
    }
};

FocusTarget TargetNamed(const std::string& name)
{
    if (name == "L")
        return FormControl::LightDelayEdit;
    if (name == "T")
        return FormControl::Time1Edit;
    if (name == "S")
        return FormControl::StartStopButton;
    if (name == "P")
        return FormControl::PausaButton;
    if (name == "?")
        return FormControl::Button1;
    return FocusTarget();
}

FocusReason ReasonNamed(const std::string& name)
{
    if (name == "tab")
        return FocusReason::Keyboard;
    if (name == "mouse")
        return FocusReason::Mouse;
    if (name == "window")
        return FocusReason::OtherWindow;
    if (name == "menu")
        return FocusReason::Menu;
    return FocusReason::Program;
}

// Plays a script of what the user does, steps separated by ";": "L=text"
// types into a field, "L tab" moves the focus to a control ("-" is outside
// the window's controls) for a reason, "L enter" presses Enter in a field.
void Play(FocusedWindow& w, const std::string& script)
{
    std::istringstream steps(script);
    std::string step;
    // An empty script yields no steps, so a row with nothing in whileBox leaves the open box
    // alone.
    while (std::getline(steps, step, ';')) {
        while (!step.empty() && step.front() == ' ')
            step.erase(0, 1);
        if (const auto eq = step.find('='); eq != std::string::npos) {
            // Typing just replaces the recorded text, without a report or a check that the field
            // has the focus. The name has to be L or T, since the optional is dereferenced
            // unchecked. "L=" leaves the field empty.
            w.Recorder::fields[int(*FocusedWindow::FieldOf(TargetNamed(step.substr(0, eq))))] = step.substr(eq + 1);
            continue;
        }
        std::istringstream words(step);
        std::string target, what;
        words >> target >> what;
        if (what == "enter") {
            if (FocusedWindow::FieldOf(TargetNamed(target)) == DelayField::LightDelay)
                w.fields.SetLightDelayKey(DelayFields::EnterKey);
            else
                w.fields.SetTime1Key(DelayFields::EnterKey);
        } else if (what == "key") {
            // Both fields get the key whichever one the step names.
            w.fields.SetLightDelayKey('A');
            w.fields.SetTime1Key('A');
        } else {
            w.MoveFocus(TargetNamed(target), ReasonNamed(what));
        }
        // The main loop gets its turn after each key or focus step, so a posted leaving is handled
        // before the next step. In the Qt order the queue is empty here.
        w.Dispatch();
    }
}

std::string Joined(const std::vector<std::string>& log)
{
    std::string all;
    for (const std::string& entry : log)
        all += (all.empty() ? "" : " | ") + entry;
    return all;
}

} // namespace

TEST_CASE("leaving a delay field: values, boxes and focus")
{
    const std::string one = "message Cislo musi byt v rozsahu 1..255", zero = "message Cislo musi byt v rozsahu 0..255";
    struct Row {
        std::string name;
        std::string script;
        std::string whileBox; // played while the first message box is open
        std::string log;      // what the window was asked to do
        int lightDelay, time1, time2;
        FocusTarget focus;
    };
    const Row rows[] = {
        {"a valid delay, Tab: taken, and the focus ends on Start/Stop instead of the next field", "L tab; L=5; T tab",
         "", "focus StartStopButton", 5, 20, 22, FormControl::StartStopButton},
        {"an empty delay: the 1..255 message, reset to 1", "L tab; L=; P mouse", "",
         one + " | LightDelayEdit := 1 | focus StartStopButton", 1, 20, 22, FormControl::StartStopButton},
        {"letters in Time1: the 0..255 message, reset to 0, the lamps follow at once", "T mouse; T=abc; P mouse", "",
         zero + " | Time1Edit := 0", 2, 0, 2, FormControl::PausaButton},
        {"Time1 keeps the focus where the user put it", "T tab; T=40; ? tab", "", "", 2, 40, 42, FormControl::Button1},
        {"300 is refused, not wrapped", "T tab; T=300; S tab", "", zero + " | Time1Edit := 0", 2, 0, 2,
         FormControl::StartStopButton},
        {"a new delay waits for the next Time1 exit", "L tab; L=5; T mouse; T mouse; T=20; S mouse", "",
         "focus StartStopButton", 5, 20, 25, FormControl::StartStopButton},
        {"Enter in a field moves the focus to Start/Stop, which takes it over", "L tab; L=7; L enter", "",
         "focus StartStopButton | focus StartStopButton", 7, 20, 22, FormControl::StartStopButton},
        {"Enter in Time1", "T tab; T=3; T enter", "", "focus StartStopButton", 2, 3, 5, FormControl::StartStopButton},
        {"other keys are the field's own", "L tab; L key; T key", "", "", 2, 20, 22, FormControl::LightDelayEdit},
        {"another program taking over is no leaving", "L tab; L=x; - window; L window; L=9; S mouse", "",
         "focus StartStopButton", 9, 20, 22, FormControl::StartStopButton},
        {"a menu opening is no leaving", "T tab; T=x; - menu; T menu; T=4; S tab", "", "", 2, 4, 6,
         FormControl::StartStopButton},
        {"focus moved outside the window's controls is no leaving", "L tab; L=x; - mouse", "", "", 2, 20, 22,
         FocusTarget()},
        {"the field tabbed into from Time1 counts, whichever field's report comes first",
         "T tab; T=30; L tab; L=6; S mouse", "", "focus StartStopButton", 6, 30, 32, FormControl::StartStopButton},
        {"a field only passed through is not taken over", "T=zzz; L tab; L=4; T tab", "", "focus StartStopButton", 4,
         20, 22, FormControl::StartStopButton},
        {"the focus handed back to the field while its box is open starts no second box", "L tab; L=; P mouse",
         "L window; L=junk", one + " | LightDelayEdit := 1 | focus StartStopButton", 1, 20, 22,
         FormControl::StartStopButton},
        {"the other field gaining and losing the focus while a box is open is not taken over", "L tab; L=; T tab",
         "- window; T window; T=junk", one + " | LightDelayEdit := 1 | focus StartStopButton", 1, 20, 22,
         FormControl::StartStopButton},
        {"the field the focus came back to during its box counts when left afterwards",
         "T tab; T=; P mouse; T=9; S mouse", "- window; T window", zero + " | Time1Edit := 0", 2, 9, 11,
         FormControl::StartStopButton},
    };
    for (const Order order : {Order::Qt, Order::Win32}) {
        for (const Row& row : rows) {
            const std::string orderName = order == Order::Qt ? "Qt" : "Win32";
            CAPTURE(orderName);
            CAPTURE(row.name);
            FocusedWindow w(order);
            // A box runs a loop of its own, which handles what was posted.
            w.whileBoxOpen = [&w, &row] {
                w.Dispatch();
                Play(w, row.whileBox);
            };
            Play(w, row.script);
            CHECK(Joined(w.log) == row.log);
            CHECK(int(w.countdownRig.LightDelay()) == row.lightDelay);
            CHECK(int(w.countdownRig.Time1()) == row.time1);
            CHECK(int(w.countdownRig.Time2()) == row.time2);
            CHECK((w.focus == row.focus));
        }
    }
}
