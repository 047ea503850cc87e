// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "report.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

// Collects the rows of a benchmark run, keeps them as JSON and prints several runs as one table.
// Rows are only ever appended, and an empty `met` means no verdict; JSON keeps that state by
// leaving the key out. PrintSideBySide matches rows between reports by the exact text of the
// figure, so a figure must be worded alike in each run to share a line. TargetOf and Verdict fill
// its target and result cells.
void Report::Note(const QString& figure, const QString& measured)
{
    rows_.push_back({figure, measured, {}, std::nullopt});
}

void Report::Add(const QString& figure, const QString& measured, const QString& target, std::optional<bool> met)
{
    rows_.push_back({figure, measured, target, met});
}

void Report::Missing(const QString& figure, const QString& why, const QString& target)
{
    rows_.push_back({figure, "not measured: " + why, target, std::nullopt});
}

QJsonArray Report::ToJson() const
{
    QJsonArray out;
    for (const Row& r : rows_) {
        QJsonObject o{{"figure", r.figure}, {"measured", r.measured}, {"target", r.target}};
        if (r.met)
            o["met"] = *r.met;
        out.append(o);
    }
    return out;
}

Report Report::FromJson(const QJsonArray& rows)
{
    Report report;
    for (const auto& value : rows) {
        const QJsonObject o = value.toObject();
        std::optional<bool> met;
        if (o.contains("met"))
            met = o["met"].toBool();
        report.rows_.push_back({o["figure"].toString(), o["measured"].toString(), o["target"].toString(), met});
    }
    return report;
}

bool Report::Save(const QString& file) const
{
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(ToJson()).toJson()) > 0;
}

// Nothing comes back only when the file can't be opened. Text that is not a JSON array gives a
// report without rows.
std::optional<Report> Report::Load(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    return FromJson(QJsonDocument::fromJson(in.readAll()).array());
}

namespace {

QString Verdict(const std::optional<bool>& met)
{
    if (!met)
        return QString();
    return *met ? QStringLiteral(" ok") : QStringLiteral(" MISSED");
}

// Pads to a width counted in characters, which printf would count in bytes.
QString Padded(const QString& text, int width) { return text.leftJustified(width, ' '); }

} // namespace

// The first target that isn't empty leads. If that is "<= 1 s" and the report titled B has "<= 2
// s", the cell reads "<= 1 s (B: <= 2 s)".
QString Report::TargetOf(const QStringList& titles, const std::vector<Report>& reports, const QString& figure)
{
    // One platform's target can differ from another's: each other one is
    // named beside the first.
    QString first;
    QStringList others;
    for (std::size_t i = 0; i < reports.size(); ++i)
        for (const Row& row : reports[i].rows_) {
            if (row.figure != figure || row.target.isEmpty())
                continue;
            if (first.isEmpty())
                first = row.target;
            else if (row.target != first)
                others << titles.value(int(i)) + ": " + row.target;
        }
    // A report holding the same figure twice would otherwise be named twice.
    others.removeDuplicates();
    return others.isEmpty() ? first : first + " (" + others.join("; ") + ")";
}

void Report::PrintSideBySide(const QStringList& titles, const std::vector<Report>& reports, Layout layout)
{
    // Every figure once, in the order it first appears; one that only a
    // later report has goes after the row before it there.
    QStringList figures;
    for (const Report& r : reports) {
        // With -1 a new figure at the head of a later report goes to the top. Given A, C and then
        // A, B, C: A sets this to 0, B is inserted at 1, and C is then found at 2.
        qsizetype after = -1;
        for (const Row& row : r.rows_) {
            const qsizetype at = figures.indexOf(row.figure);
            if (at >= 0) {
                after = at;
                continue;
            }
            figures.insert(++after, row.figure);
        }
    }
    // The first match wins if a report repeats a figure. The pointer reaches into the report's own
    // rows, which stay unchanged while the table is built.
    const auto find = [](const Report& r, const QString& figure) -> const Row* {
        const auto it = std::find_if(r.rows_.begin(), r.rows_.end(),
                                     [&](const Row& row) { return row.figure == figure; });
        return it == r.rows_.end() ? nullptr : &*it;
    };
    // The table's cells, the heading first.
    std::vector<QStringList> table{QStringList{"figure", "target"} + titles};
    for (const QString& f : figures) {
        QStringList cells{f, TargetOf(titles, reports, f)};
        for (const Report& r : reports) {
            const Row* row = find(r, f);
            cells << (row ? row->measured + Verdict(row->met) : QStringLiteral("-"));
        }
        table.push_back(cells);
    }
    if (layout == Layout::Markdown) {
        for (std::size_t i = 0; i < table.size(); ++i) {
            QStringList cells = table[i];
            // In Markdown a bare pipe would end the cell and a line break would end the row.
            for (QString& cell : cells)
                cell.replace('|', "\\|").replace('\n', ' ');
            std::printf("| %s |\n", qPrintable(cells.join(" | ")));
            if (i == 0)
                std::printf("|%s\n", qPrintable(QString("---|").repeated(cells.size())));
        }
        std::fflush(stdout);
        return;
    }
    // One width per heading cell, indexed below by the cells of each row, so the caller must pass
    // one title for each report. No column is narrower than 6.
    std::vector<int> widths(table.front().size(), 6);
    for (const QStringList& cells : table)
        for (qsizetype c = 0; c < cells.size(); ++c)
            widths[c] = std::max(widths[c], int(cells[c].size()));
    for (std::size_t i = 0; i < table.size(); ++i) {
        QString line;
        for (qsizetype c = 0; c < table[i].size(); ++c)
            line += (c ? " | " : "") + Padded(table[i][c], widths[c]);
        // The last column is padded too, which would leave blanks at the end of the line.
        while (line.endsWith(' '))
            line.chop(1);
        std::printf("%s\n", qPrintable(line));
        if (i == 0) {
            // The separator " | " takes three characters between columns: widths 10, 6 and 8 give
            // 2 * 3 + 24 = 30 dashes.
            int width = 3 * int(widths.size() - 1);
            for (int w : widths)
                width += w;
            std::printf("%s\n", qPrintable(QString(width, '-')));
        }
    }
    std::fflush(stdout);
}

QString Fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }
