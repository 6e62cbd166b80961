// The program's login on the central server, made by the SQL shipped in docs/: the program works
// through it, no statement the program sends reads another centre's row, and the login can do
// nothing beyond reading the accounts and writing what the account settings write.
#include "AccountDatabase.h"
#include "AccountSettingsTab.h"
#include "Fonts.h"
#include "Frm_Ana_Form.h"
#include "Frm_Ayarlar_Form.h"
#include "Frm_Password_Form.h"
#include "MessageBoxSpy.h"
#include "OrvaApp.h"
#include "PasswordHash.h"
#include "TestDatabases.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {

const QString ownCentre = QStringLiteral("merkez");
// The lock under which this test changes rights on the server's databases (see runScript).
const int rightsLock = 4242;
const QStringList otherCentres = {QStringLiteral("komsu1"), QStringLiteral("komsu2")};

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

QSqlDatabase serverConnection(const QString &name, const QString &database, const QString &user,
                              const QString &password)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(env("ORVA_TEST_PGHOST"));
    db.setPort(env("ORVA_TEST_PGPORT").toInt());
    db.setUserName(user);
    db.setPassword(password);
    db.setDatabaseName(database);
    return db;
}

// The table's rows as text, by ID, every column.
QMap<QString, QStringList> snapshot(QSqlDatabase db)
{
    QMap<QString, QStringList> rows;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT * FROM KIMLIK_LISANS ORDER BY ID")))
        qFatal("snapshot: %s", qPrintable(query.lastError().text()));
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i)
            values.append(query.isNull(i) ? QStringLiteral("<NULL>") : query.value(i).toString());
        rows.insert(query.value(QStringLiteral("user_name")).toString() + u'#' + query.value(0).toString(), values);
    }
    return rows;
}

} // namespace

