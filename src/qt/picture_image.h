// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>
#include <QString>

// A lamp picture decoded by Qt from the plain form of the checked bytes;
// throws std::runtime_error with "Cannot open file <name>" or "Bitmap image
// is not valid".
QImage LoadBitmapFile(const QString& fileName);
// The same for a file's bytes already read.
QImage LoadBitmapData(const QByteArray& bytes);
