// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// Any bytes as a lamp picture, through the Linux window's loading code (the
// plain form, then Qt's decoder): it either gives a picture or says the
// bitmap is not valid.
#include "qt/picture_image.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

// Qt's warnings about odd pictures are no findings, and would fill the log.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const QImage picture = LoadBitmapData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
        if (picture.isNull())
            std::abort();
        // Touch every pixel: uninitialised rows show up under the sanitizers.
        std::uint32_t sum = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                sum += picture.pixel(x, y);
        volatile std::uint32_t keep = sum;
        (void)keep;
    } catch (const std::runtime_error& error) {
        if (std::string(error.what()) != "Bitmap image is not valid")
            std::abort();
    }
    return 0;
}
