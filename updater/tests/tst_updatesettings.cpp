/*
 * Tests UpdateSettings::load against settings files written into a temporary folder: a file with
 * every key, the defaults, plain FTP, a table of malformed files, a missing file, and the examples
 * in the README and the program folder. Each test writes its file through write(), then loads from
 * the folder. cleanup() deletes the settings file after every test and row, so the next one starts
 * without it. Every rejected file must raise OrvaError whose message names the file's path and,
 * where there is one, the line. The ca.pem that one test creates stays in the folder.
 */
#include "OrvaError.h"
#include "SettingsFileTests.h"
#include "UpdateSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Used only as text that must pass through unchanged. readsEveryKey pads it with spaces to show
// that values are trimmed, and the table appends it to PublicKye and PublicKey lines.
const QByteArray key = "PUAXw+hDiVqStwqnTRt+vJyYLM8uxJaMwM1V8Sr0Zgw=";

} // namespace

class TestUpdateSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

    // Writes CONTENT as the settings file inside m_folder and returns the path that
    // writeSettingsFile gives back. badFilesSayWhatAndWhere looks for that path, in native
    // separators, in each error message.
    QString write(const QByteArray &content)
    {
        return writeSettingsFile(m_folder.filePath(UpdateSettings::fileName()), content);
    }

