#pragma once

#include "Workbook.h"
#include "XmlScanner.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// The large parts of an Office Open XML package, read through XmlScanner: worksheets and the
// shared string table. Each is a function over the part's bytes, apart from the package.

// What the cells of a worksheet refer to elsewhere in their package.
struct XlsxSheetContext
{
    QString workbook; // the file, for messages
    bool date1904 = false;
    std::vector<bool> dateStyles; // by cell style: whether its number format shows a date or time
    // The shared string table, read when a cell first refers to it. Throws OrvaError.
    std::function<const QStringList &()> sharedStrings;
};

// A worksheet part read forward: every row holding a value, one at a time. PART names the part
// in messages. Errors name the workbook, the part and the line, or the cell.
std::unique_ptr<SheetRows> readXlsxSheet(const XlsxSheetContext &context, XmlScanner::Source source,
                                         const QString &part, bool firstWorksheet);

// The shared string table: each string item's text runs, without phonetic guides, with the
// _xHHHH_ escapes resolved. Throws OrvaError naming the workbook, the part and the line.
QStringList readXlsxSharedStrings(XmlScanner::Source source, const QString &workbook, const QString &part);
