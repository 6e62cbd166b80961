#include "AccountDatabase.h"

#include "OrvaError.h"
#include "PasswordHash.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <QUuid>

namespace {

QString sqlErrorText(const QSqlError &error)
{
    QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("bilinmeyen veritabanı hatası") : text;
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
    QSqlQuery query = m_database.execute(m_statement, m_values, QStringLiteral("Hesap bilgileri okunamadı."));
    QList<AccountRow> rows;
    while (query.next()) {
        const QSqlRecord record = query.record();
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
}

QString AccountDatabase::initialStatement()
{
    return QStringLiteral("select *from KIMLIK_LISANS");
}

QString AccountDatabase::loadStatement()
{
    return QStringLiteral("SELECT * FROM KIMLIK_LISANS WHERE USER_NAME=? AND PASS=?");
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
    return QStringLiteral("CREATE TABLE KIMLIK_LISANS (ID %1, USER_NAME VARCHAR(20), PASS VARCHAR(256), "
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
    if (!database.open())
        throw OrvaError(failure(QStringLiteral("Veritabanına bağlanılamadı."), sqlErrorText(database.lastError())));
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

QSqlQuery AccountDatabase::execute(const QString &statement, const QVariantList &values, const QString &what)
{
    open();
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
        ok = query.exec();
    }
    if (!ok) {
        const QString reason = sqlErrorText(query.lastError());
        query.finish();
        closeIfConnectionLost();
        throw OrvaError(failure(what, reason));
    }
    return query;
}

void AccountDatabase::closeIfConnectionLost()
{
    QSqlDatabase database = connection();
    if (!database.isOpen())
        return;
    {
        QSqlQuery probe(database);
        if (probe.exec(QStringLiteral("SELECT 1")))
            return;
    }
    // The drivers keep reporting a dropped connection as open; closing it here makes the
    // next statement connect again instead of failing for the rest of the run.
    database.close();
}

bool AccountDatabase::checkAccount(const QString &userName, const QString &passwordHash)
{
    QSqlQuery query =
        execute(QStringLiteral("SELECT USER_NAME, PASS FROM KIMLIK_LISANS WHERE USER_NAME = ? AND PASS = ?"),
                {userName, passwordHash}, QStringLiteral("Kullanıcı adı ve şifre denetlenemedi."));
    return query.next();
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

int AccountDatabase::updateAccount(const AccountChanges &changes)
{
    QString statement =
        QStringLiteral("update KIMLIK_LISANS set ADRES=?, TELEFON=?, IL_SAG_MUD1=?, IL_SAG_MUD2=?, IL_SAG_MUD3=?");
    QVariantList values = {changes.address, changes.telephone, changes.director1, changes.director2, changes.director3};
    if (changes.passwordHash) {
        statement += QStringLiteral(", PASS=?");
        values.append(*changes.passwordHash);
    }
    statement += QStringLiteral(" WHERE USER_NAME=?");
    values.append(changes.userName);
    QSqlQuery query = execute(statement, values, QStringLiteral("Kullanıcı ayarları kaydedilemedi."));
    return query.numRowsAffected();
}
