// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "command_line.h"
#include "sound/audio_out.h"
#include "qt/lumarek.h"
#include "qt/lumarek_application.h"
#include "qt/lumarek_help.h"

int main(int argc, char** argv)
{
    lumarek::AnswerHelpOrVersion(argc, argv);
    lumarek::AudioOut::ChooseServerLatency();
    BeatTimer::RaiseThreadPriority();
    LumarekApplication application(argc, argv);
    TForm1 Form1;
    TForm2 Form2;
    Form1.SetAboutWindow(&Form2);
    Form1.show();
    return application.exec();
}
