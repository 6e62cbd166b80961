/*
 * Pins PasswordHash down. Fixed inputs give fixed uppercase hex digests, and each UTF-16 code unit
 * at or above 0x80 hashes exactly like the byte '?'. Texts that differ in case, blanks or ASCII
 * letters hash apart, and every result is 32 capital hex digits.
 */
#include "PasswordHash.h"

#include <QTest>

class TestPasswordHash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void knownDigests_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("hash");
        // The empty string is hashed like any other input and gives a full digest, not an empty
        // one.
        QTest::newRow("empty") << QString() << QStringLiteral("D41D8CD98F00B204E9800998ECF8427E");
        QTest::newRow("abc") << QStringLiteral("abc") << QStringLiteral("900150983CD24FB0D6963F7D28E17F72");
        QTest::newRow("message digest") << QStringLiteral("message digest")
                                        << QStringLiteral("F96B697D7CB7938D525A2F31AAF161D0");
        QTest::newRow("a-z") << QStringLiteral("abcdefghijklmnopqrstuvwxyz")
                             << QStringLiteral("C3FCD3D76192E4007DFB496CCA67E13B");
        // Every code unit at or above 0x80 is the byte 0x3F: "?" hashes to the MD5 of "?".
        QTest::newRow("ş alone") << QStringLiteral("ş") << QStringLiteral("D1457B72C3FB323A2671125AEF3EAB5D");
        QTest::newRow("?") << QStringLiteral("?") << QStringLiteral("D1457B72C3FB323A2671125AEF3EAB5D");
    }
    void knownDigests()
    {
        QFETCH(QString, password);
        QFETCH(QString, hash);
        QCOMPARE(PasswordHash(password), hash);
    }

    void sameBytesSameHash_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("asBytes");
        // Hashing compares only the bytes: "şifre" and "?ifre" give the same hash.
        QTest::newRow("şifre") << QStringLiteral("şifre") << QStringLiteral("?ifre");
        // Twelve Turkish letters, dotted and dotless i among them, become twelve question marks.
        QTest::newRow("every Turkish letter") << QStringLiteral("çğıİöşüÇĞÖŞÜ") << QStringLiteral("????????????");
        // 0x7F is the last code unit kept as is, and 0x80 and 0xFF are both replaced.
        QTest::newRow("0x7F stays, 0x80 and 0xFF do not")
            << QStringLiteral("a\u007f\u0080\u00ffz") << QStringLiteral("a\u007f??z");
        QTest::newRow("surrogate pair gives two") << QStringLiteral("x\U0001F600y") << QStringLiteral("x??y");
    }
    void sameBytesSameHash()
    {
        QFETCH(QString, password);
        QFETCH(QString, asBytes);
        QCOMPARE(PasswordHash(password), PasswordHash(asBytes));
    }

    void differentTextsDiffer_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("letter case") << QStringLiteral("Abc") << QStringLiteral("abc");
        // The hash trims nothing: blanks before or after the text change the digest.
        QTest::newRow("leading blank") << QStringLiteral(" abc") << QStringLiteral("abc");
        QTest::newRow("trailing blank") << QStringLiteral("abc ") << QStringLiteral("abc");
        QTest::newRow("ş is not s") << QStringLiteral("şifre") << QStringLiteral("sifre");
        QTest::newRow("one surrogate pair is not one ?") << QStringLiteral("\U0001F600") << QStringLiteral("?");
    }
    void differentTextsDiffer()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QVERIFY(PasswordHash(a) != PasswordHash(b));
    }

    void alwaysThirtyTwoCapitalHexDigits()
    {
        // The empty, one-letter and long non-ASCII inputs must all keep the same format.
        for (const QString &password : {QString(), QStringLiteral("x"), QStringLiteral("Çok uzun bir şifre 123!")}) {
            const QString hash = PasswordHash(password);
            QCOMPARE(hash.size(), 32);
            for (const QChar c : hash)
                QVERIFY2((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'), qPrintable(hash));
        }
    }
};

// No QApplication is created, since PasswordHash needs none.
QTEST_APPLESS_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"
