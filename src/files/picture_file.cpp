// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "picture_file.h"

#include "files/bitmap_check.h"
#include "files/safe_read.h"

#include <stdexcept>

namespace {
constexpr std::size_t MaxFileBytes = 160 * 1024 * 1024; // beyond what a valid lamp picture can need
}

QImage LoadBitmapFile(const QString& fileName)
{
    const std::string name = fileName.toStdString();
    const lumarek::FileBytes file = lumarek::ReadRegularFile(name, MaxFileBytes);
    if (file.status == lumarek::ReadStatus::CannotOpen)
        throw std::runtime_error(lumarek::CannotOpenText(name));
    if (file.status == lumarek::ReadStatus::TooLarge)
        throw std::runtime_error("Bitmap image is not valid");
    return LoadBitmapData(
        QByteArray::fromRawData(reinterpret_cast<const char*>(file.bytes.data()), qsizetype(file.bytes.size())));
}

QImage LoadBitmapData(const QByteArray& bytes)
{
    const std::runtime_error invalid("Bitmap image is not valid");
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    if (!lumarek::BitmapIsComplete(data, std::size_t(bytes.size())))
        throw invalid;
    // Qt leaves the pixels that a run-length stream skips uninitialised, so
    // such a picture reaches it already expanded.
    const std::vector<unsigned char> expanded = lumarek::ExpandRunLength(data, std::size_t(bytes.size()));
    QImage picture;
    const bool loaded = expanded.empty()
        ? picture.loadFromData(bytes, "BMP")
        : picture.loadFromData(expanded.data(), int(expanded.size()), "BMP");
    if (!loaded)
        throw invalid;
    return picture;
}
