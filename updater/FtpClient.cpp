#include "FtpClient.h"

#include "OrvaError.h"

#include <QIODevice>
#include <QUrl>

#include <curl/curl.h>

struct FtpClient::Session
{
    CURL *curl = nullptr;
    QString host;
    int port = 21;
    QString user;
    QString password;
    bool passive = true;
    bool cancelled = false;
    bool sized = false;
    qint64 expected = -1;
    qint64 lastReported = -1;
    QIODevice *target = nullptr;
    FtpClient *owner = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
};

namespace {

size_t writeTarget(char *data, size_t size, size_t count, void *session)
{
    auto *d = static_cast<FtpClient::Session *>(session);
    const qint64 bytes = qint64(size * count);
    return d->target->write(data, bytes) == bytes ? size_t(bytes) : 0;
}

size_t discard(char *, size_t size, size_t count, void *)
{
    return size * count;
}

int progress(void *session, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto *d = static_cast<FtpClient::Session *>(session);
    if (!d->cancelled && received != d->lastReported && d->owner->work) {
        d->lastReported = received;
        d->owner->work(received);
    }
    return d->cancelled ? 1 : 0;
}

// "/httpdocs" is absolute on the server; curl takes an absolute folder as an encoded slash.
QByteArray fileUrl(const QString &host, int port, const QString &folder, const QString &file)
{
    QString path;
    const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (folder.startsWith(QLatin1Char('/')))
        path = QStringLiteral("/%2F");
    for (const QString &part : parts)
        path += (path.endsWith(QLatin1String("%2F")) ? QString() : QStringLiteral("/"))
            + QString::fromLatin1(QUrl::toPercentEncoding(part));
    path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(file));
    const QString hostPart = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return QStringLiteral("ftp://%1:%2%3").arg(hostPart).arg(port).arg(path).toUtf8();
}

} // namespace

FtpClient::FtpClient()
    : d(std::make_unique<Session>())
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (initialised)
        d->curl = curl_easy_init();
    d->owner = this;
}

FtpClient::~FtpClient()
{
    if (d->curl)
        curl_easy_cleanup(d->curl);
}

void FtpClient::setHost(const QString &host, int port)
{
    d->host = host;
    d->port = port;
}

void FtpClient::setUsername(const QString &user)
{
    d->user = user;
}

void FtpClient::setPassword(const QString &password)
{
    d->password = password;
}

void FtpClient::setPassive(bool passive)
{
    d->passive = passive;
}

void FtpClient::cancel()
{
    d->cancelled = true;
}

namespace {

[[noreturn]] void fail(CURLcode code, const char *errorText, const QString &server, const QString &user,
                       const QString &folder, const QString &file)
{
    const QString reason = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
    switch (code) {
    case CURLE_LOGIN_DENIED:
        throw OrvaError(QStringLiteral("FTP sunucusu girişi reddetti (%1, kullanıcı \"%2\"): kullanıcı adı veya "
                                       "parola yanlış.")
                            .arg(server, user));
    case CURLE_REMOTE_ACCESS_DENIED:
        throw OrvaError(
            QStringLiteral("FTP sunucusunda \"%1\" klasörüne geçilemedi (%2). %3").arg(folder, server, reason));
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
        throw OrvaError(QStringLiteral("FTP sunucusunda \"%1\" klasöründe \"%2\" dosyası bulunamadı (%3).")
                            .arg(folder, file, server));
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        throw OrvaError(QStringLiteral("FTP sunucusuna bağlanılamadı (%1). %2").arg(server, reason));
    case CURLE_WRITE_ERROR:
        throw OrvaError(QStringLiteral("İndirilen \"%1\" dosyası program klasörüne yazılamadı.").arg(file));
    case CURLE_PARTIAL_FILE:
        throw OrvaError(QStringLiteral("\"%1\" dosyası tam inmedi: sunucunun bildirdiği boyuttan az bayt geldi, "
                                       "bağlantı aktarım bitmeden kesildi (%2). %3")
                            .arg(file, server, reason));
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_CANT_GET_HOST:
        throw OrvaError(
            QStringLiteral("\"%1\" dosyası indirilirken FTP bağlantısı kesildi (%2). %3").arg(file, server, reason));
    default:
        throw OrvaError(
            QStringLiteral("\"%1\" dosyası FTP sunucusundan indirilemedi (%2). %3").arg(file, server, reason));
    }
}

} // namespace

qint64 FtpClient::size(const QString &folder, const QString &file)
{
    const QString server = QStringLiteral("%1:%2").arg(d->host).arg(d->port);
    if (!d->curl)
        throw OrvaError(QStringLiteral("FTP sunucusuna bağlanılamadı (%1): ağ kitaplığı başlatılamadı.").arg(server));
    CURL *curl = d->curl;
    const QByteArray url = fileUrl(d->host, d->port, folder, file);
    const QByteArray user = d->user.toUtf8();
    const QByteArray password = d->password.toUtf8();
    d->errorText[0] = 0;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(curl, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, CURLFTPMETHOD_SINGLECWD);
    curl_easy_setopt(curl, CURLOPT_FTPPORT, d->passive ? nullptr : "-");
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 60L);
    // The read time-out: a transfer that stands still for a minute has failed.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, d->errorText);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);

    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK)
        fail(result, d->errorText, server, d->user, folder, file);
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    d->sized = true;
    d->expected = length >= 0 ? qint64(length) : -1;
    return d->expected;
}

bool FtpClient::get(const QString &folder, const QString &file, QIODevice &target)
{
    const QString server = QStringLiteral("%1:%2").arg(d->host).arg(d->port);
    // Logs in and sets the options when size() has not run on this connection.
    const qint64 expected = d->sized ? d->expected : size(folder, file);
    CURL *curl = d->curl;
    d->target = &target;
    d->cancelled = false;
    d->lastReported = -1;
    d->errorText[0] = 0;
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeTarget);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, d.get());
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, d.get());
    if (workBegin)
        workBegin(expected);

    const CURLcode result = curl_easy_perform(curl);
    d->target = nullptr;
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    if (result == CURLE_ABORTED_BY_CALLBACK && d->cancelled)
        return false;
    if (result != CURLE_OK)
        fail(result, d->errorText, server, d->user, folder, file);
    if (work)
        work(target.size());
    return true;
}

void FtpClient::quit()
{
    // Cleaning the handle sends QUIT on the open control connection.
    if (d->curl) {
        curl_easy_cleanup(d->curl);
        d->curl = curl_easy_init();
    }
    d->sized = false;
}
