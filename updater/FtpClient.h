#pragma once

#include "CurlSession.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

// An FTP client over libcurl: binary transfers, passive mode, IPv4, one control connection kept
// from the release statement to the size question and the download, explicit TLS on request. Requests
// run off the calling thread, which keeps handling its events meanwhile (CurlSession).
class FtpClient
{
public:
    void setHost(const QString &host, int port = 21);
    void setUsername(const QString &user);
    void setPassword(const QString &password);
    // Explicit TLS (AUTH TLS) for the login and the transfers, certificate checked against
    // CAFILE, or the system's certificates when it is empty.
    void setTls(bool required, const QString &caFile = QString());

    // Called once when a download begins, with the size expected (-1 when unknown), and then
    // with the count of bytes received so far.
    std::function<void(qint64 expected)> workBegin;
    std::function<void(qint64 received)> work;

    // Logs in, changes to FOLDER and asks the size of FILE: its size, or -1 when the server
    // does not tell. Nothing when cancel() stopped it. Throws OrvaError on any failure.
    std::optional<qint64> size(const QString &folder, const QString &file);

    // Downloads FOLDER/FILE into TARGET, at most LIMIT bytes: a server that announces or sends
    // more is cut off with an error. Returns false when cancel() stopped it; throws OrvaError on
    // any failure.
    bool get(const QString &folder, const QString &file, QIODevice &target, qint64 limit);

    // A small file, such as a release statement, of at most LIMIT bytes. MISSING is set, and
    // nothing read, when the server has no such file. Returns false when cancel() stopped it;
    // throws OrvaError on any other failure.
    bool fetchSmall(const QString &folder, const QString &file, qint64 limit, QByteArray &content, bool &missing);

    // Stops the running request at once.
    void cancel() { m_session.cancel(); }
    bool isCancelled() const { return m_session.isCancelled(); }

    // Closes the connection (QUIT).
    void quit()
    {
        m_session.close();
        m_sized = false;
    }

private:
    void applyOptions();
    QByteArray url(const QString &folder, const QString &file) const;
    [[noreturn]] void fail(const CurlSession::Failure &failure, const QString &folder, const QString &file) const;

    CurlSession m_session;
    QString m_host;
    int m_port = 21;
    QString m_user;
    QString m_password;
    bool m_tls = false;
    QString m_caFile;
    bool m_sized = false;
    qint64 m_expected = -1;
};
