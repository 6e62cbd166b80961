/*
 * Provides throwaway account databases for tests. create picks a uniquely tagged connection name,
 * then makes either an SQLite file in a temporary folder or a new PostgreSQL database, created
 * through a second connection to the server's postgres database, and writes the account table into
 * it. admin() reopens the test's own connection on demand and is shared by exec, column,
 * columnIsNull and rowCount; every failure throws std::runtime_error. The destructor closes and
 * removes the admin connection, then drops the PostgreSQL database through the server connection.
 */
#include "TestDatabases.h"

#include "AccountDatabase.h"
#include "PasswordHash.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

#include <stdexcept>

namespace {

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

// Without VALUES the SQL runs unprepared; with them it is prepared and the values are bound by
// position in list order. Any failure throws with the SQL and the driver's error in the message.
void run(QSqlDatabase database, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(database);
    if (values.isEmpty()) {
        // PostgreSQL cannot prepare DDL.
        if (!query.exec(sql))
            throw std::runtime_error(
                (QStringLiteral("exec: ") + sql + QStringLiteral(": ") + query.lastError().text()).toStdString());
        return;
    }
    if (!query.prepare(sql))
        throw std::runtime_error(
            (QStringLiteral("prepare: ") + sql + QStringLiteral(": ") + query.lastError().text()).toStdString());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw std::runtime_error(
            (QStringLiteral("exec: ") + sql + QStringLiteral(": ") + query.lastError().text()).toStdString());
}

// Throws when the server cannot be opened, so once the host variable is set create fails loudly
// instead of returning null.
QSqlDatabase postgres(const QString &connectionName, const QString &database)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(env("ORVA_TEST_PGHOST"));
    db.setPort(env("ORVA_TEST_PGPORT").toInt());
    db.setUserName(env("ORVA_TEST_PGUSER"));
    db.setPassword(env("ORVA_TEST_PGPASSWORD"));
    db.setDatabaseName(database);
    if (!db.open())
        throw std::runtime_error(
            (QStringLiteral("cannot reach the test server: ") + db.lastError().text()).toStdString());
    return db;
}

} // namespace

QString TestDatabase::skipReason()
{
    return QStringLiteral("no PostgreSQL test server: ORVA_TEST_PGHOST is not set (tools/run-tests.sh starts one)");
}

bool TestDatabase::serverRequired()
{
    // Any non-empty value counts, so even "0" makes a missing server a failure.
    return !env("ORVA_TEST_REQUIRE_PG").isEmpty();
}

std::unique_ptr<TestDatabase> TestDatabase::create(Kind kind)
{
    std::unique_ptr<TestDatabase> result(new TestDatabase);
    result->m_kind = kind;
    // Id128 gives 32 hex digits without braces; the first 16 make the connection and database
    // names unique to this instance.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(16);
    result->m_adminName = QStringLiteral("test-admin-") + tag;
    // The SQLite branch needs no environment, so this kind never returns null.
    if (kind == Kind::Sqlite) {
        result->m_folder = std::make_unique<QTemporaryDir>();
        result->m_settings.server = ConnectionSettings::Server::Sqlite;
        result->m_settings.file = result->m_folder->filePath(QStringLiteral("accounts.sqlite"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), result->m_adminName);
        db.setDatabaseName(result->m_settings.file);
        if (!db.open())
            throw std::runtime_error("cannot create the SQLite test database");
        run(db, AccountDatabase::tableDefinition(ConnectionSettings::Server::Sqlite));
        return result;
    }
    // This null is what the header's fetch macro turns into a skip or a failure.
    if (env("ORVA_TEST_PGHOST").isEmpty())
        return nullptr;
    // Lower-cased because PostgreSQL folds unquoted identifiers to lower case, and both CREATE and
    // the destructor's DROP use the name unquoted.
    const QString name = QStringLiteral("orva_test_") + tag.toLower();
    result->m_serverAdminName = QStringLiteral("test-server-") + tag;
    // CREATE DATABASE runs from a connection to the postgres database; that connection stays
    // registered so the destructor can drop the new database.
    QSqlDatabase server = postgres(result->m_serverAdminName, QStringLiteral("postgres"));
    run(server, QStringLiteral("CREATE DATABASE ") + name);
    result->m_settings.server = ConnectionSettings::Server::PostgreSql;
    result->m_settings.host = env("ORVA_TEST_PGHOST");
    result->m_settings.port = env("ORVA_TEST_PGPORT").toInt();
    result->m_settings.user = env("ORVA_TEST_PGUSER");
    result->m_settings.password = env("ORVA_TEST_PGPASSWORD");
    result->m_settings.database = name;
    // The server lets in TLS only; the program verifies it against the suite's own authority.
    result->m_settings.caFile = env("ORVA_TEST_PGCAFILE");
    // The admin connection opens the new database itself and creates the table there.
    run(postgres(result->m_adminName, name), AccountDatabase::tableDefinition(ConnectionSettings::Server::PostgreSql));
    return result;
}

