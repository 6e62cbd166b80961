// The connection file Database.ini as the program reads it at start, and what it builds from a
// file it accepts: the ODBC connection string, the FreeTDS configuration, the driver's options,
// the description.

#include "ConnectionSettings.h"
#include "FuzzSupport.h"
#include "OrvaError.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startCoreApplication();
    // A certificate file for CAFile=ca.pem to name, so that a file naming it can be accepted.
    FuzzSupport::writeScratch(QStringLiteral("ca.pem"), QByteArrayLiteral("-----BEGIN CERTIFICATE-----\n"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QString path = FuzzSupport::writeScratch(ConnectionSettings::fileName(), FuzzSupport::bytes(bytes, size));
    try {
        const ConnectionSettings settings = ConnectionSettings::readFile(path, FuzzSupport::scratchFolder());
        ORVA_FUZZ_CHECK(settings.port >= 0 && settings.port <= 65535);
        ORVA_FUZZ_CHECK(settings.connectTimeoutSeconds >= 1 && settings.connectTimeoutSeconds <= 600);
        settings.qtDriverName();
        settings.odbcConnectionString();
        settings.freeTdsConfiguration();
        settings.connectOptions();
        // A certificate file is checked only on a link that verifies, and reaches the drivers whole.
        ORVA_FUZZ_CHECK(settings.caFile.isEmpty() || settings.verifiesServer());
        ORVA_FUZZ_CHECK(!settings.trustedCaFile().contains(u';') && !settings.trustedCaFile().contains(u'\n'));
        settings.description();
    } catch (const OrvaError &) { }
    return 0;
}
