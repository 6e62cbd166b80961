#include "ConnectionSettings.h"

#include "DataFiles.h"
#include "OrvaError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

namespace {

const int maximumTimeoutSeconds = 600;
const qint64 maximumFileBytes = 64 * 1024;

QString fileError(const QString &path, int line, const QString &what)
{
    if (line > 0)
        return QStringLiteral("Veritabanı bağlantı dosyası \"%1\", satır %2: %3")
            .arg(QDir::toNativeSeparators(path))
            .arg(line)
            .arg(what);
    return QStringLiteral("Veritabanı bağlantı dosyası \"%1\": %2").arg(QDir::toNativeSeparators(path), what);
}

QString odbcValue(const QString &value)
{
    const bool plain = !value.isEmpty() && !value.contains(u';') && !value.contains(u'{') && !value.contains(u'}')
        && !value.contains(u'=') && value.trimmed() == value;
    if (plain)
        return value;
    QString escaped = value;
    escaped.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + escaped + u'}';
}

struct Entry
{
    QString value;
    int line = 0;
};

} // namespace

QString ConnectionSettings::fileName()
{
    return QStringLiteral("Database.ini");
}

QString ConnectionSettings::sectionName()
{
    return QStringLiteral("Database");
}

QString ConnectionSettings::embeddedFileName()
{
    return QStringLiteral("OrvaKimlik.sqlite");
}

int ConnectionSettings::defaultPort(Server server)
{
    switch (server) {
    case Server::SqlServer:
        return 1433;
    case Server::PostgreSql:
        return 5432;
    case Server::Sqlite:
        break;
    }
    return 0;
}

ConnectionSettings ConnectionSettings::forProgramFolder(const QString &programFolder)
{
    const QString path = DataFiles::readPath(fileName(), programFolder);
    if (QFileInfo::exists(path))
        return readFile(path, programFolder);
    return embeddedDatabase(programFolder);
}

ConnectionSettings ConnectionSettings::embeddedDatabase(const QString &programFolder)
{
    ConnectionSettings settings;
    settings.server = Server::Sqlite;
    settings.file = DataFiles::writableCopy(embeddedFileName(), programFolder);
    settings.embedded = true;
    return settings;
}

ConnectionSettings ConnectionSettings::readFile(const QString &path, const QString &programFolder)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaError(fileError(path, 0, QStringLiteral("okunamadı (%1).").arg(file.errorString())));
    // A connection file is a few lines; a larger one is not one.
    if (file.size() > maximumFileBytes)
        throw OrvaError(fileError(path, 0, QStringLiteral("çok büyük (%1 bayttan büyük).").arg(maximumFileBytes)));
    return parse(file.read(maximumFileBytes + 1), path, programFolder);
}

