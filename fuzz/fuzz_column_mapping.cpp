// The column mapping file ColoumSettings.ini: read as the settings tab and the import read it
// (every key, the column letters turned into numbers, and why a value cannot be used), then saved
// as the settings tab saves it.
// Whatever the file held, the values saved read back as saved.

#include "ColumnMapping.h"
#include "FuzzSupport.h"
#include "OrvaError.h"
#include "SpreadsheetImport.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QString path = FuzzSupport::writeScratch(ColumnMapping::fileName(), FuzzSupport::bytes(bytes, size));
    const ColumnMapping::File file(path);
    for (const QString &key : ColumnMapping::keys()) {
        const QString value = file.value(key, ColumnMapping::missingValue());
        // What the settings tab refuses and the import's messages say must agree with what
        // the import reads: a value called usable converts to a row or column from 1 on.
        const QString why = ColumnMapping::unusable(key, value);
        ORVA_FUZZ_CHECK(!ColumnMapping::caption(key).isEmpty());
        try {
            const int number = ColumnMapping::wholeNumber(ColumnMapping::kodlandir(value));
            ORVA_FUZZ_CHECK(!why.isEmpty() || number >= 1);
        } catch (const OrvaError &) {
            ORVA_FUZZ_CHECK(!why.isEmpty());
        }
    }
    SpreadsheetImport::WorkingMapping::read(path);

    const QList<QPair<QString, QString>> saved = {{QStringLiteral("StartLine"), QStringLiteral("7")},
                                                  {QStringLiteral("Coloum1"), QStringLiteral("AB")},
                                                  {QStringLiteral("EK1"), QStringLiteral("Boş Geldi")}};
    try {
        ColumnMapping::write(path, saved);
    } catch (const OrvaError &) {
        return 0;
    }
    const ColumnMapping::File reread(path);
    for (const auto &[key, value] : saved)
        ORVA_FUZZ_CHECK(reread.value(key, QString()) == value);
    return 0;
}
