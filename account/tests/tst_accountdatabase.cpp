/*
 * Tests AccountDatabase against SQLite and PostgreSQL test databases and against Python script
 * servers. The tests cover opening with the initial statement, checking and loading accounts,
 * saving exactly one row, verifying TLS links, time-outs and unreachable servers. Each name_data
 * slot fills rows that its test slot reads through QFETCH or ORVA_FETCH_DATABASE. errorOf turns a
 * thrown OrvaError into its message so tests can match message fragments. StandIn starts a script,
 * reads the port it announces and keeps its later output, so a test can ask whether a login ever
 * reached it. rowsById snapshots the whole KIMLIK_LISANS table so a test can show that a save
 * changed only what it should.
 */
#include "AccountDatabase.h"
#include "InternetConnection.h"
#include "OrvaError.h"
#include "PasswordHash.h"
#include "TestDatabases.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

namespace {

// Gives the stored form of a literal password: the text is decoded as UTF-8 so Turkish letters
// survive, and the PasswordHash is returned as a QString for comparison with PASS columns.
QString hash(const char *password)
{
    return PasswordHash(QString::fromUtf8(password));
}

// Runs ACTION and returns the message of an OrvaError it throws, or an empty string when it
// returns normally; exceptions of other types are not caught here.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const OrvaError &e) {
        return e.message();
    }
    return {};
}

// Reads an environment variable, empty when unset; the TLS tests take CA files, certificate and
// key paths and the wrong host name from it.
QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

// A stand-in server of the tests' own, a script for /usr/bin/python3 in account/tests: the port
// it listens on, and the lines it printed.
class StandIn
{
public:
    // Starts the script under /usr/bin/python3 with ARGUMENTS after its path and reads one line.
    // The port stays 0 when the process does not start within 10 s, prints nothing within 15 s, or
    // its first line lacks the PORT prefix, so tests check port() before using it.
    explicit StandIn(const QString &script, const QStringList &arguments = {})
    {
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        QStringList {QStringLiteral(ORVA_SOURCE_DIR "/account/tests/") + script} + arguments);
        if (!m_process.waitForStarted(10000) || !m_process.waitForReadyRead(15000))
            return;
        const QByteArray line = m_process.readLine();
        // For a line such as PORT 54321, the text after the five-character prefix is trimmed and
        // parsed; text that is not a number parses as 0, which leaves the port unset.
        if (line.startsWith("PORT "))
            m_port = quint16(line.mid(5).trimmed().toInt());
    }
    // Kills the script and waits up to 5 s for it, so the server ends with the test row that
    // started it, even when a QVERIFY returns early.
    ~StandIn()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Copying is disabled because the destructor kills the one process the object holds.
    StandIn(const StandIn &) = delete;
    StandIn &operator=(const StandIn &) = delete;

    quint16 port() const { return m_port; }

    // Whether LINE was printed, waiting up to TIMEOUT milliseconds for it.
    bool printed(const QByteArray &line, int timeout = 0)
    {
        QElapsedTimer timer;
        timer.start();
        // Lines are kept in m_lines across calls, so a line read while waiting for one text is
        // still found when a later call asks for another. With TIMEOUT 0 the lines already
        // available are checked once and no wait happens.
        for (;;) {
            while (m_process.canReadLine())
                m_lines.append(m_process.readLine().trimmed());
            if (m_lines.contains(line))
                return true;
            // Time left in the budget, e.g. a timeout of 10000 ms with 3000 ms gone leaves a wait
            // of at most 7000 ms for more output before the lines are checked again.
            const qint64 left = timeout - timer.elapsed();
            if (left <= 0)
                return false;
            m_process.waitForReadyRead(int(left));
        }
    }

private:
    // The running script, read line by line.
    QProcess m_process;
    // 0 until the first line announces a port.
    quint16 m_port = 0;
    // Every trimmed line read after the PORT line, kept so later lookups can find lines read
    // earlier.
    QByteArrayList m_lines;
};

// The rows of KIMLIK_LISANS by ID: each row's columns COLUMNS as text.
QMap<int, QStringList> rowsById(QSqlDatabase database, const QString &columns)
{
    QMap<int, QStringList> rows;
    QSqlQuery query(database);
    // COLUMNS goes into the statement text as given, e.g. KURS_ADI, ADRES, PASS gives SELECT ID,
    // KURS_ADI, ADRES, PASS. A failed query ends the whole run through qFatal instead of returning
    // a partial map.
    if (!query.exec(QStringLiteral("SELECT ID, %1 FROM KIMLIK_LISANS").arg(columns)))
        qFatal("%s", qPrintable(query.lastError().text()));
    while (query.next()) {
        QStringList values;
        // Column 0 is the ID used as the key, so the values start at index 1. With three columns
        // each list holds three strings, and a NULL reads as an empty string.
        for (int i = 1; i < query.record().count(); ++i)
            values.append(query.value(i).toString());
        // A second row with the same ID replaces the first in the map, so duplicate IDs show as
        // one entry.
        rows.insert(query.value(0).toInt(), values);
    }
    return rows;
}

} // namespace