ConnectionSettings ConnectionSettings::parse(const QByteArray &input, const QString &path, const QString &programFolder)
{
    if (input.size() > maximumFileBytes)
        throw OrvaError(fileError(path, 0, QStringLiteral("çok büyük (%1 bayttan büyük).").arg(maximumFileBytes)));
    QByteArray bytes = input;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw OrvaError(fileError(path, 0, QStringLiteral("UTF-8 metin değil.")));

    static const QStringList knownKeys = {
        QStringLiteral("Server"),     QStringLiteral("Host"),           QStringLiteral("Port"),
        QStringLiteral("Database"),   QStringLiteral("User"),           QStringLiteral("Password"),
        QStringLiteral("Encryption"), QStringLiteral("Driver"),         QStringLiteral("TdsVersion"),
        QStringLiteral("File"),       QStringLiteral("ConnectTimeout"), QStringLiteral("StatementTimeout")};
    QHash<QString, Entry> entries; // by lower-case key
    bool inSection = false;
    bool sawSection = false;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNumber = i + 1;
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']'))
                throw OrvaError(fileError(path, lineNumber, QStringLiteral("bölüm adı \"]\" ile bitmiyor.")));
            inSection = line.mid(1, line.size() - 2).trimmed().compare(sectionName(), Qt::CaseInsensitive) == 0;
            sawSection = sawSection || inSection;
            continue;
        }
        if (!inSection)
            continue;
        const int equals = line.indexOf(u'=');
        if (equals <= 0)
            throw OrvaError(
                fileError(path, lineNumber, QStringLiteral("\"Anahtar=Değer\" biçiminde değil: %1").arg(line)));
        const QString key = line.left(equals).trimmed();
        const auto known = std::find_if(knownKeys.begin(), knownKeys.end(),
                                        [&](const QString &k) { return k.compare(key, Qt::CaseInsensitive) == 0; });
        if (known == knownKeys.end())
            throw OrvaError(fileError(path, lineNumber,
                                      QStringLiteral("bilinmeyen anahtar \"%1\". Geçerli anahtarlar: %2.")
                                          .arg(key, knownKeys.join(QStringLiteral(", ")))));
        const QString lower = known->toLower();
        if (entries.contains(lower))
            throw OrvaError(
                fileError(path, lineNumber, QStringLiteral("\"%1\" anahtarı ikinci kez yazılmış.").arg(*known)));
        entries.insert(lower, {line.mid(equals + 1).trimmed(), lineNumber});
    }
    if (!sawSection)
        throw OrvaError(fileError(path, 0, QStringLiteral("[%1] bölümü yok.").arg(sectionName())));

    const auto has = [&](const char *key) { return entries.contains(QString::fromLatin1(key).toLower()); };
    const auto value = [&](const char *key) { return entries.value(QString::fromLatin1(key).toLower()).value; };
    const auto lineOf = [&](const char *key) { return entries.value(QString::fromLatin1(key).toLower()).line; };
    const auto required = [&](const char *key) {
        const QString text = value(key);
        if (text.isEmpty())
            throw OrvaError(
                fileError(path, 0, QStringLiteral("\"%1\" anahtarı eksik ya da boş.").arg(QLatin1String(key))));
        return text;
    };
    const auto number = [&](const char *key, int minimum, int maximum) {
        bool ok = false;
        const int result = value(key).toInt(&ok);
        if (!ok || result < minimum || result > maximum) {
            QString message = QStringLiteral("\"%1\" %2 ile %3 arasında bir tam sayı olmalı, \"%4\" değil.")
                                  .arg(QLatin1String(key))
                                  .arg(minimum)
                                  .arg(maximum)
                                  .arg(value(key));
            if (value(key).contains(u';') || value(key).contains(u'#'))
                message +=
                    QStringLiteral(" Açıklamalar kendi satırlarında \";\" ile başlar; değerin arkasına yazılamaz.");
            throw OrvaError(fileError(path, lineOf(key), message));
        }
        return result;
    };

    ConnectionSettings settings;
    settings.sourcePath = path;
    const QString server = required("Server");
    if (server.compare(QLatin1String("SQLServer"), Qt::CaseInsensitive) == 0)
        settings.server = Server::SqlServer;
    else if (server.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0)
        settings.server = Server::PostgreSql;
    else if (server.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        settings.server = Server::Sqlite;
    else
        throw OrvaError(fileError(
            path, lineOf("Server"),
            QStringLiteral("\"Server\" SQLServer, PostgreSQL ya da SQLite olmalı, \"%1\" değil.").arg(server)));

    if (has("ConnectTimeout"))
        settings.connectTimeoutSeconds = number("ConnectTimeout", 1, maximumTimeoutSeconds);
    if (has("StatementTimeout"))
        settings.statementTimeoutSeconds = number("StatementTimeout", 1, maximumTimeoutSeconds);

    if (settings.server == Server::Sqlite) {
        const QString name = required("File");
        settings.file = QDir::cleanPath(QDir(programFolder).absoluteFilePath(name));
        return settings;
    }

    settings.host = required("Host");
    settings.database = required("Database");
    settings.user = required("User");
    settings.password = value("Password");
    settings.port = has("Port") ? number("Port", 1, 65535) : defaultPort(settings.server);
    if (settings.server == Server::SqlServer) {
        if (has("Encryption")) {
            const QString encryption = value("Encryption").toLower();
            static const QStringList allowed = {QStringLiteral("off"), QStringLiteral("request"),
                                                QStringLiteral("require"), QStringLiteral("strict")};
            if (!allowed.contains(encryption))
                throw OrvaError(
                    fileError(path, lineOf("Encryption"),
                              QStringLiteral("\"Encryption\" off, request, require ya da strict olmalı, \"%1\" değil.")
                                  .arg(value("Encryption"))));
            settings.encryption = encryption;
        }
        if (has("Driver"))
            settings.odbcDriver = required("Driver");
        if (has("TdsVersion"))
            settings.tdsVersion = required("TdsVersion");
    }
    return settings;
}

QString ConnectionSettings::qtDriverName() const
{
    switch (server) {
    case Server::SqlServer:
        return QStringLiteral("QODBC");
    case Server::PostgreSql:
        return QStringLiteral("QPSQL");
    case Server::Sqlite:
        break;
    }
    return QStringLiteral("QSQLITE");
}

QString ConnectionSettings::odbcConnectionString() const
{
    // FreeTDS reads the host, port, protocol and encryption from the string itself, so no
    // freetds.conf or DSN entry is needed on the workstation.
    const QStringList parts = {
        QStringLiteral("DRIVER={%1}").arg(odbcDriver),
        QStringLiteral("SERVER=") + odbcValue(host),
        QStringLiteral("PORT=%1").arg(port),
        QStringLiteral("DATABASE=") + odbcValue(database),
        QStringLiteral("UID=") + odbcValue(user),
        QStringLiteral("PWD=") + odbcValue(password),
        QStringLiteral("TDS_Version=") + odbcValue(tdsVersion),
        QStringLiteral("Encryption=") + encryption,
        QStringLiteral("ClientCharset=UTF-8"),
    };
    return parts.join(u';') + u';';
}

QString ConnectionSettings::connectOptions() const
{
    switch (server) {
    case Server::SqlServer:
        return QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(connectTimeoutSeconds);
    case Server::PostgreSql:
        // The server stops a statement that runs past the time-out (a lock held elsewhere, a
        // server under load) and says so; AccountDatabase also watches from this side, for a
        // server that no longer answers at all.
        return QStringLiteral("connect_timeout=%1;options='-c statement_timeout=%2'")
            .arg(connectTimeoutSeconds)
            .arg(qint64(statementTimeoutSeconds) * 1000);
    case Server::Sqlite:
        break;
    }
    // Another program holding the file makes a statement wait for the time-out, not fail at once.
    return QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qint64(statementTimeoutSeconds) * 1000);
}

QString ConnectionSettings::description() const
{
    switch (server) {
    case Server::SqlServer:
        return QStringLiteral("SQL Server %1:%2, veritabanı %3").arg(host).arg(port).arg(database);
    case Server::PostgreSql:
        return QStringLiteral("PostgreSQL %1:%2, veritabanı %3").arg(host).arg(port).arg(database);
    case Server::Sqlite:
        break;
    }
    return QStringLiteral("SQLite %1").arg(QDir::toNativeSeparators(file));
}
