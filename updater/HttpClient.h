#pragma once

#include "CurlSession.h"

#include <QByteArray>
#include <QString>

// Fetches a small text file over HTTP or HTTPS (libcurl), off the calling thread, which keeps
// handling its events meanwhile; an https:// address is checked against CAFILE, or the system's
// certificates when it is empty, and is never redirected to plain http.
class HttpClient
{
public:
    explicit HttpClient(const QString &caFile = QString());

    // The body of URL, at most 1 MiB, and its Content-Type. False when cancel() stopped it;
    // throws OrvaError naming the address on a failed connection or an error status.
    bool get(const QString &url, QByteArray &body, QByteArray &contentType);

    void cancel() { m_session.cancel(); }

private:
    CurlSession m_session;
};
