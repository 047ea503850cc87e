// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The system's texts of a failed call, as the sound shows them in its box:
// whole UTF-8 in the system's own language. Run once as it comes and once
// with a Czech locale, where the narrow call gave code page 1250 bytes.

#include "sound/wasapi/endpoint_stream.h"

#include <doctest/doctest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

using namespace lumarek;

namespace {

bool WholeUtf8(const std::string& text)
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0) > 0;
}

bool CzechAsked()
{
    const char* lang = std::getenv("LUMAREK_LANGUAGE");
    return lang && std::string(lang) == "cs";
}

} // namespace

TEST_CASE("the system's text of a result, in UTF-8 and the system's language")
{
    const bool czech = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CZECH;
    if (CzechAsked() && !czech) {
        MESSAGE("skipped: the system does not speak Czech here (no cs_CZ.UTF-8 locale on the host)");
        std::exit(77);
    }
    const struct {
        long result;
        const char* english;
        const char* czech;
    } rows[] = {
        {long(E_INVALIDARG), "Invalid parameter.", "Chybný parametr."},
        {long(0x88890008), "Audio device error 0x88890008", "Audio device error 0x88890008"}, // no text: its number
    };
    for (const auto& row : rows) {
        const std::string text = ResultText(row.result);
        CAPTURE(text);
        CHECK(WholeUtf8(text));
        CHECK(text == (czech ? row.czech : row.english));
    }
}
