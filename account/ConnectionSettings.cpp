/*
 * Turns the connection file into a ConnectionSettings and derives from it what each Qt SQL driver
 * needs. forProgramFolder reads the file when it exists and otherwise falls back to the embedded
 * SQLite database. readFile caps the size and passes the bytes to parse. parse strips a byte-order
 * mark, decodes UTF-8, collects the keys of the [Database] section, then validates them per server
 * and throws OrvaError with the path and, where known, the line. odbcConnectionString and
 * freeTdsConfiguration belong together, since the string names as SERVERNAME the section that the
 * configuration defines.
 */
#include "ConnectionSettings.h"

#include "DataFiles.h"
#include "OrvaError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

namespace {

// Both time-outs are capped at ten minutes; parse rejects anything larger.
const int maximumTimeoutSeconds = 600;
// The cap is 65536 bytes, far above any real connection file.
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

// A value stays bare only when it is non-empty, has no ;, {, } or = and no leading or trailing
// blanks. Otherwise it is braced with each } doubled: pa}ss;1 becomes {pa}}ss;1}, and an empty
// value becomes {}.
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

// A value inside libpq's connection string, quoted: a path may hold blanks.
QString conninfoValue(const QString &value)
{
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslash just added for a quote. For example, O'Brien becomes 'O\'Brien'.
    QString escaped = value;
    escaped.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    escaped.replace(QStringLiteral("'"), QStringLiteral("\\'"));
    return u'\'' + escaped + u'\'';
}

// Keeps the 1-based line a key was read from, so later checks can point at it.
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

// SQLite has no port and gets 0.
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

QString ConnectionSettings::systemCaFile()
{
    return QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
}

// strict is treated exactly like require.
bool ConnectionSettings::verifiesServer() const
{
    return isServer() && (encryption == QLatin1String("require") || encryption == QLatin1String("strict"));
}

QString ConnectionSettings::trustedCaFile() const
{
    return caFile.isEmpty() ? systemCaFile() : caFile;
}

// Only a missing file selects the embedded database; a file that exists but is broken throws
// instead of falling back.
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
    // Reading one byte more than the cap means that a file which grew after the size() check still
    // fails parse's own size check.
    return parse(file.read(maximumFileBytes + 1), path, programFolder);
}

