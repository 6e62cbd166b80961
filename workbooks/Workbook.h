#pragma once

#include <QString>

#include <memory>
#include <utility>
#include <vector>

// One cell as a workbook stores it.
struct CellValue
{
    enum class Type {
        Empty, // no value (a cell with only a style is empty too)
        Number, // number, also a date or time: see isDate
        Text, // string, shared or inline
        Boolean, // TRUE / FALSE
        Error // an error value such as #N/A; text holds it as shown
    };

    Type type = Type::Empty;
    double number = 0; // Number: the value; for a date the day serial from 30.12.1899
    bool isDate = false; // Number formatted as a date or time
    bool value = false; // Boolean
    QString text; // Text and Error

    static CellValue empty() { return {}; }
    static CellValue fromNumber(double n, bool date = false)
    {
        CellValue c;
        c.type = Type::Number;
        c.number = n;
        c.isDate = date;
        return c;
    }
    static CellValue fromText(QString t)
    {
        CellValue c;
        c.type = Type::Text;
        c.text = std::move(t);
        return c;
    }
    static CellValue fromBoolean(bool b)
    {
        CellValue c;
        c.type = Type::Boolean;
        c.value = b;
        return c;
    }
    static CellValue fromError(QString t)
    {
        CellValue c;
        c.type = Type::Error;
        c.text = std::move(t);
        return c;
    }
};

// The largest sheet the spreadsheet application loads; a cell outside it is refused.
namespace SheetLimits {
constexpr int maxRows = 1048576;
constexpr int maxColumns = 16384;
} // namespace SheetLimits

// The cells of one sheet row that hold a value. An OpenDocument row may stand for several
// identical rows, and a cell for several identical columns.
struct SheetRow
{
    struct Cells
    {
        int first; // columns first to last, from 1
        int last;
        CellValue value;
    };

    int number = 0; // from 1
    int repeat = 1; // the row stands for rows number to number + repeat - 1
    std::vector<Cells> cells; // ascending by column, none overlapping

    int lastNumber() const { return number + repeat - 1; }
    // The cell's value; an empty one for a column without. Lasts as long as the row.
    const CellValue &cell(int column) const;
    // Puts cells that came out of order in order; of cells in the same column the last wins.
    void sortColumns();
};

// A sheet read forward once: the rows that hold a value, in ascending order. Memory follows
// what one row holds, whatever the sheet's size.
class SheetRows
{
public:
    virtual ~SheetRows() = default;
    // Reads the next row that holds a value into ROW; false after the last. Throws OrvaError
    // naming the file and the place for a sheet that cannot be read.
    virtual bool next(SheetRow &row) = 0;
    // Whether this sheet is also the first worksheet, whose used range counts the rows.
    virtual bool isFirstWorksheet() const = 0;
};

// The used range's rows of a sheet: from the first row holding a value to the last.
struct UsedRows
{
    int first = 0; // 0 while no row holds a value
    int last = 0;
    void add(const SheetRow &row)
    {
        if (first == 0)
            first = row.number;
        last = row.lastNumber();
    }
    // A sheet without values has the one-cell used range A1.
    int count() const { return first == 0 ? 1 : last - first + 1; }
};

// A workbook opened for reading: the operations the import needs, whatever the file format.
// Rows and columns count from 1. Readers stream their sheets: opening is cheap, and reading
// the rows in ascending order touches every byte of the file at most once.
class Workbook
{
public:
    enum class Sheet {
        First, // the first worksheet, whose used range gives the row count
        Active // the sheet that was current when the file was saved, whose cells are read
    };

    virtual ~Workbook() = default;

    // The file the workbook was opened from.
    virtual QString path() const = 0;

    // A forward reader over a sheet. Throws OrvaError when there is no such worksheet or it
    // cannot be read.
    std::unique_ptr<SheetRows> rows(Sheet sheet);

    // How many sheet readers this process has opened: a reader that restarts a sheet shows here.
    static int sheetReadersOpened();

    // The number of rows of the used range of the first worksheet: from its first row holding
    // a value to its last, so a range B3:F10 has 8 rows. Cells that carry only formatting do
    // not count, nor does what the file states about its size. Throws OrvaError when it cannot
    // be determined.
    int usedRowCount();

    // A cell of the active worksheet. Reading rows in ascending order reads the sheet once;
    // going back to a row already passed starts it again. Throws OrvaError for a row or column
    // outside the sheet (1 to SheetLimits) or a sheet that cannot be read.
    CellValue cell(int row, int column);

    // The cell as text: strings as stored, numbers in plain decimal with the regional decimal
    // separator and no grouping, dates as dd.MM.yyyy (with the time when they carry one),
    // an empty cell as empty text. Throws OrvaError naming the cell for a date out of range.
    QString cellText(int row, int column);

    // The cell as a number; a date as its day serial. An empty cell gives 0. Throws OrvaError
    // naming the row, the column and the text for a text that is no number.
    double cellNumber(int row, int column);

    // "kurs.xlsx, satır 4, sütun 2 (B)": a cell's place in messages.
    QString place(qint64 row, qint64 column) const;
    // Throws OrvaError naming the cell when it lies outside the sheet. Asked for every cell an
    // import reads, so the test is here and only the message out of line.
    void checkCell(qint64 row, qint64 column) const
    {
        if (row < 1 || column < 1 || row > SheetLimits::maxRows || column > SheetLimits::maxColumns)
            failOutside(row, column);
    }

protected:
    virtual std::unique_ptr<SheetRows> openRows(Sheet sheet) = 0;

private:
    [[noreturn]] void failOutside(qint64 row, qint64 column) const;

    // The active sheet's reader behind cell(): the row it stands on and the last row before it.
    std::unique_ptr<SheetRows> m_cursor;
    SheetRow m_row;
    bool m_onRow = false;
    bool m_ended = false;
    int m_passed = 0; // rows up to this one are behind the reader
};

// Opens the workbook at PATH, choosing the reader from the file's content, not its name:
// Office Open XML (.xlsx, .xlsm), the binary Excel formats (.xls, Excel 5.0 to 2003) or
// OpenDocument (.ods). Throws OrvaError naming the file when it cannot be opened, is of no
// known format, is damaged or is protected by a password.
std::unique_ptr<Workbook> openWorkbook(const QString &path);

// How a cell's value reads as text and as a number; the readers share these.
namespace CellConversion {
// Throws OrvaError for a date beyond the years 1 to 9999 (or no number at all).
QString toText(const CellValue &cell);
// Throws OrvaError with WHERE (for example "Satır 4, sütun 2") for a text that is no number.
double toNumber(const CellValue &cell, const QString &where);
// Column number to its letters, for messages: 1 A, 27 AA.
QString columnName(qint64 column);
// A day serial's date and time of day ("2024-03-05T14:30:00"): day 0 is 30.12.1899, a time alone
// is day 0. False for text that is neither.
bool fromIsoDate(QStringView text, double &serial);
} // namespace CellConversion
