/*
 * Checks how ConnectionSettings finds and reads the connection file in a program folder, and what
 * it then hands each Qt SQL driver. Each test writes a file into one temporary folder through
 * write(), calls ConnectionSettings::forProgramFolder on that folder, and checks the fields that
 * come back or the OrvaError that is thrown. Data-driven tests pair a *_data table with the test
 * of the same name, which QFETCHes each column. cleanup() runs after every test function and
 * clears the state that tests share.
 */
#include "ConnectionSettings.h"
#include "DataFiles.h"
#include "OrvaError.h"
#include "SettingsFileTests.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using Server = ConnectionSettings::Server;

// One QTemporaryDir serves as the program folder for every test; QTemporaryDir deletes it when the
// test object is destroyed.
class TestConnectionSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

    // Writes content as the connection file in the program folder and returns the path that
    // writeSettingsFile gives back, which tests compare with sourcePath and look for in error
    // messages.
    QString write(const QByteArray &content)
    {
        return writeSettingsFile(m_folder.filePath(ConnectionSettings::fileName()), content);
    }

private Q_SLOTS:
    void cleanup()
    {
        // Removing the file lets the next test start from the no-file case. The writable-folder
        // override and XDG_DATA_HOME are reset here too, in case a test failed before resetting
        // them itself.
        QFile::remove(m_folder.filePath(ConnectionSettings::fileName()));
        DataFiles::setProgramFolderWritableForTests(std::nullopt);
        qunsetenv("XDG_DATA_HOME");
    }

    void withoutAFileTheEmbeddedDatabaseIsUsed()
    {
        // With no connection file the settings fall back to an embedded SQLite database in the
        // program folder itself. sourcePath stays empty because no file was read.
        const ConnectionSettings settings = ConnectionSettings::forProgramFolder(m_folder.path());
        QVERIFY(settings.embedded);
        QVERIFY(!settings.isServer());
        QCOMPARE(settings.qtDriverName(), QStringLiteral("QSQLITE"));
        QCOMPARE(settings.file, m_folder.filePath(QStringLiteral("OrvaKimlik.sqlite")));
        QVERIFY(settings.sourcePath.isEmpty());
    }

    // An installed program folder the user cannot write: the embedded database is the user's
    // own, started from the administrator's copy when there is one; the administrator's
    // connection file holds for everyone unless the user has one.
    void readOnlyProgramFolderUsesTheUsersFiles()
    {
        QTemporaryDir home;
        // Points the user's data location at a fresh folder, so the user's own files land inside
        // it.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        // Makes the program folder count as read-only, whatever its real permissions.
        DataFiles::setProgramFolderWritableForTests(false);
        const QString own = home.filePath(QStringLiteral("Orva Zidizi/OrvaKimlik"));

        ConnectionSettings settings = ConnectionSettings::forProgramFolder(m_folder.path());
        QVERIFY(settings.embedded);
        QCOMPARE(settings.file, own + QStringLiteral("/OrvaKimlik.sqlite"));
        QVERIFY(!QFile::exists(settings.file)); // the database makes it, with the demo account

        // An administrator's database in the program folder is copied into the user's folder on
        // the next load. The contents are compared to show that it was copied and not created
        // afresh.
        const QString administrators = m_folder.filePath(QStringLiteral("OrvaKimlik.sqlite"));
        QFile database(administrators);
        QVERIFY(database.open(QIODevice::WriteOnly));
        database.write("the centre's accounts");
        database.close();
        settings = ConnectionSettings::forProgramFolder(m_folder.path());
        QCOMPARE(settings.file, own + QStringLiteral("/OrvaKimlik.sqlite"));
        QFile copy(settings.file);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("the centre's accounts"));
        // Removed so that the checks that follow are about the connection file alone.
        QVERIFY(QFile::remove(administrators));

        // With no file in the user's folder, the connection file in the program folder is the one
        // read.
        const QString shared = write("[Database]\nServer=PostgreSQL\nHost=merkez\nDatabase=d\nUser=u\nPassword=p\n");
        settings = ConnectionSettings::forProgramFolder(m_folder.path());
        QCOMPARE(settings.sourcePath, shared);
        QCOMPARE(settings.host, QStringLiteral("merkez"));

        // A connection file in the user's folder takes precedence over the program folder's, as
        // the host shows.
        QFile mine(own + QStringLiteral("/Database.ini"));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("[Database]\nServer=PostgreSQL\nHost=evdeki\nDatabase=d\nUser=u\nPassword=p\n");
        mine.close();
        settings = ConnectionSettings::forProgramFolder(m_folder.path());
        QCOMPARE(settings.sourcePath, mine.fileName());
        QCOMPARE(settings.host, QStringLiteral("evdeki"));

        DataFiles::setProgramFolderWritableForTests(std::nullopt);
        qunsetenv("XDG_DATA_HOME");
    }

    // Each row is one file and the values it must yield. Ports and time-outs that a file leaves
    // out come out as the driver's default port and as 15 and 30 seconds, as the SQL Server row
    // shows: 1433, 15, 30.
    void readsEachServer_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("server");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("statementTimeout");

        QTest::newRow("SQL Server, default port")
            << QByteArray("; the vendor's server\n[Database]\nServer=SQLServer\nHost=db.example.org\n"
                          "Database=ORVA\nUser=kimlik\nPassword=Gizli_Parola1\n")
            << int(Server::SqlServer) << "db.example.org" << 1433 << "ORVA"
            << "kimlik"
            << "Gizli_Parola1"
            << "" << 15 << 30;
        // The reader is lenient about form: a UTF-8 byte-order mark, CRLF line ends, section and
        // key names in any case, and blanks around keys and values are all handled. An '=' or ';'
        // inside a value is kept, so the password reads a=b;c.
        QTest::newRow("PostgreSQL, keys in any case, CRLF, BOM, blanks around")
            << QByteArray("\xEF\xBB\xBF[database]\r\n  server = postgresql \r\nHOST=10.1.2.3\r\nport=6543\r\n"
                          "Database=kimlik\r\nUser=orva\r\nPassword= a=b;c \r\nConnectTimeout=7\r\n"
                          "statementtimeout=90\r\n")
            << int(Server::PostgreSql) << "10.1.2.3" << 6543 << "kimlik"
            << "orva"
            << "a=b;c"
            << "" << 7 << 90;
        // Only the [Database] section counts, so the Server key under [Other] is ignored. A SQLite
        // file has no host or port, so those stay empty and 0.
        QTest::newRow("SQLite, relative file")
            << QByteArray("[Other]\nServer=PostgreSQL\n[Database]\nServer=SQLite\nFile=data/hesap.sqlite\n")
            << int(Server::Sqlite) << "" << 0 << ""
            << ""
            << ""
            << "data/hesap.sqlite" << 15 << 30;
        // An empty Password= yields an empty password, not an error.
        QTest::newRow("Turkish password, empty password allowed")
            << QByteArray("[Database]\nServer=PostgreSQL\nHost=h\nDatabase=d\nUser=u\nPassword=\n")
            << int(Server::PostgreSql) << "h" << 5432 << "d"
            << "u"
            << ""
            << "" << 15 << 30;
    }
    void readsEachServer()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, server);
        const QString path = write(content);
        const ConnectionSettings settings = ConnectionSettings::forProgramFolder(m_folder.path());
        QCOMPARE(int(settings.server), server);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, database);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, file);
        QFETCH(int, timeout);
        QFETCH(int, statementTimeout);
        QCOMPARE(settings.statementTimeoutSeconds, statementTimeout);
        QCOMPARE(settings.host, host);
        QCOMPARE(settings.port, port);
        QCOMPARE(settings.database, database);
        QCOMPARE(settings.user, user);
        QCOMPARE(settings.password, password);
        QCOMPARE(settings.connectTimeoutSeconds, timeout);
        QVERIFY(!settings.embedded);
        // sourcePath reports the file that was read, the same one that write() made.
        QCOMPARE(settings.sourcePath, path);
        // Only SQLite rows name a file. A relative File is joined to the program folder, so
        // data/hesap.sqlite becomes <folder>/data/hesap.sqlite.
        if (!file.isEmpty())
            QCOMPARE(settings.file, QDir(m_folder.path()).filePath(file));
    }

    // Each row pairs a faulty file with text the error message must contain, and the test also
    // requires the file's path, so every message says where as well as what. Most rows require the
    // line of the fault in the form "satır N", counting the first line as 1: a misspelt key on the
    // third line gives "satır 3".
    void badFilesSayWhatAndWhere_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("fragments");
        QTest::newRow("no section") << QByteArray("Server=SQLite\n") << strings({"[Database]"});
        // An unknown server is reported with the value given and with a valid choice such as
        // SQLServer.
        QTest::newRow("unknown server") << QByteArray("[Database]\nServer=Oracle\n")
                                        << strings({"satır 2", "Oracle", "SQLServer"});
        QTest::newRow("misspelt key") << QByteArray("[Database]\nServer=SQLite\nFiel=a.sqlite\n")
                                      << strings({"satır 3", "Fiel"});
        QTest::newRow("line without =") << QByteArray("[Database]\nServer SQLite\n") << strings({"satır 2"});
        // A missing required key has no line to point at, so only the key name is required.
        QTest::newRow("missing host") << QByteArray("[Database]\nServer=SQLServer\nDatabase=d\nUser=u\n")
                                      << strings({"Host"});
        QTest::newRow("port not a number")
            << QByteArray("[Database]\nServer=PostgreSQL\nHost=h\nPort=54x\nDatabase=d\nUser=u\n")
            << strings({"satır 4", "Port", "54x"});
        // 70000 is above 65535, the largest TCP port.
        QTest::newRow("port out of range")
            << QByteArray("[Database]\nServer=PostgreSQL\nHost=h\nPort=70000\nDatabase=d\nUser=u\n")
            << strings({"Port", "70000"});
        // Keys are compared without regard to case, so file after File counts as the same key
        // twice and is reported at the second one.
        QTest::newRow("key twice") << QByteArray("[Database]\nServer=SQLite\nFile=a\nfile=b\n")
                                   << strings({"satır 4", "File"});
        QTest::newRow("bad encryption") << QByteArray(
            "[Database]\nServer=SQLServer\nHost=h\nDatabase=d\nUser=u\nEncryption=yes\n")
                                        << strings({"satır 6", "Encryption", "yes"});
        QTest::newRow("bad encryption, PostgreSQL")
            << QByteArray("[Database]\nServer=PostgreSQL\nHost=h\nDatabase=d\nUser=u\nEncryption=verify\n")
            << strings({"satır 6", "Encryption", "verify"});
        // A CAFile is resolved against the program folder and must exist there; the message names
        // the file.
        QTest::newRow("certificate file that is not there")
            << QByteArray("[Database]\nServer=PostgreSQL\nHost=h\nDatabase=d\nUser=u\nCAFile=yok/ca.pem\n")
            << strings({"satır 6", "CAFile", "bulunamadı", "ca.pem"});
        // Naming a certificate file while Encryption=off is an error, and the message points to
        // that setting.
        QTest::newRow("certificate file while nothing is checked")
            << QByteArray("[Database]\nServer=SQLServer\nHost=h\nDatabase=d\nUser=u\nEncryption=off\n"
                          "CAFile=ca.pem\n")
            << strings({"satır 7", "CAFile", "Encryption=off"});
        // A path containing ';' is rejected; the driver option strings use ';' to separate
        // entries.
        QTest::newRow("certificate file path the drivers cannot take")
            << QByteArray("[Database]\nServer=PostgreSQL\nHost=h\nDatabase=d\nUser=u\nCAFile=a;b.pem\n")
            << strings({"satır 6", "CAFile", "a;b.pem"});
        QTest::newRow("not UTF-8") << QByteArray("[Database]\nServer=SQLite\nFile=\xfe\xfe\n") << strings({"UTF-8"});
        // Zero is not accepted as a connect time-out.
        QTest::newRow("zero time-out") << QByteArray("[Database]\nServer=SQLite\nFile=a\nConnectTimeout=0\n")
                                       << strings({"ConnectTimeout"});
        QTest::newRow("statement time-out too long")
            << QByteArray("[Database]\nServer=SQLite\nFile=a\nStatementTimeout=3600\n")
            << strings({"satır 4", "StatementTimeout", "3600"});
        // A ';' after a value is an error, not a comment, and the message says that comments go on
        // lines of their own.
        QTest::newRow("a comment after a value")
            << QByteArray("[Database]\nServer=PostgreSQL\nHost=h\nPort=5432   ; optional\nDatabase=d\nUser=u\n")
            << strings({"satır 4", "Port", "kendi satırlarında"});
    }
    void badFilesSayWhatAndWhere()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, fragments);
        const QString path = write(content);
        try {
            ConnectionSettings::forProgramFolder(m_folder.path());
            QFAIL("no error");
        } catch (const OrvaError &e) {
            // The path is matched in native separators, the form the message uses.
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
            for (const QString &fragment : fragments)
                QVERIFY2(e.message().contains(fragment), qPrintable(e.message()));
        }
    }

    // Shows how the password is quoted in the ODBC string. A plain one is written bare; one with
    // ';', '=' or a blank is wrapped in braces, with each '}' doubled, so x}y; becomes {x}}y;}. An
    // empty password gives {}.
    void odbcConnectionString_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("pwdPart");
        QTest::newRow("plain") << QStringLiteral("Gizli_Parola1") << QStringLiteral("PWD=Gizli_Parola1;");
        QTest::newRow("semicolon is braced") << QStringLiteral("a;b") << QStringLiteral("PWD={a;b};");
        QTest::newRow("closing brace doubled") << QStringLiteral("x}y;") << QStringLiteral("PWD={x}}y;};");
        QTest::newRow("equals and blank kept") << QStringLiteral(" p=q") << QStringLiteral("PWD={ p=q};");
        QTest::newRow("empty") << QString() << QStringLiteral("PWD={};");
    }
    void odbcConnectionString()
    {
        QFETCH(QString, password);
        QFETCH(QString, pwdPart);
        // Fields are set directly, without a file, so only the string building is tested.
        ConnectionSettings settings;
        settings.server = Server::SqlServer;
        settings.host = QStringLiteral("192.0.2.10");
        settings.port = 1433;
        settings.database = QStringLiteral("ORVA");
        settings.user = QStringLiteral("kimlik_app");
        settings.password = password;
        settings.encryption = QStringLiteral("require");
        QCOMPARE(settings.qtDriverName(), QStringLiteral("QODBC"));
        // The string names the FreeTDS driver and a SERVERNAME entry, not the host. The host
        // reaches FreeTDS through freeTdsConfiguration, as the encryption test shows.
        QCOMPARE(settings.odbcConnectionString(),
                 QStringLiteral("DRIVER={FreeTDS};SERVERNAME=OrvaKimlik;PORT=1433;DATABASE=ORVA;UID=kimlik_app;")
                     + pwdPart + QStringLiteral("TDS_Version=7.4;Encryption=require;ClientCharset=UTF-8;"));
        // With no time-out set, the default 15 seconds reaches ODBC as the login time-out.
        QVERIFY(settings.connectOptions().contains(QLatin1String("SQL_ATTR_LOGIN_TIMEOUT=15")));
        // The description must not reveal the password. Every string contains the empty string, so
        // an empty password cannot be searched for in this way.
        QVERIFY(!settings.description().contains(password.isEmpty() ? QStringLiteral("\x01") : password));
    }

    // A 45-second statement time-out reaches PostgreSQL as statement_timeout=45000, in
    // milliseconds, while connect_timeout stays 9, in seconds.
    void timeOutsReachTheDrivers()
    {
        ConnectionSettings settings;
        settings.server = Server::PostgreSql;
        settings.connectTimeoutSeconds = 9;
        settings.statementTimeoutSeconds = 45;
        QCOMPARE(settings.qtDriverName(), QStringLiteral("QPSQL"));
        QVERIFY2(settings.connectOptions().startsWith(
                     QStringLiteral("connect_timeout=9;options='-c statement_timeout=45000';")),
                 qPrintable(settings.connectOptions()));
        settings.server = Server::Sqlite;
        // For SQLite, the statement time-out alone becomes the option string, as the busy time-out
        // in milliseconds; the connect time-out plays no part.
        QCOMPARE(settings.connectOptions(), QStringLiteral("QSQLITE_BUSY_TIMEOUT=45000"));
    }

    // A server link is encrypted and the server's certificate verified unless the file says
    // otherwise in so many words; what each setting hands the drivers. A certificate file is
    // taken from the program folder, and a path with blanks and an apostrophe stays one value.
    void encryptionReachesTheDrivers_data()
    {
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QString>("caFile"); // relative to the program folder; empty: the system's
        QTest::addColumn<QString>("sslmode");
        QTest::addColumn<QString>("freeTds"); // the encryption FreeTDS is given
        QTest::newRow("no key: verified with the system's authorities")
            << QByteArray() << true << QString() << "verify-full"
            << "require";
        QTest::newRow("require") << QByteArray("Encryption=require\n") << true << QString() << "verify-full"
                                 << "require";
        // Encryption values are read without regard to case; strict is accepted but handed to
        // FreeTDS as require.
        QTest::newRow("strict, which FreeTDS 1.3 does not know: require")
            << QByteArray("encryption=STRICT\n") << true << QString() << "verify-full"
            << "require";
        // A path with a blank and an apostrophe tests the quoting of sslrootcert below.
        QTest::newRow("an authority of the vendor's own")
            << QByteArray("CAFile=sertifikalar/orva ca'sı.pem\n") << true
            << QStringLiteral("sertifikalar/orva ca'sı.pem") << "verify-full"
            << "require";
        QTest::newRow("request: encrypted if offered, nothing checked")
            << QByteArray("Encryption=request\n") << false << QString() << "prefer"
            << "request";
        QTest::newRow("off") << QByteArray("Encryption=off\n") << false << QString() << "disable"
                             << "off";
    }
    void encryptionReachesTheDrivers()
    {
        QFETCH(QByteArray, keys);
        QFETCH(bool, verified);
        QFETCH(QString, caFile);
        QFETCH(QString, sslmode);
        QFETCH(QString, freeTds);
        // With no CAFile the system bundle at this path is trusted; otherwise the file is resolved
        // in the program folder.
        const QString trusted = caFile.isEmpty() ? QStringLiteral("/etc/ssl/certs/ca-certificates.crt")
                                                 : QDir(m_folder.path()).filePath(caFile);
        // An empty file is enough, because reading the settings checks only that it exists.
        if (!caFile.isEmpty()) {
            QVERIFY(QDir(m_folder.path()).mkpath(QFileInfo(trusted).path()));
            QFile file(trusted);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The same keys are read once for each server type, rewriting the file each time.
        for (const char *server : {"PostgreSQL", "SQLServer"}) {
            write(QByteArray("[Database]\nServer=") + server + "\nHost=db.example.org\nDatabase=d\nUser=u\nPassword=p\n"
                  + keys);
            const ConnectionSettings settings = ConnectionSettings::forProgramFolder(m_folder.path());
            QCOMPARE(settings.verifiesServer(), verified);
            QCOMPARE(settings.trustedCaFile(), trusted);
            if (settings.server == Server::PostgreSql) {
                // For PostgreSQL, GSS encryption is always disabled and the sslmode is appended.
                // sslrootcert follows only when the server is verified, quoted, with each
                // apostrophe escaped by a backslash.
                QString expected = QStringLiteral(";gssencmode=disable;sslmode=") + sslmode;
                if (verified)
                    expected += QStringLiteral(";sslrootcert='%1'")
                                    .arg(QString(trusted).replace(QStringLiteral("'"), QStringLiteral("\\'")));
                QVERIFY2(settings.connectOptions().endsWith(expected), qPrintable(settings.connectOptions()));
            } else {
                // For SQL Server the encryption mode appears in the ODBC string, and the
                // connection goes through a named FreeTDS section.
                QVERIFY2(settings.odbcConnectionString().contains(QStringLiteral(";Encryption=%1;").arg(freeTds)),
                         qPrintable(settings.odbcConnectionString()));
                QVERIFY2(settings.odbcConnectionString().contains(QStringLiteral(";SERVERNAME=OrvaKimlik;")),
                         qPrintable(settings.odbcConnectionString()));
                // The section is named like SERVERNAME and carries the host and encryption mode.
                // The CA file and the host-name check are added only when the server is verified.
                QByteArray section = "[OrvaKimlik]\n\thost = db.example.org\n\tencryption = " + freeTds.toUtf8() + '\n';
                if (verified)
                    section += "\tca file = " + trusted.toUtf8() + "\n\tcheck certificate hostname = yes\n";
                QCOMPARE(settings.freeTdsConfiguration(), section);
            }
        }
    }

    // The examples the README shows and the commented file shipped in the program folder are
    // read as written, and no comment ends up inside a value.
    void shippedExamplesParseAsWritten_data()
    {
        QTest::addColumn<QByteArray>("content");
        int number = 0;
        // Every [Database] block in the README becomes a row. At least three are required, so the
        // test fails if the README loses its examples.
        for (const QByteArray &example :
             iniExamples(QStringLiteral(ORVA_SOURCE_DIR "/README.md"), QStringLiteral("[Database]")))
            QTest::addRow("README example %d", ++number) << example;
        QVERIFY(number >= 3);
        // The shipped example file must be present in the program folder the test was built with.
        QFile shipped(QStringLiteral(ORVA_PROGRAM_DIR "/Database.ini.example"));
        QVERIFY2(shipped.open(QIODevice::ReadOnly), "Database.ini.example is not in the program folder");
        QTest::newRow("Database.ini.example") << shipped.readAll();
    }
    void shippedExamplesParseAsWritten()
    {
        QFETCH(QByteArray, content);
        write(content);
        const ConnectionSettings settings = ConnectionSettings::forProgramFolder(m_folder.path());
        // Every text field is checked for ';' and '#', so that any comment read as part of a value
        // shows up here.
        for (const QString &value :
             {settings.host, settings.database, settings.user, settings.password, settings.encryption, settings.caFile,
              settings.odbcDriver, settings.tdsVersion, settings.file})
            QVERIFY2(!value.contains(u';') && !value.contains(u'#'), qPrintable(value));
    }
};

// QTEST_APPLESS_MAIN runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestConnectionSettings)
#include "tst_connectionsettings.moc"
