// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "lumarek_program.h"

#include "core/sound_delay.h"
#include "sound/sound_session.h"
#include "win/message_boxes.h"
#include "win/text.h"

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    // Before the first delay-loaded DLL (see CMakeLists.txt): every DLL
    // loaded from here on comes from System32, none from beside the exe.
    // Windows 7 has the call only with its update KB2533623, so it is looked
    // up rather than imported, and the program starts without it.
    using SetDirectories = BOOL(WINAPI*)(DWORD);
    if (const auto set = reinterpret_cast<SetDirectories>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories"))))
        set(LOAD_LIBRARY_SEARCH_SYSTEM32);
    std::vector<std::string> arguments;
    for (int i = 0; i < __argc; ++i)
        arguments.push_back(Utf8(__wargv[i]));
    const lumarek::SoundDelayArgument delay = lumarek::ReadSoundDelay(arguments);
    if (!delay.error.empty()) {
        ShowErrorBox(nullptr, delay.error);
        return lumarek::BadCommandLine;
    }
    const int code = LumarekProgram(instance, delay.delay).Run(showCommand);
    // A sound thread stuck in a server that stopped answering would be torn
    // down with the sound libraries, which crashed Wine's build at exit:
    // everything of ours is closed, so the process ends here.
    if (lumarek::SoundSession::ThreadsLeftBehind())
        TerminateProcess(GetCurrentProcess(), UINT(code));
    return code;
}
