#include "HttpClient.h"

#include "OrvaError.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringDecoder>

#include <curl/curl.h>

#include <memory>

namespace {

// A version file is a few bytes; anything this large is not one.
const qsizetype maximumBody = 1 << 20;

size_t appendBody(char *data, size_t size, size_t count, void *target)
{
    auto *body = static_cast<QByteArray *>(target);
    const size_t bytes = size * count;
    if (body->size() + qsizetype(bytes) > maximumBody)
        return 0;
    body->append(data, qsizetype(bytes));
    return bytes;
}

} // namespace

namespace HttpClient {

QString decodeText(const QByteArray &body, const QByteArray &contentType)
{
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charset.match(QString::fromLatin1(contentType));
    if (match.hasMatch()) {
        QStringDecoder decoder(match.captured(1).toLatin1().constData());
        if (decoder.isValid())
            return decoder(body);
    }
    // The decoder drops the byte order mark that Windows editors put in front of a saved
    // "Version.txt"; kept, it would become part of the version.
    QStringDecoder utf8(QStringConverter::Utf8);
    return utf8(body);
}

QString getText(const QString &url)
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(initialised ? curl_easy_init() : nullptr,
                                                             &curl_easy_cleanup);
    if (!curl)
        throw OrvaError(QStringLiteral("Güncel sürüm bilgisi alınamadı (%1): ağ kitaplığı başlatılamadı.").arg(url));

    QByteArray body;
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(curl.get(), CURLOPT_URL, address.constData());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorText);

    const CURLcode result = curl_easy_perform(curl.get());
    if (result == CURLE_WRITE_ERROR)
        throw OrvaError(
            QStringLiteral("Güncel sürüm bilgisi alınamadı (%1): yanıt bir sürüm dosyası için çok büyük.").arg(url));
    if (result != CURLE_OK) {
        const QString reason = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result));
        throw OrvaError(
            QStringLiteral("Güncel sürüm bilgisi alınamadı (%1): sunucuya ulaşılamadı. %2").arg(url, reason));
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400)
        throw OrvaError(
            QStringLiteral("Güncel sürüm bilgisi alınamadı (%1): sunucu HTTP %2 yanıtı verdi.").arg(url).arg(status));
    const char *contentType = nullptr;
    curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &contentType);
    return decodeText(body, QByteArray(contentType ? contentType : ""));
}

} // namespace HttpClient
