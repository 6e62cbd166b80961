#include "CurlSession.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QIODevice>
#include <QScopeGuard>

#include <curl/curl.h>

#include <thread>

struct CurlSession::State
{
    CURLM *multi = nullptr;
    CURL *easy = nullptr;
    Options options;
    char errorText[CURL_ERROR_SIZE] = {};
    // Queued calls from the worker thread land on this object, on the calling thread.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    CurlSession *owner = nullptr;

    // Where the body goes.
    QIODevice *target = nullptr;
    QByteArray *body = nullptr;
    qint64 limit = -1;
    qint64 received = 0;
    bool overLimit = false;
    qint64 lastReported = -1;
};

namespace {

std::atomic<long> g_lowSpeedWindowForTests {0};

size_t writeBody(char *data, size_t size, size_t count, void *state)
{
    auto *d = static_cast<CurlSession::State *>(state);
    const qint64 bytes = qint64(size * count);
    // libcurl checks its own size limit only against a size the server announces; a server that
    // announces none, or a wrong one, is held to the limit here, byte by byte.
    if (d->limit >= 0 && d->received + bytes > d->limit) {
        d->overLimit = true;
        return 0;
    }
    d->received += bytes;
    if (d->target)
        return d->target->write(data, bytes) == bytes ? size_t(bytes) : 0;
    if (d->body)
        d->body->append(data, bytes);
    return size_t(bytes);
}

int reportProgress(void *state, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto *d = static_cast<CurlSession::State *>(state);
    if (received != d->lastReported) {
        d->lastReported = received;
        CurlSession *owner = d->owner;
        QMetaObject::invokeMethod(
            d->context.get(),
            [owner, received] {
                if (owner->progress)
                    owner->progress(qint64(received));
            },
            Qt::QueuedConnection);
    }
    return 0;
}

// The protocols an address may use, redirects included: an https:// address never falls back
// to plain http.
const char *protocolsFor(const QByteArray &url)
{
    if (url.startsWith("ftp://"))
        return "ftp";
    if (url.startsWith("https://"))
        return "https";
    return "http,https";
}

} // namespace

CurlSession::CurlSession()
    : d(std::make_unique<State>())
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    d->owner = this;
    if (initialised) {
        d->multi = curl_multi_init();
        d->easy = curl_easy_init();
    }
}

CurlSession::~CurlSession()
{
    if (d->easy)
        curl_easy_cleanup(d->easy);
    if (d->multi)
        curl_multi_cleanup(d->multi);
}

void CurlSession::setLowSpeedWindowForTests(long seconds)
{
    g_lowSpeedWindowForTests = seconds;
}

long CurlSession::lowSpeedWindow()
{
    const long forTests = g_lowSpeedWindowForTests;
    return forTests > 0 ? forTests : lowSpeedWindowSeconds;
}

void CurlSession::setOptions(const Options &options)
{
    d->options = options;
}

qint64 CurlSession::received() const
{
    return d->received;
}

void CurlSession::cancel()
{
    m_cancelled = true;
    if (d->multi)
        curl_multi_wakeup(d->multi);
}

void CurlSession::close()
{
    // Cleaning up the multi handle ends its cached connections, with QUIT on an FTP one.
    if (d->easy)
        curl_easy_cleanup(d->easy);
    if (d->multi)
        curl_multi_cleanup(d->multi);
    d->multi = curl_multi_init();
    d->easy = curl_easy_init();
}

