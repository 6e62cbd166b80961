// A release statement "<file>.release" as the updater reads it from the FTP server: split into
// its signed lines and signature, the signature checked, and the lines read strictly. A body
// that is read writes back to the same bytes (one spelling per statement), and a file that
// splits is its body and signature line again.

#include "FuzzSupport.h"
#include "OrvaError.h"
#include "ReleaseSignature.h"
#include "ReleaseStatement.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray input = FuzzSupport::bytes(bytes, size);
    try {
        const ReleaseStatement statement = ReleaseStatement::parseBody(input);
        ORVA_FUZZ_CHECK(statement.body() == input);
        ORVA_FUZZ_CHECK(statement.size >= 1 && statement.size <= ReleaseStatement::maximumProgramBytes);
    } catch (const OrvaError &) { }
    try {
        const ReleaseStatement::Signed parts = ReleaseStatement::split(input);
        ORVA_FUZZ_CHECK(parts.body + "Signature=" + ReleaseSignature::encode(parts.signature) + '\n' == input);
    } catch (const OrvaError &) { }
    // A key nobody holds the secret of: nothing may verify, whatever the input.
    static const QByteArray key(ReleaseSignature::publicKeyBytes, '\x11');
    try {
        ReleaseStatement::verify(input, key);
        ORVA_FUZZ_CHECK(false);
    } catch (const OrvaError &) { }
    return 0;
}
