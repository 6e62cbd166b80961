#include "SpreadsheetImport.h"

#include "ColumnMapping.h"
#include "OrvaError.h"
#include "TraineeTable.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <deque>
#include <optional>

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

// The active sheet's rows as the import walks down them. When the active sheet is the first
// worksheet too, the same reading finds the used range as it goes: a row is imported once
// the rows read so far put it inside the range, so the sheet is read once and only the rows
// between the range's top and the import's place wait in memory.
class SheetWalk
{
public:
    SheetWalk(std::unique_ptr<SheetRows> rows, bool countsRows)
        : m_rows(std::move(rows))
        , m_countsRows(countsRows)
    { }

    const UsedRows &used() const { return m_used; }

    // Reads the next row holding a value; false at the sheet's end.
    bool pull(qint64 keepFrom)
    {
        SheetRow row;
        if (m_ended || !m_rows || !m_rows->next(row)) {
            m_ended = true;
            return false;
        }
        if (m_countsRows)
            m_used.add(row);
        m_window.push_back(std::move(row));
        dropBefore(keepFrom);
        return true;
    }

    // The cell at ROW, COLUMN; rows are asked for in ascending order. The value lasts until the
    // next call.
    const CellValue &cell(qint64 row, int column)
    {
        static const CellValue empty;
        dropBefore(row);
        while (!m_ended && (m_window.empty() || m_window.back().lastNumber() < row))
            pull(row);
        if (m_window.empty() || m_window.front().number > row)
            return empty;
        return m_window.front().cell(column);
    }

private:
    void dropBefore(qint64 row)
    {
        while (!m_window.empty() && m_window.front().lastNumber() < row)
            m_window.pop_front();
    }

    std::unique_ptr<SheetRows> m_rows;
    bool m_countsRows;
    bool m_ended = false;
    UsedRows m_used;
    std::deque<SheetRow> m_window; // rows read, not yet passed by the import
};

class Import
{
public:
    Import(const RowSink &sink, Workbook &workbook, const WorkingMapping &mapping, const QString &mappingName)
        : m_sink(sink)
        , m_workbook(workbook)
        , m_mapping(mapping)
        , m_mappingName(mappingName)
    {
        for (int i = 0; i < 4; ++i)
            m_extraFromColumn[i] = m_mapping.flags[i] == QLatin1String("0");
    }

    // A setting the operator fixes on the settings tab is named as the tab shows it, with the
    // tab; the file and its key close the message, for whoever edits the file itself.
    int wholeNumberOf(const QString &converted, int keyIndex) const
    {
        const QString key = ColumnMapping::keys().at(keyIndex);
        try {
            return ColumnMapping::wholeNumber(converted);
        } catch (const OrvaError &e) {
            QString why = ColumnMapping::unusable(key, m_mapping.written[keyIndex]);
            if (why.isEmpty())
                why = e.message();
            throw OrvaError(
                QStringLiteral("Sütun ayarlarında \"%1\" kullanılamıyor: %2. Ayarlar → \"%3\" "
                               "sekmesinde düzeltip \"Kaydet\" ile kaydediniz. (%4, %5)")
                    .arg(ColumnMapping::caption(key), why, ColumnMapping::settingsTab(), m_mappingName, key));
        }
    }

    // Fills sheet row ROW as the next trainee, fields in their order, into the pending batch.
    void importRow(qint64 row, SheetWalk &walk, const std::optional<OrvaError> &activeError)
    {
        static const Field textOrDate[9] = {Field::EGITIMTURU, Field::EGITIMBASTAR, Field::EGITIMBITTAR,
                                            Field::TC,         Field::ISIM,         Field::SERTIFIKANO,
                                            Field::VERTARIH,   Field::GECTARIH,     Field::DOGRULAMAKODU};
        static const Field extraFields[4] = {Field::EK1, Field::EK2, Field::EK3, Field::EK4};

        TraineeTable::Record &record = m_pending.emplace_back();
        record.setInteger(Field::SIRA, ++m_running);
        const auto read = [&](int column) -> const CellValue & {
            m_workbook.checkCell(row, column);
            if (activeError)
                throw *activeError;
            return walk.cell(row, column);
        };
        for (int i = 0; i < 9; ++i) {
            const Field field = textOrDate[i];
            const int column = columnOf(i, m_mapping.columns[i]);
            const CellValue &value = read(column);
            if (TraineeTable::fieldInfo(field).type == TraineeTable::FieldType::Date)
                storeNumber(record, field, value, row, column);
            else
                record.setText(field, text(value, row, column));
        }
        for (int i = 0; i < 4; ++i) {
            if (m_extraFromColumn[i]) {
                const int column = columnOf(9 + i, m_mapping.extras[i]);
                record.setText(extraFields[i], text(read(column), row, column));
            } else {
                record.setText(extraFields[i], m_mapping.extras[i]);
            }
        }
        record.setBoolean(Field::SEC, false);
        if (m_pending.size() >= batchRows)
            store();
    }

    // Hands the pending rows to the sink: a table's views hear of a batch at once, not of every
    // row and field. After a failure this stores the row being filled too, with the fields it got.
    void store()
    {
        m_sink(m_pending);
        m_pending.clear();
    }

    int running() const { return m_running; }
    int stored() const { return m_running - int(m_pending.size()); }

private:
    // Rows filled before they are handed to the sink together.
    static constexpr size_t batchRows = 1024;

    // A mapped column's number. The text is the same at every row, so it is converted where it
    // is first used (a bad one fails there, at the first row) and remembered after that.
    int columnOf(int index, const QString &converted)
    {
        if (m_columns[index] < 0)
            m_columns[index] = wholeNumberOf(converted, index + 1);
        return m_columns[index];
    }

