// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "form_design.h"
#include "sequencer.h"

#include <array>
#include <string>

namespace lumarek {

enum class DelayField { LightDelay, Time1 };

// A field's control in the form, and the field a control is, if any.
constexpr FormControl ControlOf(DelayField field)
{
    return field == DelayField::LightDelay ? FormControl::LightDelayEdit : FormControl::Time1Edit;
}
constexpr std::optional<DelayField> FieldOf(FormControl control)
{
    if (control == FormControl::LightDelayEdit)
        return DelayField::LightDelay;
    if (control == FormControl::Time1Edit)
        return DelayField::Time1;
    return std::nullopt;
}

// Why the focus moves. Another program or window taking over (a box, a minimised
// window) and a menu opening leave the user in the field.
enum class FocusReason { Keyboard, Mouse, Program, OtherWindow, Menu };

// What the delay fields need of the window.
class DelayFieldsHost {
public:
    virtual ~DelayFieldsHost() = default;
    virtual std::string FieldText(DelayField field) const = 0;
    virtual void SetFieldText(DelayField field, const std::string& text) = 0;
    // The program's own message: no icon, centred, one OK; waits until closed.
    virtual void ShowFieldMessage(const std::string& text) = 0;
    virtual void FocusStartStop() = 0;
};

// The two delay fields: a field's text is taken over when the focus leaves
// it for another control of the window, and Enter moves the focus to
// Start/Stop. Each front end turns its own focus and key events into the
// three events below (FieldEntered, FieldLeft, FieldKey) and judges nothing: a field is reported entered as the
// focus arrives, and left once the focus change is complete (at once, or
// later from the window's queue: the order between the two fields' reports
// does not matter).
class DelayFields {
public:
    DelayFields(DelayFieldsHost& host, Sequencer& countdown) : host_(host), countdown_(countdown) {}

    void FieldEntered(DelayField field);
    void FieldLeft(DelayField field, FocusTarget next, FocusReason reason);

    // A key pressed in a field (a virtual key code): true when the field
    // takes it, so that the window passes it on to the control no further.
    bool FieldKey(DelayField field, int key);

    // The handlers: leaving a field that counts runs its exit handler; a key
    // pressed in it its key handler.
    void SetLightDelay();
    void SetTime1();
    void SetLightDelayKey(int key) { FieldKey(DelayField::LightDelay, key); }
    void SetTime1Key(int key) { FieldKey(DelayField::Time1, key); }

    static constexpr int EnterKey = 13; // with or without modifiers

    static const char* const LightDelayMessage;
    static const char* const Time1Message;

private:
    TickNumber TakeOver(DelayField field, const char* message, TickNumber resetValue);

    DelayFieldsHost& host_;
    Sequencer& countdown_;
    bool handling_ = false;
    std::array<bool, 2> entered_{}; // by DelayField
};

} // namespace lumarek
