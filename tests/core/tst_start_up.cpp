// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "core/start_up.h"
#include "support/recorder.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace lumarek;

// Runs the start-up once per row against a single recorder and compares everything it logged, in
// order, with a list built from that row's error texts. The recorder is given the failures first,
// then the run happens, and last the countdown is read back for the values the start-up left in
// it. A file that fails adds a box right after its own step, and the later steps still follow.
TEST_CASE("start-up: its steps in order, one box per failing file, and the defaults after them")
{
    struct Row {
        std::string name;
        std::string unlitError, litError, soundError;
        std::vector<std::string> boxes;
    };
    const Row rows[] = {
        {"all files good", "", "", "", {}},
        {"no files at all",
         "Cannot open file nesviti.bmp",
         "Cannot open file sviti.bmp",
         "Couldn't open start.wav",
         {"Cannot open file nesviti.bmp", "Cannot open file sviti.bmp", "Couldn't open start.wav"}},
        {"only the lit lamp broken", "", "Bitmap image is not valid", "", {"Bitmap image is not valid"}},
        {"only the sound missing", "", "", "Couldn't open start.wav", {"Couldn't open start.wav"}},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        Recorder window;
        Sequencer countdown(window, [] { return 0u; });
        window.pictureErrors[int(LampPicture::Unlit)] = row.unlitError;
        window.pictureErrors[int(LampPicture::Lit)] = row.litError;
        window.soundOpenError = row.soundError;
        // The same recorder fills three parameters, so calls made through each of them land in one
        // log and their order relative to each other can be compared.
        StartUp(window, window, window, countdown).NactiObrazky();

        std::vector<std::string> expected = {"title bar", "load nesviti.bmp"};
        if (!row.unlitError.empty())
            expected.push_back("error box " + row.unlitError);
        expected.push_back("load sviti.bmp");
        if (!row.litError.empty())
            expected.push_back("error box " + row.litError);
        expected.push_back("open start.wav");
        if (!row.soundError.empty())
            expected.push_back("error box " + row.soundError);
        for (const char* rest : {"led bright", "lamp1 unlit", "lamp2 unlit", "lamp3 unlit", "lamp4 unlit",
                                 "lamp5 unlit", "LightDelayEdit := 2", "Time1Edit := 20"})
            expected.push_back(rest);
        CHECK(window.log == expected);
        // Counts the boxes a second time from the row's own list, which the expected log above
        // does not use: three for "no files at all", none for "all files good".
        CHECK(std::count_if(window.log.begin(), window.log.end(),
                            [](const std::string& e) { return e.starts_with("error box"); })
              == int(row.boxes.size()));

        CHECK(int(countdown.LightDelay()) == 2);
        // Each lamp comes 2 after the one before, the light delay, counted from Time1 at 20: 20,
        // 22, 24, 26, 28.
        const int lampTimes[] = {countdown.Time1(), countdown.Time2(), countdown.Time3(), countdown.Time4(),
                                 countdown.Time5()};
        CHECK(std::vector<int>(std::begin(lampTimes), std::end(lampTimes)) == std::vector<int>{20, 22, 24, 26, 28});
        CHECK(int(countdown.ImpulseCount()) == 0);
        CHECK(int(countdown.ReleaseTime()) == 0);
        CHECK(countdown.Phase() == CountdownPhase::Idle);
        CHECK(!window.timer);
        CHECK(window.led == BrightYellow);
    }
}