// Qt Test slots run in declaration order; each name_data slot fills the rows that its matching
// test slot then runs once per row.
class TestAccountDatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Before anyone logs in, no centre's row comes to the workstation; the query is open over
    // the table's columns all the same, so a missing table shows at start.
    void theInitialStatementHoldsNoRow_data() { addDatabaseRows(); }
    // Two accounts exist, yet the freshly opened query holds none and DataSource2's row is empty.
    // After the table is dropped, a second AccountDatabase must fail inside
    // openWithInitialStatement itself.
    void theInitialStatementHoldsNoRow()
    {
        ORVA_FETCH_DATABASE(db);
        db->addAccount(QStringLiteral("merkez1"), QStringLiteral("p1"), QStringLiteral("BİRİNCİ MERKEZ"),
                       QStringLiteral("Ali"));
        db->addAccount(QStringLiteral("merkez2"), QStringLiteral("p2"), QStringLiteral("İKİNCİ MERKEZ"),
                       QStringLiteral("Ayşe"));
        AccountDatabase account(db->settings());
        account.openWithInitialStatement();
        QVERIFY(account.isOpen());
        QVERIFY(account.ADOQuery1->isOpen());
        QCOMPARE(account.ADOQuery1->statement(), AccountDatabase::initialStatement());
        QCOMPARE(account.ADOQuery1->rowCount(), 0);
        QVERIFY(account.DataSource2->row().isEmpty());

        db->exec(QStringLiteral("DROP TABLE KIMLIK_LISANS"));
        // Built after the DROP, under its own connection name, so that its opening statement meets
        // the missing table.
        AccountDatabase withoutTable(db->settings(), QStringLiteral("without-table"));
        const QString error = errorOf([&] { withoutTable.openWithInitialStatement(); });
        QVERIFY2(error.startsWith(QStringLiteral("Hesap bilgileri okunamadı.")), qPrintable(error));
    }

    void accountCheck_data()
    {
        QTest::addColumn<TestDatabase::Kind>("kind");
        QTest::addColumn<QString>("storedUser");
        QTest::addColumn<QString>("storedPassword");
        QTest::addColumn<QString>("typedUser");
        QTest::addColumn<QString>("typedPassword");
        QTest::addColumn<bool>("valid");
        // Quotes and SQL fragments in the typed values are expected to count as plain text:
        // O'Brien matches itself, while the injection rows match no account. ş and ç at the same
        // place are expected to match, a trailing blank is not, and an empty user with an empty
        // password is a valid pair.
        const struct
        {
            const char *name, *storedUser, *storedPassword, *typedUser, *typedPassword;
            bool valid;
        } cases[] = {
            {"right", "merkez", "Parola_1", "merkez", "Parola_1", true},
            {"wrong password", "merkez", "Parola_1", "merkez", "parola_1", false},
            {"wrong user", "merkez", "Parola_1", "merkez2", "Parola_1", false},
            {"apostrophe in user and password", "O'Brien", "it's", "O'Brien", "it's", true},
            {"injection in user", "merkez", "x", "' OR '1'='1", "x", false},
            {"injection in both", "merkez", "x", "merkez' --", "' OR ''='", false},
            {"Turkish letters match other letters at the same places", "merkez", "şifre", "merkez", "çifre", true},
            {"empty user and password", "", "", "", "", true},
            {"password blank counts", "merkez", "abc", "merkez", "abc ", false},
        };
        // Every case runs on both kinds, so the nine cases give eighteen rows, named like sqlite:
        // right.
        for (const auto kind : {TestDatabase::Kind::Sqlite, TestDatabase::Kind::PostgreSql}) {
            for (const auto &c : cases) {
                QTest::addRow("%s: %s", kind == TestDatabase::Kind::Sqlite ? "sqlite" : "postgresql", c.name)
                    << kind << QString::fromUtf8(c.storedUser) << QString::fromUtf8(c.storedPassword)
                    << QString::fromUtf8(c.typedUser) << QString::fromUtf8(c.typedPassword) << c.valid;
            }
        }
    }
    // A second account named başka gives a loose match another row to hit. The check must leave
    // ADOQuery1 at its initial statement with no rows.
    void accountCheck()
    {
        ORVA_FETCH_DATABASE(db);
        QFETCH(QString, storedUser);
        QFETCH(QString, storedPassword);
        QFETCH(QString, typedUser);
        QFETCH(QString, typedPassword);
        QFETCH(bool, valid);
        db->addAccount(storedUser, storedPassword, QStringLiteral("MERKEZ"), QStringLiteral("Müdür"));
        db->addAccount(QStringLiteral("başka"), QStringLiteral("başka"), QStringLiteral("BAŞKA"), QStringLiteral("X"));
        AccountDatabase account(db->settings());
        account.openWithInitialStatement();
        // checkAccount receives the typed password already turned into a PasswordHash.
        QCOMPARE(account.checkAccount(typedUser, PasswordHash(typedPassword)), valid);
        // The check never touches the account query.
        QCOMPARE(account.ADOQuery1->statement(), AccountDatabase::initialStatement());
        QCOMPARE(account.ADOQuery1->rowCount(), 0);
        // Exactly one başka row must remain, so no injection row removed or duplicated anything.
        QCOMPARE(db->rowCount(QStringLiteral("başka")), 1);
    }

    void loadReadsEveryFieldAsText_data() { addDatabaseRows(); }
    // After the load, each column reads as text: ID as a positive number, quotes and Turkish
    // letters unchanged, and the two NULL columns as empty strings.
    void loadReadsEveryFieldAsText()
    {
        ORVA_FETCH_DATABASE(db);
        db->addAccount(QStringLiteral("O'Brien"), QStringLiteral("it's"), QStringLiteral("O'BRIEN İLK YARDIM"),
                       QStringLiteral("Şule Öztürk"), QStringLiteral("Çarşı Cad. 'A' Blok"));
        // Two columns are set to NULL so the test sees how a NULL reads in the loaded row.
        db->exec(QStringLiteral("UPDATE KIMLIK_LISANS SET IL_SAG_MUD3 = NULL, MAIL_ADRESS = NULL"));
        AccountDatabase account(db->settings());
        account.openWithInitialStatement();
        // The spy is made before loadAccount so its rowChanged signals are counted; at least one
        // is required, not exactly one.
        QSignalSpy changed(account.DataSource2, &AccountDataSource::rowChanged);
        account.loadAccount(QStringLiteral("O'Brien"), hash("it's"));
        QVERIFY(changed.count() >= 1);
        QCOMPARE(account.ADOQuery1->rowCount(), 1);
        const AccountRow row = account.DataSource2->row();
        QVERIFY(!row.value(QStringLiteral("ID")).isEmpty());
        QVERIFY(row.value(QStringLiteral("ID")).toInt() > 0);
        QCOMPARE(row.value(QStringLiteral("USER_NAME")), QStringLiteral("O'Brien"));
        QCOMPARE(row.value(QStringLiteral("PASS")), hash("it's"));
        QCOMPARE(row.value(QStringLiteral("KURS_ADI")), QStringLiteral("O'BRIEN İLK YARDIM"));
        QCOMPARE(row.value(QStringLiteral("MESUL_MUDUR")), QStringLiteral("Şule Öztürk"));
        QCOMPARE(row.value(QStringLiteral("ADRES")), QStringLiteral("Çarşı Cad. 'A' Blok"));
        QCOMPARE(row.value(QStringLiteral("TELEFON")), QStringLiteral("0312 111 22 33"));
        QCOMPARE(row.value(QStringLiteral("IL_SAG_MUD1")), QStringLiteral("Dr. Ali Veli"));
        QCOMPARE(row.value(QStringLiteral("IL_SAG_MUD2")), QStringLiteral("İl Sağlık Müdürü"));
        QCOMPARE(row.value(QStringLiteral("IL_SAG_MUD3")), QString());
        QCOMPARE(row.value(QStringLiteral("MAIL_ADRESS")), QString());
    }

    void loadFindingNothingOrSeveral_data() { addDatabaseRows(); }
    void loadFindingNothingOrSeveral()
    {
        ORVA_FETCH_DATABASE(db);
        // After recreateTableAsOlderServersHaveIt the table takes two rows under the user name
        // ikiz, as the next two lines need.
        db->recreateTableAsOlderServersHaveIt();
        db->addAccount(QStringLiteral("ikiz"), QStringLiteral("p"), QStringLiteral("BİRİNCİ"), QStringLiteral("A"));
        db->addAccount(QStringLiteral("ikiz"), QStringLiteral("p"), QStringLiteral("İKİNCİ"), QStringLiteral("B"));
        AccountDatabase account(db->settings());
        account.openWithInitialStatement();
        account.loadAccount(QStringLiteral("ikiz"), hash("p"));
        // With two matches, ADOQuery1 keeps both rows and DataSource2 shows the first one.
        QCOMPARE(account.ADOQuery1->rowCount(), 2);
        QCOMPARE(account.DataSource2->row(), account.ADOQuery1->rows().constFirst());

        // Loading a missing user leaves the query open with zero rows. The row is empty, so any
        // column, such as KURS_ADI, reads as an empty string.
        account.loadAccount(QStringLiteral("yok"), hash("p"));
        QVERIFY(account.ADOQuery1->isOpen());
        QCOMPARE(account.ADOQuery1->rowCount(), 0);
        QVERIFY(account.DataSource2->row().isEmpty());
        QCOMPARE(account.DataSource2->row().value(QStringLiteral("KURS_ADI")), QString());

        // Closing the query also leaves DataSource2 with an empty row.
        account.ADOQuery1->close();
        QVERIFY(account.DataSource2->row().isEmpty());
    }

    // Four rows: each database kind, with and without a new password hash.
    void updateStoresValuesAsGiven_data()
    {
        QTest::addColumn<TestDatabase::Kind>("kind");
        QTest::addColumn<bool>("withPassword");
        QTest::newRow("sqlite, without password") << TestDatabase::Kind::Sqlite << false;
        QTest::newRow("sqlite, with password") << TestDatabase::Kind::Sqlite << true;
        QTest::newRow("postgresql, without password") << TestDatabase::Kind::PostgreSql << false;
        QTest::newRow("postgresql, with password") << TestDatabase::Kind::PostgreSql << true;
    }
    // Values with quotes, semicolons, a DROP TABLE fragment and leading and trailing blanks must
    // be stored exactly. IL_SAG_MUD3 starts as NULL, and an empty edit must store an empty string
    // there, not NULL.
    void updateStoresValuesAsGiven()
    {
        ORVA_FETCH_DATABASE(db);
        QFETCH(bool, withPassword);
        db->addAccount(QStringLiteral("O'Brien"), QStringLiteral("eski"), QStringLiteral("MERKEZ"),
                       QStringLiteral("M"));
        db->addAccount(QStringLiteral("komşu"), QStringLiteral("komşu"), QStringLiteral("KOMŞU"), QStringLiteral("K"));
        db->exec(QStringLiteral("UPDATE KIMLIK_LISANS SET IL_SAG_MUD3 = NULL"));
        AccountDatabase account(db->settings());
        account.openWithInitialStatement();
        account.loadAccount(QStringLiteral("O'Brien"), hash("eski"));
        // The changes are built from the loaded row; the test then overwrites the address, the
        // telephone and the three director fields.
        AccountChanges changes = AccountChanges::forRow(account.DataSource2->row());
        changes.address = QStringLiteral("  Gül Sok. No:3 'Arka' ; DROP TABLE KIMLIK_LISANS; -- ");
        changes.telephone = QStringLiteral("0(312)444'55 66");
        changes.director1 = QStringLiteral("Dr. O'Neil");
        changes.director2 = QStringLiteral("İl Sağlık Müdürü");
        changes.director3 = QString(); // an empty edit
        if (withPassword)
            changes.passwordHash = hash("yeni'şifre");
        account.updateAccount(changes);
        QCOMPARE(db->column(QStringLiteral("O'Brien"), QStringLiteral("ADRES")), changes.address);
        QCOMPARE(db->column(QStringLiteral("O'Brien"), QStringLiteral("TELEFON")), changes.telephone);
        QCOMPARE(db->column(QStringLiteral("O'Brien"), QStringLiteral("IL_SAG_MUD1")), changes.director1);
        QCOMPARE(db->column(QStringLiteral("O'Brien"), QStringLiteral("IL_SAG_MUD2")), changes.director2);
        // The NULL check is made apart from the text comparison on the next line, because an empty
        // string and a NULL are both expected to read as an empty QString.
        QVERIFY(!db->columnIsNull(QStringLiteral("O'Brien"), QStringLiteral("IL_SAG_MUD3")));
        QCOMPARE(db->column(QStringLiteral("O'Brien"), QStringLiteral("IL_SAG_MUD3")), QString());
        QCOMPARE(db->column(QStringLiteral("O'Brien"), QStringLiteral("PASS")),
                 withPassword ? hash("yeni'şifre") : hash("eski"));
        // KURS_ADI is not among the edited fields and must keep its loaded value.
        QCOMPARE(db->column(QStringLiteral("O'Brien"), QStringLiteral("KURS_ADI")), QStringLiteral("MERKEZ"));
        // The other centre is untouched.
        QCOMPARE(db->column(QStringLiteral("komşu"), QStringLiteral("ADRES")), QString());
        QCOMPARE(db->column(QStringLiteral("komşu"), QStringLiteral("PASS")), hash("komşu"));
    }

    // Two rows of one user name, as a table without a unique constraint allows: a save changes
    // the row that was loaded, found by its ID and the hash it was loaded with, and leaves the
    // other centre's address and password alone.
    void aSaveChangesTheLoadedRowOnly_data()
    {
        // In the ortak rows both stored rows match the user name and the loaded hash, leaving the
        // ID as the only difference the save can go by.
        QTest::addColumn<TestDatabase::Kind>("kind");
        QTest::addColumn<QString>("otherPassword");
        for (const auto kind : {TestDatabase::Kind::Sqlite, TestDatabase::Kind::PostgreSql}) {
            const char *k = kind == TestDatabase::Kind::Sqlite ? "sqlite" : "postgresql";
            QTest::addRow("%s: another centre of the user name", k) << kind << QStringLiteral("başka");
            QTest::addRow("%s: another centre of the user name and password", k) << kind << QStringLiteral("ortak");
        }
    }
    void aSaveChangesTheLoadedRowOnly()
    {
        ORVA_FETCH_DATABASE(db);
        QFETCH(QString, otherPassword);
        db->recreateTableAsOlderServersHaveIt();
        db->addAccount(QStringLiteral("ortak"), QStringLiteral("ortak"), QStringLiteral("BİRİNCİ MERKEZ"),
                       QStringLiteral("A"), QStringLiteral("Birinci Adres"));
        db->addAccount(QStringLiteral("ortak"), otherPassword, QStringLiteral("İKİNCİ MERKEZ"), QStringLiteral("B"),
                       QStringLiteral("İkinci Adres"));
        const QString columns = QStringLiteral("KURS_ADI, ADRES, PASS");
        // Snapshot of every row's KURS_ADI, ADRES and PASS by ID before the save.
        const QMap<int, QStringList> before = rowsById(db->admin(), columns);
        AccountDatabase account(db->settings());
        account.openWithInitialStatement();
        // With the shared password both rows match; whichever row DataSource2 shows is the loaded
        // one, and its ID is read from there.
        account.loadAccount(QStringLiteral("ortak"), hash("ortak"));
        const AccountRow row = account.DataSource2->row();
        AccountChanges changes = AccountChanges::forRow(row);
        changes.address = QStringLiteral("Yeni Adres");
        changes.passwordHash = hash("yeni");
        account.updateAccount(changes);

        // Expected table: the snapshot with only the loaded row's address and hash replaced. E.g.
        // if the loaded ID is 1, row 1 becomes its KURS_ADI, Yeni Adres and the new hash, while
        // row 2 stays as it was.
        QMap<int, QStringList> expected = before;
        const int id = row.value(QStringLiteral("ID")).toInt();
        expected[id] = QStringList {row.value(QStringLiteral("KURS_ADI")), QStringLiteral("Yeni Adres"), hash("yeni")};
        QCOMPARE(rowsById(db->admin(), columns), expected);
    }

    // A save that would change no row, or more than one, changes nothing and says so.
    void aSaveThatWouldNotChangeExactlyOneRowChangesNothing_data()
    {
        // The changed elsewhere rows alter PASS after the load; the shared ID rows store two rows
        // with ID 7. Each row names its own fragment of the expected message.
        QTest::addColumn<TestDatabase::Kind>("kind");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("fragment");
        for (const auto kind : {TestDatabase::Kind::Sqlite, TestDatabase::Kind::PostgreSql}) {
            const char *k = kind == TestDatabase::Kind::Sqlite ? "sqlite" : "postgresql";
            QTest::addRow("%s: password changed elsewhere since the load", k)
                << kind << QStringLiteral("changed elsewhere") << QStringLiteral("yüklendiği şifreyle");
            QTest::addRow("%s: two rows share the ID", k)
                << kind << QStringLiteral("shared ID") << QStringLiteral("2 satırı değiştirecekti; geri alındı");
        }
    }
    void aSaveThatWouldNotChangeExactlyOneRowChangesNothing()
    {
        ORVA_FETCH_DATABASE(db);
        QFETCH(QString, situation);
        QFETCH(QString, fragment);
        if (situation == QLatin1String("shared ID")) {
            // recreateTableAsOlderServersHaveIt(false) builds a table that takes the same ID 7
            // twice, as the inserts below need.
            db->recreateTableAsOlderServersHaveIt(false);
            // Both rows carry user merkez, the hash of eski and Eski Adres, so a save keyed on ID
            // and loaded hash would reach both of them.
            for (const char *centre : {"BİRİNCİ", "İKİNCİ"})
                db->exec(QStringLiteral("INSERT INTO KIMLIK_LISANS (ID, USER_NAME, PASS, KURS_ADI, ADRES) "
                                        "VALUES (7, 'merkez', ?, ?, 'Eski Adres')"),
                         {hash("eski"), QString::fromUtf8(centre)});
        } else {
            db->addAccount(QStringLiteral("merkez"), QStringLiteral("eski"), QStringLiteral("MERKEZ"),
                           QStringLiteral("M"), QStringLiteral("Eski Adres"));
        }
        AccountDatabase account(db->settings());
        account.openWithInitialStatement();
        account.loadAccount(QStringLiteral("merkez"), hash("eski"));
        AccountChanges changes = AccountChanges::forRow(account.DataSource2->row());
        changes.address = QStringLiteral("Yeni Adres");
        // Changing every row's PASS after the load means the hash the row was loaded with no
        // longer matches any row.
        if (situation == QLatin1String("changed elsewhere"))
            db->exec(QStringLiteral("UPDATE KIMLIK_LISANS SET PASS = ?"), {hash("başka")});
        // The snapshot is taken after that change, so the comparison below shows that the failed
        // save itself left everything as it was.
        const QMap<int, QStringList> before = rowsById(db->admin(), QStringLiteral("KURS_ADI, ADRES, PASS"));

        // The message must carry the save-failed prefix, the situation's fragment and the
        // no-change fragment; equal rows afterwards show the save was undone even where it would
        // have touched two rows.
        const QString error = errorOf([&] { account.updateAccount(changes); });
        QVERIFY2(error.startsWith(QStringLiteral("Kullanıcı ayarları kaydedilemedi.")), qPrintable(error));
        QVERIFY2(error.contains(fragment), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("hiçbir değişiklik yapılmadı")), qPrintable(error));
        QCOMPARE(rowsById(db->admin(), QStringLiteral("KURS_ADI, ADRES, PASS")), before);
        // The connection is usable and not left inside the transaction.
        account.reopenAccount();
        // This UPDATE of every row goes through the other connection, and it would wait behind any
        // transaction the account connection still held open on the table.
        db->exec(QStringLiteral("UPDATE KIMLIK_LISANS SET TELEFON = '1'"));
    }

    // A server link is encrypted and the server verified before anything is sent, or it is
    // not made: the suite's server, reached under a name its certificate does not hold, or
    // trusting an authority that did not sign its certificate, is refused with a message.
    void serverLinksAreVerifiedOrNotMade_data()
    {
        // trust names an environment variable whose value is the CA file; an empty trust leaves
        // caFile empty. An empty refusal means the link must be made.
        QTest::addColumn<bool>("rightHost");
        QTest::addColumn<QString>("trust");
        QTest::addColumn<QString>("refusal"); // empty: the link is made
        QTest::newRow("the authority that signed the certificate, the host it names")
            << true << QStringLiteral("ORVA_TEST_PGCAFILE") << QString();
        QTest::newRow("a host name the certificate does not hold")
            << false << QStringLiteral("ORVA_TEST_PGCAFILE") << QStringLiteral("adına verilmemiş");
        QTest::newRow("an authority that signed nothing of the server's")
            << true << QStringLiteral("ORVA_TEST_PGOTHERCAFILE") << QStringLiteral("imzalanmamış");
        QTest::newRow("the system's authorities, by default") << true << QString() << QStringLiteral("imzalanmamış");
    }
    void serverLinksAreVerifiedOrNotMade()
    {
        QFETCH(bool, rightHost);
        QFETCH(QString, trust);
        QFETCH(QString, refusal);
        // Only PostgreSQL serves a certificate here. Without a server the row is skipped, or it
        // fails when TestDatabase::serverRequired says a server must be present.
        auto db = TestDatabase::create(TestDatabase::Kind::PostgreSql);
        if (!db) {
            if (TestDatabase::serverRequired())
                QFAIL(qPrintable(TestDatabase::skipReason()));
            QSKIP(qPrintable(TestDatabase::skipReason()));
        }
        ConnectionSettings settings = db->settings();
        if (!rightHost)
            settings.host = env("ORVA_TEST_PGWRONGHOST");
        settings.caFile = trust.isEmpty() ? QString() : env(qPrintable(trust));
        // An unset variable would leave an empty host or CA file, and the row would then test the
        // defaults instead of the case it names.
        QVERIFY(!settings.host.isEmpty() && (trust.isEmpty() || !settings.caFile.isEmpty()));
        AccountDatabase account(settings);
        const QString error = errorOf([&] { account.openWithInitialStatement(); });
        if (refusal.isEmpty()) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(account.linkSecurity(), LinkSecurity::Verified);
            // The server's own view of the link.
            const StatementResult tls = account.execute(
                QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"), {}, QString());
            // One row for this backend, with ssl true, shows that the server itself sees TLS on
            // the link.
            QCOMPARE(tls.rows.size(), 1);
            QCOMPARE(tls.rows.first().value(0).toBool(), true);
        } else {
            // On refusal the message must carry the connect-failed prefix, the row's fragment and
            // the fragment about the password not being sent, and the connection must stay closed.
            QVERIFY2(error.startsWith(QStringLiteral("Veritabanına bağlanılamadı.")), qPrintable(error));
            QVERIFY2(error.contains(refusal), qPrintable(error));
            QVERIFY2(error.contains(QStringLiteral("Şifre gönderilmeden")), qPrintable(error));
            QVERIFY(!account.isOpen());
        }
    }

    // A stand-in server that declines encryption, as a server in the middle would: with the
    // connection file as it comes, the password never leaves the workstation; turned off or
    // merely requested, it goes to the stand-in in clear, which shows what the check guards.
    void aServerWithoutTlsNeverGetsThePassword_data()
    {
        // For each protocol: an absent Encryption key and strict must keep the password back,
        // while request and off let it reach the script.
        QTest::addColumn<QByteArray>("server");
        QTest::addColumn<QByteArray>("encryption");
        QTest::addColumn<bool>("passwordSent");
        for (const char *server : {"PostgreSQL", "SQLServer"}) {
            QTest::addRow("%s, no Encryption key", server) << QByteArray(server) << QByteArray() << false;
            QTest::addRow("%s, Encryption=strict", server) << QByteArray(server) << QByteArray("strict") << false;
            QTest::addRow("%s, Encryption=request", server) << QByteArray(server) << QByteArray("request") << true;
            QTest::addRow("%s, Encryption=off", server) << QByteArray(server) << QByteArray("off") << true;
        }
    }
    void aServerWithoutTlsNeverGetsThePassword()
    {
        QFETCH(QByteArray, server);
        QFETCH(QByteArray, encryption);
        QFETCH(bool, passwordSent);
        const bool postgres = server == "PostgreSQL";
        // The PostgreSQL script declines TLS; the TDS script serves SQL Server.
        StandIn standIn(postgres ? QStringLiteral("postgres_without_tls.py") : QStringLiteral("tds_server.py"));
        QVERIFY(standIn.port());
        // The connection file is built as INI text with the script's port and read through
        // ConnectionSettings::parse, so the default of an absent Encryption key is what the tests
        // exercise.
        QByteArray file = "[Database]\nServer=" + server
            + "\nHost=127.0.0.1\nPort=" + QByteArray::number(standIn.port())
            + "\nDatabase=orva\nUser=kimlik\nPassword=Gizli_Parola1\nConnectTimeout=5\n";
        if (!encryption.isEmpty())
            file += "Encryption=" + encryption + '\n';
        const ConnectionSettings settings =
            ConnectionSettings::parse(file, QStringLiteral("Database.ini"), QDir::tempPath());
        AccountDatabase account(settings);
        // open() alone, without the initial statement, is enough to send the login or hold it
        // back.
        const QString error = errorOf([&] { account.open(); });
        // The marker looked for in the script's output when the login arrives: PASSWORD for
        // PostgreSQL, LOGIN7 for SQL Server.
        const QByteArray password = postgres ? "PASSWORD" : "LOGIN7";
        if (passwordSent) {
            // When the password is sent, the link must report Unverified, and the row ends there
            // without checking any error.
            QVERIFY(standIn.printed(password, 10000));
            QCOMPARE(account.linkSecurity(), LinkSecurity::Unverified);
            return;
        }
        QVERIFY2(error.startsWith(QStringLiteral("Veritabanına bağlanılamadı.")), qPrintable(error));
        QVERIFY2(error.contains(postgres ? QStringLiteral("(TLS) sunmuyor") : QStringLiteral("yalnızca şifreli")),
                 qPrintable(error));
        // Waiting for CLOSED first means every line the script printed before closing has been
        // read, so the password check below needs no wait of its own.
        QVERIFY(standIn.printed("CLOSED", 10000));
        QVERIFY2(!standIn.printed(password), "the password reached a server that declined encryption");
    }

    // SQL Server through ODBC and FreeTDS, against a stand-in that does TLS inside the TDS
    // pre-login with the suite's server certificate (127.0.0.1 and localhost): the link is made
    // only when the certificate chains to the trusted file and names the host, and no login
    // (which carries the password) is sent otherwise.
    void sqlServerLinksAreVerifiedOrNotMade_data()
    {
        QTest::addColumn<bool>("rightHost");
        QTest::addColumn<QString>("trust");
        QTest::addColumn<QString>("encryption");
        QTest::addColumn<bool>("linked");
        // Both trust values name environment variables that hold CA file paths.
        const QString suite = QStringLiteral("ORVA_TEST_PGCAFILE");
        const QString other = QStringLiteral("ORVA_TEST_PGOTHERCAFILE");
        QTest::newRow("the authority that signed the certificate, the host it names")
            << true << suite << QStringLiteral("require") << true;
        QTest::newRow("strict, the same") << true << suite << QStringLiteral("strict") << true;
        QTest::newRow("a host name the certificate does not hold")
            << false << suite << QStringLiteral("require") << false;
        QTest::newRow("an authority that signed nothing of the server's")
            << true << other << QStringLiteral("require") << false;
        QTest::newRow("the system's authorities, by default")
            << true << QString() << QStringLiteral("require") << false;
        // The request row pairs the wrong host with the other authority, so a link there shows
        // that neither was checked.
        QTest::newRow("request: encrypted, nothing checked") << false << other << QStringLiteral("request") << true;
    }
    void sqlServerLinksAreVerifiedOrNotMade()
    {
        QFETCH(bool, rightHost);
        QFETCH(QString, trust);
        QFETCH(QString, encryption);
        QFETCH(bool, linked);
        // The script needs the suite's certificate and key. Without ORVA_TEST_PGCERTFILE the test
        // is skipped, or it fails when a server is required.
        if (env("ORVA_TEST_PGCERTFILE").isEmpty()) {
            if (TestDatabase::serverRequired())
                QFAIL("no test certificate: ORVA_TEST_PGCERTFILE is not set");
            QSKIP("no test certificate: ORVA_TEST_PGCERTFILE is not set (tools/with-postgres.sh makes one)");
        }
        StandIn standIn(QStringLiteral("tds_server.py"),
                        {QStringLiteral("--tls"), env("ORVA_TEST_PGCERTFILE"), env("ORVA_TEST_PGKEYFILE")});
        QVERIFY(standIn.port());
        ConnectionSettings settings;
        settings.server = ConnectionSettings::Server::SqlServer;
        settings.host = rightHost ? QStringLiteral("127.0.0.1") : env("ORVA_TEST_PGWRONGHOST");
        settings.port = standIn.port();
        settings.database = QStringLiteral("ORVA");
        settings.user = QStringLiteral("kimlik");
        settings.password = QStringLiteral("Gizli_Parola1");
        settings.encryption = encryption;
        settings.caFile = trust.isEmpty() ? QString() : env(qPrintable(trust));
        settings.connectTimeoutSeconds = 5;
        AccountDatabase account(settings);
        const QString error = errorOf([&] { account.open(); });
        if (linked) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QVERIFY(standIn.printed("LOGIN7", 10000));
            // The expected security follows settings.verifiesServer(), so one branch covers the
            // require, strict and request rows.
            QCOMPARE(account.linkSecurity(),
                     settings.verifiesServer() ? LinkSecurity::Verified : LinkSecurity::Unverified);
            return;
        }
        QVERIFY2(error.startsWith(QStringLiteral("Veritabanına bağlanılamadı.")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("yalnızca şifreli")), qPrintable(error));
        // CLOSED is awaited first so that all earlier output has been read before LOGIN7 is looked
        // for with no wait.
        QVERIFY(standIn.printed("CLOSED", 10000));
        QVERIFY2(!standIn.printed("LOGIN7"), "the login went to a server that was not verified");
    }

    void aLostConnectionIsReportedAndTheNextStatementReconnects()
    {
        QTest::addColumn<TestDatabase::Kind>("kind");
        // Runs on PostgreSQL only; without a server it is skipped, or it fails when a server is
        // required, as in the TLS test.
        auto db = TestDatabase::create(TestDatabase::Kind::PostgreSql);
        if (!db) {
            if (TestDatabase::serverRequired())
                QFAIL(qPrintable(TestDatabase::skipReason()));
            QSKIP(qPrintable(TestDatabase::skipReason()));
        }
        db->addAccount(QStringLiteral("merkez"), QStringLiteral("p"), QStringLiteral("MERKEZ"), QStringLiteral("M"));
        AccountDatabase account(db->settings());
        account.openWithInitialStatement();
        account.loadAccount(QStringLiteral("merkez"), hash("p"));
        // After dropOtherConnections, the save below is expected to fail and to name the server in
        // its message.
        db->dropOtherConnections();

        AccountChanges changes = AccountChanges::forRow(account.DataSource2->row());
        changes.address = QStringLiteral("yeni adres");
        const QString error = errorOf([&] { account.updateAccount(changes); });
        QVERIFY2(error.startsWith(QStringLiteral("Kullanıcı ayarları kaydedilemedi.")), qPrintable(error));
        // The message must name the server kind and host, and ADRES must still be empty in the
        // table.
        QVERIFY2(error.contains(QStringLiteral("PostgreSQL 127.0.0.1")), qPrintable(error));
        QCOMPARE(db->column(QStringLiteral("merkez"), QStringLiteral("ADRES")), QString());
        // The row the program holds is not lost.
        QCOMPARE(account.DataSource2->row().value(QStringLiteral("KURS_ADI")), QStringLiteral("MERKEZ"));

        // Once the server is back, the next statement works again.
        account.updateAccount(changes);
        // The same changes, saved again with no reopen call in between, now reach the table.
        QCOMPARE(db->column(QStringLiteral("merkez"), QStringLiteral("ADRES")), QStringLiteral("yeni adres"));
    }

    // A statement that waits past the time-out of the connection file is stopped with an error
    // that says so, instead of holding the window; the next statement works again. The
    // server-side waits: a lock another session holds (both kinds); and a PostgreSQL server
    // process that stopped answering mid-statement, which cannot stop anything itself.
    void aStatementPastItsTimeOutIsStopped_data()
    {
        // wait selects how the statement is held up. fragment is the expected piece of the
        // time-out message, which differs between SQLite and PostgreSQL.
        QTest::addColumn<TestDatabase::Kind>("kind");
        QTest::addColumn<QString>("wait");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("sqlite, file locked by another program")
            << TestDatabase::Kind::Sqlite << "lock" << QStringLiteral("kilitli");
        QTest::newRow("postgresql, table locked by another session")
            << TestDatabase::Kind::PostgreSql << "lock" << QStringLiteral("yanıt vermedi");
        QTest::newRow("postgresql, server process stopped")
            << TestDatabase::Kind::PostgreSql << "stopped" << QStringLiteral("yanıt vermedi");
    }
    void aStatementPastItsTimeOutIsStopped()
    {
        ORVA_FETCH_DATABASE(db);
        QFETCH(QString, wait);
        QFETCH(QString, fragment);
        db->addAccount(QStringLiteral("merkez"), QStringLiteral("p"), QStringLiteral("MERKEZ"), QStringLiteral("M"));
        ConnectionSettings settings = db->settings();
        // A one-second statement time-out keeps the test short; the elapsed check below expects at
        // least 900 ms.
        settings.statementTimeoutSeconds = 1;
        AccountDatabase account(settings);
        account.openWithInitialStatement();
        account.loadAccount(QStringLiteral("merkez"), hash("p"));
        if (kind == TestDatabase::Kind::PostgreSql) {
            // The server was told the time-out too.
            const StatementResult shown =
                account.execute(QStringLiteral("SELECT current_setting('statement_timeout')"), {}, QString());
            QCOMPARE(shown.rows.size(), 1);
            // PostgreSQL shows one second as 1s.
            QCOMPARE(shown.rows.first().value(0).toString(), QStringLiteral("1s"));
        }

        // If a QVERIFY returns early, the guard resumes a stopped server process and rolls back
        // the admin transaction, so no later test meets a lock or a frozen backend.
        qint64 stoppedProcess = 0;
        auto resume = qScopeGuard([&] {
            if (stoppedProcess)
                ::kill(pid_t(stoppedProcess), SIGCONT);
            if (wait == QLatin1String("lock"))
                db->admin().rollback();
        });
        // The hold sits in an open admin transaction: on SQLite a write that keeps the file
        // locked, on PostgreSQL an exclusive table lock that blocks even reads.
        if (wait == QLatin1String("lock")) {
            QVERIFY(db->admin().transaction());
            db->exec(kind == TestDatabase::Kind::Sqlite
                         ? QStringLiteral("UPDATE KIMLIK_LISANS SET TELEFON = TELEFON")
                         : QStringLiteral("LOCK TABLE KIMLIK_LISANS IN ACCESS EXCLUSIVE MODE"));
        } else {
            // Finds the one other client backend on the database and freezes it with SIGSTOP;
            // exactly one must exist, and it is taken to be the account connection.
            QSqlQuery backend(db->admin());
            QVERIFY(backend.exec(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                                                "AND pid <> pg_backend_pid() AND backend_type = 'client backend'")));
            QVERIFY(backend.next());
            stoppedProcess = backend.value(0).toLongLong();
            QVERIFY(!backend.next());
            QCOMPARE(::kill(pid_t(stoppedProcess), SIGSTOP), 0);
        }

        AccountChanges changes = AccountChanges::forRow(account.DataSource2->row());
        changes.address = QStringLiteral("yeni adres");
        // The save is timed so the elapsed bounds can tell the time-out apart from the test's own
        // limits.
        QElapsedTimer timer;
        timer.start();
        const QString error = errorOf([&] { account.updateAccount(changes); });
        const qint64 elapsed = timer.elapsed();
        QVERIFY2(error.startsWith(QStringLiteral("Kullanıcı ayarları kaydedilemedi.")), qPrintable(error));
        QVERIFY2(error.contains(fragment), qPrintable(error));
        // Ended by the time-out, not by the test's own limit.
        QVERIFY2(elapsed >= 900 && elapsed < 20000, qPrintable(QString::number(elapsed)));
        // What the program holds is not lost.
        QCOMPARE(account.DataSource2->row().value(QStringLiteral("KURS_ADI")), QStringLiteral("MERKEZ"));

        // dismiss stops the guard from releasing the hold a second time; here it is released with
        // each result checked.
        resume.dismiss();
        if (stoppedProcess)
            QCOMPARE(::kill(pid_t(stoppedProcess), SIGCONT), 0);
        else
            QVERIFY(db->admin().rollback());
        // The address is still empty after the release, so the stopped save changed nothing; the
        // next save must then succeed.
        QCOMPARE(db->column(QStringLiteral("merkez"), QStringLiteral("ADRES")), QString());
        account.updateAccount(changes);
        QCOMPARE(db->column(QStringLiteral("merkez"), QStringLiteral("ADRES")), QStringLiteral("yeni adres"));
    }

    // SQL Server through ODBC and FreeTDS: a stand-in that logs the client in and then never
    // answers a statement about the accounts, nor the cancel after it.
    void sqlServerStopsAStatementPastItsTimeOut()
    {
        QProcess server;
        server.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(ORVA_SOURCE_DIR "/account/tests/tds_server.py")});
        QVERIFY(server.waitForStarted(10000));
        // The guard kills the script however the test ends.
        const auto stop = qScopeGuard([&] {
            server.kill();
            server.waitForFinished(5000);
        });
        // The PORT line is read directly, so a wrong first line fails with that line shown.
        QVERIFY(server.waitForReadyRead(15000));
        const QByteArray announced = server.readLine();
        QVERIFY2(announced.startsWith("PORT "), announced.constData());
        ConnectionSettings settings;
        settings.server = ConnectionSettings::Server::SqlServer;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = announced.mid(5).trimmed().toInt();
        settings.database = QStringLiteral("ORVA");
        settings.user = QStringLiteral("kimlik");
        settings.password = QStringLiteral("x");
        // With encryption off the script accepts the login without TLS, so the test reaches the
        // statement itself.
        settings.encryption = QStringLiteral("off");
        settings.connectTimeoutSeconds = 5;
        settings.statementTimeoutSeconds = 1;
        AccountDatabase account(settings);
        QElapsedTimer timer;
        timer.start();
        // The time-out must strike inside openWithInitialStatement, whose account query the script
        // never answers, and within the same window as in the PostgreSQL test.
        const QString error = errorOf([&] { account.openWithInitialStatement(); });
        const qint64 elapsed = timer.elapsed();
        QVERIFY2(error.startsWith(QStringLiteral("Hesap bilgileri okunamadı.")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("yanıt vermedi")), qPrintable(error));
        QVERIFY2(elapsed >= 900 && elapsed < 20000, qPrintable(QString::number(elapsed)));
    }

    // At login the question is whether the configured server answers, not what the desktop
    // thinks of the network.
    void serverReachability_data()
    {
        // sqlite leaves the settings at their defaults; the other rows point PostgreSQL at
        // loopback, or at a name under the reserved .invalid domain, which never resolves.
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("embedded database") << "sqlite" << true;
        QTest::newRow("a server listening on loopback") << "listening" << true;
        QTest::newRow("nobody listens on the port") << "closed" << false;
        QTest::newRow("a host name that does not resolve") << "unknown host" << false;
    }
    void serverReachability()
    {
        QFETCH(QString, server);
        QFETCH(bool, reachable);
        // The listener supplies a free port; the closed row shuts it after the port is recorded,
        // so nothing listens there.
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        ConnectionSettings settings;
        settings.connectTimeoutSeconds = 5;
        if (server != QLatin1String("sqlite")) {
            settings.server = ConnectionSettings::Server::PostgreSql;
            settings.host = server == QLatin1String("unknown host") ? QStringLiteral("sunucu.invalid")
                                                                    : QStringLiteral("127.0.0.1");
            settings.port = listener.serverPort();
        }
        if (server == QLatin1String("closed"))
            listener.close();
        // isInternetConnected is asked about the configured server, so default SQLite settings
        // count as reachable.
        QCOMPARE(isInternetConnected(settings), reachable);
    }

    void embeddedDatabaseIsCreatedOnceWithTheDemoAccount()
    {
        QTemporaryDir folder;
        const ConnectionSettings settings = ConnectionSettings::forProgramFolder(folder.path());
        {
            AccountDatabase account(settings);
            account.openWithInitialStatement();
            // The first open creates the file in the folder, and the demo account must both check
            // and load, with KURS_ADI and MESUL_MUDUR filled.
            QVERIFY(QFile::exists(folder.filePath(QStringLiteral("OrvaKimlik.sqlite"))));
            QCOMPARE(account.ADOQuery1->rowCount(), 0);
            QVERIFY(
                account.checkAccount(AccountDatabase::demoUserName(), PasswordHash(AccountDatabase::demoPassword())));
            account.loadAccount(AccountDatabase::demoUserName(), PasswordHash(AccountDatabase::demoPassword()));
            QVERIFY(!account.DataSource2->row().value(QStringLiteral("KURS_ADI")).isEmpty());
            QVERIFY(!account.DataSource2->row().value(QStringLiteral("MESUL_MUDUR")).isEmpty());
            AccountChanges changes = AccountChanges::forRow(account.DataSource2->row());
            changes.address = QStringLiteral("değişti");
            account.updateAccount(changes);
            // A new table keeps one row a user name.
            QSqlQuery twin(account.connection());
            QVERIFY(twin.prepare(QStringLiteral("INSERT INTO KIMLIK_LISANS (USER_NAME, PASS) VALUES (?, ?)")));
            twin.addBindValue(AccountDatabase::demoUserName());
            twin.addBindValue(hash("başka"));
            QVERIFY2(!twin.exec(), "a second row of the demo user name was stored");
            // The error text must mention UNIQUE, showing that the refusal came from the table's
            // constraint.
            QVERIFY2(twin.lastError().text().contains(QLatin1String("UNIQUE")), qPrintable(twin.lastError().text()));
        }
        // Only the temporary name of a database being created ever sits beside it.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList(QStringLiteral("OrvaKimlik.sqlite")));
        // A second open of the same folder must reuse the file: loading finds exactly one demo
        // row, and it carries the address saved above.
        AccountDatabase again(settings);
        again.openWithInitialStatement();
        again.loadAccount(AccountDatabase::demoUserName(), PasswordHash(AccountDatabase::demoPassword()));
        QCOMPARE(again.ADOQuery1->rowCount(), 1);
        QCOMPARE(again.ADOQuery1->currentRow().value(QStringLiteral("ADRES")), QStringLiteral("değişti"));
    }

    // One missing folder, either as a SQLite file named in the connection file or as the place of
    // the embedded database; each case expects its own fragment.
    void databaseThatCannotBeOpenedSaysWhich_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("connection file names a missing SQLite file")
            << QStringLiteral("yok/hesap.sqlite") << false << QStringLiteral("bulunamadı");
        QTest::newRow("embedded database in a missing folder")
            << QStringLiteral("yok/OrvaKimlik.sqlite") << true << QStringLiteral("oluşturulamadı");
    }
    void databaseThatCannotBeOpenedSaysWhich()
    {
        QFETCH(QString, file);
        QFETCH(bool, embedded);
        QFETCH(QString, fragment);
        QTemporaryDir folder;
        ConnectionSettings settings;
        // The file sits under a folder yok that is never created.
        settings.file = folder.filePath(file);
        settings.embedded = embedded;
        AccountDatabase account(settings);
        const QString error = errorOf([&] { account.openWithInitialStatement(); });
        QVERIFY2(error.contains(fragment), qPrintable(error));
        // The message must name the file or its missing folder, written with native separators.
        QVERIFY2(error.contains(QDir::toNativeSeparators(settings.file))
                     || error.contains(QDir::toNativeSeparators(folder.filePath(QStringLiteral("yok")))),
                 qPrintable(error));
        // A failed open must not create the file.
        QVERIFY(!QFile::exists(settings.file));
    }

    // A server that accepts the connection and never answers, and a port nobody listens on:
    // both end in an error within the connect time-out instead of a hang.
    void unreachableServersFailQuickly_data()
    {
        // server carries the enum as an int; each server kind is tried with a closed port and with
        // a listener that never answers.
        QTest::addColumn<int>("server");
        QTest::addColumn<bool>("silent");
        QTest::newRow("SQL Server, closed port") << int(ConnectionSettings::Server::SqlServer) << false;
        QTest::newRow("SQL Server, silent server") << int(ConnectionSettings::Server::SqlServer) << true;
        QTest::newRow("PostgreSQL, closed port") << int(ConnectionSettings::Server::PostgreSql) << false;
        QTest::newRow("PostgreSQL, silent server") << int(ConnectionSettings::Server::PostgreSql) << true;
    }
    void unreachableServersFailQuickly()
    {
        QFETCH(int, server);
        QFETCH(bool, silent);
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        // The port is read before the listener closes, so the closed rows point at a port just
        // freed.
        const quint16 port = listener.serverPort();
        if (!silent)
            listener.close();
        ConnectionSettings settings;
        settings.server = ConnectionSettings::Server(server);
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = port;
        settings.database = QStringLiteral("ORVA");
        settings.user = QStringLiteral("kimlik");
        settings.password = QStringLiteral("x");
        // Two seconds of connect time-out, against the 12 s bound below.
        settings.connectTimeoutSeconds = 2;
        AccountDatabase account(settings);
        QElapsedTimer timer;
        timer.start();
        const QString error = errorOf([&] { account.openWithInitialStatement(); });
        const qint64 elapsed = timer.elapsed();
        QVERIFY2(error.startsWith(QStringLiteral("Veritabanına bağlanılamadı.")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("127.0.0.1:%1").arg(port)), qPrintable(error));
        // The message must not contain PWD, the ODBC password keyword, so no connection string
        // with its password is repeated in it.
        QVERIFY2(!error.contains(QStringLiteral("PWD")), qPrintable(error));
        // Well inside the default 15 s: the time-out set here is what ended the wait.
        QVERIFY2(elapsed < 12000, qPrintable(QString::number(elapsed)));
        // The failed connection must leave the database closed.
        QVERIFY(!account.isOpen());
    }
};

// QTEST_GUILESS_MAIN runs the test class with a non-GUI application object.
QTEST_GUILESS_MAIN(TestAccountDatabase)
#include "tst_accountdatabase.moc"
