// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "picture_file.h"

#include "files/bitmap_check.h"

#include <QFile>

#include <stdexcept>

namespace {
constexpr qint64 MaxFileBytes = 160 * 1024 * 1024; // beyond what a valid lamp picture can need
}

QImage LoadBitmapFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot open file " + fileName.toStdString());
    if (file.size() > MaxFileBytes)
        throw std::runtime_error("Bitmap image is not valid");
    return LoadBitmapData(file.readAll());
}

QImage LoadBitmapData(const QByteArray& bytes)
{
    const std::runtime_error invalid("Bitmap image is not valid");
    if (!lumarek::BitmapIsComplete(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size())))
        throw invalid;
    QImage picture;
    if (!picture.loadFromData(bytes, "BMP"))
        throw invalid;
    return picture;
}
