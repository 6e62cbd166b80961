#pragma once

#include <QString>

#include <functional>
#include <memory>

class QIODevice;

// An FTP client over libcurl: binary transfers, passive mode by choice, IPv4, one control
// connection kept between the size question and the download. Transfers run on the calling
// thread; the progress callbacks are called on it during the transfer.
class FtpClient
{
public:
    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    void setHost(const QString &host, int port = 21);
    void setUsername(const QString &user);
    void setPassword(const QString &password);
    void setPassive(bool passive);

    // Called once when a download begins, with the size expected (-1 when unknown), and then
    // with the count of bytes received so far.
    std::function<void(qint64 expected)> workBegin;
    std::function<void(qint64 received)> work;

    // Logs in, changes to FOLDER and asks the size of FILE: its size, or -1 when the server
    // does not tell. Throws OrvaError on any failure.
    qint64 size(const QString &folder, const QString &file);

    // Downloads FOLDER/FILE into TARGET. Returns false when cancel() stopped it; throws
    // OrvaError on any failure.
    bool get(const QString &folder, const QString &file, QIODevice &target);

    // Stops the running download at its next progress step.
    void cancel();

    // Closes the connection (QUIT).
    void quit();

    struct Session;

private:
    std::unique_ptr<Session> d;
};
