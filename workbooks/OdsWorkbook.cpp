#include "OdsWorkbook.h"

#include "ExpatReader.h"
#include "OrvaError.h"
#include "ZipArchive.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>
#include <string>

namespace {

#define OFFICE "urn:oasis:names:tc:opendocument:xmlns:office:1.0|"
#define TABLE "urn:oasis:names:tc:opendocument:xmlns:table:1.0|"
#define TEXT "urn:oasis:names:tc:opendocument:xmlns:text:1.0|"
#define CALCEXT "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0|"

const QString configNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:config:1.0");

// A text:s element stands for a number of spaces the file states; a cell gets no more than
// this many in all, however many such elements it holds.
constexpr int maxSpacesPerCell = 10000;

bool is(const char *name, const char *wanted)
{
    return std::strcmp(name, wanted) == 0;
}

const char *nsAttribute(const char **attributes, const char *wanted)
{
    for (int i = 0; attributes[i]; i += 2) {
        if (is(attributes[i], wanted))
            return attributes[i + 1];
    }
    return nullptr;
}

// A repeat count: 1 when absent or no positive number, at most LIMIT.
int repeatCount(const char *value, int limit)
{
    if (!value)
        return 1;
    qint64 count = 0;
    const char *end = value + std::strlen(value);
    const auto parsed = std::from_chars(value, end, count);
    if (parsed.ec == std::errc::result_out_of_range)
        return limit;
    if (parsed.ec != std::errc() || count < 1)
        return 1;
    return int(std::min<qint64>(count, limit));
}

// "2024-03-05" or "2024-03-05T14:30:00.5" → day serial from 30.12.1899 with the time as fraction.
bool dateSerial(QStringView text, double &serial)
{
    const QDate date = QDate::fromString(text.left(10).toString(), Qt::ISODate);
    if (!date.isValid())
        return false;
    serial = double(QDate(1899, 12, 30).daysTo(date));
    if (text.size() > 10) {
        static const QRegularExpression time(QStringLiteral("^T(\\d{2}):(\\d{2})(?::(\\d{2}(?:\\.\\d+)?))?"));
        const auto match = time.match(text.mid(10).toString());
        if (!match.hasMatch())
            return false;
        serial +=
            (match.captured(1).toDouble() * 3600 + match.captured(2).toDouble() * 60 + match.captured(3).toDouble())
            / 86400;
    }
    return true;
}

// "PT14H30M00S" (ISO 8601 duration) → fraction of a day.
bool durationFraction(QStringView text, double &fraction)
{
    static const QRegularExpression duration(
        QStringLiteral("^(-)?P(?:(\\d+)D)?(?:T(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+(?:\\.\\d+)?)S)?)?$"));
    const auto match = duration.match(text.toString());
    if (!match.hasMatch() || text.size() < 3)
        return false;
    const double seconds = match.captured(2).toDouble() * 86400 + match.captured(3).toDouble() * 3600
        + match.captured(4).toDouble() * 60 + match.captured(5).toDouble();
    fraction = (match.capturedLength(1) > 0 ? -seconds : seconds) / 86400;
    return true;
}

// The attributes of a cell that decide its value.
struct CellAttributes
{
    std::string type, value, dateValue, timeValue, booleanValue, stringValue, calcextType;
    bool hasStringValue = false;
};

// One table of content.xml, read forward: every row holding a value, one at a time. A row or a
// cell with a repeat count stands for all its rows or columns at once, never expanded; what
// lies past the sheet's last row or column is not read, as the spreadsheet application does.
class OdsSheetRows : public SheetRows, private ExpatReader
{
public:
    // TABLE: the table's name, or empty for the first table.
    OdsSheetRows(std::unique_ptr<QIODevice> device, const QString &workbook, const QString &table)
        : ExpatReader(*device, workbook, QStringLiteral("content.xml"), true)
        , m_device(std::move(device))
        , m_wanted(table.toUtf8())
    {
        while (!m_inTable && !m_tableEnded && parse()) { }
    }

    bool found() const { return m_inTable || m_tableEnded; }
    bool isFirstWorksheet() const override { return m_tableIndex == 0; }

    bool next(SheetRow &row) override
    {
        while (m_ready.empty()) {
            if (m_tableEnded || m_nextRow > SheetLimits::maxRows || !parse())
                break;
        }
        if (m_ready.empty())
            return false;
        row = std::move(m_ready.front());
        m_ready.pop_front();
        return true;
    }

private:
    void startElement(const char *name, const char **attributes) override
    {
        if (m_skipping > 0) {
            ++m_skipping;
            return;
        }
        if (!m_inTable) {
            if (is(name, OFFICE "spreadsheet")) {
                m_inSpreadsheet = true;
            } else if (m_inSpreadsheet && is(name, TABLE "table")) {
                ++m_tables;
                const char *tableName = nsAttribute(attributes, TABLE "name");
                if (m_wanted.isEmpty() || (tableName && m_wanted == tableName)) {
                    m_inTable = true;
                    m_tableIndex = m_tables - 1;
                    suspend();
                } else {
                    m_skipping = 1;
                }
            }
            return;
        }
        if (m_inCell) {
            cellContent(name, attributes);
            return;
        }
        if (is(name, TABLE "table-row")) {
            m_rowRepeat = repeatCount(nsAttribute(attributes, TABLE "number-rows-repeated"), SheetLimits::maxRows);
            m_row.cells.clear();
            m_column = 1;
            m_inRow = true;
        } else if (m_inRow && (is(name, TABLE "table-cell") || is(name, TABLE "covered-table-cell"))) {
            startCell(attributes);
        } else if (!is(name, TABLE "table-row-group") && !is(name, TABLE "table-header-rows")
                   && !is(name, TABLE "table-rows")) {
            // Column styles, shapes, named ranges: nothing in them holds a row.
            m_skipping = 1;
        }
    }

