// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

// One script of events played into a window through its driver, written as
// plain text: after each step what the window shows and what it has laid to
// be heard. Both windows' tests play equivalence.txt and compare what they
// wrote with it, so the two windows are held to one transcript.
//
// A script's lines: "# ..." a comment, "> <step>" an event, and after each
// event the lines it must give, indented. The events:
//   start-up [nesviti.bmp=<lay>] [sviti.bmp=<lay>] [start.wav=<lay>] [r=<n>]
//        the windows in a new folder, each file laid as Lay says (good by default)
//   key <chord>, type <text>, focus <control>, click <control>
//   tick [<n>]   up to n ticks (1), while the timer is on; "timeline" is what they did
//   about <n>    "?" clicked, n ticks while the About window is open
//   fail <text>  an error leaving a handler

#include "support/behaviour_tables.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace lumarek::testing {

// The script as a transcript compares: its lines without trailing blanks.
inline std::vector<std::string> TranscriptLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Plays the script's events into `d`: the script's own comment and event
// lines, each event followed by what the window gave.
inline std::vector<std::string> PlayScript(WindowDriver& d, const std::vector<std::string>& script)
{
    std::vector<std::string> out;
    std::unique_ptr<WorkFolder> folder;
    bool open = false;
    const auto say = [&out](const std::string& line) { out.push_back("  " + line); };
    for (const std::string& line : script) {
        if (!line.starts_with("> ")) {
            if (!line.starts_with("  "))
                out.push_back(line); // comments and blank lines
            continue;
        }
        out.push_back(line);
        std::istringstream words(line.substr(2));
        std::string event;
        words >> event;
        std::string rest;
        std::getline(words >> std::ws, rest);
        if (event == "start-up") {
            if (open)
                d.Close();
            folder.reset();
            folder = std::make_unique<WorkFolder>();
            Lay lays[3] = {Lay::Good, Lay::Good, Lay::Good};
            const char* names[3] = {"nesviti.bmp", "sviti.bmp", "start.wav"};
            unsigned r = 0;
            std::istringstream options(rest);
            for (std::string option; options >> option;) {
                const std::string key = option.substr(0, option.find('=')), value = option.substr(option.find('=') + 1);
                if (key == "r")
                    r = unsigned(std::stoul(value));
                for (int i = 0; i < 3; ++i)
                    if (key == names[i] && LayNamed(value))
                        lays[i] = *LayNamed(value);
            }
            for (int i = 0; i < 3; ++i)
                if (!LayFile(folder->path, names[i], lays[i]))
                    say("no shipped " + std::string(names[i]) + " in " + DataFolder().string());
            d.Open(r);
            open = true;
        } else if (!open) {
            say("no window: the script must start with start-up");
            continue;
        } else if (event == "key") {
            d.Keys(rest);
        } else if (event == "type") {
            d.Type(rest);
        } else if (event == "focus") {
            d.Focus(rest);
        } else if (event == "click") {
            d.Click(rest);
        } else if (event == "tick") {
            const Ticked ticked = TickWhileOn(d, rest.empty() ? 1 : std::stoi(rest));
            say(std::to_string(ticked.count) + (ticked.count == 1 ? " tick" : " ticks")
                + (ticked.timeline.empty() ? "" : ", timeline " + ticked.timeline));
        } else if (event == "about") {
            say(d.About(rest.empty() ? 0 : std::stoi(rest)));
        } else if (event == "fail") {
            d.FailInHandler(rest);
        } else {
            say("no such event: " + event);
            continue;
        }
        for (const BoxSeen& box : d.TakeBoxes())
            say(Describe(box));
        say(Describe(d.Read()));
        say("laid " + SoundsText(d.Laid()));
    }
    if (open)
        d.Close();
    while (!out.empty() && out.back().empty())
        out.pop_back();
    return out;
}

inline std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Where the two transcripts first part, for a failure's message; empty when they agree.
inline std::string FirstDifference(const std::vector<std::string>& expected, const std::vector<std::string>& played)
{
    for (std::size_t i = 0; i < std::max(expected.size(), played.size()); ++i) {
        const std::string want = i < expected.size() ? expected[i] : "(the end)";
        const std::string got = i < played.size() ? played[i] : "(the end)";
        if (want != got) {
            return "line " + std::to_string(i + 1) + "\n  expected: " + want + "\n  played:   " + got;
        }
    }
    return {};
}

} // namespace lumarek::testing