    QString text(const CellValue &value, qint64 row, int column) const
    {
        if (value.type == CellValue::Type::Text)
            return value.text;
        try {
            return CellConversion::toText(value);
        } catch (const OrvaError &e) {
            throw OrvaError(QStringLiteral("%1: %2").arg(m_workbook.place(row, column), e.message()));
        }
    }

    void storeNumber(TraineeTable::Record &record, Field field, const CellValue &value, qint64 row, int column)
    {
        double number = 0;
        if (value.type == CellValue::Type::Number) {
            number = value.number;
        } else {
            try {
                number = CellConversion::toNumber(value, QString());
            } catch (const OrvaError &) {
                number = CellConversion::toNumber(value, m_workbook.place(row, column));
            }
        }
        try {
            record.setDateSerial(field, number);
        } catch (const OrvaError &e) {
            throw OrvaError(QStringLiteral("%1: %2").arg(m_workbook.place(row, column), e.message()));
        }
    }

    const RowSink &m_sink;
    Workbook &m_workbook;
    const WorkingMapping &m_mapping;
    QString m_mappingName;
    int m_running = 0;
    int m_columns[13] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool m_extraFromColumn[4]; // an extra field read from its column, not a fixed text
    std::vector<TraineeTable::Record> m_pending;
};

} // namespace

WorkingMapping WorkingMapping::read(const QString &mappingPath)
{
    const ColumnMapping::File file(mappingPath);
    const QString missing = ColumnMapping::missingValue();
    WorkingMapping mapping;
    for (int i = 0; i < 14; ++i)
        mapping.written[i] = file.value(ColumnMapping::keys().at(i), missing);
    mapping.startRow = ColumnMapping::kodlandir(mapping.written[0]);
    for (int i = 0; i < 9; ++i)
        mapping.columns[i] = ColumnMapping::kodlandir(mapping.written[1 + i]);
    for (int i = 0; i < 4; ++i) {
        mapping.flags[i] = file.value(QStringLiteral("EK%1").arg(i + 1), missing);
        const QString &source = mapping.written[10 + i];
        mapping.extras[i] = mapping.flags[i] == QLatin1String("0") ? ColumnMapping::kodlandir(source) : source;
    }
    return mapping;
}

void run(TraineeTable &table, const QString &workbookPath, const QString &mappingPath,
         const std::function<void(const QString &)> &showPath, const Progress &progress)
{
    table.reset();
    run([&table](std::vector<TraineeTable::Record> &batch) { table.appendRecords(batch); }, workbookPath, mappingPath,
        showPath, progress);
}

void run(const RowSink &sink, const QString &workbookPath, const QString &mappingPath,
         const std::function<void(const QString &)> &showPath, const Progress &progress)
{
    const WorkingMapping mapping = WorkingMapping::read(mappingPath);
    const WorkbookRelease release;
    if (showPath)
        showPath(workbookPath);

    KACSATIR = 0;
    EXCELDOSYASI = openWorkbook(workbookPath);
    Workbook &workbook = *EXCELDOSYASI;
    Import import(sink, workbook, mapping, QFileInfo(mappingPath).fileName());

    // A sheet that cannot be read fails at its first cell, as the application's cell reads do.
    std::unique_ptr<SheetRows> active;
    std::optional<OrvaError> activeError;
    try {
        active = workbook.rows(Workbook::Sheet::Active);
    } catch (const OrvaError &e) {
        activeError = e;
    }
    const bool countsAsItGoes = active && active->isFirstWorksheet();
    if (!countsAsItGoes) {
        try {
            KACSATIR = workbook.usedRowCount();
        } catch (const OrvaError &) {
            KACSATIR = 0;
        }
    }
    // On a first run nothing has been set yet: that is said, not the default's conversion.
    if (!QFileInfo::exists(mappingPath))
        throw OrvaError(QStringLiteral("Sütun ayarları henüz kaydedilmemiş: %1 bulunamadı. Ayarlar → \"%2\" "
                                       "sekmesinde \"%3\" (StartLine) ile alanların sütun harflerini girip "
                                       "\"Kaydet\" ile kaydediniz.")
                            .arg(QDir::toNativeSeparators(mappingPath), ColumnMapping::settingsTab(),
                                 ColumnMapping::caption(QStringLiteral("StartLine"))));
    const qint64 startRow = import.wholeNumberOf(mapping.startRow, 0);

    SheetWalk walk(std::move(active), countsAsItGoes);
    qint64 next = startRow;
    int reported = 0;
    int total = 0; // 0 while not yet known
    const auto report = [&] {
        if (progress && import.stored() != reported) {
            reported = import.stored();
            progress(reported, total);
        }
    };
    const auto importUpTo = [&](qint64 last) {
        for (; next <= last; ++next) {
            import.importRow(next, walk, activeError);
            report();
        }
    };
    try {
        if (!countsAsItGoes) {
            total = int(std::min<qint64>(std::max<qint64>(0, KACSATIR - startRow + 1), INT_MAX));
            importUpTo(KACSATIR);
        } else {
            // Rows are appended only as far as the rows read so far bear them out; how many
            // there will be is known at the sheet's end.
            while (walk.pull(next)) {
                KACSATIR = walk.used().count();
                importUpTo(KACSATIR);
            }
            KACSATIR = walk.used().count();
            total = import.running() + int(std::max<qint64>(0, KACSATIR - next + 1));
            importUpTo(KACSATIR);
        }
    } catch (...) {
        import.store();
        throw;
    }
    import.store();
    report();
}

QString successMessage()
{
    return QStringLiteral("Kayıtlar EXCEL Dosyasından Başarıyla Aktarıldı.");
}

} // namespace SpreadsheetImport
