// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "delay_fields.h"

#include "delay_number.h"

#include <string>
#include <utility>

namespace lumarek {

const char* const DelayFields::LightDelayMessage = "Cislo musi byt v rozsahu 1..255";
const char* const DelayFields::Time1Message = "Cislo musi byt v rozsahu 0..255";

namespace {

bool StaysInWindow(FocusTarget next, FocusReason reason)
{
    return next && TakesFocus(*next) && reason != FocusReason::OtherWindow && reason != FocusReason::Menu;
}

} // namespace

void DelayFields::FieldEntered(DelayField field) { entered_[std::size_t(field)] = true; }

void DelayFields::FieldLeft(DelayField field, FocusTarget next, FocusReason reason)
{
    if (next == ControlOf(field) || !StaysInWindow(next, reason))
        return; // the user is still in the field
    // A field the focus only passed through was never entered (see
    // SetLightDelay). Focus that comes and goes while a handler runs (a box
    // taking it and the window system handing it back) is followed, but
    // starts no second handler.
    const bool wasEntered = std::exchange(entered_[std::size_t(field)], false);
    if (!wasEntered || handling_)
        return;
    if (field == DelayField::LightDelay)
        SetLightDelay();
    else
        SetTime1();
}

// Enter leaves the field for Start/Stop, which takes its text over; every
// other key is the field's own.
bool DelayFields::FieldKey(DelayField, int key)
{
    if (key != EnterKey)
        return false;
    host_.FocusStartStop();
    return true;
}

TickNumber DelayFields::TakeOver(DelayField field, const char* message, TickNumber resetValue)
{
    if (const auto value = ParseDelay(host_.FieldText(field)))
        return *value;
    host_.ShowFieldMessage(message);
    host_.SetFieldText(field, std::to_string(resetValue));
    return resetValue;
}

void DelayFields::SetLightDelay()
{
    handling_ = true;
    const TickNumber value = TakeOver(DelayField::LightDelay, LightDelayMessage, 1);
    // The focus goes on to Start/Stop: the field it was heading to, or came
    // back to while the box was open, was only passed through, whether its
    // entry was reported before this leave or is not reported at all.
    entered_.fill(false);
    host_.FocusStartStop();
    countdown_.TakeLightDelay(value);
    handling_ = false;
}

void DelayFields::SetTime1()
{
    handling_ = true;
    countdown_.TakeTime1(TakeOver(DelayField::Time1, Time1Message, 0));
    handling_ = false;
}

} // namespace lumarek
