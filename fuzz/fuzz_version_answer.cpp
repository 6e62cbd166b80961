// The web server's answer to "/Version.txt": the body decoded by the character set its
// Content-Type names, then cut to the 7 bytes a version is compared by.
//
// Input: the Content-Type header's value, a line break, then the body.

#include "FuzzSupport.h"
#include "VersionProtocol.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const auto [contentType, body] = FuzzSupport::firstLine(FuzzSupport::bytes(bytes, size));
    const QString version = VersionProtocol::publishedVersion(body, contentType);
    ORVA_FUZZ_CHECK(version.size() <= 7);
    ORVA_FUZZ_CHECK(!VersionProtocol::differ(version, VersionProtocol::cut(version)));
    return 0;
}
