// The updater's settings file OrvaUpGrade.ini, as the updater reads it at start.

#include "FuzzSupport.h"
#include "OrvaError.h"
#include "UpdateSettings.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    // The file goes into the scratch folder under the updater's own file name; load is then given
    // the folder, not the path.
    FuzzSupport::writeScratch(UpdateSettings::fileName(), FuzzSupport::bytes(bytes, size));
    try {
        const UpdateSettings settings = UpdateSettings::load(FuzzSupport::scratchFolder());
        // Loaded settings must have a port from 1 to 65535 and a non-empty web address and FTP
        // host; any other input must end in an OrvaError.
        ORVA_FUZZ_CHECK(settings.ftpPort >= 1 && settings.ftpPort <= 65535);
        ORVA_FUZZ_CHECK(!settings.webAddress.isEmpty() && !settings.ftpHost.isEmpty());
        settings.versionUrl();
    } catch (const OrvaError &) { }
    return 0;
}
