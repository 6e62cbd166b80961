#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QIODevice;

// One libcurl session for the updater's requests: one connection kept from one request to the
// next (an FTP login serves the size question, the download and the signature). Each request
// runs on a worker thread while the calling thread goes on handling its events, so a window
// stays painted and its close box works during a login or a size question on a server that
// does not answer; cancel() ends the running request at once, whatever it is waiting for.
class CurlSession
{
public:
    struct Options
    {
        QString user;
        QString password;
        // FTP: explicit TLS (AUTH TLS) for the login and every transfer, refused when the
        // server cannot. https:// addresses use TLS by their scheme. Certificates are checked
        // in both cases, against CAFILE when given, else the system's.
        bool requireTls = false;
        QString caFile;
        // Seconds: connecting; and the longest the server may keep us waiting for an answer.
        long connectTimeout = 60;
        long silenceTimeout = 60;
    };

    // A transfer slower than this many bytes a second over the window is ended: a stalled or
    // trickling server would otherwise keep the updater waiting for ever.
    static constexpr long lowSpeedBytesPerSecond = 1024;
    static constexpr long lowSpeedWindowSeconds = 30;
    // For tests: a shorter window, so that a trickle is caught in a test's time; 0 goes back
    // to lowSpeedWindowSeconds.
    static void setLowSpeedWindowForTests(long seconds);
    static long lowSpeedWindow();

    // The result of a request that failed: the libcurl code, its text and the server's last
    // answer code (an FTP reply or HTTP status), 0 when there was none.
    struct Failure
    {
        int code = 0;
        QString text;
        long serverCode = 0;
        // Ended by the low-speed limit rather than by a silent server or a refused connection.
        bool tooSlow = false;
    };

    CurlSession();
    ~CurlSession();
    CurlSession(const CurlSession &) = delete;
    CurlSession &operator=(const CurlSession &) = delete;

    void setOptions(const Options &options);

    // Called on the calling thread with the number of bytes received so far.
    std::function<void(qint64 received)> progress;

    // Each request returns true when it succeeded, false when cancel() stopped it, and throws
    // Failure otherwise.
    // The size of the file at URL without fetching it (FTP SIZE, HTTP HEAD): -1 when the server
    // does not tell.
    bool size(const QByteArray &url, qint64 &size);
    // URL's body into TARGET, refused with CURLE_FILESIZE_EXCEEDED beyond LIMIT bytes, whether
    // the server announces more or just keeps sending.
    bool download(const QByteArray &url, QIODevice &target, qint64 limit);
    // URL's body into BODY, refused with CURLE_FILESIZE_EXCEEDED beyond LIMIT bytes; with the
    // response's Content-Type for HTTP.
    bool fetch(const QByteArray &url, qint64 limit, QByteArray &body, QByteArray *contentType = nullptr);

    // The bytes of the body the last request received.
    qint64 received() const;

    // Stops the running request, from the calling thread (a close box, a second button).
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    // Ends the connection politely (FTP QUIT).
    void close();

    struct State;

private:
    bool perform();

    std::unique_ptr<State> d;
    std::atomic<bool> m_cancelled {false};
};
