// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "core/delay_number.h"

#include <QTest>

#include <optional>

using namespace lumarek;

Q_DECLARE_METATYPE(std::optional<std::int32_t>)

class TestDelayNumber : public QObject {
    Q_OBJECT
private slots:
    void parseInteger_data()
    {
        using V = std::optional<std::int32_t>;
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<V>("value");
        const V none;
        QTest::newRow("plain") << QByteArray("7") << V(7);
        QTest::newRow("leading space") << QByteArray(" 7") << V(7);
        QTest::newRow("many leading spaces") << QByteArray("   20") << V(20);
        QTest::newRow("trailing space") << QByteArray("7 ") << none;
        QTest::newRow("leading tab") << QByteArray("\t7") << none;
        QTest::newRow("plus") << QByteArray("+7") << V(7);
        QTest::newRow("minus zero") << QByteArray("-0") << V(0);
        QTest::newRow("minus") << QByteArray("-1") << V(-1);
        QTest::newRow("leading zeros") << QByteArray("007") << V(7);
        QTest::newRow("space after sign") << QByteArray("- 7") << none;
        QTest::newRow("two signs") << QByteArray("+-7") << none;
        QTest::newRow("sign alone") << QByteArray("-") << none;
        QTest::newRow("empty") << QByteArray("") << none;
        QTest::newRow("spaces only") << QByteArray("   ") << none;
        QTest::newRow("letters") << QByteArray("abc") << none;
        QTest::newRow("digits then letter") << QByteArray("12a") << none;
        QTest::newRow("exponent") << QByteArray("1e3") << none;
        QTest::newRow("decimal point") << QByteArray("1.0") << none;
        QTest::newRow("largest") << QByteArray("2147483647") << V(2147483647);
        QTest::newRow("one past largest") << QByteArray("2147483648") << none;
        QTest::newRow("smallest") << QByteArray("-2147483648") << V(-2147483647 - 1);
        QTest::newRow("one past smallest") << QByteArray("-2147483649") << none;
        QTest::newRow("zeros before largest") << QByteArray("0002147483647") << V(2147483647);
        QTest::newRow("far too large") << QByteArray("99999999999999999999") << none;
        QTest::newRow("hex lower") << QByteArray("$1f") << V(31);
        QTest::newRow("hex upper") << QByteArray("$1F") << V(31);
        QTest::newRow("hex after spaces") << QByteArray("  $FF") << V(255);
        QTest::newRow("dollar alone") << QByteArray("$") << none;
        QTest::newRow("hex with zeros") << QByteArray("$0000000001F") << V(31);
        QTest::newRow("hex eight F") << QByteArray("$FFFFFFFF") << V(-1);
        QTest::newRow("hex top bit") << QByteArray("$80000000") << V(-2147483647 - 1);
        QTest::newRow("hex nine digits") << QByteArray("$100000000") << none;
        QTest::newRow("hex bad digit") << QByteArray("$1G") << none;
        QTest::newRow("sign before dollar") << QByteArray("-$1") << none;
        QTest::newRow("C hex prefix") << QByteArray("0x1F") << none;
        QTest::newRow("arabic-indic three") << QByteArray("\xD9\xA3") << none;
        QTest::newRow("fullwidth seven") << QByteArray("\xEF\xBC\x97") << none;
        QTest::newRow("no-break space before") << QByteArray("\xC2\xA0" "7") << none;
    }
    void parseInteger()
    {
        QFETCH(QByteArray, text);
        QFETCH(std::optional<std::int32_t>, value);
        QCOMPARE(ParseInteger(std::string_view(text.constData(), std::size_t(text.size()))), value);
    }

    void delayIsRefusedOutside0To255_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("delay"); // -1: refused
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("255") << "255" << 255;
        QTest::newRow("256") << "256" << -1;
        QTest::newRow("300") << "300" << -1;
        QTest::newRow("-1") << "-1" << -1;
        QTest::newRow("-0") << "-0" << 0;
        QTest::newRow("$FF") << "$FF" << 255;
        QTest::newRow("$100") << "$100" << -1;
        QTest::newRow("$FFFFFFFF is -1") << "$FFFFFFFF" << -1;
        QTest::newRow("not a number") << "x" << -1;
    }
    void delayIsRefusedOutside0To255()
    {
        QFETCH(QString, text);
        QFETCH(int, delay);
        const auto parsed = ParseDelay(text.toStdString());
        QCOMPARE(parsed.has_value(), delay >= 0);
        if (parsed)
            QCOMPARE(int(*parsed), delay);
    }
};

QTEST_GUILESS_MAIN(TestDelayNumber)
#include "tst_delay_number.moc"
