// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// Start-up in folders with missing and broken files: the table both windows run.

#include "qt_driver.h"

#include "support/behaviour_tables.h"
#include "support/test_main.h"

using namespace lumarek;

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { StartInDataFolder(); }

    void eachBadFileHasItsOwnBoxAndStartUpGoesOn_data() { AddTableRows(testing::StartUpRows); }
    void eachBadFileHasItsOwnBoxAndStartUpGoesOn() { LUMAREK_PLAY_ROW(testing::StartUpRows); }
};

LUMAREK_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
