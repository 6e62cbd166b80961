#pragma once

#include "ConnectionSettings.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Real account databases for tests: a fresh SQLite file, or a fresh database on the
// PostgreSQL server whose address tools/run-tests.sh passes in ORVA_TEST_PGHOST, ORVA_TEST_PGPORT,
// ORVA_TEST_PGUSER and ORVA_TEST_PGPASSWORD; the program reaches it over TLS verified against
// ORVA_TEST_PGCAFILE. Each instance has a database of its own, with the account table and no
// row, and drops it when it goes.
class TestDatabase
{
public:
    enum class Kind { Sqlite, PostgreSql };

    // Null (with skipReason() set) when KIND is PostgreSQL and no server was given; when
    // ORVA_TEST_REQUIRE_PG is set, a missing server is a failure instead (failReason()).
    static std::unique_ptr<TestDatabase> create(Kind kind);
    static QString skipReason();
    static bool serverRequired();

    ~TestDatabase();

    const ConnectionSettings &settings() const { return m_settings; }
    // A connection of the test's own, beside the program's.
    QSqlDatabase admin() const;

    // The account table as servers made before USER_NAME was unique have it: two centres may
    // share a user name. With IDISKEY false, ID is a plain integer that rows may share too.
    void recreateTableAsOlderServersHaveIt(bool idIsKey = true);
    void addAccount(const QString &userName, const QString &password, const QString &centre, const QString &manager,
                    const QString &address = {});
    // Runs SQL on the test's own connection; fails the test loudly when it fails.
    void exec(const QString &sql, const QVariantList &values = {});
    QString column(const QString &userName, const QString &column);
    bool columnIsNull(const QString &userName, const QString &column);
    int rowCount(const QString &userName);
    // Ends every other session of this database on the server, as a server restart would.
    void dropOtherConnections();

private:
    TestDatabase() = default;

    Kind m_kind = Kind::Sqlite;
    ConnectionSettings m_settings;
    QString m_adminName;
    QString m_serverAdminName;
    std::unique_ptr<QTemporaryDir> m_folder;
};

Q_DECLARE_METATYPE(TestDatabase::Kind)

// Adds the rows "sqlite" and "postgresql" to a data-driven test, column "kind".
void addDatabaseRows();

// Declares DB, a fresh database of the row's kind; skips (or fails, when the server is
// required) a PostgreSQL row without a server.
#define ORVA_FETCH_DATABASE(db)                                                                                        \
    QFETCH(TestDatabase::Kind, kind);                                                                                  \
    std::unique_ptr<TestDatabase> db = TestDatabase::create(kind);                                                     \
    if (!db) {                                                                                                         \
        if (TestDatabase::serverRequired())                                                                            \
            QFAIL(qPrintable(TestDatabase::skipReason()));                                                             \
        QSKIP(qPrintable(TestDatabase::skipReason()));                                                                 \
    }
