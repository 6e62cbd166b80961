/*
 * Reports reachability: true for a non-server setup, otherwise whether a TCP connect to host and
 * port succeeds within the time-out.
 */
#include "InternetConnection.h"

#include <QTcpSocket>

bool isInternetConnected(const ConnectionSettings &settings)
{
    if (!settings.isServer())
        return true;
    QTcpSocket socket;
    socket.connectToHost(settings.host, quint16(settings.port));
    const bool answered = socket.waitForConnected(settings.connectTimeoutSeconds * 1000);
    socket.abort();
    return answered;
}
