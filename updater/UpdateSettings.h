#pragma once

#include <QByteArray>
#include <QString>

// Where the updater finds the vendor's servers and how it trusts them: the settings file
// "OrvaUpGrade.ini" beside the updater. Kept out of the program so that no credential ships
// inside the binary.
//
//   [Web]       Address=                 base of "/Version.txt", http:// or https://
//   [FTP]       Host=, Port=21, Folder=/httpdocs, User=, Password=,
//               Encryption=require | off (explicit TLS for the login and the transfer; the
//                                        default, since the login carries a password)
//   [Security]  CAFile=                  certificates to trust for https:// and FTPS instead of
//                                        the system's; relative to the updater's folder
//               PublicKey=               read from older files only: the publisher's key is built
//                                        into the updater, and this can never replace it
//
// A comment is a line of its own beginning with ";" or "#"; a value runs to the line end. An
// unknown section or key is an error, so that a misspelt key is never quietly ignored.
struct UpdateSettings
{
    static QString fileName(); // "OrvaUpGrade.ini"
    static QString exampleFileName(); // "OrvaUpGrade.ini.example"

    QString webAddress; // such as https://www.example.com
    QString ftpHost;
    int ftpPort = 21;
    QString ftpFolder = QStringLiteral("/httpdocs");
    QString ftpUser;
    QString ftpPassword;
    bool ftpTls = true;
    // A "PublicKey=" line as older files carry it, as written, and its line; 0 when there is
    // none. It neither supplies nor replaces the key built into the updater (PublisherKey): the
    // updater only checks that it names the same key.
    QString legacyPublicKey;
    int legacyPublicKeyLine = 0;
    QString caFile; // absolute path, empty for the system's certificates

    // The address of the published version file.
    QString versionUrl() const;

    // Reads the file in FOLDER. Throws OrvaError naming the file, and the line and key when one
    // is missing or wrong.
    static UpdateSettings load(const QString &folder);
    // The same reading of BYTES, the content of the settings file at PATH.
    static UpdateSettings parse(const QByteArray &bytes, const QString &path);
};
