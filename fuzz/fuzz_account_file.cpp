// The centre's account file that "orvakimlik-batch render --account" reads: a JSON object of
// account fields.

#include "AccountFile.h"
#include "FuzzSupport.h"
#include "OrvaError.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QString path = FuzzSupport::writeScratch(QStringLiteral("merkez.json"), FuzzSupport::bytes(bytes, size));
    try {
        const AccountRow row = AccountFile::read(path);
        for (const QString &field : AccountRow::fieldNames())
            row.value(field);
    } catch (const OrvaError &) { }
    return 0;
}
