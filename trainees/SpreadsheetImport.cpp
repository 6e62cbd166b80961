#include "SpreadsheetImport.h"

#include "ColumnMapping.h"
#include "OrvaError.h"
#include "TraineeTable.h"

#include <algorithm>

std::unique_ptr<Workbook> EXCELDOSYASI;
int KACSATIR = 0;

namespace SpreadsheetImport {

namespace {

using Field = TraineeTable::Field;

// The workbook is closed whatever happens once it has been opened.
struct WorkbookRelease
{
    ~WorkbookRelease() { EXCELDOSYASI.reset(); }
};

int wholeNumberOf(const QString &converted, const QString &key)
{
    try {
        return ColumnMapping::wholeNumber(converted);
    } catch (const OrvaError &e) {
        throw OrvaError(QStringLiteral("%1 dosyasındaki %2 ayarı bir satır ya da sütun numarası değil: %3")
                            .arg(ColumnMapping::fileName(), key, e.message()));
    }
}

// A mapped column's number. The text is the same at every row, so it is converted where it is
// first used (a bad one fails there, at the first row) and remembered after that.
int columnOf(int &cached, const QString &converted, int key)
{
    if (cached < 0)
        cached = wholeNumberOf(converted, QStringLiteral("Coloum%1").arg(key));
    return cached;
}

} // namespace

WorkingMapping WorkingMapping::read(const QString &mappingPath)
{
    const ColumnMapping::File file(mappingPath);
    const QString missing = ColumnMapping::missingValue();
    WorkingMapping mapping;
    mapping.startRow = ColumnMapping::kodlandir(file.value(QStringLiteral("StartLine"), missing));
    for (int i = 0; i < 9; ++i)
        mapping.columns[i] = ColumnMapping::kodlandir(file.value(QStringLiteral("Coloum%1").arg(i + 1), missing));
    for (int i = 0; i < 4; ++i) {
        mapping.flags[i] = file.value(QStringLiteral("EK%1").arg(i + 1), missing);
        const QString source = file.value(QStringLiteral("Coloum%1").arg(i + 10), missing);
        mapping.extras[i] = mapping.flags[i] == QLatin1String("0") ? ColumnMapping::kodlandir(source) : source;
    }
    return mapping;
}

void run(TraineeTable &table, const QString &workbookPath, const QString &mappingPath,
         const std::function<void(const QString &)> &showPath, const Progress &progress)
{
    table.reset();
    const WorkingMapping mapping = WorkingMapping::read(mappingPath);
    const WorkbookRelease release;
    if (showPath)
        showPath(workbookPath);

    EXCELDOSYASI = openWorkbook(workbookPath);
    Workbook &workbook = *EXCELDOSYASI;
    try {
        KACSATIR = workbook.usedRowCount();
    } catch (const OrvaError &) {
        KACSATIR = 0;
    }
    int running = 0;
    const int startRow = wholeNumberOf(mapping.startRow, QStringLiteral("StartLine"));

    static const Field textOrDate[9] = {Field::EGITIMTURU, Field::EGITIMBASTAR, Field::EGITIMBITTAR,
                                        Field::TC,         Field::ISIM,         Field::SERTIFIKANO,
                                        Field::VERTARIH,   Field::GECTARIH,     Field::DOGRULAMAKODU};
    static const Field extraFields[4] = {Field::EK1, Field::EK2, Field::EK3, Field::EK4};

    // The rows to come are known; reserving room for them spares the table moving every row it
    // holds each time it grows. A sheet's stated size may be far larger than what it holds, so
    // the reservation stays within what a course list comes to.
    constexpr int largestReservation = 200000;
    table.reserve(std::min(KACSATIR - startRow + 1, largestReservation));
    int columns[13] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    const int total = int(qBound(qint64(0), qint64(KACSATIR) - startRow + 1, qint64(INT_MAX)));
    for (int sheetRow = startRow; sheetRow <= KACSATIR; ++sheetRow) {
        const int row = table.appendRow();
        table.setValue(row, Field::SIRA, ++running);
        for (int i = 0; i < 9; ++i) {
            const Field field = textOrDate[i];
            const int column = columnOf(columns[i], mapping.columns[i], i + 1);
            if (TraineeTable::fieldInfo(field).type == TraineeTable::FieldType::Date)
                table.setValue(row, field, workbook.cellNumber(sheetRow, column));
            else
                table.setValue(row, field, workbook.cellText(sheetRow, column));
        }
        for (int i = 0; i < 4; ++i) {
            if (mapping.flags[i] == QLatin1String("0")) {
                const int column = columnOf(columns[9 + i], mapping.extras[i], i + 10);
                table.setValue(row, extraFields[i], workbook.cellText(sheetRow, column));
            } else {
                table.setValue(row, extraFields[i], mapping.extras[i]);
            }
        }
        table.setValue(row, Field::SEC, false);
        if (progress)
            progress(running, total);
    }
}

QString successMessage()
{
    return QStringLiteral("Kayıtlar EXCEL Dosyasından Başarıyla Aktarıldı.");
}

} // namespace SpreadsheetImport
