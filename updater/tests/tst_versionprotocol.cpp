/*
 * Tests the rules VersionProtocol applies to version text. These cover the seven-byte cut in the
 * Windows-1254 code page, exact difference, numeric ordering and parsing, and reading the
 * published version from a server's bytes. They also cover the recorded version kept in the "Orva
 * Zidizi" user-scope INI store. initTestCase points QSettings' user scope at a temporary folder
 * before any test touches the store. init deletes the store file before each test function runs,
 * so each starts with nothing recorded. setRaw plants raw values through QSettings that
 * Recorded::write itself would refuse, so that read and write can be tested against them.
 */
#include "FullDisk.h"
#include "OrvaError.h"
#include "VersionProtocol.h"

#include <QRect>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestVersionProtocol : public QObject
{
    Q_OBJECT

    QTemporaryDir settingsFolder;

    // Writes any QVariant under the same "Version" key the recorded version uses, bypassing
    // Recorded::write's checks.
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
        // A leading blank is not trimmed; it takes one of the seven bytes.
        QTest::newRow("leading blank counts") << QStringLiteral(" 1.1.0.0") << QStringLiteral(" 1.1.0.");
        // Turkish letters are one byte each in Windows-1254 and come back unchanged.
        QTest::newRow("Turkish letters") << QStringLiteral("ğüşıİöçX") << QStringLiteral("ğüşıİöç");
        // The euro sign is in Windows-1254, so it stays and costs one byte.
        QTest::newRow("euro sign in the code page") << QStringLiteral("€1.0.0.0") << QStringLiteral("€1.0.0.");
        // Letters the code page lacks become "?", one byte each.
        QTest::newRow("outside the code page") << QStringLiteral("版本1.2.3.4") << QStringLiteral("??1.2.3");
        // A surrogate pair is one character, so it becomes a single "?" and not two.
        QTest::newRow("pair of surrogates is one character")
            << (QString::fromUcs4(U"\U0001F600") + QStringLiteral("1.2.3.4")) << QStringLiteral("?1.2.3.");
        QTest::newRow("unused byte 0x81") << QStringLiteral("\u00811.0") << QStringLiteral("?1.0");
        // A version ends at its line: the same on the web and in the record, and never a line
        // break written into the settings file.
        QTest::newRow("short, line end") << QStringLiteral("1.2\r\n") << QStringLiteral("1.2");
        QTest::newRow("short, a second line") << QStringLiteral("1.2\n[General]") << QStringLiteral("1.2");
        // The explicit length keeps the NUL and what follows inside the QString, so that the cut
        // itself must stop there.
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

    // Which version is newer is decided by numbers, part by part: "1.10" is newer than "1.9",
    // and the 7-byte cut's "1.10.0." is 1.10.0.0.
    void versionsAreOrderedAsNumbers_data()
    {
        QTest::addColumn<QString>("older");
        QTest::addColumn<QString>("newer");
        QTest::newRow("last part") << QStringLiteral("1.1.0.0") << QStringLiteral("1.1.0.1");
        QTest::newRow("two digits after one") << QStringLiteral("1.9.0.0") << QStringLiteral("1.10.0.0");
        QTest::newRow("not as text") << QStringLiteral("1.2.0.0") << QStringLiteral("1.10.0.");
        QTest::newRow("first part outweighs the rest") << QStringLiteral("1.65535.65535.65535") << QStringLiteral("2");
        // Missing parts count as zero: "1.1" is 1.1.0.0.
        QTest::newRow("fewer parts") << QStringLiteral("1.1") << QStringLiteral("1.1.0.1");
    }
    void versionsAreOrderedAsNumbers()
    {
        QFETCH(QString, older);
        QFETCH(QString, newer);
        const auto a = VersionProtocol::number(older);
        const auto b = VersionProtocol::number(newer);
        // Both must parse; dereferencing an empty optional below would be undefined.
        QVERIFY(a && b);
        // Every comparison operator is checked in both directions, so that an ordering consistent
        // in only one direction fails.
        QVERIFY(*a < *b);
        QVERIFY(*b > *a);
        QVERIFY(!(*b < *a));
        QVERIFY(*a != *b);
    }

    void whatIsAVersionNumber_data()
    {
        QTest::addColumn<QString>("text");
        // An empty expected value means number() must return no value at all.
        QTest::addColumn<QString>("number"); // empty: none
        QTest::newRow("four parts") << QStringLiteral("1.2.3.4") << QStringLiteral("1.2.3.4");
        QTest::newRow("one part") << QStringLiteral("7") << QStringLiteral("7.0.0.0");
        QTest::newRow("cut with a dot at the end") << QStringLiteral("1.10.0.") << QStringLiteral("1.10.0.0");
        QTest::newRow("leading zeros") << QStringLiteral("01.002") << QStringLiteral("1.2.0.0");
        QTest::newRow("largest") << QStringLiteral("65535.65535.65535.65535")
                                 << QStringLiteral("65535.65535.65535.65535");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("a dot alone") << QStringLiteral(".") << QString();
        QTest::newRow("five parts") << QStringLiteral("1.2.3.4.5") << QString();
        QTest::newRow("empty part") << QStringLiteral("1..2") << QString();
        QTest::newRow("two dots at the end") << QStringLiteral("1.2..") << QString();
        QTest::newRow("over 65535") << QStringLiteral("1.65536") << QString();
        QTest::newRow("blank") << QStringLiteral("1.2 ") << QString();
        QTest::newRow("sign") << QStringLiteral("+1.2") << QString();
        QTest::newRow("word") << QStringLiteral("1.2-beta") << QString();
        // Digits from other scripts are refused; only ASCII digits make a part.
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0661.\u0662") << QString();
    }
    void whatIsAVersionNumber()
    {
        QFETCH(QString, text);
        QFETCH(QString, number);
        const auto parsed = VersionProtocol::number(text);
        QCOMPARE(parsed ? parsed->text() : QString(), number);
    }

    void recordedVersionRoundTrip_data()
    {
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << QStringLiteral("1.2.0.0");
        // A recorded value ending in a dot must come back exactly as written, not be parsed or
        // padded.
        QTest::newRow("seven characters ending in a dot") << QStringLiteral("1.10.0.");
    }
    void recordedVersionRoundTrip()
    {
        QFETCH(QString, written);
        // Since init removed the store, reading with nothing recorded gives an empty string rather
        // than an error.
        QCOMPARE(VersionProtocol::Recorded::read(), QString()); // nothing recorded yet
        VersionProtocol::Recorded::write(written);
        // Proves that the store lies inside the temporary folder set in initTestCase.
        QVERIFY(VersionProtocol::Recorded::location().startsWith(settingsFolder.path()));
        QCOMPARE(VersionProtocol::Recorded::read(), written);
        // Written again over an earlier value, as every update does.
        VersionProtocol::Recorded::write(QStringLiteral("2.0.0.1"));
        QCOMPARE(VersionProtocol::Recorded::read(), QStringLiteral("2.0.0.1"));
    }

    // The store is a file others may have written to: what else it holds stays, the value
    // QSettings wrote there before is replaced, and a value above any section counts for none.
    void writingKeepsTheRestOfTheStore()
    {
        // An earlier Version value, written by QSettings itself, which write must replace.
        setRaw(QStringLiteral("1,0"));
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orva Zidizi"))
            .setValue(QStringLiteral("Baska/Anahtar"), QStringLiteral("değer"));
        // A Version above any section, as a hand-edited file may have it, is [General]'s too.
        QFile file(VersionProtocol::Recorded::location());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A line above the first section header, so the file has two Version lines that both
        // belong to [General].
        const QByteArray text = "Version=0.9\n" + file.readAll();
        file.close();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        VersionProtocol::Recorded::write(QStringLiteral("1.3.0.0"));
        QCOMPARE(VersionProtocol::Recorded::read(), QStringLiteral("1.3.0.0"));
        QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orva Zidizi"));
        QCOMPARE(store.value(QStringLiteral("Baska/Anahtar")).toString(), QStringLiteral("değer"));
        // The two keys are Version and Baska/Anahtar: the two earlier Version values merged into
        // one.
        QCOMPARE(store.allKeys().size(), 2);
        // Only one "Version=" line is left in the file, so neither earlier value survives beside
        // the new one.
        QCOMPARE(fileBytes(VersionProtocol::Recorded::location()).count("Version="), 1);
    }

    // An empty version would make both programs ask for an update for ever; a line break would
    // reach the settings file; anything but digits and dots is no version the updater shows.
    void whatIsNeverRecorded_data()
    {
        // Every row must make write throw OrvaError.
        QTest::addColumn<QString>("version");
        QTest::newRow("empty") << QString();
        QTest::newRow("line feed") << QStringLiteral("1.2\n[General]\nVersion=9");
        QTest::newRow("carriage return") << QStringLiteral("1.2\r");
        QTest::newRow("NUL") << QString::fromUtf16(u"1\0", 2);
        QTest::newRow("comma, a list to QSettings") << QStringLiteral("1,2");
        QTest::newRow("a word") << QStringLiteral("1.1.0.0-beta");
    }
    void whatIsNeverRecorded()
    {
        QFETCH(QString, version);
        // A valid version recorded first, so the read afterwards shows that the refused write left
        // it in place.
        VersionProtocol::Recorded::write(QStringLiteral("1.1.0.0"));
        QVERIFY_THROWS_EXCEPTION(OrvaError, VersionProtocol::Recorded::write(version));
        QCOMPARE(VersionProtocol::Recorded::read(), QStringLiteral("1.1.0.0"));
    }

    // A store that cannot be written is said, naming it and why, and the version recorded
    // before stays whole: never an empty file reported as written.
    void aStoreThatCannotBeWrittenIsSaid()
    {
        // A 64 KiB file system mounted for this test becomes the user-scope settings folder.
        SmallFileSystem disk(64 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, disk.path());
        // Restores the temporary settings folder on every way out of this function, including a
        // failed check, so later tests do not write to the small disk.
        const auto back =
            qScopeGuard([&] { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path()); });
        VersionProtocol::Recorded::write(QStringLiteral("1.1.0.0"));
        const QByteArray before = fileBytes(VersionProtocol::Recorded::location());
        // Takes the remaining space, so the next write cannot complete.
        QVERIFY(disk.fill());
        try {
            VersionProtocol::Recorded::write(QStringLiteral("1.2.0.0"));
            QFAIL("written on a full disk");
        } catch (const OrvaError &error) {
            // The message must give the reason ("disk dolu") and the store's path.
            QVERIFY2(error.message().contains(QStringLiteral("disk dolu")), qPrintable(error.message()));
            QVERIFY2(error.message().contains(VersionProtocol::Recorded::location()), qPrintable(error.message()));
        }
        // The old record is byte for byte unchanged: it was not truncated or partly overwritten.
        QCOMPARE(fileBytes(VersionProtocol::Recorded::location()), before);
        QCOMPARE(VersionProtocol::Recorded::read(), QStringLiteral("1.1.0.0"));
        // Only the filler and the store remain, so no temporary or backup file is left behind.
        QCOMPARE(folderEntries(disk.path()),
                 (QStringList {QStringLiteral(".filler"), QStringLiteral("Orva Zidizi.ini")}));
    }

    // publishedVersion decodes the body by the charset in the Content-Type or by a byte-order
    // mark, then applies the same cut.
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
        // A charset that cannot be resolved falls back to UTF-8.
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

    // The whole first line, for ordering: what the cut hides is kept.
    void publishedLineIsTheWholeFirstLine_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("line");
        QTest::newRow("two-digit parts") << QByteArray("1.10.0.9\r\n") << QStringLiteral("1.10.0.9");
        QTest::newRow("blanks around") << QByteArray(" 1.2.0.0 \n2.0") << QStringLiteral("1.2.0.0");
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                       "1.3")
                                         << QStringLiteral("1.3");
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void publishedLineIsTheWholeFirstLine()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, line);
        QCOMPARE(VersionProtocol::publishedLine(body, "text/plain"), line);
    }

    // A stored Version that QSettings reads back as something other than text is refused. The
    // OrvaError names the key and the store's path.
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

// Needs no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestVersionProtocol)
#include "tst_versionprotocol.moc"
