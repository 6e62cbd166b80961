#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A real server started by a test on 127.0.0.1 and a free port, stopped when the object goes.
class LoopbackServer
{
public:
    ~LoopbackServer() { stop(); }

    // Python's http.server serving FOLDER; over TLS with the certificate and key in TLSPEM.
    bool startHttp(const QString &folder, const QString &tlsPem = QString());
    // The pyftpdlib server of ftp_server.py serving ROOT to USER; EXTRA are its further options.
    bool startFtp(const QString &root, const QString &user, const QString &password, const QStringList &extra = {});

    int port() const { return m_port; }
    QString error() const { return m_error; }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    void stop();

private:
    bool start(const QStringList &arguments, const QString &portPrefix);

    QProcess m_process;
    int m_port = 0;
    QString m_error;
};

// A port on 127.0.0.1 where nothing listens (it was free a moment ago).
int closedLoopbackPort();

// A self-signed certificate for 127.0.0.1 made by openssl in FOLDER: "server.pem" holds the
// certificate and its key for a server, "ca.pem" the certificate alone for a client to trust.
bool makeLoopbackCertificate(const QString &folder, QString &error);
