/*
 * Opens a workbook by reading its first bytes and picking the ODS, XLSX or XLS reader, then
 * provides what every reader shares. It finds a column in a row's runs, puts runs in order, and
 * turns cells into text or numbers, including day serials to and from dates. cell() keeps one
 * forward reader over the active sheet in m_cursor and reopens it through rows() only when asked
 * for a row already passed; every reader opened goes through rows() and is counted. cellText and
 * cellNumber read through cell() and add the cell's place to errors.
 */
#include "Workbook.h"

#include "OdsWorkbook.h"
#include "OrvaError.h"
#include "XlsWorkbook.h"
#include "XlsxWorkbook.h"
#include "ZipArchive.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>

namespace {

// Counts every call to rows() in the process; atomic, so increments made on different threads are
// not lost.
std::atomic<int> readersOpened {0};

// The day serials of 01.01.0001 and 31.12.9999: dates outside have no text form.
constexpr double firstSerial = -693593;
constexpr double lastSerial = 2958465;

} // namespace

// Example: runs A, B and C to E; column 4 finds no run at index 3, so upper_bound stops at the end
// and the run C to E, which covers 4, is returned.
const CellValue &SheetRow::cell(int column) const
{
    // Static, so the returned reference stays valid after the call.
    static const CellValue empty;
    // Most rows hold their columns from A on without a gap, a cell each: the run at the
    // column's own place is then the one, found without a search.
    if (column >= 1 && size_t(column) <= cells.size()) {
        const Cells &guess = cells[size_t(column) - 1];
        if (guess.first <= column && column <= guess.last)
            return guess.value;
    }
    const auto after =
        std::upper_bound(cells.begin(), cells.end(), column, [](int c, const Cells &run) { return c < run.first; });
    if (after == cells.begin())
        return empty;
    const Cells &run = *(after - 1);
    return column <= run.last ? run.value : empty;
}

void SheetRow::sortColumns()
{
    // A stable sort keeps runs with the same first column in file order, so the later one lands
    // last and replaces the earlier below.
    std::stable_sort(cells.begin(), cells.end(), [](const Cells &a, const Cells &b) { return a.first < b.first; });
    std::vector<Cells> kept;
    kept.reserve(cells.size());
    for (Cells &run : cells) {
        // A run starting at or before the end of the kept run replaces the kept run whole.
        if (!kept.empty() && kept.back().last >= run.first)
            kept.back() = std::move(run);
        else
            kept.push_back(std::move(run));
    }
    cells = std::move(kept);
}

