#pragma once

#include <QString>

// Where the updater finds the vendor's servers: the settings file "OrvaUpGrade.ini" beside the
// updater. Kept out of the program so that no credential ships inside the binary.
struct UpdateSettings
{
    static QString fileName();

    QString webAddress; // base of "/Version.txt", such as http://www.example.com
    QString ftpHost;
    int ftpPort = 21;
    QString ftpFolder = QStringLiteral("/httpdocs");
    QString ftpUser;
    QString ftpPassword;

    // The address of the published version file.
    QString versionUrl() const;

    // Reads the file in FOLDER. Throws OrvaError naming the file, and the key when one is
    // missing or wrong.
    static UpdateSettings load(const QString &folder);
};