ConnectionSettings ConnectionSettings::parse(const QByteArray &input, const QString &path, const QString &programFolder)
{
    // The check is repeated here for callers that pass bytes directly.
    if (input.size() > maximumFileBytes)
        throw OrvaError(fileError(path, 0, QStringLiteral("çok büyük (%1 bayttan büyük).").arg(maximumFileBytes)));
    QByteArray bytes = input;
    // A leading UTF-8 byte-order mark is dropped so that it does not end up in the first line's
    // text.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    // Malformed UTF-8 is refused instead of being decoded with replacement characters.
    if (decoder.hasError())
        throw OrvaError(fileError(path, 0, QStringLiteral("UTF-8 metin değil.")));

    // Keys match case-insensitively; this spelling is used in messages and, in lower case, as the
    // key of entries.
    static const QStringList knownKeys = {
        QStringLiteral("Server"),          QStringLiteral("Host"),   QStringLiteral("Port"),
        QStringLiteral("Database"),        QStringLiteral("User"),   QStringLiteral("Password"),
        QStringLiteral("Encryption"),      QStringLiteral("CAFile"), QStringLiteral("Driver"),
        QStringLiteral("TdsVersion"),      QStringLiteral("File"),   QStringLiteral("ConnectTimeout"),
        QStringLiteral("StatementTimeout")};
    QHash<QString, Entry> entries; // by lower-case key
    bool inSection = false;
    bool sawSection = false;
    // Splitting on \n alone is enough, since trimmed() below removes the \r of CRLF lines.
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNumber = i + 1;
        const QString line = lines[i].trimmed();
        // Comments count only at the start of a line, so a ; or # after a value stays part of that
        // value.
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']'))
                throw OrvaError(fileError(path, lineNumber, QStringLiteral("bölüm adı \"]\" ile bitmiyor.")));
            // Each header sets inSection again: keys before any header or under another section
            // are skipped. "[ database ]" matches because it is trimmed and compared
            // case-insensitively. Several [Database] sections merge, and the duplicate check
            // covers all of them.
            inSection = line.mid(1, line.size() - 2).trimmed().compare(sectionName(), Qt::CaseInsensitive) == 0;
            sawSection = sawSection || inSection;
            continue;
        }
        if (!inSection)
            continue;
        const int equals = line.indexOf(u'=');
        // -1 means there is no '=' and 0 means the key is empty; both are refused.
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
        // Duplicates are found case-insensitively, so Host followed by HOST throws on the second
        // line.
        if (entries.contains(lower))
            throw OrvaError(
                fileError(path, lineNumber, QStringLiteral("\"%1\" anahtarı ikinci kez yazılmış.").arg(*known)));
        // An empty value is stored; has() then reports the key, and required() rejects it later.
        entries.insert(lower, {line.mid(equals + 1).trimmed(), lineNumber});
    }
    if (!sawSection)
        throw OrvaError(fileError(path, 0, QStringLiteral("[%1] bölümü yok.").arg(sectionName())));

    // For an absent key, value() gives empty text and lineOf() gives 0, so messages about missing
    // keys carry no line.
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
    // toInt fails on a value with a trailing comment. For example, "ConnectTimeout=15 ;x" gives
    // "15 ;x", which is refused with the hint about comments.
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
    // A missing or empty Server throws without a line; an unknown name throws with its line.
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

    // The time-outs are read before the SQLite return, so they apply to every server.
    if (has("ConnectTimeout"))
        settings.connectTimeoutSeconds = number("ConnectTimeout", 1, maximumTimeoutSeconds);
    if (has("StatementTimeout"))
        settings.statementTimeoutSeconds = number("StatementTimeout", 1, maximumTimeoutSeconds);

    if (settings.server == Server::Sqlite) {
        const QString name = required("File");
        // A relative File is resolved against the program folder and cleaned, so /opt/orva with
        // data/../k.sqlite gives /opt/orva/k.sqlite. Server keys in a SQLite file are accepted and
        // ignored.
        settings.file = QDir::cleanPath(QDir(programFolder).absoluteFilePath(name));
        return settings;
    }

    settings.host = required("Host");
    settings.database = required("Database");
    settings.user = required("User");
    // Password may be missing or empty.
    settings.password = value("Password");
    settings.port = has("Port") ? number("Port", 1, 65535) : defaultPort(settings.server);
    if (has("Encryption")) {
        // The value is stored in lower case, so Require becomes require, which is the form
        // verifiesServer and the drivers compare against.
        const QString encryption = value("Encryption").toLower();
        static const QStringList allowed = {QStringLiteral("off"), QStringLiteral("request"), QStringLiteral("require"),
                                            QStringLiteral("strict")};
        if (!allowed.contains(encryption))
            throw OrvaError(
                fileError(path, lineOf("Encryption"),
                          QStringLiteral("\"Encryption\" require, strict, request ya da off olmalı, \"%1\" değil.")
                              .arg(value("Encryption"))));
        settings.encryption = encryption;
    }
    if (has("CAFile")) {
        const QString name = required("CAFile");
        const auto wrongCaFile = [&](const QString &why) {
            return OrvaError(fileError(path, lineOf("CAFile"), QStringLiteral("\"CAFile\" %1").arg(why)));
        };
        // Encryption is parsed before this point, so the check sees the file's setting whatever
        // order the keys appear in.
        if (!settings.verifiesServer())
            throw wrongCaFile(QStringLiteral("yalnızca Encryption=require ya da strict ile kullanılır; Encryption=%1 "
                                             "iken sunucunun sertifikası denetlenmez.")
                                  .arg(settings.encryption));
        // The drivers take the path inside their own option syntax, where these end a value.
        for (const QChar c : name) {
            if (c == u';' || c == u'#' || c.unicode() < 0x20)
                throw wrongCaFile(QStringLiteral("yolunda \";\", \"#\" ya da denetim karakteri olamaz: %1").arg(name));
        }
        if (name.contains(QLatin1String("  ")))
            throw wrongCaFile(QStringLiteral("yolunda yan yana iki boşluk olamaz: %1").arg(name));
        // The path is resolved like File, and its existence is checked now rather than at connect
        // time.
        settings.caFile = QDir::cleanPath(QDir(programFolder).absoluteFilePath(name));
        if (!QFileInfo(settings.caFile).isFile())
            throw wrongCaFile(QStringLiteral("dosyası bulunamadı: %1").arg(QDir::toNativeSeparators(settings.caFile)));
    }
    if (settings.server == Server::SqlServer) {
        // An empty Driver or TdsVersion throws through required(); for PostgreSQL these keys are
        // accepted and ignored.
        if (has("Driver"))
            settings.odbcDriver = required("Driver");
        if (has("TdsVersion"))
            settings.tdsVersion = required("TdsVersion");
    }
    return settings;
}

