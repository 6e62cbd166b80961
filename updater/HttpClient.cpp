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
        switch (failure.code) {
        case CURLE_FILESIZE_EXCEEDED:
            throw OrvaError(
                QStringLiteral("Güncel sürüm bilgisi alınamadı (%1): yanıt bir sürüm dosyası için çok büyük.")
                    .arg(url));
        case CURLE_HTTP_RETURNED_ERROR:
            throw OrvaError(QStringLiteral("Güncel sürüm bilgisi alınamadı (%1): sunucu HTTP %2 yanıtı verdi.")
                                .arg(url)
                                .arg(failure.serverCode));
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CONNECT_ERROR:
            throw OrvaError(QStringLiteral("Güncel sürüm bilgisi alınamadı (%1): sunucunun sertifikası doğrulanamadı "
                                           "ya da şifreli bağlantı kurulamadı. %2")
                                .arg(url, failure.text));
        default:
            throw OrvaError(
                QStringLiteral("Güncel sürüm bilgisi alınamadı (%1): sunucuya ulaşılamadı. %2").arg(url, failure.text));
        }
    }
}
