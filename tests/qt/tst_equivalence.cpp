// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The script both windows play, against the one transcript both must give.

#include "qt_driver.h"

#include "support/equivalence.h"
#include "support/test_main.h"

#include <cstdio>

using namespace lumarek::testing;

// Plays the shared script through QtDriver and fails at the first line where the result differs
// from the expected transcript, whose path comes from the environment.
class TestEquivalence : public QObject {
    Q_OBJECT
private slots:
    void theScriptGivesTheTranscript()
    {
        const std::vector<std::string> expected = TranscriptLines(
            ReadText(qEnvironmentVariable("LUMAREK_TRANSCRIPT").toStdString()));
        // Asking for more than 20 lines stops an empty or badly cut transcript here, before
        // anything is played.
        QVERIFY2(expected.size() > 20, "no transcript: LUMAREK_TRANSCRIPT names equivalence.txt");
        QtDriver driver;
        const std::vector<std::string> played = PlayScript(driver, expected);
        const std::string difference = FirstDifference(expected, played);
        // Print before the check below, which leaves the slot on failure.
        if (!difference.empty())
            std::fputs(("The transcript played:\n" + Joined(played)).c_str(), stdout);
        QVERIFY2(difference.empty(), difference.c_str());
    }
};

LUMAREK_TEST_MAIN(TestEquivalence)
#include "tst_equivalence.moc"
