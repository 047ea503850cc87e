// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

// The Linux window's driver: the controls found by their object names, keys
// and clicks through Qt Test, the boxes closed as they open.

#include "support/window_driver.h"

#include <QImage>

#include <memory>

class ModalBoxes;
class TForm1;
class TForm2;
class QWidget;

class QtDriver : public lumarek::testing::WindowDriver {
public:
    QtDriver();
    ~QtDriver() override;

    void Open(unsigned r) override;
    void Close() override;
    lumarek::Sequencer& Countdown() override;
    bool SoundRead() override;
    void Focus(const std::string& control) override;
    void Keys(const std::string& chord) override;
    void Type(const std::string& text) override;
    void Click(const std::string& control) override;
    void Tick() override;
    lumarek::testing::Shown Read() override;
    bool WholeTextSelected(const std::string& field) override;
    std::vector<lumarek::testing::BoxSeen> TakeBoxes() override;
    std::optional<lumarek::TickSounds> Laid() override;
    void FailInHandler(const std::string& text) override;
    std::string About(int ticks) override;

    TForm1& Form() { return *form_; }

private:
    QWidget* Control(const std::string& name) const;
    void Activate();

    std::unique_ptr<ModalBoxes> boxes_;
    std::unique_ptr<TForm1> form_;
    TForm2* about_ = nullptr; // the main window's child
    QImage unlit_, lit_;      // the pictures of the folder it started in
    std::optional<lumarek::TickSounds> laid_;
};

#include <QDir>
#include <QTest>

// A table's rows as Qt Test's data rows, each by its name and place.
template <class Row, std::size_t N>
void AddTableRows(const Row (&rows)[N])
{
    QTest::addColumn<int>("row");
    for (std::size_t i = 0; i < N; ++i)
        QTest::newRow(rows[i].name) << int(i);
}

// Plays the data row's row of `rows` on a fresh window of the driver.
#define LUMAREK_PLAY_ROW(rows)                                                                                         \
    do {                                                                                                               \
        QFETCH(int, row);                                                                                              \
        QtDriver driver;                                                                                               \
        QCOMPARE(QString::fromStdString(lumarek::testing::Play(driver, rows[row])),                                    \
                 QString::fromStdString(lumarek::testing::Expected(rows[row])));                                       \
    } while (false)

// The folder the shipped data files are in, where the tables' windows start.
inline void StartInDataFolder() { QDir::setCurrent(qEnvironmentVariable("LUMAREK_DATA")); }
