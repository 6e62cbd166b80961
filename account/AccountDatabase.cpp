#include "AccountDatabase.h"

#include "OrvaError.h"
#include "PasswordHash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTemporaryFile>
#include <QUuid>

#include <libpq-fe.h>
#include <sql.h>
#include <sqlext.h>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

QString sqlErrorText(const QSqlError &error)
{
    QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("bilinmeyen veritabanı hatası") : text;
}

// libpq's connection behind a QPSQL connection, or null for another driver.
PGconn *postgresConnection(const QSqlDatabase &connection)
{
    // Qt names the type after the struct behind libpq's typedef.
    const QVariant handle = connection.driver() ? connection.driver()->handle() : QVariant();
    if (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

// How much longer than the statement time-out a PostgreSQL server that still answers has to
// say that it stopped the statement, before this side gives up on it.
const std::chrono::seconds unansweredGrace(2);

// Watches one statement on a PostgreSQL connection. A server that no longer answers at all (a
// stopped process, a cable pulled on the way) never sends the error of its own time-out, and
// the driver would wait for it forever; when the statement outlives its time-out and the grace,
// the connection's socket is shut down from here, which ends the wait with a connection error.
class UnansweredStatementGuard
{
public:
    UnansweredStatementGuard(const QSqlDatabase &connection, std::chrono::milliseconds limit)
    {
        PGconn *pg = postgresConnection(connection);
        const int socket = pg ? PQsocket(pg) : -1;
        if (socket < 0)
            return;
        m_thread = std::thread([this, socket, limit] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_wake.wait_for(lock, limit, [this] { return m_done; }))
                return;
            m_fired = true;
#ifdef Q_OS_WIN
            ::shutdown(SOCKET(socket), SD_BOTH);
#else
            ::shutdown(socket, SHUT_RDWR);
#endif
        });
    }

    ~UnansweredStatementGuard()
    {
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    UnansweredStatementGuard(const UnansweredStatementGuard &) = delete;
    UnansweredStatementGuard &operator=(const UnansweredStatementGuard &) = delete;

    bool fired() const
    {
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_fired {false};
    std::thread m_thread;
};

// SQL Server through ODBC: the driver's own query time-out, set on the statement's handle
// between prepare and exec, which is the only place Qt lets it be set.
void setOdbcQueryTimeout(QSqlQuery &query, int seconds)
{
    // SQLHANDLE is a typedef of void *, which is the name Qt gives it.
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (qstrcmp(handle.typeName(), "SQLHANDLE") != 0 && qstrcmp(handle.typeName(), "void*") != 0)
        return;
    SQLHANDLE statement = *static_cast<const SQLHANDLE *>(handle.constData());
    if (statement)
        SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(seconds)), 0);
}

