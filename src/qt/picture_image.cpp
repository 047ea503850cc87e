// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "picture_image.h"

#include "files/plain_picture.h"

#include <stdexcept>

namespace {

// Qt reads the plain form of the checked bytes: it would leave what a
// run-length stream skips uninitialised, read OS/2 sizes as signed and leave
// a picture with an alpha mask see-through.
QImage Decoded(const std::vector<unsigned char>& plain)
{
    QImage picture;
    if (!picture.loadFromData(plain.data(), int(plain.size()), "BMP"))
        throw std::runtime_error(lumarek::InvalidPictureText);
    return picture;
}

} // namespace

QImage LoadBitmapFile(const QString& fileName) { return Decoded(lumarek::PlainPictureFile(fileName.toStdString())); }

QImage LoadBitmapData(const QByteArray& bytes)
{
    return Decoded(lumarek::PlainPictureData(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                             std::size_t(bytes.size())));
}
