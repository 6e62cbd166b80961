#include "OdsWorkbook.h"

#include "OrvaError.h"
#include "ZipArchive.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <climits>
#include <vector>

namespace {

const QString officeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString tableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString textNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString configNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:config:1.0");
const QString calcextNs = QStringLiteral("urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0");

constexpr int maxColumns = 16384;
constexpr int maxSpaces = 10000; // a text:s count is a number from the file

bool is(const QXmlStreamReader &xml, const QString &ns, QLatin1String name)
{
    return xml.name() == name && xml.namespaceUri() == ns;
}

// A repeat count attribute: 1 when absent, never below 1.
qint64 repeatCount(const QXmlStreamAttributes &attributes, const QString &ns, QLatin1String name)
{
    const QStringView value = attributes.value(ns, name);
    if (value.isEmpty())
        return 1;
    bool ok = false;
    const qint64 count = value.toLongLong(&ok);
    return ok && count > 0 ? count : 1;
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

// A table that content.xml does not hold, or XML that broke before it was found.
struct NoTable
{
    QString xmlError;
};

// Cells of one run of columns sharing a value.
struct Run
{
    int firstColumn;
    int lastColumn;
    CellValue value;
};

// Reads the rows of one table of content.xml in order. A table:table-row with
// table:number-rows-repeated stands for all its rows at once: repeated rows and columns are
// never expanded one by one.
class TableReader
{
public:
    // TABLE: the table's name, or empty for the first table. Throws NoTable when there is no
    // such table (and, with FIRSTWHENMISSING, no first table either).
    TableReader(const ZipArchive &archive, const QString &table, bool firstWhenMissing)
    {
        open(archive);
        if (!findTable(table)) {
            if (table.isEmpty() || !firstWhenMissing || m_xml->hasError())
                throw NoTable {xmlErrorText()};
            open(archive);
            if (!findTable(QString()))
                throw NoTable {xmlErrorText()};
        }
    }

    // The next row element; false after the table's last row.
    bool nextRow()
    {
        m_runs.clear();
        m_firstRow = m_endRow;
        QXmlStreamReader &xml = *m_xml;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && is(xml, tableNs, QLatin1String("table")))
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (is(xml, tableNs, QLatin1String("table-row"))) {
                const qint64 repeat = repeatCount(xml.attributes(), tableNs, QLatin1String("number-rows-repeated"));
                m_endRow = qMin<qint64>(m_firstRow + repeat, INT_MAX);
                readCells();
                return true;
            }
            // Row groups and header rows only wrap rows; anything else holds none.
            if (!is(xml, tableNs, QLatin1String("table-row-group"))
                && !is(xml, tableNs, QLatin1String("table-header-rows"))
                && !is(xml, tableNs, QLatin1String("table-rows")))
                xml.skipCurrentElement();
        }
        // Past the last row element every row is empty.
        m_finished = true;
        m_endRow = INT_MAX;
        return false;
    }

    bool finished() const { return m_finished; }
    // The current row element covers rows firstRow() to endRow() - 1 (from 1).
    qint64 firstRow() const { return m_firstRow; }
    qint64 endRow() const { return m_endRow; }
    bool hasValues() const { return !m_runs.empty(); }

    CellValue cell(int column) const
    {
        for (const Run &run : m_runs) {
            if (column >= run.firstColumn && column <= run.lastColumn)
                return run.value;
        }
        return CellValue::empty();
    }

    const QXmlStreamReader &xml() const { return *m_xml; }
    QString xmlErrorText() const
    {
        if (!m_xml->hasError())
            return {};
        return QStringLiteral("satır %1: %2").arg(m_xml->lineNumber()).arg(m_xml->errorString());
    }
    const QIODevice &device() const { return *m_device; }

private:
    void open(const ZipArchive &archive)
    {
        m_xml.reset();
        m_device = archive.open(QStringLiteral("content.xml"));
        m_xml = std::make_unique<QXmlStreamReader>(m_device.get());
        m_firstRow = m_endRow = 1;
        m_finished = false;
    }