bool CurlSession::perform()
{
    const auto forget = qScopeGuard([this] {
        d->target = nullptr;
        d->body = nullptr;
        d->limit = -1;
    });
    if (m_cancelled)
        return false;
    if (!d->multi || !d->easy)
        throw Failure {CURLE_FAILED_INIT, QStringLiteral("ağ kitaplığı başlatılamadı"), 0};
    CURL *easy = d->easy;
    const Options &o = d->options;
    d->errorText[0] = 0;
    d->lastReported = -1;
    d->received = 0;
    d->overLimit = false;
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, d->errorText);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, o.connectTimeout);
    // Silence: an FTP server that does not answer a command.
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, o.silenceTimeout);
    // A transfer that stands still or trickles.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, lowSpeedBytesPerSecond);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, lowSpeedWindow());
    // Refused at once when the server announces more than the limit (0: none).
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(d->limit >= 0 ? d->limit : 0));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Left alone without a file of the publisher's: the handle starts with the system's bundle,
    // which setting nothing keeps.
    if (!o.caFile.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, QFile::encodeName(o.caFile).constData());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, d.get());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &reportProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, d.get());

    std::atomic<bool> finished {false};
    CURLcode result = CURLE_OK;
    QEventLoop loop;
    curl_multi_add_handle(d->multi, easy);
    std::thread worker([&] {
        int running = 1;
        while (!m_cancelled) {
            if (curl_multi_perform(d->multi, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            int left = 0;
            while (CURLMsg *message = curl_multi_info_read(d->multi, &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                    result = message->data.result;
                    finished = true;
                }
            }
            if (finished || running == 0)
                break;
            // Wakes for the sockets, for curl's own timers within a second, and at once for
            // cancel().
            curl_multi_poll(d->multi, nullptr, 0, 1000, nullptr);
        }
        QMetaObject::invokeMethod(
            d->context.get(), [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // The application's end leaves every event loop at once; the request is then stopped.
    loop.exec();
    if (!finished)
        cancel();
    worker.join();
    // The quit may still be queued: it must not reach a loop that is gone.
    QCoreApplication::removePostedEvents(d->context.get());
    curl_multi_remove_handle(d->multi, easy);

    if (!finished && m_cancelled)
        return false;
    if (result != CURLE_OK) {
        long serverCode = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &serverCode);
        QString text = QString::fromUtf8(d->errorText[0] ? d->errorText : curl_easy_strerror(result));
        // libcurl ends a transfer under its low-speed limit with the code of a time-out; only its
        // text ("Operation too slow. Less than ... bytes/sec") tells the two apart.
        const bool tooSlow = result == CURLE_OPERATION_TIMEDOUT && text.contains(QLatin1String("too slow"));
        throw Failure {d->overLimit ? int(CURLE_FILESIZE_EXCEEDED) : int(result), text, serverCode, tooSlow};
    }
    return true;
}

namespace {

void setUpRequest(CURL *easy, const QByteArray &url, const CurlSession::Options &o, bool headOnly)
{
    const bool ftp = url.startsWith("ftp://");
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocolsFor(url));
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, protocolsFor(url));
    if (ftp) {
        const QByteArray user = o.user.toUtf8();
        const QByteArray password = o.password.toUtf8();
        curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(easy, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
        curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, CURLFTPMETHOD_SINGLECWD);
        curl_easy_setopt(easy, CURLOPT_FTPPORT, nullptr); // passive
        curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, 0L);
        curl_easy_setopt(easy, CURLOPT_USE_SSL, o.requireTls ? CURLUSESSL_ALL : CURLUSESSL_NONE);
        curl_easy_setopt(easy, CURLOPT_NOBODY, headOnly ? 1L : 0L);
    } else {
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
        if (headOnly)
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        else
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
}

} // namespace

bool CurlSession::size(const QByteArray &url, qint64 &size)
{
    setUpRequest(d->easy, url, d->options, true);
    if (!perform())
        return false;
    curl_off_t length = -1;
    curl_easy_getinfo(d->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    size = length >= 0 ? qint64(length) : -1;
    return true;
}

bool CurlSession::download(const QByteArray &url, QIODevice &target, qint64 limit)
{
    setUpRequest(d->easy, url, d->options, false);
    d->target = &target;
    d->limit = limit;
    return perform();
}

bool CurlSession::fetch(const QByteArray &url, qint64 limit, QByteArray &body, QByteArray *contentType)
{
    setUpRequest(d->easy, url, d->options, false);
    body.clear();
    d->body = &body;
    d->limit = limit;
    const bool done = perform();
    if (done && contentType) {
        const char *type = nullptr;
        curl_easy_getinfo(d->easy, CURLINFO_CONTENT_TYPE, &type);
        *contentType = QByteArray(type ? type : "");
    }
    return done;
}
