#include "PackedStrings.h"

#include <QRandomGenerator>
#include <QTest>

#include <memory>

namespace {

// Qt's strings end in a zero that functions handing their characters to C rely on.
bool endsInZero(const QString &text)
{
    return text.isNull() || text.constData()[text.size()].unicode() == 0;
}

const void *blockOf(const QString &text)
{
    return const_cast<QString &>(text).data_ptr().d_ptr();
}

} // namespace

class tst_PackedStrings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void utf8AsQtDecodesIt_data();
    void utf8AsQtDecodesIt();
    void randomBytesAsQtDecodesThem();
    void latin1AndUtf16AsQtDecodesThem();
    void stringsOutliveTheirTableAndEachOther();
};

void tst_PackedStrings::utf8AsQtDecodesIt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("ascii") << QByteArray("Temel İlk Yardım");
    QTest::newRow("turkish") << QByteArray("KURSİYER ÖZTÜRK ığüşöç");
    QTest::newRow("byte order mark first") << QByteArray("\xEF\xBB\xBFmetin");
    QTest::newRow("outside the basic plane") << QByteArray("a\xF0\x9F\x98\x80z");
    QTest::newRow("sequence cut at the end") << QByteArray("abc\xC3");
    QTest::newRow("four-byte sequence cut") << QByteArray("\xF0\x9F\x98");
    QTest::newRow("stray continuation bytes") << QByteArray("\x80\xBF x \x80");
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF");
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80");
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
    QTest::newRow("zero byte inside") << QByteArray("a\0b", 3);
    QTest::newRow("longer than a packed string") << QByteArray(5000, 'x') + "ş";
    QTest::newRow("only invalid bytes") << QByteArray(300, char(0xFF));
}

// Every string of a table: the decoding is the same as each string's own, and none disturbs
// another packed beside it.
void tst_PackedStrings::utf8AsQtDecodesIt()
{
    QFETCH(QByteArray, bytes);
    PackedStrings packed;
    const QString before = packed.fromUtf8("önce");
    const QString text = packed.fromUtf8(bytes);
    const QString after = packed.fromUtf8("sonra");
    QCOMPARE(text, QString::fromUtf8(bytes));
    QCOMPARE(text.isNull(), QString::fromUtf8(bytes).isNull());
    QCOMPARE(before, QStringLiteral("önce"));
    QCOMPARE(after, QStringLiteral("sonra"));
    QVERIFY(endsInZero(before) && endsInZero(text) && endsInZero(after));
}

void tst_PackedStrings::randomBytesAsQtDecodesThem()
{
    QRandomGenerator random(14);
    PackedStrings packed;
    std::vector<std::pair<QString, QByteArray>> strings;
    for (int i = 0; i < 20000; ++i) {
        QByteArray bytes(random.bounded(i % 100 == 0 ? 3000 : 40), Qt::Uninitialized);
        for (char &byte : bytes) // mostly sequences that start well, with invalid bytes among them
            byte = char(random.bounded(4) ? random.bounded(0x80, 0xF5) : random.bounded(256));
        strings.emplace_back(packed.fromUtf8(bytes), bytes);
    }
    // Checked after all are made: a later string written over an earlier one would show here.
    for (const auto &[text, bytes] : strings) {
        QCOMPARE(text, QString::fromUtf8(bytes));
        QVERIFY(endsInZero(text));
    }
}

void tst_PackedStrings::latin1AndUtf16AsQtDecodesThem()
{
    PackedStrings packed;
    const QByteArray latin1("\xD6zt\xFCrk \xFF\x80", 9);
    const QString fromLatin1 = packed.fromLatin1(latin1.constData(), latin1.size());
    QCOMPARE(fromLatin1, QString::fromLatin1(latin1));
    const QByteArray wide("\x30\x01\x5F\x01\x3D\xD8\x00\xDE", 8); // İş and a surrogate pair
    const QString fromWide = packed.fromUtf16LittleEndian(wide.constData(), 4);
    QCOMPARE(fromWide, QString::fromUtf16(u"\u0130\u015F\U0001F600"));
    const QString copied = packed.copy(fromWide);
    QCOMPARE(copied, fromWide);
    QCOMPARE(packed.fromLatin1("", 0), QString::fromLatin1("", 0));
    QVERIFY(endsInZero(fromLatin1) && endsInZero(fromWide) && endsInZero(copied));
    // Short strings share a block, which is what keeps copying them cheap.
    QCOMPARE(blockOf(fromLatin1), blockOf(fromWide));
    QCOMPARE(blockOf(fromWide), blockOf(copied));
}

// The table goes with its workbook; the strings stay in the trainee table. A string changed
// where it shares its block must not change the others beside it.
void tst_PackedStrings::stringsOutliveTheirTableAndEachOther()
{
    QString first, second, third;
    QString big;
    {
        auto packed = std::make_unique<PackedStrings>();
        first = packed->fromUtf8("birinci");
        second = packed->fromUtf8("ikinci");
        third = packed->fromUtf8("üçüncü");
        for (int i = 0; i < 5000; ++i) // several blocks filled
            big = packed->fromUtf8(QByteArray::number(i));
    }
    first.append(QStringLiteral(" ve daha uzun bir ek"));
    first[0] = u'B';
    QCOMPARE(first, QStringLiteral("Birinci ve daha uzun bir ek"));
    QCOMPARE(second, QStringLiteral("ikinci"));
    QCOMPARE(third, QStringLiteral("üçüncü"));
    third.clear();
    second.append(u'!'); // the last string of its block: may grow where it lies
    QCOMPARE(second, QStringLiteral("ikinci!"));
    QCOMPARE(big, QStringLiteral("4999"));
    QVERIFY(endsInZero(first) && endsInZero(second) && endsInZero(big));
    second.chop(1);
    QCOMPARE(second, QStringLiteral("ikinci"));
}

QTEST_GUILESS_MAIN(tst_PackedStrings)
#include "tst_packedstrings.moc"
