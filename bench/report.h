// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The figures of one run of the benchmark, each as printed with its target
// and whether it met it. Saved as JSON, so that the runs through each sound
// server can be printed side by side.
class Report {
public:
    struct Row {
        QString figure;
        QString measured; // or why it could not be measured
        QString target;
        std::optional<bool> met;
    };

    // A figure with no target, for reading the others.
    void Note(const QString& figure, const QString& measured);
    void Add(const QString& figure, const QString& measured, const QString& target, std::optional<bool> met);
    // Not measured this time; says why in place of a figure.
    void Missing(const QString& figure, const QString& why, const QString& target);

    void Append(const Report& other) { rows_.insert(rows_.end(), other.rows_.begin(), other.rows_.end()); }

    QJsonArray ToJson() const;
    static Report FromJson(const QJsonArray& rows);
    bool Save(const QString& file) const;
    static std::optional<Report> Load(const QString& file);

    // One column of figures for each report, the target and a verdict per
    // report beside them: as text for a terminal, or as a Markdown table for
    // the benchmark's page in docs/.
    enum class Layout { Text, Markdown };
    static void PrintSideBySide(const QStringList& titles, const std::vector<Report>& reports,
                                Layout layout = Layout::Text);

    const std::vector<Row>& Rows() const { return rows_; }

private:
    static QString TargetOf(const QStringList& titles, const std::vector<Report>& reports, const QString& figure);
    std::vector<Row> rows_;
};

// "12.3" with as many decimals as asked for.
QString Fixed(double value, int decimals);
