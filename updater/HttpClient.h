#pragma once

#include <QString>

// Fetches a small text file over HTTP (libcurl).
namespace HttpClient {

// The body of URL as text, decoded by the response's character set (UTF-8 when it names none).
// Throws OrvaError naming the address on a failed connection or an error status.
QString getText(const QString &url);

// BODY as text by the character set CONTENTTYPE names (the Content-Type header's value), UTF-8
// without a byte order mark when it names none or one this system does not know.
QString decodeText(const QByteArray &body, const QByteArray &contentType);

} // namespace HttpClient
