#pragma once

#include "TraineeTable.h"
#include "Workbook.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The workbook while an import runs (empty otherwise), and the used-range row count of the
// last workbook opened (0 before any import and whenever it could not be determined).
extern std::unique_ptr<Workbook> EXCELDOSYASI;
extern int KACSATIR;

namespace SpreadsheetImport {

// The mapping as an import holds it: read afresh from the file at every import, every key
// defaulting to "Boş Geldi"; start row and columns already turned from letters into digits.
struct WorkingMapping
{
    QString startRow;
    QString columns[9]; // EGITIMTURU … DOGRULAMAKODU
    QString flags[4]; // EK1 … EK4: only "0" means the source is a column
    QString extras[4]; // a column (flag "0") or a fixed text
    QString written[14]; // StartLine, Coloum1 … Coloum13 as the file has them, for messages
    static WorkingMapping read(const QString &mappingPath);
};

// Runs the import of the chosen workbook into TABLE: empties the table, reads the mapping,
// shows the path (through SHOWPATH), opens the workbook and appends one row per sheet row from
// the start row to the used-range row count. The sheet is read once, forward; when the active
// sheet is the first one, its used range is found in the same reading, so rows are appended
// as far as the rows read so far bear them out. Rows reach the table in batches, each one
// insertion for its views. An error ends the import where it happens and propagates as
// OrvaError; the rows filled until then stay, the row being filled with the fields it got, and
// the workbook is closed. PROGRESS, when given, hears after each batch how many rows are stored
// and how many the import will store in all (0 while that is not yet known); an OrvaError it
// throws ends the import like any other.
using Progress = std::function<void(int stored, int total)>;
void run(TraineeTable &table, const QString &workbookPath, const QString &mappingPath,
         const std::function<void(const QString &)> &showPath, const Progress &progress = {});

// The same import handing each batch of rows to SINK instead of a table, for a caller that
// passes the rows on and need not hold them: the sink takes what it keeps out of the batch.
// Rows reach it as they would reach the table, in order, also after a failure.
using RowSink = std::function<void(std::vector<TraineeTable::Record> &batch)>;
void run(const RowSink &sink, const QString &workbookPath, const QString &mappingPath,
         const std::function<void(const QString &)> &showPath, const Progress &progress = {});

// Shown when an import finished without an error.
QString successMessage();

} // namespace SpreadsheetImport