namespace CellConversion {

namespace {

QString plainNumber(double number)
{
    // Fifteen significant digits, as spreadsheets show a value, written out without an
    // exponent: an identity number stored as a number reads as its eleven digits.
    // Whole numbers, identity numbers among them, need no rounding and no separator; their
    // digits are written here, a column of them being common.
    if (std::abs(number) < 1e15 && number == std::trunc(number)) {
        char digits[24];
        // 12345678901 stored as a double is written as "12345678901"; the magnitude test keeps the
        // value within qint64.
        const auto written = std::to_chars(digits, digits + sizeof digits, qint64(number));
        return QString::fromLatin1(digits, written.ptr - digits);
    }
    // Rounding to 15 significant digits first turns 0.1 + 0.2 into 0.3 before the shortest form is
    // written.
    const double rounded = QString::number(number, 'g', 15).toDouble();
    // Built once, on the first call, from the system locale at that moment.
    static const QLocale locale = [] {
        QLocale system = QLocale::system();
        system.setNumberOptions(QLocale::OmitGroupSeparator);
        return system;
    }();
    return locale.toString(rounded, 'f', QLocale::FloatingPointShortest);
}

QString dateText(double serial)
{
    // Written as a negation so NaN is refused too; the bound lastSerial + 1 takes in the whole
    // last day.
    if (!(serial >= firstSerial && serial < lastSerial + 1))
        throw OrvaError(QStringLiteral("%1 bir tarih olarak gösterilemez (01.01.0001 ile 31.12.9999 arası beklenir).")
                            .arg(QString::number(serial, 'g', 15)));
    const double day = std::floor(serial);
    const QDate date = QDate(1899, 12, 30).addDays(qint64(day));
    // Example: serial 2.25 gives day 2, 01.01.1900, and 21600000 ms, shown as "01.01.1900
    // 06:00:00".
    const qint64 milliseconds = std::llround((serial - day) * 86400000.0);
    if (milliseconds == 0)
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    // A fraction within half a millisecond of the next day rounds to that day's midnight.
    if (milliseconds >= 86400000)
        return date.addDays(1).toString(QStringLiteral("dd.MM.yyyy"));
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(milliseconds));
    return date.toString(QStringLiteral("dd.MM.yyyy ")) + time.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

QString toText(const CellValue &cell)
{
    switch (cell.type) {
    case CellValue::Type::Empty:
        return {};
    case CellValue::Type::Number:
        return cell.isDate ? dateText(cell.number) : plainNumber(cell.number);
    case CellValue::Type::Text:
    case CellValue::Type::Error:
        return cell.text;
    case CellValue::Type::Boolean:
        return cell.value ? QStringLiteral("True") : QStringLiteral("False");
    }
    // Reached only for a type value outside the enumerators.
    return {};
}

double toNumber(const CellValue &cell, const QString &where)
{
    switch (cell.type) {
    case CellValue::Type::Empty:
        return 0;
    case CellValue::Type::Number:
        return cell.number;
    case CellValue::Type::Boolean:
        // A true value converts to -1, as a spreadsheet's own value conversion does.
        return cell.value ? -1 : 0;
    case CellValue::Type::Text:
    case CellValue::Type::Error:
        // Text falls through to parsing; an Error cell skips it and always throws.
        break;
    }
    const QString text = cell.text.trimmed();
    if (cell.type == CellValue::Type::Text) {
        if (text.isEmpty())
            return 0;
        bool ok = false;
        // The system locale is tried first and the C locale second, so both "3,5" in a comma
        // locale and "3.5" are read.
        double number = QLocale::system().toDouble(text, &ok);
        if (!ok)
            number = QLocale::c().toDouble(text, &ok);
        if (ok && std::isfinite(number))
            return number;
    }
    throw OrvaError(QStringLiteral("%1: '%2' bir sayı ya da tarih değil.").arg(where, cell.text));
}

QString columnName(qint64 column)
{
    QString name;
    // Letters in base 26 without a zero: 28 gives B from 27 % 26, then n = 1 gives A, so "AB".
    // Zero or a negative column gives empty text.
    for (qint64 n = column; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + int((n - 1) % 26)));
    return name;
}

bool fromIsoDate(QStringView text, double &serial)
{
    const QString value = text.trimmed().toString();
    // A dash at index 4 tells a date ("2024-03-05") from a time alone; a date without a time falls
    // back to midnight.
    if (value.size() >= 10 && value.at(4) == u'-') {
        QDateTime moment = QDateTime::fromString(value, Qt::ISODateWithMs);
        if (!moment.isValid()) {
            const QDate date = QDate::fromString(value, Qt::ISODate);
            if (!date.isValid())
                return false;
            moment = QDateTime(date, QTime(0, 0));
        }
        serial = double(QDate(1899, 12, 30).daysTo(moment.date())) + moment.time().msecsSinceStartOfDay() / 86400000.0;
        return true;
    }
    // A time of day alone belongs to day 0.
    const QTime time = QTime::fromString(value, Qt::ISODateWithMs);
    if (!time.isValid())
        return false;
    // Example: "06:00" gives 0.25.
    serial = time.msecsSinceStartOfDay() / 86400000.0;
    return true;
}

} // namespace CellConversion

std::unique_ptr<SheetRows> Workbook::rows(Sheet sheet)
{
    // Counted before the open, so an open that throws still counts.
    ++readersOpened;
    return openRows(sheet);
}

int Workbook::sheetReadersOpened()
{
    return readersOpened;
}

int Workbook::usedRowCount()
{
    const auto first = rows(Sheet::First);
    UsedRows used;
    SheetRow row;
    // UsedRows needs the rows in ascending order, which the reader yields.
    while (first->next(row))
        used.add(row);
    return used.count();
}

