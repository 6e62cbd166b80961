#include "LoopbackServers.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTcpServer>

namespace {
const QString python = QStringLiteral("/usr/bin/python3");
} // namespace

bool LoopbackServer::startHttp(const QString &folder)
{
    return start({QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                  QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), folder},
                 QStringLiteral("port "));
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
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(python, arguments);
    if (!m_process.waitForStarted(10000)) {
        m_error = m_process.errorString();
        return false;
    }
    const QRegularExpression portPattern(QRegularExpression::escape(portPrefix) + QStringLiteral("(\\d+)"));
    QByteArray output;
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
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
        output += line.toUtf8();
    }
    m_error = QStringLiteral("no port announced: ") + QString::fromUtf8(output);
    stop();
    return false;
}

void LoopbackServer::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

int closedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}
