// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QDialog>
#include <QTextEdit>

// The About window's text box. Qt 6.4 takes the first of a paste's formats
// without looking whether there is one, and crashes on an empty clipboard
// (under X, one that nobody owns); such a paste pastes nothing here. A paste
// (or a drop) that would take the text past its limit is cut to fit.
class HelpTextEdit : public QTextEdit {
    Q_OBJECT
public:
    using QTextEdit::QTextEdit;

protected:
    void insertFromMimeData(const QMimeData* source) override;
};

// The About and help window. Created once and hidden; whatever the user types
// into it stays for the rest of the run.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static constexpr qreal MinimumPointSize = 6;
    void FitText();

    HelpTextEdit* Memo1;
    bool placed_ = false;
};
