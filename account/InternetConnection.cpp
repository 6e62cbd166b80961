#include "InternetConnection.h"

#include <QHostAddress>
#include <QNetworkInformation>
#include <QNetworkInterface>

namespace {

std::optional<bool> g_override;

bool hasUpInterface()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (!entry.ip().isLoopback() && !entry.ip().isLinkLocal())
                return true;
        }
    }
    return false;
}

} // namespace

bool isInternetConnected(const ConnectionSettings &settings)
{
    if (!settings.isServer())
        return true;
    if (g_override)
        return *g_override;
    if (QNetworkInformation::instance()
        || QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        switch (QNetworkInformation::instance()->reachability()) {
        case QNetworkInformation::Reachability::Online:
        case QNetworkInformation::Reachability::Site:
            return true;
        case QNetworkInformation::Reachability::Disconnected:
        case QNetworkInformation::Reachability::Local:
            // A server on this very machine needs no network.
            return QHostAddress(settings.host).isLoopback() || settings.host == QLatin1String("localhost");
        case QNetworkInformation::Reachability::Unknown:
            break;
        }
    }
    return hasUpInterface() || QHostAddress(settings.host).isLoopback() || settings.host == QLatin1String("localhost");
}

void setInternetConnectedOverride(std::optional<bool> answer)
{
    g_override = answer;
}
