// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace lumarek {

// The About window's text, line by line (UTF-8).
inline constexpr std::array<std::string_view, 16> AboutLines = {
    "Lumarek",
    "-------------------",
    "program pro start k autodráze",
    "napsali vývojáři Lumarku, prosinec 2026 (verze 1)",
    "",
    "Help",
    "-------------------",
    "tlačítko Start/Stop spustí/zastaví odpočítávání",
    "tlačítko Pause pozastaví odpočítávání",
    "políčko Zpoždění1 určuje počet impulsů mezi rozsvěcením jednotlivých světel",
    "políčko Zpoždění2 určuje počet impulzů před započetím rozsvěcení světel",
    "zhasnutí všechl (start) proběhne náhodně do deseti vteřin po rozsvícení posledního světla",
    "impuls je indikován žlutou \"LED\", prodleva mezi impulsy je 500 ms",
    "program se ukončí příkazem \"zavřít\" v systémovém menu",
    "při startu se přehraje zvuk \"START.WAV\",",
    "jako rozsvícené světlo se načte \"SVITI.BMP\", jako zhasnuté \"NESVITI.BMP\"",
};

// The most the About text holds, in characters (UTF-16 units, as both
// windows count them): four times its own text. It stays editable, but
// laying out a long unbroken word grows with the square of its length: a
// pasted megabyte held Qt's window thread for half a minute, and Wine's text
// box took 1 s for 16000 characters, 0.2 s for 8000 and 0.05 s for 4000.
inline constexpr std::size_t AboutTextLimit = 4096;

// How many characters of a paste of `pasted` go in, where `selected` of the
// text's `length` are replaced: as many as fit under the limit.
constexpr std::size_t PasteRoom(std::size_t length, std::size_t selected, std::size_t pasted)
{
    const std::size_t kept = length - std::min(selected, length);
    return kept >= AboutTextLimit ? 0 : std::min(pasted, AboutTextLimit - kept);
}

} // namespace lumarek
