/*
 * Drives FTP requests through one CurlSession. The setters only store the host, login and TLS
 * settings, and applyOptions() copies them into the session at the start of size() and
 * fetchSmall(). Every request builds its address with url() and passes any CurlSession::Failure to
 * fail(), which always throws an OrvaError. size() records that the connection was sized and the
 * expected length, so get() can skip a second query and report that length to workBegin; only
 * quit() clears the flag. get() attaches the progress callback just for the span of its download.
 */
#include "FtpClient.h"

#include "OrvaError.h"

#include <QIODevice>
#include <QUrl>

#include <curl/curl.h>

void FtpClient::setHost(const QString &host, int port)
{
    m_host = host;
    m_port = port;
}

void FtpClient::setUsername(const QString &user)
{
    m_user = user;
}

void FtpClient::setPassword(const QString &password)
{
    m_password = password;
}

void FtpClient::setTls(bool required, const QString &caFile)
{
    m_tls = required;
    m_caFile = caFile;
}

// The settings are copied anew on each call, so a setter used between requests takes effect at the
// next size() or fetchSmall(). get() relies on whatever its size() call, or an earlier one,
// applied.
void FtpClient::applyOptions()
{
    CurlSession::Options options;
    options.user = m_user;
    options.password = m_password;
    options.requireTls = m_tls;
    options.caFile = m_caFile;
    m_session.setOptions(options);
}

// "/httpdocs" is absolute on the server; curl takes an absolute folder as an encoded slash.
QByteArray FtpClient::url(const QString &folder, const QString &file) const
{
    QString path;
    const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Example: folder "/httpdocs" with file "a b.exe" gives the path "/%2Fhttpdocs/a%20b.exe". A
    // relative "pub/x" gives "/pub/x/a%20b.exe", and an empty folder gives just "/a%20b.exe".
    if (folder.startsWith(QLatin1Char('/')))
        path = QStringLiteral("/%2F");
    // Each part is percent-encoded on its own, and no slash is added right after the leading
    // "%2F". Doubled or trailing slashes in FOLDER vanish because empty parts are skipped.
    for (const QString &part : parts)
        path += (path.endsWith(QLatin1String("%2F")) ? QString() : QStringLiteral("/"))
            + QString::fromLatin1(QUrl::toPercentEncoding(part));
    path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(file));
    // A host holding a colon, such as an IPv6 literal, is bracketed so that its colons are not
    // read as the port separator.
    const QString hostPart = m_host.contains(QLatin1Char(':')) ? QLatin1Char('[') + m_host + QLatin1Char(']') : m_host;
    return QStringLiteral("ftp://%1:%2%3").arg(hostPart).arg(m_port).arg(path).toUtf8();
}

