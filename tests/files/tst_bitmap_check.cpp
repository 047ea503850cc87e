// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "files/bitmap_check.h"

#include <QFile>
#include <QTest>

#include <cstdint>
#include <functional>

using namespace lumarek;

namespace {

void Put32(QByteArray& b, int at, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((std::uint32_t(v) >> (8 * i)) & 0xFF);
}
void Put16(QByteArray& b, int at, int v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

// A 3 x 2 picture, 24 bits a pixel, bottom-up: rows of 9 bytes padded to 12.
QByteArray SmallBitmap()
{
    QByteArray b(54 + 24, '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, b.size());
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, 3);
    Put32(b, 22, 2);
    Put16(b, 26, 1);
    Put16(b, 28, 24);
    return b;
}

using Mutation = std::function<void(QByteArray&)>;

} // namespace

Q_DECLARE_METATYPE(Mutation)

class TestBitmapCheck : public QObject {
    Q_OBJECT
private slots:
    void headersAndSize_data()
    {
        QTest::addColumn<Mutation>("mutate");
        QTest::addColumn<bool>("complete");
        QTest::newRow("whole") << Mutation([](QByteArray&) {}) << true;
        QTest::newRow("last row without padding") << Mutation([](QByteArray& b) { b.chop(3); }) << true;
        QTest::newRow("one pixel byte short") << Mutation([](QByteArray& b) { b.chop(4); }) << false;
        QTest::newRow("cut in half") << Mutation([](QByteArray& b) { b.chop(12); }) << false;
        QTest::newRow("header only") << Mutation([](QByteArray& b) { b.truncate(54); }) << false;
        QTest::newRow("cut in the header") << Mutation([](QByteArray& b) { b.truncate(30); }) << false;
        QTest::newRow("empty") << Mutation([](QByteArray& b) { b.clear(); }) << false;
        QTest::newRow("wrong magic") << Mutation([](QByteArray& b) { b[0] = 'P'; }) << false;
        QTest::newRow("top-down") << Mutation([](QByteArray& b) { Put32(b, 22, -2); }) << true;
        QTest::newRow("zero width") << Mutation([](QByteArray& b) { Put32(b, 18, 0); }) << false;
        QTest::newRow("negative width") << Mutation([](QByteArray& b) { Put32(b, 18, -3); }) << false;
        QTest::newRow("zero height") << Mutation([](QByteArray& b) { Put32(b, 22, 0); }) << false;
        QTest::newRow("100000 square") << Mutation([](QByteArray& b) { Put32(b, 18, 100000); Put32(b, 22, 100000); }) << false;
        QTest::newRow("most negative height") << Mutation([](QByteArray& b) { Put32(b, 22, INT32_MIN); }) << false;
        QTest::newRow("bit count 7") << Mutation([](QByteArray& b) { Put16(b, 28, 7); }) << false;
        QTest::newRow("two planes") << Mutation([](QByteArray& b) { Put16(b, 26, 2); }) << false;
        QTest::newRow("pixels before the headers end") << Mutation([](QByteArray& b) { Put32(b, 10, 20); }) << false;
        QTest::newRow("pixels past the end") << Mutation([](QByteArray& b) { Put32(b, 10, 5000); }) << false;
        QTest::newRow("unknown header size") << Mutation([](QByteArray& b) { Put32(b, 14, 41); }) << false;
        QTest::newRow("JPEG inside") << Mutation([](QByteArray& b) { Put32(b, 30, 4); }) << false;
        QTest::newRow("RLE8 on 24 bits") << Mutation([](QByteArray& b) { Put32(b, 30, 1); }) << false;
        QTest::newRow("RLE8 top-down") << Mutation([](QByteArray& b) { Put16(b, 28, 8); Put32(b, 30, 1); Put32(b, 22, -2); }) << false;
    }
    void headersAndSize()
    {
        QFETCH(Mutation, mutate);
        QFETCH(bool, complete);
        QByteArray file = SmallBitmap();
        mutate(file);
        QCOMPARE(BitmapIsComplete(reinterpret_cast<const unsigned char*>(file.constData()), std::size_t(file.size())),
                 complete);
    }

    void shippedLampPicturesAreComplete_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("dark") << "nesviti.bmp";
        QTest::newRow("lit") << "sviti.bmp";
    }
    void shippedLampPicturesAreComplete()
    {
        QFETCH(QString, name);
        QFile file(qEnvironmentVariable("LUMAREK_DATA") + "/" + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(BitmapIsComplete(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size())));
    }
};

QTEST_GUILESS_MAIN(TestBitmapCheck)
#include "tst_bitmap_check.moc"