    void endElement(const char *name) override
    {
        if (m_skipping > 0) {
            --m_skipping;
            return;
        }
        if (!m_inTable)
            return;
        if (m_inCell) {
            if (m_paragraphDepth > 0) {
                --m_paragraphDepth;
                return;
            }
            endCell();
            return;
        }
        if (is(name, TABLE "table-row")) {
            m_inRow = false;
            if (!m_row.cells.empty() && m_nextRow <= SheetLimits::maxRows) {
                m_row.number = int(m_nextRow);
                m_row.repeat = int(std::min<qint64>(m_nextRow + m_rowRepeat - 1, SheetLimits::maxRows) - m_nextRow + 1);
                m_ready.push_back(std::move(m_row));
                m_row = SheetRow();
                suspend();
            }
            m_nextRow += m_rowRepeat;
        } else if (is(name, TABLE "table")) {
            m_inTable = false;
            m_tableEnded = true;
            suspend();
        }
    }

    void characters(const char *data, int length) override
    {
        if (m_inCell && m_paragraphDepth > 0 && m_skipping == 0)
            m_text.append(data, size_t(length));
    }

    void startCell(const char **attributes)
    {
        m_cellRepeat = repeatCount(nsAttribute(attributes, TABLE "number-columns-repeated"), SheetLimits::maxColumns);
        m_cell = CellAttributes();
        for (int i = 0; attributes[i]; i += 2) {
            const char *n = attributes[i];
            const char *v = attributes[i + 1];
            if (is(n, OFFICE "value-type"))
                m_cell.type = v;
            else if (is(n, OFFICE "value"))
                m_cell.value = v;
            else if (is(n, OFFICE "date-value"))
                m_cell.dateValue = v;
            else if (is(n, OFFICE "time-value"))
                m_cell.timeValue = v;
            else if (is(n, OFFICE "boolean-value"))
                m_cell.booleanValue = v;
            else if (is(n, OFFICE "string-value")) {
                m_cell.stringValue = v;
                m_cell.hasStringValue = true;
            } else if (is(n, CALCEXT "value-type"))
                m_cell.calcextType = v;
        }
        m_text.clear();
        m_hasText = false;
        m_spacesLeft = maxSpacesPerCell;
        m_paragraphDepth = 0;
        m_inCell = true;
    }

    // An element inside a cell: paragraphs and what they hold make its text; notes, shapes
    // and detective marks are skipped whole.
    void cellContent(const char *name, const char **attributes)
    {
        if (m_paragraphDepth == 0) {
            if (!is(name, TEXT "p")) {
                m_skipping = 1;
                return;
            }
            if (m_hasText)
                m_text += '\n';
            m_hasText = true;
            m_paragraphDepth = 1;
            return;
        }
        if (is(name, TEXT "note") || is(name, OFFICE "annotation")) {
            m_skipping = 1;
            return;
        }
        ++m_paragraphDepth;
        if (is(name, TEXT "s")) {
            const int count = std::min(repeatCount(nsAttribute(attributes, TEXT "c"), maxSpacesPerCell), m_spacesLeft);
            m_text.append(size_t(count), ' ');
            m_spacesLeft -= count;
        } else if (is(name, TEXT "tab")) {
            m_text += '\t';
        } else if (is(name, TEXT "line-break")) {
            m_text += '\n';
        }
    }

    void endCell()
    {
        m_inCell = false;
        CellValue value = cellValue();
        if (value.type != CellValue::Type::Empty && m_column <= SheetLimits::maxColumns)
            m_row.cells.push_back({int(m_column),
                                   int(std::min<qint64>(m_column + m_cellRepeat - 1, SheetLimits::maxColumns)),
                                   std::move(value)});
        m_column += m_cellRepeat;
    }

