// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

// The Windows window's driver: the controls found by their name in the form,
// keys through the system's input queue, clicks as mouse messages, the boxes
// closed as they open.

#include "win_rig.h"

#include "support/behaviour_tables.h"
#include "support/window_driver.h"

#include <doctest/doctest.h>

#include <map>
#include <memory>

namespace rig {

class WinDriver : public lumarek::testing::WindowDriver {
public:
    WinDriver();
    ~WinDriver() override;

    void Open(unsigned r) override;
    void Close() override;
    lumarek::Sequencer& Countdown() override;
    bool SoundRead() override;
    void Focus(const std::string& control) override;
    void Keys(const std::string& chord) override;
    void Type(const std::string& text) override;
    void Click(const std::string& control) override;
    void Tick() override;
    lumarek::testing::Shown Read() override;
    bool WholeTextSelected(const std::string& field) override;
    std::vector<lumarek::testing::BoxSeen> TakeBoxes() override;
    std::optional<lumarek::TickSounds> Laid() override;
    void FailInHandler(const std::string& text) override;
    std::string About(int ticks) override;

    TForm1& Form() { return windows_->form1; }

private:
    HWND Item(const std::string& name) const;
    lumarek::testing::LampShows Lamp(int lamp);

    std::unique_ptr<BoxWatcher> boxes_;
    std::unique_ptr<Windows> windows_;
    std::optional<lumarek::TickSounds> laid_;
    std::map<lumarek::LampPicture, bool> drawn_; // whether a lamp's picture shows, by the picture
};

// Plays each row of a table that both windows run, on a fresh window each.
template <class Row, std::size_t N>
void PlayTable(const Row (&rows)[N])
{
    WinDriver driver;
    for (const Row& row : rows) {
        const std::string name = row.name;
        CAPTURE(name);
        CHECK(lumarek::testing::Play(driver, row) == lumarek::testing::Expected(row));
    }
}

// Whether a box or window stands at the centre of its monitor's work area.
bool CentredOnWorkArea(const RECT& frame);

} // namespace rig
