#include "Workbook.h"

#include "OdsWorkbook.h"
#include "OrvaError.h"
#include "XlsWorkbook.h"
#include "XlsxWorkbook.h"
#include "ZipArchive.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTime>

#include <cmath>

namespace CellConversion {

namespace {

QString plainNumber(double number)
{
    // Fifteen significant digits, as spreadsheets show a value, written out without an
    // exponent: an identity number stored as a number reads as its eleven digits.
    // Whole numbers, identity numbers among them, need no rounding and no separator.
    if (std::abs(number) < 1e15 && number == std::trunc(number))
        return QString::number(qint64(number));
    const double rounded = QString::number(number, 'g', 15).toDouble();
    static const QLocale locale = [] {
        QLocale system = QLocale::system();
        system.setNumberOptions(QLocale::OmitGroupSeparator);
        return system;
    }();
    return locale.toString(rounded, 'f', QLocale::FloatingPointShortest);
}

QString dateText(double serial)
{
    const double day = std::floor(serial);
    const QDate date = QDate(1899, 12, 30).addDays(qint64(day));
    const qint64 milliseconds = std::llround((serial - day) * 86400000.0);
    if (milliseconds == 0)
        return date.toString(QStringLiteral("dd.MM.yyyy"));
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
        break;
    }
    const QString text = cell.text.trimmed();
    if (cell.type == CellValue::Type::Text) {
        if (text.isEmpty())
            return 0;
        bool ok = false;
        double number = QLocale::system().toDouble(text, &ok);
        if (!ok)
            number = QLocale::c().toDouble(text, &ok);
        if (ok && std::isfinite(number))
            return number;
    }
    throw OrvaError(QStringLiteral("%1: '%2' bir sayı ya da tarih değil.").arg(where, cell.text));
}

QString columnName(int column)
{
    QString name;
    for (int n = column; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

} // namespace CellConversion

QString Workbook::cellText(int row, int column)
{
    return CellConversion::toText(cell(row, column));
}

double Workbook::cellNumber(int row, int column)
{
    const CellValue value = cell(row, column);
    if (value.type == CellValue::Type::Number)
        return value.number;
    // The place is only spelled out when the conversion fails.
    try {
        return CellConversion::toNumber(value, QString());
    } catch (const OrvaError &) {
        const QString where = QStringLiteral("%1, satır %2, sütun %3 (%4)")
                                  .arg(QFileInfo(path()).fileName())
                                  .arg(row)
                                  .arg(column)
                                  .arg(CellConversion::columnName(column));
        return CellConversion::toNumber(value, where);
    }
}

std::unique_ptr<Workbook> openWorkbook(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaError(QStringLiteral("%1 açılamadı: %2").arg(shown, file.errorString()));
    const QByteArray head = file.read(8);
    file.close();

    if (ZipArchive::looksLikeZip(head)) {
        auto archive = std::make_unique<ZipArchive>(path);
        if (archive->contains(QStringLiteral("xl/workbook.xml")))
            return openXlsxWorkbook(std::move(archive));
        if (archive->contains(QStringLiteral("mimetype")) && archive->contains(QStringLiteral("content.xml")))
            return openOdsWorkbook(std::move(archive));
        throw OrvaError(QStringLiteral("%1 bir Excel ya da OpenDocument çalışma kitabı değil.").arg(shown));
    }
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return openXlsWorkbook(path);
    throw OrvaError(
        QStringLiteral("%1 bir Excel çalışma kitabı değil (xlsx, xlsm, xls ya da ods beklenir).").arg(shown));
}