    CellValue cellValue() const
    {
        const QString text = QString::fromUtf8(m_text.data(), qsizetype(m_text.size()));
        const std::string &type = m_cell.type;
        if (m_cell.calcextType == "error")
            return CellValue::fromError(text);
        if (type == "float" || type == "percentage" || type == "currency") {
            double number = 0;
            const char *begin = m_cell.value.data();
            const char *end = begin + m_cell.value.size();
            const auto parsed = std::from_chars(begin, end, number);
            if (parsed.ec == std::errc() && parsed.ptr == end && begin != end)
                return CellValue::fromNumber(number);
            return CellValue::fromText(text);
        }
        if (type == "date") {
            double serial = 0;
            if (dateSerial(QString::fromUtf8(m_cell.dateValue.data(), qsizetype(m_cell.dateValue.size())), serial))
                return CellValue::fromNumber(serial, true);
            return CellValue::fromText(text);
        }
        if (type == "time") {
            double fraction = 0;
            if (durationFraction(QString::fromUtf8(m_cell.timeValue.data(), qsizetype(m_cell.timeValue.size())),
                                 fraction))
                return CellValue::fromNumber(fraction, true);
            return CellValue::fromText(text);
        }
        if (type == "boolean")
            return CellValue::fromBoolean(m_cell.booleanValue == "true" || m_cell.booleanValue == "1");
        if (type == "string" && m_cell.hasStringValue)
            return CellValue::fromText(
                QString::fromUtf8(m_cell.stringValue.data(), qsizetype(m_cell.stringValue.size())));
        // A string cell, or a cell with text but no declared type, which spreadsheets show as text.
        if (type == "string" || m_hasText)
            return CellValue::fromText(text);
        return {};
    }

    std::unique_ptr<QIODevice> m_device;
    QByteArray m_wanted;
    bool m_inSpreadsheet = false, m_inTable = false, m_tableEnded = false;
    int m_tables = 0;
    int m_tableIndex = -1;
    int m_skipping = 0; // depth inside an element whose content does not matter
    std::deque<SheetRow> m_ready;

    qint64 m_nextRow = 1; // the row the next row element starts at
    int m_rowRepeat = 1;
    bool m_inRow = false;
    SheetRow m_row;
    qint64 m_column = 1;
    int m_cellRepeat = 1;
    bool m_inCell = false;
    CellAttributes m_cell;
    std::string m_text;
    bool m_hasText = false;
    int m_spacesLeft = 0;
    int m_paragraphDepth = 0;
};

class OdsWorkbook : public Workbook
{
public:
    explicit OdsWorkbook(std::unique_ptr<ZipArchive> archive)
        : m_archive(std::move(archive))
    {
        const QByteArray mimetype = m_archive->read(QStringLiteral("mimetype")).trimmed();
        if (!mimetype.startsWith("application/vnd.oasis.opendocument.spreadsheet"))
            fail(QStringLiteral("bir OpenDocument hesap tablosu değil (%1).")
                     .arg(QString::fromLatin1(mimetype.left(80))));
        checkEncryption();
        readActiveTable();
    }

    QString path() const override { return m_archive->path(); }

protected:
    std::unique_ptr<SheetRows> openRows(Sheet sheet) override
    {
        const QString table = sheet == Sheet::Active ? m_activeTable : QString();
        auto rows = std::make_unique<OdsSheetRows>(m_archive->open(QStringLiteral("content.xml")), path(), table);
        // An active table that is not there: the first one is read, as the application opens it.
        if (!rows->found() && !table.isEmpty())
            rows = std::make_unique<OdsSheetRows>(m_archive->open(QStringLiteral("content.xml")), path(), QString());
        if (!rows->found())
            fail(QStringLiteral("içinde tablo yok."));
        return rows;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        throw OrvaError(QStringLiteral("%1 çalışma kitabı okunamadı: %2").arg(QDir::toNativeSeparators(path()), what));
    }

    // An encrypted package keeps its parts' names, but their content is no XML.
    void checkEncryption() const
    {
        const QString manifest = QStringLiteral("META-INF/manifest.xml");
        if (!m_archive->contains(manifest))
            return;
        if (m_archive->read(manifest).contains("encryption-data"))
            throw OrvaError(QStringLiteral("%1 çalışma kitabı parola ile korunuyor; parolasını kaldırıp kaydettikten "
                                           "sonra yeniden deneyin.")
                                .arg(QDir::toNativeSeparators(path())));
    }

    // The table that was current when the file was saved, from the view settings.
    void readActiveTable()
    {
        const QString settings = QStringLiteral("settings.xml");
        if (!m_archive->contains(settings))
            return;
        auto device = m_archive->open(settings);
        QXmlStreamReader xml(device.get());
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("config-item")
                && xml.namespaceUri() == configNs
                && xml.attributes().value(configNs, QLatin1String("name")) == QLatin1String("ActiveTable")) {
                m_activeTable = xml.readElementText();
                return;
            }
        }
        if (xml.hasError())
            fail(QStringLiteral("settings.xml bölümü bozuk (satır %1: %2).")
                     .arg(xml.lineNumber())
                     .arg(xml.errorString()));
    }

    std::unique_ptr<ZipArchive> m_archive;
    QString m_activeTable; // empty: the first table
};

} // namespace

std::unique_ptr<Workbook> openOdsWorkbook(std::unique_ptr<ZipArchive> archive)
{
    return std::make_unique<OdsWorkbook>(std::move(archive));
}