class TestDatabaseLogin : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    QString m_login;
    QString m_password;
    QString m_bystander; // a role that existed before the login was made
    QString m_otherDatabase; // another database of the server, made before the login
    QString m_serverConnection;

    // Runs a script of docs/sql with psql as the suite's superuser, on the test's database.
    void runScript(const QString &name, const QStringList &variables = {})
    {
        QStringList arguments = {QStringLiteral("-X"),     QStringLiteral("-q"),    QStringLiteral("-h"),
                                 env("ORVA_TEST_PGHOST"),  QStringLiteral("-p"),    env("ORVA_TEST_PGPORT"),
                                 QStringLiteral("-U"),     env("ORVA_TEST_PGUSER"), QStringLiteral("-d"),
                                 m_db->settings().database};
        for (const QString &variable : variables)
            arguments << QStringLiteral("-v") << variable;
        arguments << QStringLiteral("-f") << QStringLiteral(ORVA_SOURCE_DIR "/docs/sql/") + name;
        // The login script changes the rights on every database of the server, and so does the
        // cleanup; two test processes doing either at once (the suite runs this test on two
        // platforms side by side) would change the same rows under each other, so they take
        // turns, by a lock in a database both see.
        const QString lockName = QStringLiteral("script-lock");
        QSqlDatabase lock = serverConnection(lockName, QStringLiteral("postgres"), env("ORVA_TEST_PGUSER"),
                                             env("ORVA_TEST_PGPASSWORD"));
        QVERIFY2(lock.open(), qPrintable(lock.lastError().text()));
        QVERIFY(QSqlQuery(lock).exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(rightsLock)));
        QProcess psql;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PGPASSWORD"), env("ORVA_TEST_PGPASSWORD"));
        psql.setProcessEnvironment(environment);
        psql.start(env("ORVA_TEST_PGBIN") + QStringLiteral("/psql"), arguments);
        const bool finished = psql.waitForFinished(60000);
        lock.close();
        lock = QSqlDatabase();
        QSqlDatabase::removeDatabase(lockName);
        QVERIFY2(finished, qPrintable(psql.errorString()));
        QVERIFY2(psql.exitStatus() == QProcess::NormalExit && psql.exitCode() == 0,
                 psql.readAllStandardError().constData());
    }

    // A database with three centres in the table the shipped SQL makes, a table the program has
    // no business with, an extra column of the vendor's in KIMLIK_LISANS, a role of someone
    // else's, and the program's login made by the shipped SQL.
    void setUpServer()
    {
        m_db = TestDatabase::create(TestDatabase::Kind::PostgreSql);
        if (!m_db) {
            if (TestDatabase::serverRequired())
                QFAIL(qPrintable(TestDatabase::skipReason()));
            QSKIP(qPrintable(TestDatabase::skipReason()));
        }
        m_db->exec(QStringLiteral("DROP TABLE KIMLIK_LISANS"));
        runScript(QStringLiteral("postgresql-table.sql"));
        if (QTest::currentTestFailed())
            return;
        m_db->addAccount(ownCentre, QStringLiteral("Parola_1"), QStringLiteral("MERKEZ İLK YARDIM"),
                         QStringLiteral("Ayşe Yılmaz"));
        m_db->addAccount(otherCentres[0], QStringLiteral("k1"), QStringLiteral("KOMŞU BİR"), QStringLiteral("Ali"));
        m_db->addAccount(otherCentres[1], QStringLiteral("k2"), QStringLiteral("KOMŞU İKİ"), QStringLiteral("Veli"));
        m_db->exec(QStringLiteral("ALTER TABLE KIMLIK_LISANS ADD COLUMN LISANS_BITIS DATE DEFAULT DATE '2030-01-01'"));
        m_db->exec(QStringLiteral("CREATE TABLE FATURA (ID INTEGER PRIMARY KEY, TUTAR NUMERIC)"));
        m_db->exec(QStringLiteral("INSERT INTO FATURA VALUES (1, 1500)"));

        // Someone else's role, then another database of the server as a new one is: every role
        // may connect there and make temporary tables, through PUBLIC.
        const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(12);
        m_bystander = QStringLiteral("baska_rol_") + tag;
        m_db->exec(QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD '%2'").arg(m_bystander, m_bystander));
        m_otherDatabase = QStringLiteral("baska_vt_") + tag;
        m_db->exec(QStringLiteral("CREATE DATABASE ") + m_otherDatabase);
        m_login = QStringLiteral("orva_kimlik_") + tag;
        m_password = QStringLiteral("Sifre-") + tag;
        runScript(QStringLiteral("postgresql-login.sql"),
                  {QStringLiteral("login=") + m_login, QStringLiteral("password=") + m_password});
    }

    ConnectionSettings loginSettings() const
    {
        ConnectionSettings settings = m_db->settings();
        settings.user = m_login;
        settings.password = m_password;
        return settings;
    }

    void writeConnectionFile(const QString &folder) const
    {
        const ConnectionSettings settings = loginSettings();
        QFile file(QDir(folder).filePath(ConnectionSettings::fileName()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[Database]\nServer=PostgreSQL\nHost=%1\nPort=%2\nDatabase=%3\nUser=%4\n"
                                  "Password=%5\nCAFile=%6\n")
                       .arg(settings.host)
                       .arg(settings.port)
                       .arg(settings.database, settings.user, settings.password, settings.caFile)
                       .toUtf8());
    }

    // What the login sent, in order, from the server's log.
    QStringList loggedStatements() const
    {
        QFile log(env("ORVA_TEST_PGLOG"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        const QString marker = QStringLiteral(" %1@%2 LOG:  statement: ").arg(m_login, m_db->settings().database);
        QStringList statements;
        for (const QByteArray &line : log.readAll().split('\n')) {
            const QString text = QString::fromUtf8(line);
            const qsizetype at = text.indexOf(marker);
            if (at >= 0)
                statements.append(text.mid(at + marker.size()));
        }
        return statements;
    }

private Q_SLOTS:
    void initTestCase()
    {
        Fonts::registerWindowFonts();
        OrvaApp::setTitle(QStringLiteral("Orva Zidizi Yazdırma Program V.:1.1"));
    }

    void cleanup()
    {
        OrvaApp::setProgramFolder(QString());
        OrvaApp::clearTerminated();
        const QString database = m_db ? m_db->settings().database : QString();
        m_db.reset(); // drops the database, and with it every grant inside it
        {
            QSqlDatabase server = serverConnection(QStringLiteral("role-cleanup"), QStringLiteral("postgres"),
                                                   env("ORVA_TEST_PGUSER"), env("ORVA_TEST_PGPASSWORD"));
            // Released when the connection closes.
            if (server.open())
                QSqlQuery(server).exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(rightsLock));
            if (!m_otherDatabase.isEmpty() && server.open())
                QSqlQuery(server).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_otherDatabase));
            // The roles hold rights on the server's other databases too, which DROP OWNED takes.
            for (const QString &role : {m_login, m_bystander}) {
                if (!role.isEmpty() && server.open()) {
                    QSqlQuery(server).exec(QStringLiteral("DROP OWNED BY \"%1\"").arg(role));
                    QSqlQuery(server).exec(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(role));
                }
            }
            server.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("role-cleanup"));
        m_login.clear();
        m_bystander.clear();
        m_otherDatabase.clear();
    }

    // The whole program through the login: start, a wrong and a right password, the account
    // settings saved without and with a new password. The server logs every statement of the
    // login; each is then run again, from the same starting rows, and none may give or touch a
    // row of another centre.
    void noStatementReadsAnotherCentresRow()
    {
        setUpServer();
        if (QTest::currentTestFailed() || !m_db)
            return;
        if (env("ORVA_TEST_PGLOG").isEmpty())
            QSKIP("no server log (tools/with-postgres.sh gives it)");
        m_db->exec(QStringLiteral("ALTER ROLE \"%1\" SET log_statement = 'all'").arg(m_login));
        const QMap<QString, QStringList> before = snapshot(m_db->admin());

        QTemporaryDir folder;
        writeConnectionFile(folder.path());
        OrvaApp::setProgramFolder(folder.path());
        MessageBoxSpy spy;
        {
            TAna_Form mainWindow;
            QPointer<TPassword_Form> login = new TPassword_Form(*mainWindow.account, &mainWindow);
            login->show();
            QVERIFY(QTest::qWaitForWindowExposed(login));
            login->JvEdit1->setText(ownCentre);
            login->JvEdit2->setText(QStringLiteral("yanlış"));
            QTest::mouseClick(login->JvBitBtn1, Qt::LeftButton);
            QCOMPARE(spy.texts(), QStringList(AccountDatabase::wrongCredentialsMessage()));
            login->JvEdit2->setText(QStringLiteral("Parola_1"));
            QTest::mouseClick(login->JvBitBtn1, Qt::LeftButton);
            QTRY_VERIFY(login.isNull());
            QVERIFY(mainWindow.isVisible());
            // The windows show what they always showed.
            QCOMPARE(mainWindow.cxDBLabel1->text(), QStringLiteral("MERKEZ İLK YARDIM"));
            QCOMPARE(mainWindow.cxDBLabel2->text(), QStringLiteral("Ayşe Yılmaz"));

            spy.clear();
            QPointer<TAyarlar_Form> settings = new TAyarlar_Form(&mainWindow, mainWindow.account);
            settings->show();
            QVERIFY(QTest::qWaitForWindowExposed(settings));
            auto *tab = static_cast<AccountSettingsTab *>(settings->PageControl1->widget(1));
            settings->PageControl1->setCurrentIndex(1);
            QCOMPARE(tab->cxTextEdit1->text(), QStringLiteral("MERKEZ İLK YARDIM"));
            tab->cxTextEdit3->setText(QStringLiteral("Gül Sok. No: 3 'Arka'"));
            QTest::mouseClick(tab->Button1, Qt::LeftButton);
            tab->Edit1->setText(QStringLiteral("Yeni_Parola2"));
            tab->Edit2->setText(QStringLiteral("Yeni_Parola2"));
            QTest::mouseClick(tab->Button1, Qt::LeftButton);
            QCOMPARE(spy.texts(), QStringList(2, QStringLiteral("Kullanıcı Ayarları Kayıt Edildi!")));
            settings->close();
            QTRY_VERIFY(settings.isNull());
            QCOMPARE(mainWindow.cxDBLabel1->text(), QStringLiteral("MERKEZ İLK YARDIM"));
        }
        QCOMPARE(m_db->column(ownCentre, QStringLiteral("ADRES")), QStringLiteral("Gül Sok. No: 3 'Arka'"));
        QCOMPARE(m_db->column(ownCentre, QStringLiteral("PASS")), PasswordHash(QStringLiteral("Yeni_Parola2")));

        // The server writes its log as it goes; the last statement of the run is the reload.
        QStringList statements;
        QTRY_VERIFY_WITH_TIMEOUT((statements = loggedStatements()).filter(QStringLiteral("EXECUTE")).size() >= 6,
                                 10000);

        const QString replayName = QStringLiteral("replay");
        {
            QSqlDatabase replay = serverConnection(replayName, m_db->settings().database, env("ORVA_TEST_PGUSER"),
                                                   env("ORVA_TEST_PGPASSWORD"));
            QVERIFY(replay.open());
            QSqlQuery run(replay);
            QVERIFY(run.exec(QStringLiteral("BEGIN")));
            // Back to the rows the program started from.
            QVERIFY(run.exec(QStringLiteral("DELETE FROM KIMLIK_LISANS")));
            QSqlQuery original(m_db->admin());
            QVERIFY(original.exec(QStringLiteral("SELECT * FROM KIMLIK_LISANS WHERE FALSE")));
            const QSqlRecord columns = original.record();
            for (const QStringList &row : before) {
                QStringList names;
                QStringList placeholders;
                for (int i = 0; i < columns.count(); ++i) {
                    names.append(columns.fieldName(i));
                    placeholders.append(QStringLiteral("?"));
                }
                QSqlQuery insert(replay);
                QVERIFY(
                    insert.prepare(QStringLiteral("INSERT INTO KIMLIK_LISANS (%1) OVERRIDING SYSTEM VALUE VALUES (%2)")
                                       .arg(names.join(u','), placeholders.join(u','))));
                for (const QString &value : row)
                    insert.addBindValue(value == QLatin1String("<NULL>") ? QVariant() : QVariant(value));
                QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
            }
            QCOMPARE(snapshot(replay), before);

            // Which prepared statement names KIMLIK_LISANS, and which of them update it.
            QSet<QString> accountStatements;
            QSet<QString> updateStatements;
            for (const QString &statement : statements) {
                static const QRegularExpression update(QStringLiteral("^PREPARE (\\S+) AS UPDATE KIMLIK_LISANS"),
                                                       QRegularExpression::CaseInsensitiveOption);
                const QRegularExpressionMatch match = update.match(statement);
                if (match.hasMatch())
                    updateStatements.insert(match.captured(1));
            }
            static const QRegularExpression prepare(QStringLiteral("^PREPARE (\\S+) AS (.*)$"));
            static const QRegularExpression execute(QStringLiteral("^EXECUTE (\\S+)"));
            int readingStatements = 0;
            int updates = 0;
            QString transaction; // the last transaction control statement the program sent
            for (const QString &statement : statements) {
                // The replay runs inside a transaction of its own, so the program's BEGIN and
                // COMMIT are not run again; every update of the program must lie between them.
                if (statement == QLatin1String("BEGIN") || statement == QLatin1String("COMMIT")
                    || statement == QLatin1String("ROLLBACK")) {
                    QVERIFY2(transaction != statement, qPrintable(statements.join(u'\n')));
                    transaction = statement;
                    continue;
                }
                if (statement.contains(QLatin1String("UPDATE KIMLIK_LISANS"), Qt::CaseInsensitive)
                    || (statement.startsWith(QLatin1String("EXECUTE"))
                        && updateStatements.contains(statement.section(u' ', 1, 1)))) {
                    QVERIFY2(transaction == QLatin1String("BEGIN"),
                             qPrintable(QStringLiteral("an update outside a transaction: ") + statement));
                    if (statement.startsWith(QLatin1String("EXECUTE")))
                        ++updates;
                }
                const QRegularExpressionMatch prepared = prepare.match(statement);
                if (prepared.hasMatch()
                    && prepared.captured(2).contains(QLatin1String("KIMLIK_LISANS"), Qt::CaseInsensitive))
                    accountStatements.insert(prepared.captured(1));
                const QRegularExpressionMatch executed = execute.match(statement);
                const bool aboutAccounts = statement.contains(QLatin1String("KIMLIK_LISANS"), Qt::CaseInsensitive)
                    || (executed.hasMatch() && accountStatements.contains(executed.captured(1)));

                QSqlQuery step(replay);
                QVERIFY2(step.exec(statement), qPrintable(statement + u'\n' + step.lastError().text()));
                if (step.isSelect() && aboutAccounts) {
                    ++readingStatements;
                    const int userName = step.record().indexOf(QStringLiteral("user_name"));
                    bool any = false;
                    while (step.next()) {
                        any = true;
                        QVERIFY2(userName >= 0,
                                 qPrintable(QStringLiteral("rows of the accounts that name no centre: ") + statement));
                        QVERIFY2(step.value(userName).toString() == ownCentre,
                                 qPrintable(QStringLiteral("another centre's row (%1) from: %2")
                                                .arg(step.value(userName).toString(), statement)));
                    }
                    Q_UNUSED(any)
                }
                // No statement changes another centre's row either.
                const QMap<QString, QStringList> now = snapshot(replay);
                for (auto it = before.begin(); it != before.end(); ++it) {
                    if (!it.key().startsWith(ownCentre + u'#'))
                        QVERIFY2(now.value(it.key()) == it.value(), qPrintable(statement));
                }
            }
            QVERIFY(run.exec(QStringLiteral("ROLLBACK")));
            // The start, the check, the load, and the reloads after each save: none reads vacuously.
            QVERIFY2(readingStatements >= 5, qPrintable(statements.join(u'\n')));
            // Both saves, each committed.
            QCOMPARE(updates, 2);
            QCOMPARE(transaction, QStringLiteral("COMMIT"));
            replay.close();
        }
        QSqlDatabase::removeDatabase(replayName);
    }

    // The table the shipped SQL makes holds one row a user name, whoever inserts it.
    void theShippedTableKeepsOneRowAUserName()
    {
        setUpServer();
        if (QTest::currentTestFailed() || !m_db)
            return;
        QSqlQuery twin(m_db->admin());
        QVERIFY(twin.prepare(QStringLiteral("INSERT INTO KIMLIK_LISANS (USER_NAME, PASS) VALUES (?, ?)")));
        twin.addBindValue(ownCentre);
        twin.addBindValue(PasswordHash(QStringLiteral("başka")));
        QVERIFY2(!twin.exec(), "a second row of a user name was stored");
        QCOMPARE(twin.lastError().nativeErrorCode(), QStringLiteral("23505")); // unique_violation
        QCOMPARE(m_db->rowCount(ownCentre), 1);
    }

    // The server's other databases: the login can neither connect to them nor make temporary
    // tables there, while a role that was there before the login was made keeps both.
    void theLoginReachesNoOtherDatabase()
    {
        setUpServer();
        if (QTest::currentTestFailed() || !m_db)
            return;
        const struct
        {
            QString role, password, database;
            bool allowed;
        } cases[] = {
            {m_login, m_password, m_otherDatabase, false},
            {m_login, m_password, QStringLiteral("postgres"), false},
            {m_bystander, m_bystander, m_otherDatabase, true},
        };
        for (const auto &c : cases) {
            const QString name = QStringLiteral("other-database");
            {
                QSqlDatabase other = serverConnection(name, c.database, c.role, c.password);
                const bool connected = other.open();
                QVERIFY2(connected == c.allowed,
                         qPrintable(c.role + u' ' + c.database + u' ' + other.lastError().text()));
                if (!connected)
                    QVERIFY2(other.lastError().text().contains(QLatin1String("permission denied for database")),
                             qPrintable(other.lastError().text()));
                else
                    QVERIFY2(QSqlQuery(other).exec(QStringLiteral("CREATE TEMPORARY TABLE GECICI (A INTEGER)")),
                             qPrintable(c.role));
                other.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
        // The login's rights as the server holds them: CONNECT on the accounts database alone,
        // TEMP nowhere.
        QSqlQuery rights(m_db->admin());
        QVERIFY(rights.prepare(QStringLiteral(
            "SELECT datname, has_database_privilege(?, datname, 'CONNECT'), has_database_privilege(?, datname, "
            "'TEMP') FROM pg_database WHERE datname IN ('postgres', 'template1', ?, current_database())")));
        rights.addBindValue(m_login);
        rights.addBindValue(m_login);
        rights.addBindValue(m_otherDatabase);
        QVERIFY2(rights.exec(), qPrintable(rights.lastError().text()));
        QStringList seen;
        while (rights.next()) {
            const QString database = rights.value(0).toString();
            seen.append(database);
            QCOMPARE(rights.value(1).toBool(), database == m_db->settings().database);
            QCOMPARE(rights.value(2).toBool(), false);
        }
        QCOMPARE(seen.size(), 4);
    }

    // Everything the login must not do fails on the server, and nothing changed.
    void theLoginCanDoNothingElse_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("allowed");
        const struct
        {
            const char *name, *statement;
            bool allowed;
        } cases[] = {
            {"read the account columns", "SELECT ID, USER_NAME, PASS, KURS_ADI, MAIL_ADRESS FROM KIMLIK_LISANS", true},
            {"write the settings' columns",
             "UPDATE KIMLIK_LISANS SET ADRES = ADRES, TELEFON = TELEFON, PASS = PASS WHERE USER_NAME = 'merkez'", true},
            {"write them keyed as the program does",
             "UPDATE KIMLIK_LISANS SET ADRES = ADRES WHERE ID = 1 AND PASS = PASS", true},
            {"read a column the program does not use", "SELECT * FROM KIMLIK_LISANS", false},
            {"read another table", "SELECT * FROM FATURA", false},
            {"insert an account", "INSERT INTO KIMLIK_LISANS (USER_NAME) VALUES ('yeni')", false},
            {"delete accounts", "DELETE FROM KIMLIK_LISANS", false},
            {"rename a centre", "UPDATE KIMLIK_LISANS SET KURS_ADI = 'BAŞKA' WHERE USER_NAME = 'merkez'", false},
            {"change a user name", "UPDATE KIMLIK_LISANS SET USER_NAME = 'x' WHERE USER_NAME = 'merkez'", false},
            {"empty the table", "TRUNCATE KIMLIK_LISANS", false},
            {"alter the table", "ALTER TABLE KIMLIK_LISANS ADD COLUMN X INTEGER", false},
            {"drop the table", "DROP TABLE KIMLIK_LISANS", false},
            {"create a table", "CREATE TABLE YENI (A INTEGER)", false},
            {"create a temporary table", "CREATE TEMPORARY TABLE GECICI (A INTEGER)", false},
            {"grant itself more", "GRANT SELECT ON FATURA TO PUBLIC", false},
        };
        for (const auto &c : cases)
            QTest::newRow(c.name) << QString::fromUtf8(c.statement) << c.allowed;
    }
    void theLoginCanDoNothingElse()
    {
        QFETCH(QString, statement);
        QFETCH(bool, allowed);
        setUpServer();
        if (QTest::currentTestFailed() || !m_db)
            return;
        const QMap<QString, QStringList> before = snapshot(m_db->admin());
        const QString name = QStringLiteral("as-login");
        {
            QSqlDatabase asLogin = serverConnection(name, m_db->settings().database, m_login, m_password);
            QVERIFY2(asLogin.open(), qPrintable(asLogin.lastError().text()));
            QSqlQuery query(asLogin);
            const bool ran = query.exec(statement);
            QVERIFY2(ran == allowed, qPrintable(query.lastError().text()));
            if (!ran)
                QVERIFY2(query.lastError().text().contains(QLatin1String("permission denied"))
                             || query.lastError().text().contains(QLatin1String("must be owner")),
                         qPrintable(query.lastError().text()));
            asLogin.close();
        }
        QSqlDatabase::removeDatabase(name);
        QCOMPARE(snapshot(m_db->admin()), before);
        QSqlQuery bills(m_db->admin());
        QVERIFY(bills.exec(QStringLiteral("SELECT COUNT(*) FROM FATURA")) && bills.next());
        QCOMPARE(bills.value(0).toInt(), 1);
    }
};

QTEST_MAIN(TestDatabaseLogin)
#include "tst_database_login.moc"
