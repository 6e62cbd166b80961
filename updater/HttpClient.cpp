/*
 * Wraps one CurlSession for fetching a version file. The constructor sets the certificate file and
 * a connect timeout once. get() reads at most maximumBody bytes (1 << 20, that is 1048576) and
 * turns any CurlSession::Failure into an OrvaError whose text begins with the requested address.
 */
#include "HttpClient.h"

#include "OrvaError.h"

#include <curl/curl.h>

namespace {

// A version file is a few bytes; anything this large is not one.
const qint64 maximumBody = 1 << 20;

} // namespace

HttpClient::HttpClient(const QString &caFile)
{
    CurlSession::Options options;
    options.caFile = caFile;
    options.connectTimeout = 30;
    m_session.setOptions(options);
}

bool HttpClient::get(const QString &url, QByteArray &body, QByteArray &contentType)
{
    try {
        return m_session.fetch(url.toUtf8(), maximumBody, body, &contentType);
    } catch (const CurlSession::Failure &failure) {
        // libcurl's own English words only in parentheses, for whoever helps.
        const QString detail = failure.text.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(failure.text);
        const QString start = QStringLiteral("Sürüm denetlenemedi: güncel sürüm bilgisi alınamadı (%1): ").arg(url);
        // The low-speed cut is tested before the code, so it gets its own message with the
        // session's window and byte rate.
        if (failure.tooSlow)
            throw OrvaError(start
                            + QStringLiteral("sunucu %1 saniyedir saniyede %2 bayttan az gönderiyor; istek durduruldu.")
                                  .arg(CurlSession::lowSpeedWindow())
                                  .arg(CurlSession::lowSpeedBytesPerSecond)
                            + detail);
        switch (failure.code) {
        case CURLE_FILESIZE_EXCEEDED:
            throw OrvaError(start + QStringLiteral("yanıt bir sürüm dosyası için çok büyük."));
        // serverCode carries the status the server sent, so a 404 becomes a message naming HTTP
        // 404.
        case CURLE_HTTP_RETURNED_ERROR:
            throw OrvaError(start + QStringLiteral("sunucu HTTP %1 yanıtı verdi.").arg(failure.serverCode));
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CONNECT_ERROR:
            throw OrvaError(start
                            + QStringLiteral("sunucunun sertifikası doğrulanamadı ya da şifreli bağlantı kurulamadı.")
                            + detail);
        // Every other code lands here, including unresolved hosts and timeouts, with libcurl's
        // detail appended.
        default:
            throw OrvaError(start + QStringLiteral("sunucuya ulaşılamadı ya da sunucu yanıt vermedi.") + detail);
        }
    }
}
