#pragma once

#include <QString>

// Which database holds the centre accounts and how to reach it. Read from the connection file
// "Database.ini" in the program folder; without that file the program uses its embedded
// SQLite database "OrvaKimlik.sqlite" beside it. No host or credential is built into the program.
//
//   [Database]
//   Server=SQLServer | PostgreSQL | SQLite
//   Host=, Port=, Database=, User=, Password=     (the two servers)
//   Encryption=require | strict | request | off   (the two servers; default require)
//   CAFile=                                       (certificates to trust; default the system's)
//   Driver=FreeTDS, TdsVersion=7.4                (SQL Server's ODBC driver and protocol)
//   File=                                         (SQLite; relative to the program folder)
//   ConnectTimeout=15                             (seconds)
//   StatementTimeout=30                           (seconds)
// A comment is a line of its own beginning with ";" or "#"; a value runs to the line end.
struct ConnectionSettings
{
    enum class Server { SqlServer, PostgreSql, Sqlite };

    Server server = Server::Sqlite;
    QString host;
    int port = 0;
    QString database;
    QString user;
    QString password;
    // require and strict: the link is encrypted and the server's certificate is checked
    // against caFile and its name against the host, or no connection is made (the driver
    // version has no TDS 8, so strict is require); request: encrypted when the server offers
    // it, nothing checked; off: not encrypted. Only the first two are safe for a password.
    QString encryption = QStringLiteral("require");
    // The certificates the server's certificate must chain to: PEM, absolute. Empty means
    // systemCaFile().
    QString caFile;
    QString odbcDriver = QStringLiteral("FreeTDS");
    QString tdsVersion = QStringLiteral("7.4");
    QString file; // SQLite: absolute path of the database file
    int connectTimeoutSeconds = 15;
    // How long one statement may wait for the server's answer before it is stopped with an
    // error; for SQLite, how long it waits for a lock another program holds on the file.
    int statementTimeoutSeconds = 30;
    // True when no connection file exists and the program's own SQLite database is used; it
    // is created with the account table and the demo account when it does not exist yet.
    bool embedded = false;
    QString sourcePath; // the connection file read, empty for the embedded database

    static QString fileName(); // "Database.ini"
    static QString sectionName(); // "Database"
    static QString embeddedFileName(); // "OrvaKimlik.sqlite"
    static int defaultPort(Server server);
    // The system's certificate authorities, trusted when the file names none of its own.
    static QString systemCaFile(); // /etc/ssl/certs/ca-certificates.crt

    // The connection file of PROGRAMFOLDER, or the embedded database when there is none.
    // Where the program folder is read-only, the user's own copies of both come first and the
    // embedded database is the user's (DataFiles).
    // Throws OrvaError naming the file, the line and the key when the file is not usable.
    static ConnectionSettings forProgramFolder(const QString &programFolder);
    static ConnectionSettings readFile(const QString &path, const QString &programFolder);
    // The same reading of BYTES, the content of the connection file at PATH.
    static ConnectionSettings parse(const QByteArray &bytes, const QString &path, const QString &programFolder);
    static ConnectionSettings embeddedDatabase(const QString &programFolder);

    bool isServer() const { return server != Server::Sqlite; }
    // Whether a server link is made only encrypted and with the server's certificate verified.
    bool verifiesServer() const;
    // The certificate file trusted for a verified link: caFile, or the system's.
    QString trustedCaFile() const;
    QString qtDriverName() const; // QODBC, QPSQL or QSQLITE
    // SQL Server: the ODBC connection string for the FreeTDS driver, with freeTdsConfiguration()
    // as FreeTDS's configuration file. Each value that could be read as more than one value is
    // braced, so a password with ';' or '}' stays one value.
    QString odbcConnectionString() const;
    // Options of the Qt driver: the connect time-out among them, and for PostgreSQL the
    // statement time-out the server enforces and the link's encryption (libpq's sslmode).
    QString connectOptions() const;
    // SQL Server: the FreeTDS configuration for this connection, one section that the ODBC
    // connection string names as SERVERNAME: the host, the encryption, and for a verified link
    // the certificate file and the host name check. FreeTDS takes the last two from its
    // configuration file only, never from a connection string, and reads no configuration file
    // at all for a connection string that names the host itself. Finding the section in this
    // file ends its search, so no freetds.conf on the workstation changes what is checked.
    QByteArray freeTdsConfiguration() const;
    static QString freeTdsSection(); // "OrvaKimlik"
    // Where the connection goes, for error messages; never the password.
    QString description() const;
};
