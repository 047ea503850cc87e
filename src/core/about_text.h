// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <array>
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

} // namespace lumarek
