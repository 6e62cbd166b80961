#pragma once

#include "AccountRow.h"
#include "ConnectionSettings.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QVariantList>

#include <chrono>
#include <optional>

class AccountDatabase;

// The account query: a statement with its bound values and, while open, every row of its
// result, fetched in full when it opens so that its row count is exact.
class AccountQuery : public QObject
{
    Q_OBJECT

public:
    AccountQuery(AccountDatabase &database, QObject *parent = nullptr);

    void setStatement(const QString &statement, const QVariantList &values = {});
    const QString &statement() const { return m_statement; }
    const QVariantList &boundValues() const { return m_values; }

    // Runs the statement; does nothing when the query is open already. Throws OrvaError and
    // leaves the query closed when the statement fails.
    void open();
    void close();
    bool isOpen() const { return m_open; }
    int rowCount() const { return m_rows.size(); }
    const QList<AccountRow> &rows() const { return m_rows; }
    // The first row of the result; empty while the query is closed or holds no row.
    AccountRow currentRow() const;

Q_SIGNALS:
    void changed();

private:
    AccountDatabase &m_database;
    QString m_statement;
    QVariantList m_values;
    QList<AccountRow> m_rows;
    bool m_open = false;
};

// The read-only link from the account query to what shows or prints the centre's row.
class AccountDataSource : public QObject
{
    Q_OBJECT

public:
    explicit AccountDataSource(const AccountQuery &query, QObject *parent = nullptr);
    AccountRow row() const { return m_query.currentRow(); }

Q_SIGNALS:
    void rowChanged();

private:
    const AccountQuery &m_query;
};

// What a statement gave: its rows, read in full, and how many rows it changed.
struct StatementResult
{
    QList<QSqlRecord> rows;
    int rowsAffected = -1;
};

// What the account settings tab stores: the editable columns of the centre's row, and a new
// password hash when the operator gave a new password. The row is the one with ID id whose PASS
// is still loadedPasswordHash, the hash it was loaded with: a user name alone may stand on more
// than one centre's row of a table without a unique constraint.
struct AccountChanges
{
    // The row's identity and editable fields as ROW holds them.
    static AccountChanges forRow(const AccountRow &row);

    QString id;
    QString loadedPasswordHash;
    QString userName; // for messages only
    QString address;
    QString telephone;
    QString director1;
    QString director2;
    QString director3;
    std::optional<QString> passwordHash;
};

// What protects the link to the account database.
enum class LinkSecurity {
    Local, // the SQLite file on this machine: no network link
    Verified, // encrypted, the server's certificate checked against the trusted ones and the host
    Unverified, // a server link that is not encrypted or whose certificate is not checked
};

// The account database: the one connection ADOConnection1 of the process, the account query
// ADOQuery1 with its data link DataSource2, and every statement sent about accounts. Every
// value is bound as a parameter, so no user name, password or address can change a statement.
class AccountDatabase : public QObject
{
    Q_OBJECT

public:
    explicit AccountDatabase(ConnectionSettings settings,
                             const QString &connectionName = QStringLiteral("ADOConnection1"),
                             QObject *parent = nullptr);
    ~AccountDatabase() override;

    // The account query's statement at start: the table's columns and no row.
    static QString initialStatement();
    // The logged-in centre's row: USER_NAME and PASS bound.
    static QString loadStatement();
    // The login check: USER_NAME and PASS of the rows that match both, bound.
    static QString checkStatement();
    // The table as the embedded database creates it, for SERVER's dialect.
    static QString tableDefinition(ConnectionSettings::Server server);
    // The demo centre the embedded database starts with.
    static QString demoUserName();
    static QString demoPassword();

    const ConnectionSettings &settings() const { return m_settings; }
    QSqlDatabase connection() const;

    // Opens ADOConnection1; does nothing when it is open. The embedded database is created
    // first when its file does not exist. Throws OrvaError saying which database and why.
    void open();
    bool isOpen() const;
    // What protects the link: for a server whose link is verified, the connection is made that
    // way or not at all, so before it is open this says what it will be.
    LinkSecurity linkSecurity() const;
    // The start of the process: the connection, then the account query with the initial
    // statement.
    void openWithInitialStatement();

    // The account check: whether a row has this user name and password hash.
    bool checkAccount(const QString &userName, const QString &passwordHash);
    // Loading the account: the account query with the load statement for USERNAME and HASH.
    void loadAccount(const QString &userName, const QString &passwordHash);
    // The login as the login dialog runs it: the connection opened, the account check for the
    // user name as typed without the characters up to U+0020 at either end and the hash of the
    // password exactly as typed, and when they are valid the account loaded for the same name
    // and hash. Returns whether they were valid; a failing statement throws OrvaError.
    bool logIn(const QString &typedUserName, const QString &typedPassword);
    static QString trimmedUserName(const QString &text);
    // What the operator is told when the check fails.
    static QString wrongCredentialsMessage(); // "Kullanıcı Adı, Şifre Hatalı!"
    // Reopening the account: the account query closed and run again with its statement.
    void reopenAccount();
    // The account update statement, with the password when CHANGES has a new hash, in a
    // transaction that is committed only when it changed exactly one row. Throws OrvaError
    // saying that nothing was changed otherwise, and when the statement or the commit fails.
    void updateAccount(const AccountChanges &changes);

    // Runs STATEMENT with VALUES bound in order, within the statement time-out of the
    // connection file. On failure throws OrvaError starting with WHAT, saying so when the time
    // ran out; when the failure came from a lost connection, the connection is closed so that
    // the next open() connects anew.
    StatementResult execute(const QString &statement, const QVariantList &values, const QString &what);

    AccountQuery *const ADOQuery1;
    AccountDataSource *const DataSource2;

private:
    void createEmbeddedDatabase();
    void prepareEncryption();
    QString connectFailure(const QSqlError &error) const;
    QString failure(const QString &what, const QString &reason) const;
    // Runs STATEMENT under the statement time-out; false with ERROR set when it failed, and
    // UNANSWERED when the server did not answer in time.
    bool run(const QString &statement, const QVariantList &values, StatementResult &result, QSqlError &error,
             bool &unanswered);
    // The error of a failed statement, after the connection was closed if it was lost.
    [[noreturn]] void fail(const QString &what, const QSqlError &error, bool unanswered);
    // Begins or commits the transaction (STEP) under the statement time-out; on failure rolls
    // back and throws as fail() does.
    void transactionStep(bool (QSqlDatabase::*step)(), const QString &what);
    void rollback();
    void closeIfConnectionLost();
    std::chrono::milliseconds statementLimit() const;
    QString timeoutMessage() const;

    ConnectionSettings m_settings;
    QString m_connectionName;
    // SQL Server: the FreeTDS configuration of this connection, a file in memory only.
    int m_freeTdsConfiguration = -1;
};