    bool findTable(const QString &name)
    {
        QXmlStreamReader &xml = *m_xml;
        bool inSpreadsheet = false;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (is(xml, officeNs, QLatin1String("spreadsheet"))) {
                inSpreadsheet = true;
            } else if (inSpreadsheet && is(xml, tableNs, QLatin1String("table"))) {
                if (name.isEmpty() || xml.attributes().value(tableNs, QLatin1String("name")) == name)
                    return true;
                xml.skipCurrentElement();
            }
        }
        return false;
    }

    void readCells()
    {
        QXmlStreamReader &xml = *m_xml;
        qint64 column = 1;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && is(xml, tableNs, QLatin1String("table-row")))
                return;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (!is(xml, tableNs, QLatin1String("table-cell"))
                && !is(xml, tableNs, QLatin1String("covered-table-cell"))) {
                xml.skipCurrentElement();
                continue;
            }
            const auto attributes = xml.attributes();
            const qint64 repeat = repeatCount(attributes, tableNs, QLatin1String("number-columns-repeated"));
            CellValue value = readCell(attributes);
            if (value.type != CellValue::Type::Empty && column <= maxColumns)
                m_runs.push_back({int(column), int(qMin<qint64>(column + repeat - 1, maxColumns)), std::move(value)});
            column = qMin<qint64>(column + repeat, INT_MAX);
        }
    }

    // Reads a cell element's content; the reader stands on its start.
    CellValue readCell(const QXmlStreamAttributes &attributes)
    {
        QXmlStreamReader &xml = *m_xml;
        QString text;
        bool hasText = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement)
                break; // the cell's own end: every child is read or skipped whole
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (is(xml, textNs, QLatin1String("p"))) {
                if (hasText)
                    text += u'\n';
                hasText = true;
                readParagraph(text);
            } else {
                xml.skipCurrentElement(); // annotations, shapes, detective marks
            }
        }

        const QStringView type = attributes.value(officeNs, QLatin1String("value-type"));
        if (attributes.value(calcextNs, QLatin1String("value-type")) == QLatin1String("error"))
            return CellValue::fromError(text);
        if (type == QLatin1String("float") || type == QLatin1String("percentage")
            || type == QLatin1String("currency")) {
            bool ok = false;
            const double number = attributes.value(officeNs, QLatin1String("value")).toDouble(&ok);
            return ok ? CellValue::fromNumber(number) : CellValue::fromText(text);
        }
        if (type == QLatin1String("date")) {
            double serial = 0;
            if (dateSerial(attributes.value(officeNs, QLatin1String("date-value")), serial))
                return CellValue::fromNumber(serial, true);
            return CellValue::fromText(text);
        }
        if (type == QLatin1String("time")) {
            double fraction = 0;
            if (durationFraction(attributes.value(officeNs, QLatin1String("time-value")), fraction))
                return CellValue::fromNumber(fraction, true);
            return CellValue::fromText(text);
        }
        if (type == QLatin1String("boolean")) {
            const QStringView value = attributes.value(officeNs, QLatin1String("boolean-value"));
            return CellValue::fromBoolean(value == QLatin1String("true") || value == QLatin1String("1"));
        }
        if (type == QLatin1String("string") && attributes.hasAttribute(officeNs, QLatin1String("string-value")))
            return CellValue::fromText(attributes.value(officeNs, QLatin1String("string-value")).toString());
        // A string cell, or a cell with text but no declared type, which spreadsheets show as text.
        if (type == QLatin1String("string") || hasText)
            return CellValue::fromText(text);
        return CellValue::empty();
    }

    // Appends a paragraph's text; the reader stands on its start and ends on its end.
    void readParagraph(QString &text)
    {
        QXmlStreamReader &xml = *m_xml;
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::Characters) {
                text += xml.text();
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
            } else if (token == QXmlStreamReader::StartElement) {
                if (is(xml, textNs, QLatin1String("note")) || is(xml, officeNs, QLatin1String("annotation"))) {
                    xml.skipCurrentElement();
                    continue;
                }
                ++depth;
                if (is(xml, textNs, QLatin1String("s"))) {
                    const qint64 count = repeatCount(xml.attributes(), textNs, QLatin1String("c"));
                    text += QString(int(qMin<qint64>(count, maxSpaces)), u' ');
                } else if (is(xml, textNs, QLatin1String("tab"))) {
                    text += u'\t';
                } else if (is(xml, textNs, QLatin1String("line-break"))) {
                    text += u'\n';
                }
            }
        }
    }

    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<QXmlStreamReader> m_xml;
    std::vector<Run> m_runs;
    qint64 m_firstRow = 1;
    qint64 m_endRow = 1;
    bool m_finished = false;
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
        readActiveTable();
    }

    QString path() const override { return m_archive->path(); }

    int usedRowCount() override
    {
        auto reader = tableReader(QString(), false);
        qint64 first = 0, last = 0;
        while (reader->nextRow()) {
            if (!reader->hasValues())
                continue;
            if (first == 0)
                first = reader->firstRow();
            last = reader->endRow() - 1;
        }
        check(*reader);
        // A sheet without values has the one-cell used range A1.
        return first == 0 ? 1 : int(qMin<qint64>(last - first + 1, INT_MAX));
    }

    CellValue cell(int row, int column) override
    {
        if (row < 1 || column < 1)
            fail(QStringLiteral("satır %1, sütun %2 diye bir hücre yok; satır ve sütunlar 1'den başlar.")
                     .arg(row)
                     .arg(column));
        if (m_reader && row < m_reader->firstRow())
            m_reader.reset();
        if (!m_reader)
            m_reader = tableReader(m_activeTable, true);
        while (row >= m_reader->endRow() && !m_reader->finished()) {
            if (!m_reader->nextRow())
                check(*m_reader);
        }
        if (row < m_reader->firstRow() || row >= m_reader->endRow())
            return CellValue::empty();
        return m_reader->cell(column);
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        throw OrvaError(QStringLiteral("%1 çalışma kitabı okunamadı: %2").arg(QDir::toNativeSeparators(path()), what));
    }

    std::unique_ptr<TableReader> tableReader(const QString &table, bool firstWhenMissing)
    {
        std::unique_ptr<TableReader> reader;
        try {
            reader = std::make_unique<TableReader>(*m_archive, table, firstWhenMissing);
        } catch (const NoTable &error) {
            if (!error.xmlError.isEmpty())
                fail(QStringLiteral("content.xml bölümü bozuk (%1).").arg(error.xmlError));
            fail(QStringLiteral("içinde tablo yok."));
        }
        return reader;
    }

    void check(const TableReader &reader) const
    {
        const QXmlStreamReader &xml = reader.xml();
        if (!xml.hasError())
            return;
        const QString deviceError = reader.device().errorString();
        if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !deviceError.isEmpty()
            && deviceError != QLatin1String("Unknown error"))
            throw OrvaError(deviceError);
        fail(QStringLiteral("content.xml bölümü bozuk (satır %1: %2).").arg(xml.lineNumber()).arg(xml.errorString()));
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
            if (xml.readNext() == QXmlStreamReader::StartElement && is(xml, configNs, QLatin1String("config-item"))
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
    std::unique_ptr<TableReader> m_reader;
};

} // namespace

std::unique_ptr<Workbook> openOdsWorkbook(std::unique_ptr<ZipArchive> archive)
{
    return std::make_unique<OdsWorkbook>(std::move(archive));
}
