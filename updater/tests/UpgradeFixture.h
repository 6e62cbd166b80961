#pragma once

// What the updater's window tests share: the programs on the server and in the program folder,
// the publisher's tool, the settings file that points at the loopback servers, and the state a
// refusal must leave exactly as it was.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QWidget>

namespace UpgradeFixture {

inline const QString ftpUser = QStringLiteral("orvaftp");
inline const QString ftpPassword = QStringLiteral("Gz7kQ2mx");

// The "new application": a program that leaves a marker beside itself when started, followed
// by a few megabytes of binary data so that the transfer takes many progress steps.
inline QByteArray newProgram()
{
    QByteArray bytes("#!/bin/sh\necho started > \"$(dirname \"$0\")/started.marker\"\nexit 0\n");
    QRandomGenerator random(20261211);
    QByteArray data(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
    return bytes + data;
}

// An installed program without a build version: the updater falls back on the recorded one.
inline const QByteArray oldProgram("#!/bin/sh\n# the installed program\nexit 0\n");

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void saveGrab(QWidget &window, const QString &name)
{
    QDir().mkpath(QStringLiteral(ORVA_GRAB_DIR));
    const QString path = QStringLiteral(ORVA_GRAB_DIR "/%1-%2.png").arg(name, QGuiApplication::platformName());
    QVERIFY2(window.grab().save(path), qPrintable(path));
}

// The publisher's tool, as the publisher runs it; its standard output. A failure ends the test
// program, since nothing after it would mean anything.
inline QString signTool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(SIGN_TOOL), arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        qFatal("orvaupgrade-sign %s: %s", qPrintable(arguments.join(u' ')), process.readAllStandardError().constData());
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// PROGRAM published on the FTP server under FOLDER as "OrvaKimlik.Exe" with its release
// statement for VERSION, signed with the key of SECRETKEY.
inline bool publish(const QString &folder, const QByteArray &program, const QString &version,
                    const QString &secretKey = QStringLiteral(PUBLISHER_SECRET_KEY))
{
    const QString path = folder + QStringLiteral("/OrvaKimlik.Exe");
    if (!writeFile(path, program))
        return false;
    signTool({QStringLiteral("release"), secretKey, path, version});
    return QFile::exists(path + QStringLiteral(".release"));
}

// What the installed program is, to show that a refusal left it exactly so.
struct Installed
{
    QByteArray bytes;
    QFile::Permissions permissions;
    QDateTime modified;
    friend bool operator==(const Installed &a, const Installed &b)
    {
        return a.bytes == b.bytes && a.permissions == b.permissions && a.modified == b.modified;
    }
};

inline Installed installedState(const QString &path)
{
    const QFileInfo info(path);
    return {readFile(path), QFile::permissions(path), info.lastModified()};
}

// How the test's OrvaUpGrade.ini reaches the servers.
struct Setup
{
    QString ftpPassword = UpgradeFixture::ftpPassword;
    bool https = false;
    bool ftpTls = false;
    // False: the file has no Encryption line, and the updater's default applies.
    bool ftpEncryptionWritten = true;
    QString publicKey; // the value of an old file's "PublicKey=", empty for none
    QString caFile;
};

inline QByteArray settingsText(int webPort, int ftpPort, const Setup &setup = Setup())
{
    QString text = QStringLiteral("; test servers\n[Web]\nAddress=%1://127.0.0.1:%2/\n\n[FTP]\nHost=127.0.0.1\n"
                                  "Port=%3\nFolder=/httpdocs\nUser=%4\nPassword=%5\n%6[Security]\n")
                       .arg(setup.https ? QStringLiteral("https") : QStringLiteral("http"))
                       .arg(webPort)
                       .arg(ftpPort)
                       .arg(ftpUser, setup.ftpPassword,
                            !setup.ftpEncryptionWritten ? QString()
                                : setup.ftpTls          ? QStringLiteral("Encryption=require\n")
                                                        : QStringLiteral("Encryption=off\n"));
    if (!setup.publicKey.isEmpty())
        text += QStringLiteral("PublicKey=") + setup.publicKey + u'\n';
    if (!setup.caFile.isEmpty())
        text += QStringLiteral("CAFile=") + setup.caFile + u'\n';
    return text.toUtf8();
}

} // namespace UpgradeFixture
