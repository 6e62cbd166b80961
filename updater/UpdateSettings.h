#pragma once

#include <QByteArray>
#include <QString>

// Where the updater finds the vendor's servers and how it trusts them: the settings file
// "OrvaUpGrade.ini" beside the updater. Kept out of the program so that no credential ships
// inside the binary.
//
//   [Web]       Address=                 base of "/Version.txt", http:// or https://
//   [FTP]       Host=, Port=21, Folder=/httpdocs, User=, Password=,
//               Encryption=off | require (explicit TLS for the login and the transfer)
//   [Security]  PublicKey=               the publisher's Ed25519 key: only signed programs install
//               CAFile=                  certificates to trust for https:// and FTPS instead of
//                                        the system's; relative to the updater's folder
//
// A comment is a line of its own beginning with ";" or "#"; a value runs to the line end. An
// unknown section or key is an error, so that a misspelt PublicKey never quietly turns the
// signature check off.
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
    bool ftpTls = false;
    // The publisher's public key (32 bytes), from the file or built into the updater; empty
    // when none is configured, and then downloads are installed unsigned.
    QByteArray publicKey;
    QString caFile; // absolute path, empty for the system's certificates

    // The address of the published version file.
    QString versionUrl() const;

    // Reads the file in FOLDER. Throws OrvaError naming the file, and the line and key when one
    // is missing or wrong.
    static UpdateSettings load(const QString &folder);
    // The same reading of BYTES, the content of the settings file at PATH.
    static UpdateSettings parse(const QByteArray &bytes, const QString &path);

    // The key built in with the CMake option ORVA_UPDATE_PUBLIC_KEY; empty without one. When
    // there is one, the file may only repeat it.
    static QByteArray builtInPublicKey();
};
