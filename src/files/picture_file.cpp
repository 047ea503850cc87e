// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "picture_file.h"

#include "files/bitmap_check.h"
#include "files/safe_read.h"

#include <stdexcept>

namespace {
// Turns a lamp picture, given as a file name or as bytes, into its plain bitmap form or throws.
// PlainPictureFile reads under this size cap and hands the bytes to PlainPictureData, so both ways
// in share one check.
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
    // Qt reads the plain form of the checked bytes: it would leave what a
    // run-length stream skips uninitialised, read OS/2 sizes as signed and
    // leave a picture with an alpha mask see-through.
    const std::vector<unsigned char> plain =
        lumarek::PlainBitmap(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()));
    QImage picture;
    if (plain.empty() || !picture.loadFromData(plain.data(), int(plain.size()), "BMP"))
        throw invalid;
    return picture;
}