// Never returns. The low-speed case is tested before the code, and every case of the switch,
// default included, throws.
void FtpClient::fail(const CurlSession::Failure &failure, const QString &folder, const QString &file) const
{
    // The server, and libcurl's own English words only in parentheses, for whoever helps.
    const QString server = QStringLiteral("%1:%2").arg(m_host).arg(m_port);
    const QString where = failure.text.isEmpty() ? QStringLiteral("(%1)").arg(server)
                                                 : QStringLiteral("(%1; %2)").arg(server, failure.text);
    if (failure.tooSlow)
        throw OrvaError(
            QStringLiteral("\"%1\" dosyası çok yavaş geliyor: FTP sunucusu %2 saniyedir saniyede %3 bayttan "
                           "az gönderiyor; aktarım durduruldu %4.")
                .arg(file)
                .arg(CurlSession::lowSpeedWindow())
                .arg(CurlSession::lowSpeedBytesPerSecond)
                .arg(where));
    switch (failure.code) {
    case CURLE_LOGIN_DENIED:
        throw OrvaError(QStringLiteral("FTP sunucusu girişi reddetti (%1, kullanıcı \"%2\"): kullanıcı adı veya "
                                       "parola yanlış.")
                            .arg(server, m_user));
    case CURLE_REMOTE_ACCESS_DENIED:
        throw OrvaError(QStringLiteral("FTP sunucusunda \"%1\" klasörüne geçilemedi %2.").arg(folder, where));
    // Both codes mean the server has no such file there. fetchSmall() catches the same pair
    // itself, to set MISSING instead of throwing.
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
        throw OrvaError(QStringLiteral("FTP sunucusunda \"%1\" klasöründe \"%2\" dosyası bulunamadı (%3).")
                            .arg(folder, file, server));
    case CURLE_USE_SSL_FAILED:
        throw OrvaError(QStringLiteral("FTP sunucusu şifreli bağlantıyı (TLS) kabul etmedi; OrvaUpGrade.ini "
                                       "şifreleme istediği için bağlantı kesildi %1.")
                            .arg(where));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        throw OrvaError(QStringLiteral("FTP sunucusunun sertifikası doğrulanamadı; bağlantı kesildi %1.").arg(where));
    case CURLE_SSL_CONNECT_ERROR:
        throw OrvaError(QStringLiteral("FTP sunucusuyla şifreli bağlantı kurulamadı %1.").arg(where));
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        throw OrvaError(QStringLiteral("FTP sunucusuna bağlanılamadı ya da sunucu yanıt vermedi %1.").arg(where));
    // Names only the file, because this error comes from writing to the local target, not from the
    // server.
    case CURLE_WRITE_ERROR:
        throw OrvaError(QStringLiteral("İndirilen \"%1\" dosyası program klasörüne yazılamadı.").arg(file));
    case CURLE_FILESIZE_EXCEEDED:
        throw OrvaError(QStringLiteral("FTP sunucusundaki \"%1\" dosyası beklenenden büyük: sunucu beklenen boyuttan "
                                       "fazlasını bildirdi ya da gönderdi; aktarım durduruldu (%2).")
                            .arg(file, server));
    case CURLE_PARTIAL_FILE:
        throw OrvaError(QStringLiteral("\"%1\" dosyası tam inmedi: sunucunun bildirdiği boyuttan az bayt geldi, "
                                       "bağlantı aktarım bitmeden kesildi %2.")
                            .arg(file, where));
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_CANT_GET_HOST:
        throw OrvaError(QStringLiteral("\"%1\" dosyası indirilirken FTP bağlantısı kesildi %2.").arg(file, where));
    default:
        throw OrvaError(QStringLiteral("\"%1\" dosyası FTP sunucusundan indirilemedi %2.").arg(file, where));
    }
}

std::optional<qint64> FtpClient::size(const QString &folder, const QString &file)
{
    applyOptions();
    // If the session leaves it unset, this -1 is what the caller and workBegin see.
    qint64 length = -1;
    try {
        if (!m_session.size(url(folder, file), length))
            return std::nullopt;
    } catch (const CurlSession::Failure &failure) {
        // fail() never returns, so the lines below run only after a successful size query.
        fail(failure, folder, file);
    }
    // Kept until quit(), so a later get() reuses this login and length instead of asking again.
    m_sized = true;
    m_expected = length;
    return length;
}

bool FtpClient::get(const QString &folder, const QString &file, QIODevice &target, qint64 limit)
{
    // Logs in and sets the options when size() has not run on this connection.
    if (!m_sized && !size(folder, file))
        return false;
    // The callback captures this. It is removed again on both the success and the failure path,
    // before get() returns or fail() throws.
    m_session.progress = [this](qint64 received) {
        if (work)
            work(received);
    };
    // Receives the length from the last size() call, which is -1 when none was learned.
    if (workBegin)
        workBegin(m_expected);
    bool done = false;
    try {
        done = m_session.download(url(folder, file), target, limit);
    } catch (const CurlSession::Failure &failure) {
        m_session.progress = nullptr;
        fail(failure, folder, file);
    }
    m_session.progress = nullptr;
    // The last step, which the transfer's own report may have come too late to give.
    if (done && work)
        work(m_session.received());
    return done;
}

bool FtpClient::fetchSmall(const QString &folder, const QString &file, qint64 limit, QByteArray &content, bool &missing)
{
    applyOptions();
    missing = false;
    try {
        return m_session.fetch(url(folder, file), limit, content);
    } catch (const CurlSession::Failure &failure) {
        // A missing file is an ordinary answer, not an error: MISSING is set, CONTENT emptied and
        // true returned.
        if (failure.code == CURLE_REMOTE_FILE_NOT_FOUND || failure.code == CURLE_FTP_COULDNT_RETR_FILE) {
            missing = true;
            content.clear();
            return true;
        }
        // fail() always throws, so the function needs no return after the catch.
        fail(failure, folder, file);
    }
}
