#include "audio/audio_out.h"
#include "ui/lumarek.h"
#include "ui/lumarek_application.h"
#include "ui/lumarek_help.h"

int main(int argc, char** argv)
{
    lumarek::AudioOut::ChooseServerLatency();
    BeatTimer::RaiseThreadPriority();
    LumarekApplication application(argc, argv);
    TForm1 Form1;
    TForm2 Form2;
    Form1.SetAboutWindow(&Form2);
    Form1.show();
    return application.exec();
}
