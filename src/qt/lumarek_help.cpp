// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "lumarek_help.h"

#include "ui_lumarek_help.h"

#include "core/about_text.h"

#include <QKeyEvent>
#include <QStringList>
#include <QTextCursor>

TForm2::TForm2(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TForm2>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    // With no scroll bars, all sixteen lines must fit: a slimmer margin than
    // Qt's default leaves room for them in fonts a little taller than the
    // one the window was drawn for.
    ui->Memo1->document()->setDocumentMargin(1);
    QStringList lines;
    for (std::string_view line : lumarek::AboutLines)
        lines << QString::fromUtf8(line.data(), qsizetype(line.size()));
    ui->Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    // Every line centred, including the ones the user types later.
    QTextCursor all(ui->Memo1->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    all.mergeBlockFormat(centred);
    ui->Memo1->document()->setModified(false);
}

TForm2::~TForm2() = default;

void TForm2::showEvent(QShowEvent* event)
{
    if (!placed_) {
        move(220, 174);
        placed_ = true;
    }
    QDialog::showEvent(event);
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    // Only its close button and "?" show and hide it; a dialog would close on Escape.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