// Whether ERROR is a driver's or server's report that the statement ran out of time.
bool isTimeout(const QSqlError &error, ConnectionSettings::Server server)
{
    const QString text = error.text();
    switch (server) {
    case ConnectionSettings::Server::PostgreSql:
        // query_canceled, which the server's statement_timeout raises.
        return error.nativeErrorCode() == QLatin1String("57014");
    case ConnectionSettings::Server::SqlServer:
        return text.contains(QLatin1String("HYT00"))
            || text.contains(QLatin1String("Timeout expired"), Qt::CaseInsensitive)
            || text.contains(QLatin1String("query timeout"), Qt::CaseInsensitive);
    case ConnectionSettings::Server::Sqlite:
        // SQLITE_BUSY: another program kept the file locked for the whole time-out.
        return error.nativeErrorCode() == QLatin1String("5") || text.contains(QLatin1String("database is locked"));
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------

AccountQuery::AccountQuery(AccountDatabase &database, QObject *parent)
    : QObject(parent)
    , m_database(database)
{ }

void AccountQuery::setStatement(const QString &statement, const QVariantList &values)
{
    m_statement = statement;
    m_values = values;
}

void AccountQuery::open()
{
    if (m_open)
        return;
    const StatementResult result =
        m_database.execute(m_statement, m_values, QStringLiteral("Hesap bilgileri okunamadı."));
    QList<AccountRow> rows;
    for (const QSqlRecord &record : result.rows) {
        AccountRow row;
        for (int i = 0; i < record.count(); ++i) {
            const QVariant value = record.value(i);
            row.setValue(record.fieldName(i), value.isNull() ? QString() : value.toString());
        }
        rows.append(row);
    }
    m_rows = rows;
    m_open = true;
    Q_EMIT changed();
}

void AccountQuery::close()
{
    const bool wasOpen = m_open;
    m_open = false;
    m_rows.clear();
    if (wasOpen)
        Q_EMIT changed();
}

AccountRow AccountQuery::currentRow() const
{
    return m_rows.isEmpty() ? AccountRow() : m_rows.constFirst();
}

AccountDataSource::AccountDataSource(const AccountQuery &query, QObject *parent)
    : QObject(parent)
    , m_query(query)
{
    connect(&query, &AccountQuery::changed, this, &AccountDataSource::rowChanged);
}

// ---------------------------------------------------------------------------------------------

AccountDatabase::AccountDatabase(ConnectionSettings settings, const QString &connectionName, QObject *parent)
    : QObject(parent)
    , ADOQuery1(new AccountQuery(*this, this))
    , DataSource2(new AccountDataSource(*ADOQuery1, this))
    , m_settings(std::move(settings))
    , m_connectionName(connectionName)
{
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    DataSource2->setObjectName(QStringLiteral("DataSource2"));
    QSqlDatabase database = QSqlDatabase::addDatabase(m_settings.qtDriverName(), m_connectionName);
    switch (m_settings.server) {
    case ConnectionSettings::Server::SqlServer:
        database.setDatabaseName(m_settings.odbcConnectionString());
        break;
    case ConnectionSettings::Server::PostgreSql:
        database.setHostName(m_settings.host);
        database.setPort(m_settings.port);
        database.setDatabaseName(m_settings.database);
        database.setUserName(m_settings.user);
        database.setPassword(m_settings.password);
        break;
    case ConnectionSettings::Server::Sqlite:
        database.setDatabaseName(m_settings.file);
        break;
    }
    database.setConnectOptions(m_settings.connectOptions());
}

AccountDatabase::~AccountDatabase()
{
    {
        QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    if (m_freeTdsConfiguration >= 0)
        ::close(m_freeTdsConfiguration);
}

QString AccountDatabase::initialStatement()
{
    // Opens the account query over the table with no row at all: nobody has logged in yet, and
    // no other centre's row, password hash included, ever comes to this workstation. It still
    // shows at start that the table is there and readable.
    return QStringLiteral("SELECT %1 FROM KIMLIK_LISANS WHERE 1 = 0")
        .arg(AccountRow::fieldNames().join(QLatin1String(", ")));
}

QString AccountDatabase::loadStatement()
{
    // The columns by name: a server that grants the program's login its columns alone, and
    // keeps others of the table to itself, answers this as it answers SELECT *.
    return QStringLiteral("SELECT %1 FROM KIMLIK_LISANS WHERE USER_NAME = ? AND PASS = ?")
        .arg(AccountRow::fieldNames().join(QLatin1String(", ")));
}

QString AccountDatabase::checkStatement()
{
    return QStringLiteral("SELECT USER_NAME, PASS FROM KIMLIK_LISANS WHERE USER_NAME = ? AND PASS = ?");
}

QString AccountDatabase::tableDefinition(ConnectionSettings::Server server)
{
    QString id;
    switch (server) {
    case ConnectionSettings::Server::SqlServer:
        id = QStringLiteral("INT IDENTITY(1,1) PRIMARY KEY");
        break;
    case ConnectionSettings::Server::PostgreSql:
        id = QStringLiteral("INTEGER GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
        break;
    case ConnectionSettings::Server::Sqlite:
        id = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        break;
    }
    // USER_NAME is unique: a login names one centre. The program never relies on it (a table
    // made elsewhere may lack it), but a new table should not allow two centres one name.
    return QStringLiteral("CREATE TABLE KIMLIK_LISANS (ID %1, USER_NAME VARCHAR(20) UNIQUE, PASS VARCHAR(256), "
                          "KURS_ADI VARCHAR(150), MESUL_MUDUR VARCHAR(40), ADRES VARCHAR(150), TELEFON VARCHAR(15), "
                          "IL_SAG_MUD1 VARCHAR(40), IL_SAG_MUD2 VARCHAR(40), IL_SAG_MUD3 VARCHAR(40), "
                          "MAIL_ADRESS VARCHAR(50))")
        .arg(id);
}

QString AccountDatabase::demoUserName()
{
    return QStringLiteral("demo");
}

QString AccountDatabase::demoPassword()
{
    return QStringLiteral("demo");
}

QSqlDatabase AccountDatabase::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool AccountDatabase::isOpen() const
{
    return connection().isOpen();
}

QString AccountDatabase::failure(const QString &what, const QString &reason) const
{
    QString where = m_settings.description();
    if (!m_settings.sourcePath.isEmpty())
        where += QStringLiteral(" (bağlantı dosyası %1)").arg(QDir::toNativeSeparators(m_settings.sourcePath));
    return QStringLiteral("%1\n%2\nVeritabanı: %3").arg(what, reason, where);
}

void AccountDatabase::open()
{
    QSqlDatabase database = connection();
    if (database.isOpen())
        return;
    if (m_settings.embedded && !QFileInfo::exists(m_settings.file))
        createEmbeddedDatabase();
    if (m_settings.server == ConnectionSettings::Server::Sqlite && !QFileInfo::exists(m_settings.file))
        // SQLite would quietly create an empty file; a wrong path in the connection file is
        // an error the operator must see.
        throw OrvaError(
            failure(QStringLiteral("Veritabanına bağlanılamadı."), QStringLiteral("Veritabanı dosyası bulunamadı.")));
    if (!database.isValid())
        throw OrvaError(
            failure(QStringLiteral("Veritabanına bağlanılamadı."),
                    QStringLiteral("Qt veritabanı sürücüsü %1 yüklenemedi.").arg(m_settings.qtDriverName())));
    prepareEncryption();
    if (!database.open())
        throw OrvaError(failure(QStringLiteral("Veritabanına bağlanılamadı."), connectFailure(database.lastError())));
    if (m_settings.verifiesServer() && m_settings.server == ConnectionSettings::Server::PostgreSql) {
        // verify-full makes libpq refuse anything else; this is the driver's own word on it.
        PGconn *pg = postgresConnection(database);
        if (!pg || !PQsslInUse(pg)) {
            database.close();
            throw OrvaError(failure(QStringLiteral("Veritabanına bağlanılamadı."),
                                    QStringLiteral("Bağlantı şifreli değil; kullanılmadı.")));
        }
    }
}

LinkSecurity AccountDatabase::linkSecurity() const
{
    if (!m_settings.isServer())
        return LinkSecurity::Local;
    if (!m_settings.verifiesServer())
        return LinkSecurity::Unverified;
    const QSqlDatabase database = connection();
    if (database.isOpen() && m_settings.server == ConnectionSettings::Server::PostgreSql) {
        PGconn *pg = postgresConnection(database);
        return pg && PQsslInUse(pg) ? LinkSecurity::Verified : LinkSecurity::Unverified;
    }
    return LinkSecurity::Verified;
}

void AccountDatabase::prepareEncryption()
{
    const QString where = QStringLiteral("Veritabanına bağlanılamadı.");
    if (m_settings.verifiesServer()) {
        const QString caFile = m_settings.trustedCaFile();
        QFile file(caFile);
        if (!file.open(QIODevice::ReadOnly))
            throw OrvaError(
                failure(where,
                        QStringLiteral("Sunucunun sertifikasını denetlemek için güvenilen sertifikalar dosyası \"%1\" "
                                       "okunamıyor (%2). Database.ini'de \"CAFile\" ile başka bir dosya verilebilir; "
                                       "sistemin dosyası ca-certificates paketiyle gelir.")
                            .arg(QDir::toNativeSeparators(caFile), file.errorString())));
    }
    if (m_settings.server != ConnectionSettings::Server::SqlServer)
        return;
    // FreeTDS reads the certificate check from a configuration file named by FREETDSCONF when
    // it connects; this one lives in memory for as long as the connection may reconnect.
    if (m_freeTdsConfiguration < 0) {
        const int fd = ::memfd_create("orva-freetds.conf", MFD_CLOEXEC);
        const QByteArray text = m_settings.freeTdsConfiguration();
        if (fd < 0 || ::write(fd, text.constData(), size_t(text.size())) != text.size()) {
            const QString reason = QString::fromLocal8Bit(strerror(errno));
            if (fd >= 0)
                ::close(fd);
            throw OrvaError(failure(where, QStringLiteral("FreeTDS ayarları hazırlanamadı: %1").arg(reason)));
        }
        m_freeTdsConfiguration = fd;
    }
    qputenv("FREETDSCONF", QByteArray("/proc/self/fd/") + QByteArray::number(m_freeTdsConfiguration));
}

QString AccountDatabase::connectFailure(const QSqlError &error) const
{
    const QString text = sqlErrorText(error);
    if (!m_settings.verifiesServer())
        return text;
    const QString caFile = QDir::toNativeSeparators(m_settings.trustedCaFile());
    QString why;
    if (m_settings.server == ConnectionSettings::Server::PostgreSql) {
        // libpq's own words (it has no Turkish catalogue on Debian); anything else is shown as it is.
        if (text.contains(QLatin1String("does not support SSL")))
            why = QStringLiteral("Sunucu şifreli bağlantı (TLS) sunmuyor. Şifre gönderilmeden bağlantı kesildi.");
        else if (text.contains(QLatin1String("does not match host name"))
                 || text.contains(QLatin1String("host name from server certificate")))
            why = QStringLiteral("Sunucunun sertifikası \"%1\" adına verilmemiş; bağlanılan sunucu doğrulanamadı. "
                                 "Şifre gönderilmeden bağlantı kesildi.")
                      .arg(m_settings.host);
        else if (text.contains(QLatin1String("certificate verify failed")))
            why = QStringLiteral("Sunucunun sertifikası güvenilen sertifikalar dosyasındaki (%1) bir sertifika "
                                 "yetkilisince imzalanmamış; sunucu doğrulanamadı. Şifre gönderilmeden bağlantı "
                                 "kesildi.")
                      .arg(caFile);
    } else if (m_settings.server == ConnectionSettings::Server::SqlServer) {
        // FreeTDS reports a refused encryption or certificate only as a failed connection.
        why = QStringLiteral("Bağlantı yalnızca şifreli ve sunucunun sertifikası doğrulanarak kurulur: sunucu "
                             "şifrelemeyi desteklemeli, sertifikası güvenilen sertifikalar dosyasındaki (%1) bir "
                             "sertifika yetkilisince \"%2\" adına imzalanmış olmalı.")
                  .arg(caFile, m_settings.host);
    }
    if (why.isEmpty())
        return text;
    return why + QStringLiteral(" (Database.ini: Encryption, CAFile)\n") + text;
}

void AccountDatabase::openWithInitialStatement()
{
    open();
    ADOQuery1->close();
    ADOQuery1->setStatement(initialStatement());
    ADOQuery1->open();
}

void AccountDatabase::createEmbeddedDatabase()
{
    const QString target = m_settings.file;
    const QString folder = QFileInfo(target).absolutePath();
    QTemporaryFile file(target + QStringLiteral(".XXXXXX"));
    if (!file.open())
        throw OrvaError(failure(QStringLiteral("Veritabanı oluşturulamadı."),
                                QStringLiteral("\"%1\" klasörüne yazılamıyor: %2")
                                    .arg(QDir::toNativeSeparators(folder), file.errorString())));
    file.close();

    // Built under a temporary name and put in place in one step, so no start ever finds a
    // half-made database, and two programs starting at once keep the one that came first.
    const QString name = QStringLiteral("OrvaKimlik-create-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString error;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(file.fileName());
        if (!database.open()) {
            error = sqlErrorText(database.lastError());
        } else {
            QSqlQuery query(database);
            const auto run = [&](const QString &statement, const QVariantList &values) {
                if (!error.isEmpty())
                    return;
                if (!query.prepare(statement)) {
                    error = sqlErrorText(query.lastError());
                    return;
                }
                for (const QVariant &value : values)
                    query.addBindValue(value);
                if (!query.exec())
                    error = sqlErrorText(query.lastError());
            };
            run(tableDefinition(ConnectionSettings::Server::Sqlite), {});
            run(QStringLiteral(
                    "INSERT INTO KIMLIK_LISANS (USER_NAME, PASS, KURS_ADI, MESUL_MUDUR, ADRES, TELEFON, "
                    "IL_SAG_MUD1, IL_SAG_MUD2, IL_SAG_MUD3, MAIL_ADRESS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {demoUserName(), PasswordHash(demoPassword()), QStringLiteral("ÖRNEK İLK YARDIM EĞİTİM MERKEZİ"),
                 QStringLiteral("AYŞE YILMAZ"), QStringLiteral("Atatürk Bulvarı No: 1 Çankaya / ANKARA"),
                 QStringLiteral("0312 000 00 00"), QStringLiteral("Dr. MEHMET KAYA"),
                 QStringLiteral("İl Sağlık Müdürü"), QString(), QStringLiteral("demo@ornek.org.tr")});
            query.finish();
            database.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!error.isEmpty())
        throw OrvaError(failure(QStringLiteral("Veritabanı oluşturulamadı."), error));
    if (!file.rename(target) && !QFileInfo::exists(target))
        throw OrvaError(failure(QStringLiteral("Veritabanı oluşturulamadı."),
                                QStringLiteral("Dosya yerine konamadı: %1").arg(file.errorString())));
    file.setAutoRemove(false);
}

StatementResult AccountDatabase::execute(const QString &statement, const QVariantList &values, const QString &what)
{
    open();
    StatementResult result;
    QSqlError error;
    bool unanswered = false;
    if (!run(statement, values, result, error, unanswered))
        fail(what, error, unanswered);
    return result;
}

bool AccountDatabase::run(const QString &statement, const QVariantList &values, StatementResult &result,
                          QSqlError &error, bool &unanswered)
{
    // Every exchange with the server about this statement happens under the guard: the
    // driver prepares on the server, may fetch rows one by one and deallocates at the end.
    const UnansweredStatementGuard guard(connection(), statementLimit());
    QSqlQuery query(connection());
    query.setForwardOnly(true);
    bool ok = query.prepare(statement);
    if (ok) {
        for (const QVariant &value : values) {
            // An empty edit gives a null QString, which the drivers would send as NULL; the
            // account stores empty text.
            if (value.typeId() == QMetaType::QString && value.toString().isNull())
                query.addBindValue(QString(QLatin1String("")));
            else
                query.addBindValue(value);
        }
        if (m_settings.server == ConnectionSettings::Server::SqlServer)
            setOdbcQueryTimeout(query, m_settings.statementTimeoutSeconds);
        ok = query.exec();
    }
    if (ok) {
        while (query.next())
            result.rows.append(query.record());
        result.rowsAffected = query.numRowsAffected();
        ok = !query.lastError().isValid();
    }
    if (!ok)
        error = query.lastError();
    query.finish();
    unanswered = guard.fired();
    return ok && !unanswered;
}

void AccountDatabase::fail(const QString &what, const QSqlError &error, bool unanswered)
{
    QString reason = sqlErrorText(error);
    if (unanswered || isTimeout(error, m_settings.server))
        reason = timeoutMessage() + QLatin1Char('\n') + reason;
    closeIfConnectionLost();
    throw OrvaError(failure(what, reason));
}

std::chrono::milliseconds AccountDatabase::statementLimit() const
{
    return std::chrono::seconds(m_settings.statementTimeoutSeconds) + unansweredGrace;
}

QString AccountDatabase::timeoutMessage() const
{
    if (m_settings.server == ConnectionSettings::Server::Sqlite)
        return QStringLiteral("Veritabanı dosyası %1 saniye boyunca başka bir program tarafından kilitli tutuldu; "
                              "işlem durduruldu, hiçbir şey değiştirilmedi.")
            .arg(m_settings.statementTimeoutSeconds);
    return QStringLiteral("Veritabanı sunucusu %1 saniye içinde yanıt vermedi; işlem durduruldu "
                          "(süre: Database.ini, StatementTimeout). Bağlantıyı denetleyip yeniden deneyiniz.")
        .arg(m_settings.statementTimeoutSeconds);
}

void AccountDatabase::closeIfConnectionLost()
{
    QSqlDatabase database = connection();
    if (!database.isOpen())
        return;
    {
        QSqlQuery probe(database);
        const UnansweredStatementGuard guard(database, statementLimit());
        if (probe.exec(QStringLiteral("SELECT 1")) && !guard.fired())
            return;
    }
    // The drivers keep reporting a dropped connection as open; closing it here makes the
    // next statement connect again instead of failing for the rest of the run.
    database.close();
}

bool AccountDatabase::checkAccount(const QString &userName, const QString &passwordHash)
{
    return !execute(checkStatement(), {userName, passwordHash}, QStringLiteral("Kullanıcı adı ve şifre denetlenemedi."))
                .rows.isEmpty();
}

void AccountDatabase::loadAccount(const QString &userName, const QString &passwordHash)
{
    ADOQuery1->close();
    ADOQuery1->setStatement(loadStatement(), {userName, passwordHash});
    ADOQuery1->open();
}

QString AccountDatabase::trimmedUserName(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QString AccountDatabase::wrongCredentialsMessage()
{
    return QStringLiteral("Kullanıcı Adı, Şifre Hatalı!");
}

bool AccountDatabase::logIn(const QString &typedUserName, const QString &typedPassword)
{
    open();
    const QString userName = trimmedUserName(typedUserName);
    const QString hash = PasswordHash(typedPassword);
    if (!checkAccount(userName, hash))
        return false;
    // The same trimmed name as the check: a name typed with a blank in front must not open
    // the program on an empty account.
    loadAccount(userName, hash);
    return true;
}

void AccountDatabase::reopenAccount()
{
    ADOQuery1->close();
    ADOQuery1->open();
}

void AccountDatabase::updateAccount(const AccountChanges &changes)
{
    const QString what = QStringLiteral("Kullanıcı ayarları kaydedilemedi.");
    bool numbered = false;
    const qlonglong id = changes.id.toLongLong(&numbered);
    if (!numbered)
        throw OrvaError(failure(what,
                                QStringLiteral("Hesap bilgileri yüklenmemiş (\"%1\" kullanıcı adlı hesap "
                                               "bulunamadı); hiçbir değişiklik yapılmadı.")
                                    .arg(changes.userName)));
    // Keyed by the row's ID and the hash it was loaded with, never by the user name: another
    // centre's row of the same user name stays as it is, and so does a row whose password was
    // changed elsewhere since it was loaded.
    QString statement = QStringLiteral(
        "UPDATE KIMLIK_LISANS SET ADRES = ?, TELEFON = ?, IL_SAG_MUD1 = ?, IL_SAG_MUD2 = ?, IL_SAG_MUD3 = ?");
    QVariantList values = {changes.address, changes.telephone, changes.director1, changes.director2, changes.director3};
    if (changes.passwordHash) {
        statement += QStringLiteral(", PASS = ?");
        values.append(*changes.passwordHash);
    }
    statement += QStringLiteral(" WHERE ID = ? AND PASS = ?");
    values.append(id);
    values.append(changes.loadedPasswordHash);

    open();
    transactionStep(&QSqlDatabase::transaction, what);
    StatementResult result;
    QSqlError error;
    bool unanswered = false;
    if (!run(statement, values, result, error, unanswered)) {
        rollback();
        fail(what, error, unanswered);
    }
    if (result.rowsAffected != 1) {
        rollback();
        const QString reason = result.rowsAffected == 0
            ? QStringLiteral("Hesabın satırı (\"%1\", kimlik %2) yüklendiği şifreyle veritabanında bulunamadı; şifre "
                             "başka bir yerden değiştirilmiş ya da satır silinmiş olabilir; hiçbir değişiklik "
                             "yapılmadı.")
                  .arg(changes.userName)
                  .arg(id)
            : QStringLiteral("Kayıt \"%1\" hesabının tek satırı yerine %2 satırı değiştirecekti; geri alındı, hiçbir "
                             "değişiklik yapılmadı.")
                  .arg(changes.userName)
                  .arg(result.rowsAffected);
        throw OrvaError(failure(what, reason));
    }
    transactionStep(&QSqlDatabase::commit, what);
}

void AccountDatabase::transactionStep(bool (QSqlDatabase::*step)(), const QString &what)
{
    QSqlError error;
    bool done = false;
    bool unanswered = false;
    {
        const UnansweredStatementGuard guard(connection(), statementLimit());
        QSqlDatabase database = connection();
        done = (database.*step)();
        error = database.lastError();
        unanswered = guard.fired();
    }
    if (!done || unanswered) {
        rollback();
        fail(what, error, unanswered);
    }
}

void AccountDatabase::rollback()
{
    QSqlDatabase database = connection();
    if (!database.isOpen())
        return;
    const UnansweredStatementGuard guard(database, statementLimit());
    // A connection that is gone has nothing to roll back; closeIfConnectionLost() tells.
    database.rollback();
}

AccountChanges AccountChanges::forRow(const AccountRow &row)
{
    AccountChanges changes;
    changes.id = row.value(QStringLiteral("ID"));
    changes.loadedPasswordHash = row.value(QStringLiteral("PASS"));
    changes.userName = row.value(QStringLiteral("USER_NAME"));
    changes.address = row.value(QStringLiteral("ADRES"));
    changes.telephone = row.value(QStringLiteral("TELEFON"));
    changes.director1 = row.value(QStringLiteral("IL_SAG_MUD1"));
    changes.director2 = row.value(QStringLiteral("IL_SAG_MUD2"));
    changes.director3 = row.value(QStringLiteral("IL_SAG_MUD3"));
    return changes;
}