TestDatabase::~TestDatabase()
{
    // database(name, false) fetches without opening; the temporary handle is gone before
    // removeDatabase, as Qt expects when a connection is removed.
    QSqlDatabase::database(m_adminName, false).close();
    QSqlDatabase::removeDatabase(m_adminName);
    if (m_kind == Kind::PostgreSql) {
        {
            QSqlDatabase server = QSqlDatabase::database(m_serverAdminName, false);
            QSqlQuery query(server);
            // FORCE also ends sessions still in the database, such as the program's own; the
            // result is not checked.
            query.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_settings.database));
            server.close();
        }
        QSqlDatabase::removeDatabase(m_serverAdminName);
    }
}

QSqlDatabase TestDatabase::admin() const
{
    QSqlDatabase db = QSqlDatabase::database(m_adminName, false);
    // Reopens when the connection was closed; throws when that fails.
    if (!db.isOpen() && !db.open())
        throw std::runtime_error((QStringLiteral("test connection: ") + db.lastError().text()).toStdString());
    return db;
}

void TestDatabase::exec(const QString &sql, const QVariantList &values)
{
    run(admin(), sql, values);
}

// Drops the table create made and rebuilds it with no unique USER_NAME; ID is an auto-numbered key
// by default, or with IDISKEY false a plain integer that addAccount leaves unset.
void TestDatabase::recreateTableAsOlderServersHaveIt(bool idIsKey)
{
    QString id = QStringLiteral("INTEGER");
    if (idIsKey)
        id = m_kind == Kind::Sqlite ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                                    : QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    exec(QStringLiteral("DROP TABLE KIMLIK_LISANS"));
    exec(QStringLiteral("CREATE TABLE KIMLIK_LISANS (ID %1, USER_NAME VARCHAR(20), PASS VARCHAR(256), "
                        "KURS_ADI VARCHAR(150), MESUL_MUDUR VARCHAR(40), ADRES VARCHAR(150), TELEFON VARCHAR(15), "
                        "IL_SAG_MUD1 VARCHAR(40), IL_SAG_MUD2 VARCHAR(40), IL_SAG_MUD3 VARCHAR(40), "
                        "MAIL_ADRESS VARCHAR(50))")
             .arg(id));
}

void TestDatabase::addAccount(const QString &userName, const QString &password, const QString &centre,
                              const QString &manager, const QString &address)
{
    // A null user name is stored as empty text, not NULL; the password goes in as PasswordHash,
    // and the last five columns get fixed sample values.
    exec(QStringLiteral(
             "INSERT INTO KIMLIK_LISANS (USER_NAME, PASS, KURS_ADI, MESUL_MUDUR, ADRES, TELEFON, IL_SAG_MUD1, "
             "IL_SAG_MUD2, IL_SAG_MUD3, MAIL_ADRESS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {userName.isNull() ? QString(QLatin1String("")) : userName, PasswordHash(password), centre, manager, address,
          QStringLiteral("0312 111 22 33"), QStringLiteral("Dr. Ali Veli"), QStringLiteral("İl Sağlık Müdürü"),
          QStringLiteral("Üçüncü satır"), QStringLiteral("merkez@example.org")});
}

QString TestDatabase::column(const QString &userName, const QString &column)
{
    QSqlQuery query(admin());
    // COLUMN is pasted into the SQL text, so it has to be a column name; the user name is bound.
    // Only the first matching row is read, and no row throws.
    query.prepare(QStringLiteral("SELECT %1 FROM KIMLIK_LISANS WHERE USER_NAME = ?").arg(column));
    query.addBindValue(userName);
    if (!query.exec() || !query.next())
        throw std::runtime_error(
            (QStringLiteral("no row for ") + userName + QStringLiteral(": ") + query.lastError().text()).toStdString());
    return query.value(0).toString();
}

bool TestDatabase::columnIsNull(const QString &userName, const QString &column)
{
    QSqlQuery query(admin());
    query.prepare(QStringLiteral("SELECT %1 FROM KIMLIK_LISANS WHERE USER_NAME = ?").arg(column));
    query.addBindValue(userName);
    if (!query.exec() || !query.next())
        throw std::runtime_error((QStringLiteral("no row for ") + userName).toStdString());
    // Tells NULL apart from empty text, which column() returns alike.
    return query.isNull(0);
}

int TestDatabase::rowCount(const QString &userName)
{
    QSqlQuery query(admin());
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM KIMLIK_LISANS WHERE USER_NAME = ?"));
    query.addBindValue(userName);
    if (!query.exec() || !query.next())
        throw std::runtime_error("count failed");
    return query.value(0).toInt();
}

void TestDatabase::dropOtherConnections()
{
    if (m_kind != Kind::PostgreSql)
        return;
    // Terminates every session on this database except this admin connection, the program's
    // included, so its next statement meets a dead link.
    exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                        "AND pid <> pg_backend_pid()"));
}

// The row names become the data tags shown in the test output.
void addDatabaseRows()
{
    QTest::addColumn<TestDatabase::Kind>("kind");
    QTest::newRow("sqlite") << TestDatabase::Kind::Sqlite;
    QTest::newRow("postgresql") << TestDatabase::Kind::PostgreSql;
}
