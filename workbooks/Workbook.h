#pragma once

#include <QString>

#include <memory>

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
    static CellValue fromText(const QString &t)
    {
        CellValue c;
        c.type = Type::Text;
        c.text = t;
        return c;
    }
    static CellValue fromBoolean(bool b)
    {
        CellValue c;
        c.type = Type::Boolean;
        c.value = b;
        return c;
    }
    static CellValue fromError(const QString &t)
    {
        CellValue c;
        c.type = Type::Error;
        c.text = t;
        return c;
    }
};

// A workbook opened for reading: the operations the import needs, whatever the file format.
// Rows and columns count from 1. Readers stream their sheets: opening is cheap, and reading
// the rows in ascending order touches every part of the file at most once.
class Workbook
{
public:
    virtual ~Workbook() = default;

    // The file the workbook was opened from.
    virtual QString path() const = 0;

    // The number of rows of the used range of the first worksheet: from its first used row to
    // its last, so a range B3:F10 has 8 rows. Throws OrvaError when it cannot be determined.
    virtual int usedRowCount() = 0;

    // A cell of the active worksheet (the one that was current when the file was saved).
    // Throws OrvaError for a row or column below 1 or a sheet that cannot be read.
    virtual CellValue cell(int row, int column) = 0;

    // The cell as text: strings as stored, numbers in plain decimal with the regional decimal
    // separator and no grouping, dates as dd.MM.yyyy (with the time when they carry one),
    // an empty cell as empty text.
    QString cellText(int row, int column);

    // The cell as a number; a date as its day serial. An empty cell gives 0. Throws OrvaError
    // naming the row, the column and the text for a text that is no number.
    double cellNumber(int row, int column);
};

// Opens the workbook at PATH, choosing the reader from the file's content, not its name:
// Office Open XML (.xlsx, .xlsm), the binary Excel 97-2003 format (.xls) or OpenDocument
// (.ods). Throws OrvaError naming the file when it cannot be opened, is of no known format,
// is damaged or is protected by a password.
std::unique_ptr<Workbook> openWorkbook(const QString &path);

// How a cell's value reads as text and as a number; the readers share these.
namespace CellConversion {
QString toText(const CellValue &cell);
// Throws OrvaError with WHERE (for example "Satır 4, sütun 2") for a text that is no number.
double toNumber(const CellValue &cell, const QString &where);
// Column number to its letters, for messages: 1 A, 27 AA.
QString columnName(int column);
} // namespace CellConversion
