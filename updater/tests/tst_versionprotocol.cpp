#include "OrvaError.h"
#include "VersionProtocol.h"

#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestVersionProtocol : public QObject
{
    Q_OBJECT

    QTemporaryDir settingsFolder;

    static void setRaw(const QVariant &value)
    {
        QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orva Zidizi"));
        store.setValue(QStringLiteral("Version"), value);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(settingsFolder.isValid());
        // Never the real user's settings.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    }

    void init() { QFile::remove(VersionProtocol::Recorded::location()); }

    void cutKeepsSevenBytesOfTheCodePage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cut");
        QTest::newRow("exactly seven") << QStringLiteral("1.1.0.0") << QStringLiteral("1.1.0.0");
        QTest::newRow("line end") << QStringLiteral("1.2.0.0\r\n") << QStringLiteral("1.2.0.0");
        QTest::newRow("two-digit part") << QStringLiteral("1.10.0.0") << QStringLiteral("1.10.0.");
        QTest::newRow("shorter") << QStringLiteral("1.2") << QStringLiteral("1.2");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("leading blank counts") << QStringLiteral(" 1.1.0.0") << QStringLiteral(" 1.1.0.");
        // Turkish letters are one byte each in Windows-1254 and come back unchanged.
        QTest::newRow("Turkish letters") << QStringLiteral("ğüşıİöçX") << QStringLiteral("ğüşıİöç");
        QTest::newRow("euro sign in the code page") << QStringLiteral("€1.0.0.0") << QStringLiteral("€1.0.0.");
        // Letters the code page lacks become "?", one byte each.
        QTest::newRow("outside the code page") << QStringLiteral("版本1.2.3.4") << QStringLiteral("??1.2.3");
        QTest::newRow("pair of surrogates is one character")
            << (QString::fromUcs4(U"\U0001F600") + QStringLiteral("1.2.3.4")) << QStringLiteral("?1.2.3.");
        QTest::newRow("unused byte 0x81") << QStringLiteral("\u00811.0") << QStringLiteral("?1.0");
        // A version ends at its line: the same on the web and in the record, and never a line
        // break written into the settings file.
        QTest::newRow("short, line end") << QStringLiteral("1.2\r\n") << QStringLiteral("1.2");
        QTest::newRow("short, a second line") << QStringLiteral("1.2\n[General]") << QStringLiteral("1.2");
        QTest::newRow("NUL") << QString::fromUtf16(u"1.2\0.0.0", 8) << QStringLiteral("1.2");
    }
    void cutKeepsSevenBytesOfTheCodePage()
    {
        QFETCH(QString, text);
        QFETCH(QString, cut);
        QCOMPARE(VersionProtocol::cut(text), cut);
    }

    void comparisonIsExact_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("differ");
        QTest::newRow("equal") << QStringLiteral("1.1.0.0") << QStringLiteral("1.1.0.0") << false;
        QTest::newRow("both empty") << QString() << QString() << false;
        QTest::newRow("newer") << QStringLiteral("1.2.0.0") << QStringLiteral("1.1.0.0") << true;
        QTest::newRow("older") << QStringLiteral("1.0.0.0") << QStringLiteral("1.1.0.0") << true;
        QTest::newRow("case") << QStringLiteral("1.1.0.a") << QStringLiteral("1.1.0.A") << true;
        QTest::newRow("cut against uncut") << QStringLiteral("1.10.0.") << QStringLiteral("1.10.0.0") << true;
        QTest::newRow("empty against a version") << QString() << QStringLiteral("1.1.0.0") << true;
    }
    void comparisonIsExact()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, differ);
        QCOMPARE(VersionProtocol::differ(a, b), differ);
    }

    void recordedVersionRoundTrip_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("read");
        QTest::newRow("plain") << QStringLiteral("1.2.0.0") << QStringLiteral("1.2.0.0");
        QTest::newRow("cut as it is read") << QStringLiteral("1.1.0.0-beta") << QStringLiteral("1.1.0.0");
        QTest::newRow("seven characters ending in a dot") << QStringLiteral("1.10.0.") << QStringLiteral("1.10.0.");
        QTest::newRow("comma is no list") << QStringLiteral("1,2") << QStringLiteral("1,2");
    }
    void recordedVersionRoundTrip()
    {
        QFETCH(QString, written);
        QFETCH(QString, read);
        QCOMPARE(VersionProtocol::Recorded::read(), QString()); // nothing recorded yet
        QVERIFY(VersionProtocol::Recorded::write(written));
        QVERIFY(VersionProtocol::Recorded::location().startsWith(settingsFolder.path()));
        QCOMPARE(VersionProtocol::Recorded::read(), read);
    }

    // An empty version would make both programs ask for an update for ever; a line break would
    // reach the settings file.
    void whatIsNeverRecorded_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("empty") << QString();
        QTest::newRow("line feed") << QStringLiteral("1.2\n[General]\nVersion=9");
        QTest::newRow("carriage return") << QStringLiteral("1.2\r");
        QTest::newRow("NUL") << QString::fromUtf16(u"1\0", 2);
    }
    void whatIsNeverRecorded()
    {
        QFETCH(QString, version);
        QVERIFY(VersionProtocol::Recorded::write(QStringLiteral("1.1.0.0")));
        QVERIFY(!VersionProtocol::Recorded::write(version));
        QCOMPARE(VersionProtocol::Recorded::read(), QStringLiteral("1.1.0.0"));
    }

    void publishedVersionFromTheServersBytes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("version");
        QTest::newRow("plain") << QByteArray("1.2.0.0\r\n") << QByteArray("text/plain") << QStringLiteral("1.2.0.0");
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                       "1.2.0.0")
                                         << QByteArray() << QStringLiteral("1.2.0.0");
        QTest::newRow("named character set")
            << QByteArray("\xDE"
                          "1.0")
            << QByteArray("text/plain; charset=windows-1254") << QStringLiteral("Ş1.0");
        QTest::newRow("unknown character set is read as UTF-8")
            << QByteArray("1.3") << QByteArray("text/plain; charset=x-nothing") << QStringLiteral("1.3");
        QTest::newRow("short with a line end") << QByteArray("2.0\n") << QByteArray() << QStringLiteral("2.0");
        QTest::newRow("empty") << QByteArray() << QByteArray("text/plain") << QString();
    }
    void publishedVersionFromTheServersBytes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, version);
        QCOMPARE(VersionProtocol::publishedVersion(body, contentType), version);
    }

    void recordedValueThatIsNoTextIsAnError_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("list") << QVariant(QStringList {QStringLiteral("1.1"), QStringLiteral("0.0")});
        QTest::newRow("bytes") << QVariant(QByteArray("1.1.0.0"));
        QTest::newRow("rectangle") << QVariant(QRect(1, 1, 0, 0));
    }
    void recordedValueThatIsNoTextIsAnError()
    {
        QFETCH(QVariant, value);
        setRaw(value);
        try {
            VersionProtocol::Recorded::read();
            QFAIL("a value that is no text was read as a version");
        } catch (const OrvaError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("\"Version\" değeri metin değil")),
                     qPrintable(error.message()));
            QVERIFY2(error.message().contains(VersionProtocol::Recorded::location()), qPrintable(error.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestVersionProtocol)
#include "tst_versionprotocol.moc"