QString Workbook::place(qint64 row, qint64 column) const
{
    return QStringLiteral("%1, satır %2, sütun %3 (%4)")
        .arg(QFileInfo(path()).fileName())
        .arg(row)
        .arg(column)
        .arg(CellConversion::columnName(column));
}

void Workbook::failOutside(qint64 row, qint64 column) const
{
    if (row < 1 || column < 1)
        throw OrvaError(QStringLiteral("%1 çalışma kitabı okunamadı: satır %2, sütun %3 diye bir hücre yok; satır ve "
                                       "sütunlar 1'den başlar.")
                            .arg(QDir::toNativeSeparators(path()))
                            .arg(row)
                            .arg(column));
    throw OrvaError(QStringLiteral("%1: böyle bir hücre yok; bir sayfada en çok %2 satır ve %3 sütun (XFD) olur.")
                        .arg(place(row, column))
                        .arg(SheetLimits::maxRows)
                        .arg(SheetLimits::maxColumns));
}

CellValue Workbook::cell(int row, int column)
{
    checkCell(row, column);
    // Asking for a row at or before one already stepped off means the reader has passed it, so the
    // sheet is read again from the start.
    if (!m_cursor || row <= m_passed) {
        // The old reader is dropped before the new one opens, so two are never held at once.
        m_cursor.reset();
        m_cursor = rows(Sheet::Active);
        m_onRow = m_ended = false;
        m_passed = 0;
    }
    // Steps on while the current row ends before the asked one. Example: rows 2 and 5 hold values;
    // asking row 3 passes row 2 (m_passed 2) and stops on 5.
    while (!m_ended && (!m_onRow || m_row.lastNumber() < row)) {
        if (m_onRow)
            m_passed = m_row.lastNumber();
        m_onRow = m_cursor->next(m_row);
        m_ended = !m_onRow;
    }
    // A row in a gap before the current one, like 3 or 4 in that example, is empty without
    // restarting.
    if (m_onRow && row >= m_row.number)
        return m_row.cell(column);
    return {};
}

QString Workbook::cellText(int row, int column)
{
    const CellValue value = cell(row, column);
    try {
        return CellConversion::toText(value);
    } catch (const OrvaError &e) {
        throw OrvaError(QStringLiteral("%1: %2").arg(place(row, column), e.message()));
    }
}

double Workbook::cellNumber(int row, int column)
{
    const CellValue value = cell(row, column);
    if (value.type == CellValue::Type::Number)
        return value.number;
    // The place is only spelled out when the conversion fails.
    try {
        // Built without a place first, so the place string is only made when the conversion fails.
        return CellConversion::toNumber(value, QString());
    } catch (const OrvaError &) {
        return CellConversion::toNumber(value, place(row, column));
    }
}

std::unique_ptr<Workbook> openWorkbook(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaError(QStringLiteral("%1 açılamadı: %2").arg(shown, file.errorString()));
    // Eight bytes are enough for both the zip test and the binary format's signature; the file is
    // closed before the chosen reader opens it.
    const QByteArray head = file.read(8);
    file.close();

    if (ZipArchive::looksLikeZip(head)) {
        auto archive = std::make_unique<ZipArchive>(path);
        // Tested before the package checks, so an archive with mimetype and content.xml is read as
        // ODS.
        if (archive->contains(QStringLiteral("mimetype")) && archive->contains(QStringLiteral("content.xml")))
            return openOdsWorkbook(std::move(archive));
        // A package is found through its relationships; the usual place is only a fallback.
        if (archive->contains(QStringLiteral("_rels/.rels")) || archive->contains(QStringLiteral("xl/workbook.xml")))
            return openXlsxWorkbook(std::move(archive));
        throw OrvaError(QStringLiteral("%1 bir Excel ya da OpenDocument çalışma kitabı değil.").arg(shown));
    }
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return openXlsWorkbook(path);
    throw OrvaError(
        QStringLiteral("%1 bir Excel çalışma kitabı değil (xlsx, xlsm, xls ya da ods beklenir).").arg(shown));
}
