// A workbook as the import reads it, through the public import with a fixed column mapping:
// the reader is chosen by the file's first bytes (xlsx/xlsm and ods zip packages, xls in an
// OLE2 compound file), exactly as for a file a centre opens.
//
// Input: the workbook's bytes, or a zip package in the text form of WorkbookParts.h, which the
// harness writes as a zip first so that mutations reach the XML of its parts.

#include "ColumnMapping.h"
#include "FuzzSupport.h"
#include "OrvaError.h"
#include "SpreadsheetImport.h"
#include "TraineeTable.h"
#include "WorkbookParts.h"

namespace {

// Rows past this are not stored: a sheet of a million rows is a legal workbook and a matter for
// the benchmarks; here each input must stay quick.
const int maximumRows = 2000;

QString mappingPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startCoreApplication();
    // Every field from a column, the four extras from columns too, and a column past Z.
    mappingPath = FuzzSupport::writeScratch(
        ColumnMapping::fileName(),
        "[EXCEL_COLOUMS]\nStartLine=2\nColoum1=A\nColoum2=B\nColoum3=C\nColoum4=D\nColoum5=E\nColoum6=F\n"
        "Coloum7=G\nColoum8=H\nColoum9=I\nColoum10=J\nColoum11=K\nColoum12=L\nColoum13=AB\nEK1=0\nEK2=0\nEK3=0\n"
        "EK4=0\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray input = FuzzSupport::bytes(bytes, size);
    const QString path = FuzzSupport::scratchFolder() + QStringLiteral("/kurs.xlsx");
    if (WorkbookParts::isParts(input)) {
        if (!WorkbookParts::writeZip(path, WorkbookParts::split(input)))
            return 0;
    } else {
        FuzzSupport::writeScratch(QStringLiteral("kurs.xlsx"), input);
    }

    static TraineeTable table;
    try {
        SpreadsheetImport::run(table, path, mappingPath, {}, [](int stored, int) {
            if (stored >= maximumRows)
                throw OrvaError(QStringLiteral("enough rows"));
        });
    } catch (const OrvaError &) { }
    // Whatever happened, the workbook is closed again and the table holds what was stored.
    ORVA_FUZZ_CHECK(!EXCELDOSYASI);
    ORVA_FUZZ_CHECK(table.rowCount() <= maximumRows);
    return 0;
}
