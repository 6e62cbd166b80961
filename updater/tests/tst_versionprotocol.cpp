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
        QTest::newRow("cut as it is read") << QStringLiteral("1.1.0.0\r\n") << QStringLiteral("1.1.0.0");
        QTest::newRow("seven characters ending in a dot") << QStringLiteral("1.10.0.") << QStringLiteral("1.10.0.");
        QTest::newRow("comma is no list") << QStringLiteral("1,2") << QStringLiteral("1,2");
        QTest::newRow("empty text") << QString() << QString();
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