private Q_SLOTS:
    // QTest runs this after every test function and after every data row. That is why
    // aMissingFileNamesTheExample finds no settings file. ca.pem is not removed here.
    void cleanup() { QFile::remove(m_folder.filePath(UpdateSettings::fileName())); }

    void readsEveryKey()
    {
        // CAFile must name an existing file, as the missing-certificate row shows, so an empty
        // ca.pem is created before the settings name it.
        QFile ca(m_folder.filePath(QStringLiteral("ca.pem")));
        QVERIFY(ca.open(QIODevice::WriteOnly));
        ca.close();
        // One file covers several cases: a BOM and a comment line before the first section,
        // section and key names in other letter case ([web], address), spaces around '=', and a
        // password whose ',', ';' and '=' stay part of the value.
        write("\xEF\xBB\xBF; yayıncının sunucuları\r\n[web]\r\naddress = https://guncelleme.example.com/orva/\r\n"
              "[FTP]\r\nHost=ftp.example.com\r\nPort=2121\r\nFolder=/public_html/orva\r\nUser=orva\r\n"
              "Password=a,b;c=d\r\nEncryption=REQUIRE\r\n[Security]\r\nPublicKey= "
              + key + " \r\nCAFile=ca.pem\r\n");
        const UpdateSettings settings = UpdateSettings::load(m_folder.path());
        QCOMPARE(settings.webAddress, QStringLiteral("https://guncelleme.example.com/orva/"));
        // The address ends with '/' here, and versionUrl gives it back followed by Version.txt.
        QCOMPARE(settings.versionUrl(), QStringLiteral("https://guncelleme.example.com/orva/Version.txt"));
        QCOMPARE(settings.ftpHost, QStringLiteral("ftp.example.com"));
        QCOMPARE(settings.ftpPort, 2121);
        QCOMPARE(settings.ftpFolder, QStringLiteral("/public_html/orva"));
        QCOMPARE(settings.ftpUser, QStringLiteral("orva"));
        QCOMPARE(settings.ftpPassword, QStringLiteral("a,b;c=d"));
        // REQUIRE turns TLS on for FTP. plainFtpOnlyWhenWritten shows Off turning it off.
        QVERIFY(settings.ftpTls);
        // Kept as written for the updater to compare with its own key; it is no key to use.
        QCOMPARE(settings.legacyPublicKey, QString::fromLatin1(key));
        QCOMPARE(settings.legacyPublicKeyLine, 12);
        // The relative CAFile is resolved against the folder passed to load, so it comes back as a
        // full path inside m_folder.
        QCOMPARE(settings.caFile, m_folder.filePath(QStringLiteral("ca.pem")));
    }

    void defaults()
    {
        write("[Web]\nAddress=http://www.example.com\n[FTP]\nHost=h\nUser=u\nPassword=p\n");
        const UpdateSettings settings = UpdateSettings::load(m_folder.path());
        // Port and Folder are absent from this file, so 21 and /httpdocs are the reader's own
        // defaults.
        QCOMPARE(settings.ftpPort, 21);
        QCOMPARE(settings.ftpFolder, QStringLiteral("/httpdocs"));
        // The FTP password never crosses the network in clear unless the file asks for it.
        QVERIFY(settings.ftpTls);
        // 0 means that no PublicKey line was read.
        QCOMPARE(settings.legacyPublicKeyLine, 0);
        QVERIFY(settings.caFile.isEmpty());
    }

    void plainFtpOnlyWhenWritten()
    {
        write("[Web]\nAddress=http://www.example.com\n[FTP]\nHost=h\nUser=u\nPassword=p\nEncryption=Off\n");
        // Only an Encryption value written in the file turns TLS off. defaults() loads the same
        // file without that line and keeps TLS on.
        QVERIFY(!UpdateSettings::load(m_folder.path()).ftpTls);
    }

    // Every mistake names the file and the line; none is taken quietly.
    void badFilesSayWhatAndWhere_data()
    {
        // Each row pairs a file with text fragments, and every fragment must appear in the
        // message. "satır N" carries the expected line number, counted from 1.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("fragments");
        const QByteArray base = "[Web]\nAddress=https://w.example.com\n[FTP]\nHost=h\nUser=u\nPassword=p\n";
        // The message must name both the unknown key and the key it resembles.
        QTest::newRow("misspelt key name") << base + "[Security]\nPublicKye=" + key + "\n"
                                           << strings({"satır 8", "PublicKye", "PublicKey"});
        QTest::newRow("misspelt section") << base + "[Guvenlik]\nPublicKey=" + key + "\n"
                                          << strings({"satır 7", "Guvenlik"});
        // A ';' after a value and spaces is refused at its line, although readsEveryKey keeps a
        // ';' inside the password.
        QTest::newRow("comment after a value")
            << QByteArray("[Web]\nAddress=http://w.example.com\n[FTP]\nHost=h\nPort=21   ; optional\nUser=u\n"
                          "Password=p\n")
            << strings({"satır 5", "Port", "kendi satırlarında"});
        QTest::newRow("encryption") << base + "Encryption=yes\n" << strings({"satır 7", "Encryption", "yes"});
        QTest::newRow("address without a scheme")
            << QByteArray("[Web]\nAddress=www.example.com\n") << strings({"satır 2", "Address"});
        // A missing required key has no line of its own, so the message names the section and the
        // key instead.
        QTest::newRow("no host") << QByteArray("[Web]\nAddress=http://w\n[FTP]\nUser=u\nPassword=p\n")
                                 << strings({"[FTP]", "Host"});
        QTest::newRow("key twice") << base + "user=v\n" << strings({"satır 7", "User"});
        // yok.pem does not exist in m_folder. The message must name the line, the key and the
        // file.
        QTest::newRow("certificate file missing") << base + "[Security]\nCAFile=yok.pem\n"
                                                  << strings({"satır 8", "CAFile", "yok.pem"});
        QTest::newRow("a value before any section") << QByteArray("Address=http://w\n") << strings({"satır 1"});
        // The byte 0xfe never occurs in valid UTF-8. The expected fragment carries no line number.
        QTest::newRow("not UTF-8") << QByteArray("[Web]\nAddress=http://\xfe\n") << strings({"UTF-8"});
    }
    void badFilesSayWhatAndWhere()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, fragments);
        const QString path = write(content);
        // load must throw. Reaching QFAIL means the bad file was accepted.
        try {
            UpdateSettings::load(m_folder.path());
            QFAIL("no error");
        } catch (const OrvaError &e) {
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
            for (const QString &fragment : fragments)
                QVERIFY2(e.message().contains(fragment), qPrintable(e.message()));
        }
    }

    // Nothing is written here. cleanup removed the previous file, so load finds none and must
    // point the user to the example file.
    void aMissingFileNamesTheExample()
    {
        try {
            UpdateSettings::load(m_folder.path());
            QFAIL("no error");
        } catch (const OrvaError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("bulunamadı")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("OrvaUpGrade.ini.example")), qPrintable(e.message()));
        }
    }

    // The README's examples and the commented file in the program folder are read as written,
    // and no comment ends up inside a value.
    void shippedExamplesParseAsWritten_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Rows are numbered from 1 in the order iniExamples returns them.
        int number = 0;
        for (const QByteArray &example :
             iniExamples(QStringLiteral(ORVA_SOURCE_DIR "/README.md"), QStringLiteral("[Web]")))
            QTest::addRow("README example %d", ++number) << example;
        // Fails when the README yields no example, so the test cannot pass with no README rows at
        // all.
        QVERIFY(number >= 1);
        QFile shipped(QStringLiteral(ORVA_PROGRAM_DIR "/OrvaUpGrade.ini.example"));
        QVERIFY2(shipped.open(QIODevice::ReadOnly), "OrvaUpGrade.ini.example is not in the program folder");
        // The commented example file kept in the program folder is checked the same way as the
        // README blocks.
        QTest::newRow("OrvaUpGrade.ini.example") << shipped.readAll();
    }
    void shippedExamplesParseAsWritten()
    {
        QFETCH(QByteArray, content);
        write(content);
        const UpdateSettings settings = UpdateSettings::load(m_folder.path());
        // A ';' or '#' in a value would mean a comment was read into it. An empty value would mean
        // the key was lost.
        for (const QString &value :
             {settings.webAddress, settings.ftpHost, settings.ftpFolder, settings.ftpUser, settings.ftpPassword})
            QVERIFY2(!value.contains(u';') && !value.contains(u'#') && !value.isEmpty(), qPrintable(value));
    }
};

// Runs without any application object, since the reader under test needs none.
QTEST_APPLESS_MAIN(TestUpdateSettings)
#include "tst_updatesettings.moc"
