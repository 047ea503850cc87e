// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "about_window.h"

#include "design.h"

#include "core/about_text.h"

#include <QKeyEvent>
#include <QStringList>
#include <QMimeData>
#include <QTextCursor>

void HelpTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || source->formats().isEmpty())
        return;
    const QString text = source->text();
    const QTextCursor cursor = textCursor();
    // The document counts one more character than its text holds.
    const auto room = qsizetype(lumarek::PasteRoom(std::size_t(document()->characterCount() - 1),
                                                   std::size_t(cursor.selectionEnd() - cursor.selectionStart()),
                                                   std::size_t(text.size())));
    if (room == text.size()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    // Cut as plain text, never in the middle of a character.
    const qsizetype cut = room > 0 && text[room - 1].isHighSurrogate() ? room - 1 : room;
    QMimeData shorter;
    shorter.setText(text.left(cut));
    QTextEdit::insertFromMimeData(&shorter);
}

TForm2::TForm2(QWidget* parent) : QDialog(parent), Memo1(new HelpTextEdit(this))
{
    ApplyDesign(*this, lumarek::AboutWindowDesign);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The text box fills the window; centred lines that wrap at its edge, and no scroll bars.
    Memo1->setObjectName(QtText(lumarek::AboutTextName));
    Memo1->setGeometry(rect());
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setAcceptRichText(false);
    Memo1->setLineWrapMode(QTextEdit::WidgetWidth);
    // With no scroll bars, all sixteen lines must fit: a slimmer margin than
    // Qt's default leaves room for them in fonts a little taller than the
    // one the window was drawn for.
    Memo1->document()->setDocumentMargin(1);
    QStringList lines;
    for (std::string_view line : lumarek::AboutLines)
        lines << QtText(line);
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    // Every line centred, including the ones the user types later.
    QTextCursor all(Memo1->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    all.mergeBlockFormat(centred);
    Memo1->document()->setModified(false);
}

void TForm2::showEvent(QShowEvent* event)
{
    if (!placed_) {
        FitText();
        PlaceFirst(*this, lumarek::AboutWindowDesign);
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

void TForm2::FitText()
{
    // The window was drawn for a font that is seldom installed; in the one
    // that stands in for it, and at some scale factors, lines wrap or space
    // out more. With no scroll bars, the font steps down until the whole text
    // shows, descenders and all.
    QTextEdit& memo = *Memo1;
    QFont font = memo.font();
    const auto fits = [&] { return memo.document()->size().height() <= memo.viewport()->height(); };
    while (!fits() && font.pointSizeF() > MinimumPointSize) {
        font.setPointSizeF(font.pointSizeF() - 0.25);
        memo.setFont(font);
    }
}
