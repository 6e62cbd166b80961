/*
 * Test helpers that run the Python web and FTP test servers as child processes and learn which
 * port each chose. start launches the interpreter, then reads its standard output line by line
 * until a line announces "port N" or "PORT N", giving up after 15 seconds. Any other output it
 * reads is kept for the error message. closedLoopbackPort supplies a port with no listener, and
 * makeLoopbackCertificate a self-signed certificate for 127.0.0.1.
 */
#include "LoopbackServers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>

namespace {
const QString python = QStringLiteral("/usr/bin/python3");
} // namespace

bool LoopbackServer::startHttp(const QString &folder, const QString &tlsPem)
{
    // "-u turns off Python's output buffering, so the port line arrives as soon as it is printed."
    QStringList arguments = {QStringLiteral("-u"), QStringLiteral(ORVA_SOURCE_DIR "/updater/tests/web_server.py"),
                             QStringLiteral("--directory"), folder};
    if (!tlsPem.isEmpty())
        arguments << QStringLiteral("--tls") << tlsPem;
    return start(arguments, QStringLiteral("port "));
}

bool LoopbackServer::startFtp(const QString &root, const QString &user, const QString &password,
                              const QStringList &extra)
{
    return start(QStringList {QStringLiteral(ORVA_SOURCE_DIR "/updater/tests/ftp_server.py"), QStringLiteral("--root"),
                              root, QStringLiteral("--user"), user, QStringLiteral("--password"), password}
                     + extra,
                 QStringLiteral("PORT "));
}

bool LoopbackServer::start(const QStringList &arguments, const QString &portPrefix)
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Standard error is discarded; only standard output is searched for the port.
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(python, arguments);
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return false;
    }
    // The prefix is escaped and matched case-sensitively, so each server's own announcement is
    // what counts.
    const QRegularExpression portPattern(QRegularExpression::escape(portPrefix) + QStringLiteral("(\\d+)"));
    QByteArray output;
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        // Waits only when no whole line is buffered, for at least 1 ms, since a zero or negative
        // wait would not wait for the remaining time. A false return with the process still
        // running just loops again.
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (m_process.state() != QProcess::Running)
                break;
            continue;
        }
        const QString line = QString::fromUtf8(m_process.readLine());
        const QRegularExpressionMatch match = portPattern.match(line);
        if (match.hasMatch()) {
            m_port = match.captured(1).toInt();
            return true;
        }
        // Lines that do not announce a port are kept for the error text.
        output += line.toUtf8();
    }
    m_error = QStringLiteral("no port announced: ") + QString::fromUtf8(output);
    // A server that started but never announced a port is killed, so no stray process outlives the
    // failed start.
    stop();
    return false;
}

void LoopbackServer::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        // Waiting up to 5 seconds makes sure the process has ended before the object or its port
        // is used again.
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

int closedLoopbackPort()
{
    // Port 0 lets the system pick a free port. Closing at once leaves a number nothing listens on
    // at that moment, for tests of a refused connection.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

bool makeLoopbackCertificate(const QString &folder, QString &error)
{
    const QDir dir(folder);
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    // -nodes writes the key unencrypted, so a server can load it without a passphrase. The
    // subjectAltName IP entry lets a client that checks host names accept the certificate for
    // 127.0.0.1.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                   dir.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                   dir.filePath(QStringLiteral("ca.pem"))});
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        error = QStringLiteral("openssl: ") + QString::fromLocal8Bit(openssl.readAll()) + openssl.errorString();
        return false;
    }
    QFile certificate(dir.filePath(QStringLiteral("ca.pem")));
    QFile key(dir.filePath(QStringLiteral("key.pem")));
    QFile server(dir.filePath(QStringLiteral("server.pem")));
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)
        || !server.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot put the certificate together");
        return false;
    }
    // server.pem holds the certificate followed by its key in one file; ca.pem alone is the
    // certificate a client is given to trust.
    server.write(certificate.readAll() + key.readAll());
    return true;
}