// SQLite is the fall-through case.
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

// strict is sent as require, and DRIVER is braced as written, without odbcValue.
QString ConnectionSettings::odbcConnectionString() const
{
    // FreeTDS reads the port, protocol and encryption from the string itself, and the host
    // with the certificate check from the section SERVERNAME names in freeTdsConfiguration(),
    // so no freetds.conf or DSN entry is needed on the workstation.
    const QStringList parts = {
        QStringLiteral("DRIVER={%1}").arg(odbcDriver),
        QStringLiteral("SERVERNAME=") + freeTdsSection(),
        QStringLiteral("PORT=%1").arg(port),
        QStringLiteral("DATABASE=") + odbcValue(database),
        QStringLiteral("UID=") + odbcValue(user),
        QStringLiteral("PWD=") + odbcValue(password),
        QStringLiteral("TDS_Version=") + odbcValue(tdsVersion),
        QStringLiteral("Encryption=") + (verifiesServer() ? QStringLiteral("require") : encryption),
        QStringLiteral("ClientCharset=UTF-8"),
    };
    // The trailing ';' also closes the last part:
    // "DRIVER={FreeTDS};SERVERNAME=OrvaKimlik;PORT=1433;...;ClientCharset=UTF-8;".
    return parts.join(u';') + u';';
}

QString ConnectionSettings::connectOptions() const
{
    switch (server) {
    case Server::SqlServer:
        // The same seconds fill both attributes.
        return QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(connectTimeoutSeconds);
    case Server::PostgreSql: {
        // The server stops a statement that runs past the time-out (a lock held elsewhere, a
        // server under load) and says so; AccountDatabase also watches from this side, for a
        // server that no longer answers at all.
        QString options = QStringLiteral("connect_timeout=%1;options='-c statement_timeout=%2'")
                              .arg(connectTimeoutSeconds)
                              .arg(qint64(statementTimeoutSeconds) * 1000);
        // verify-full: TLS, the certificate chained to the trusted file and issued for the
        // host, before the password is sent. libpq 15 knows no "system" here, so the system's
        // certificates go in as their file. GSSAPI encryption is left out so that a verified
        // TLS link is the only way in.
        options += QStringLiteral(";gssencmode=disable");
        // require and strict map to verify-full, request to prefer, and off to disable.
        if (verifiesServer())
            options += QStringLiteral(";sslmode=verify-full;sslrootcert=") + conninfoValue(trustedCaFile());
        else if (encryption == QLatin1String("request"))
            options += QStringLiteral(";sslmode=prefer");
        else
            options += QStringLiteral(";sslmode=disable");
        // With the defaults this gives connect_timeout=15;options='-c
        // statement_timeout=30000';gssencmode=disable;sslmode=verify-full;sslrootcert='/etc/ssl/certs/ca-certificates.crt'.
        return options;
    }
    // SQLite falls through to the busy time-out in milliseconds, so 30 seconds becomes 30000.
    case Server::Sqlite:
        break;
    }
    // Another program holding the file makes a statement wait for the time-out, not fail at once.
    return QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qint64(statementTimeoutSeconds) * 1000);
}

QString ConnectionSettings::freeTdsSection()
{
    return QStringLiteral("OrvaKimlik");
}

QByteArray ConnectionSettings::freeTdsConfiguration() const
{
    // strict is written as require, as in the connection string. With host dbhost this begins
    // "[OrvaKimlik]\n\thost = dbhost\n\tencryption = require\n".
    QByteArray text = '[' + freeTdsSection().toUtf8() + "]\n\thost = " + host.toUtf8()
        + "\n\tencryption = " + (verifiesServer() ? QByteArray("require") : encryption.toUtf8()) + '\n';
    // The certificate file and host name check are added only for a verified link.
    if (verifiesServer())
        text += "\tca file = " + trustedCaFile().toUtf8() + "\n\tcheck certificate hostname = yes\n";
    return text;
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
    // No variant includes the user or the password.
    return QStringLiteral("SQLite %1").arg(QDir::toNativeSeparators(file));
}
