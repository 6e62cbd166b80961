/*
 * Opens an OpenDocument spreadsheet package. The workbook checks the mimetype, refuses encrypted
 * packages, and takes the active table's name from settings.xml. Each openRows call starts a fresh
 * XmlScanner on content.xml and wraps it in OdsSheetRows. OdsSheetRows works as a token-driven
 * state machine, with a skip depth and table, row, cell and paragraph states. It hands out one
 * SheetRow per next() call and keeps row and column repeats compressed instead of expanding them.
 * Each cell's value comes from its typed office attributes, or from its paragraph text.
 */
#include "OdsWorkbook.h"

#include "OrvaError.h"
#include "PackedStrings.h"
#include "XmlScanner.h"
#include "ZipArchive.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <string>

namespace {

// Elements are matched by the ids these URIs get from registerNamespace plus their local names, so
// whatever prefix a file uses does not matter.
const QByteArray officeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
const QByteArray tableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
const QByteArray textNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
const QByteArray calcextNs = "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

// A QString because QXmlStreamReader, which reads settings.xml, compares namespaces as strings.
const QString configNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:config:1.0");

// A text:s element stands for a number of spaces the file states; a cell gets no more than
// this many in all, however many such elements it holds.
constexpr int maxSpacesPerCell = 10000;

// A repeat count: 1 when absent or no positive number, at most LIMIT.
int repeatCount(bool given, QByteArrayView value, int limit)
{
    // Examples with LIMIT 1000: absent → 1, "3" → 3, "0", "-2", "+3" or "abc" → 1, "5000" → 1000,
    // a number too large for 64 bits → 1000. Trailing characters are ignored, so "3x" → 3.
    if (!given)
        return 1;
    qint64 count = 0;
    const auto parsed = std::from_chars(value.begin(), value.end(), count);
    if (parsed.ec == std::errc::result_out_of_range)
        return limit;
    if (parsed.ec != std::errc() || count < 1)
        return 1;
    return int(std::min<qint64>(count, limit));
}

// "2024-03-05" or "2024-03-05T14:30:00.5" → day serial from 30.12.1899 with the time as fraction.
bool dateSerial(QStringView text, double &serial)
{
    // The first ten characters must be an ISO date. The serial counts days from 30.12.1899, so
    // 1900-01-01 gives 2, and earlier dates give negative serials.
    const QDate date = QDate::fromString(text.left(10).toString(), Qt::ISODate);
    if (!date.isValid())
        return false;
    serial = double(QDate(1899, 12, 30).daysTo(date));
    if (text.size() > 10) {
        // Not anchored at the end, so a time-zone suffix is ignored; missing seconds count as 0.
        // "T14:30:00.5" adds (50400 + 1800 + 0.5) / 86400 ≈ 0.604172.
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
    // "PT14H30M00S" gives 52200 / 86400 ≈ 0.604167, "P1DT2H" gives about 1.083, and "-PT1H" gives
    // -1/24. Every part of the pattern is optional, so the length check rejects "P", "PT" and
    // "-P".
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
    // Raw attribute bytes are kept undecoded until the type shows which one is needed.
    std::string type, value, dateValue, timeValue, booleanValue, stringValue, calcextType;
    // Tells an empty office:string-value apart from one that is absent.
    bool hasStringValue = false;
};

// One table of content.xml, read forward: every row holding a value, one at a time. A row or a
// cell with a repeat count stands for all its rows or columns at once, never expanded; what
// lies past the sheet's last row or column is not read, as the spreadsheet application does.
class OdsSheetRows : public SheetRows
{
public:
    // TABLE: the table's name, or empty for the first table.
    OdsSheetRows(XmlScanner::Source source, const QString &workbook, const QString &table)
        : m_workbook(workbook)
        , m_wanted(table.toUtf8())
    {
        // The scanner is made inside guarded() so that its errors also become OrvaError. Tokens
        // are consumed until the wanted table starts or the document ends; in the second case
        // found() is false.
        guarded([&] {
            m_scanner = std::make_unique<XmlScanner>(std::move(source));
            m_office = m_scanner->registerNamespace(officeNs);
            m_table = m_scanner->registerNamespace(tableNs);
            m_textNs = m_scanner->registerNamespace(textNs);
            m_calcext = m_scanner->registerNamespace(calcextNs);
            while (!m_inTable && !m_tableEnded && step()) { }
        });
    }

    bool found() const { return m_inTable || m_tableEnded; }
    // Index among all tables in document order, counting those that were skipped.
    bool isFirstWorksheet() const override { return m_tableIndex == 0; }

    bool next(SheetRow &row) override
    {
        guarded([&] {
            // Stops once the next row would start past SheetLimits::maxRows, so nothing beyond the
            // sheet is read. Rows with no value cells are consumed here but never returned.
            while (!m_rowReady && !m_tableEnded && m_nextRow <= SheetLimits::maxRows && step()) { }
        });
        if (!m_rowReady)
            return false;
        m_rowReady = false;
        // The row is moved out and m_row reset, so the next row starts from an empty value.
        row = std::move(m_row);
        m_row = SheetRow();
        return true;
    }

private:
    template<typename Work> void guarded(Work &&work)
    {
        try {
            work();
        } catch (const XmlScanner::Error &error) {
            // Marks the table as ended, so later next() calls return false without touching the
            // scanner again.
            m_tableEnded = true;
            throw OrvaError(QStringLiteral("%1 çalışma kitabı okunamadı: content.xml bölümü bozuk (satır %2: %3).")
                                .arg(QDir::toNativeSeparators(m_workbook))
                                .arg(error.line)
                                .arg(error.what));
        }
    }

    // Handles one token; false at the document's end.
    bool step()
    {
        switch (m_scanner->next()) {
        case XmlScanner::Token::StartElement:
            startElement();
            return true;
        case XmlScanner::Token::EndElement:
            endElement();
            return true;
        case XmlScanner::Token::Text:
            // Only text inside a cell's paragraph and outside any skipped element is kept.
            if (m_inCell && m_paragraphDepth > 0 && m_skipping == 0)
                m_scanner->appendText(m_text);
            return true;
        case XmlScanner::Token::EndOfDocument:
            return false;
        }
        return false;
    }

    bool is(int ns, QByteArrayView local) const
    {
        return m_scanner->namespaceId() == ns && XmlScanner::same(m_scanner->localName(), local);
    }

    void startElement()
    {
        // Nested starts raise the depth, so skipping ends only at the skipped element's own end
        // tag.
        if (m_skipping > 0) {
            ++m_skipping;
            return;
        }
        if (!m_inTable) {
            if (is(m_office, "spreadsheet")) {
                m_inSpreadsheet = true;
            } else if (m_inSpreadsheet && is(m_table, "table")) {
                ++m_tables;
                QByteArrayView tableName;
                const bool named = m_scanner->attribute(m_table, "name", tableName);
                // An empty name takes the first table; any other table is skipped whole, and the
                // search goes on to the next one.
                if (m_wanted.isEmpty() || (named && tableName == m_wanted)) {
                    m_inTable = true;
                    m_tableIndex = m_tables - 1;
                } else {
                    m_skipping = 1;
                }
            }
            return;
        }
        if (m_inCell) {
            cellContent();
            return;
        }
        if (is(m_table, "table-row")) {
            QByteArrayView repeat;
            const bool given = m_scanner->attribute(m_table, "number-rows-repeated", repeat);
            m_rowRepeat = repeatCount(given, repeat, SheetLimits::maxRows);
            m_row.cells.clear();
            // The cells were moved out with the previous row, so the vector is refilled here.
            m_row.cells.reserve(m_cellsOfLastRow); // rows tend to hold as many cells as the one before
            m_column = 1;
            m_inRow = true;
        } else if (m_inRow && (is(m_table, "table-cell") || is(m_table, "covered-table-cell"))) {
            // Covered cells, the hidden parts of merged areas, also take up columns.
            startCell();
        } else if (!is(m_table, "table-row-group") && !is(m_table, "table-header-rows") && !is(m_table, "table-rows")) {
            // Column styles, shapes, named ranges: nothing in them holds a row.
            m_skipping = 1;
        }
    }

    // Like startElement, this checks the skip depth first, then the table state, then the cell
    // state.
    void endElement()
    {
        if (m_skipping > 0) {
            --m_skipping;
            return;
        }
        if (!m_inTable)
            return;
        if (m_inCell) {
            // Inside a cell, ends at a depth above 0 close paragraphs, spans or spacing elements;
            // only the end at depth 0 is the cell's own end.
            if (m_paragraphDepth > 0) {
                --m_paragraphDepth;
                return;
            }
            endCell();
            return;
        }
        if (is(m_table, "table-row")) {
            m_inRow = false;
            if (!m_row.cells.empty() && m_nextRow <= SheetLimits::maxRows) {
                m_row.number = int(m_nextRow);
                // Example: a row starting at 5 with repeat 3 covers rows 5 to 7 and m_nextRow
                // becomes 8. Near the limit the repeat is cut, so a row starting at maxRows - 1
                // with repeat 10 gets repeat 2.
                m_row.repeat = int(std::min<qint64>(m_nextRow + m_rowRepeat - 1, SheetLimits::maxRows) - m_nextRow + 1);
                m_cellsOfLastRow = m_row.cells.size();
                m_rowReady = true;
            }
            m_nextRow += m_rowRepeat;
        } else if (is(m_table, "table")) {
            m_inTable = false;
            m_tableEnded = true;
        }
    }

    void startCell()
    {
        m_cellRepeat = 1;
        m_cell = CellAttributes();
        // One pass over the attributes: office value attributes go to their fields,
        // calcext:value-type goes to its own field, and the column repeat is clamped to
        // maxColumns.
        for (qsizetype i = 0; i < m_scanner->attributeCount(); ++i) {
            const QByteArrayView local = m_scanner->attributeLocalName(i);
            const int ns = m_scanner->attributeNamespace(i);
            const auto named = [&local](QByteArrayView name) { return XmlScanner::same(local, name); };
            if (ns == m_office) {
                std::string *into = named("value-type") ? &m_cell.type
                    : named("value")                    ? &m_cell.value
                    : named("date-value")               ? &m_cell.dateValue
                    : named("time-value")               ? &m_cell.timeValue
                    : named("boolean-value")            ? &m_cell.booleanValue
                    : named("string-value")             ? &m_cell.stringValue
                                                        : nullptr;
                if (!into)
                    continue;
                const QByteArrayView value = m_scanner->attributeValue(i);
                into->assign(value.data(), size_t(value.size()));
                // Once set, the flag stays set for the cell, even when the value is empty.
                m_cell.hasStringValue = m_cell.hasStringValue || into == &m_cell.stringValue;
            } else if (ns == m_calcext && named("value-type")) {
                const QByteArrayView value = m_scanner->attributeValue(i);
                m_cell.calcextType.assign(value.data(), size_t(value.size()));
            } else if (ns == m_table && named("number-columns-repeated")) {
                m_cellRepeat = repeatCount(true, m_scanner->attributeValue(i), SheetLimits::maxColumns);
            }
        }
        m_text.clear();
        m_hasText = false;
        // Each cell gets a fresh spacing budget, shared by all of its text:s elements.
        m_spacesLeft = maxSpacesPerCell;
        m_paragraphDepth = 0;
        m_inCell = true;
    }

    // An element inside a cell: paragraphs and what they hold make its text; notes, shapes
    // and detective marks are skipped whole.
    void cellContent()
    {
        // At depth 0 only text:p opens text; anything else directly in the cell is skipped whole.
        if (m_paragraphDepth == 0) {
            if (!is(m_textNs, "p")) {
                m_skipping = 1;
                return;
            }
            // Paragraphs are joined by '\n', so paragraphs "a" and "b" give "a\nb".
            if (m_hasText)
                m_text += '\n';
            m_hasText = true;
            m_paragraphDepth = 1;
            return;
        }
        if (is(m_textNs, "note") || is(m_office, "annotation")) {
            m_skipping = 1;
            return;
        }
        // Every other element inside a paragraph raises the depth, including the empty text:s, so
        // its end tag closes it without ending the cell.
        ++m_paragraphDepth;
        if (is(m_textNs, "s")) {
            QByteArrayView c;
            const bool given = m_scanner->attribute(m_textNs, "c", c);
            // Example: c="5" with 3 spaces left adds 3 and leaves 0, so later text:s elements add
            // nothing; without c, one space is added.
            const int count = std::min(repeatCount(given, c, maxSpacesPerCell), m_spacesLeft);
            m_text.append(size_t(count), ' ');
            m_spacesLeft -= count;
        } else if (is(m_textNs, "tab")) {
            m_text += '\t';
        } else if (is(m_textNs, "line-break")) {
            m_text += '\n';
        }
    }

    void endCell()
    {
        m_inCell = false;
        CellValue value = cellValue();
        // Empty cells add no entry but still take their columns. Example: column 3 with repeat 4
        // covers 3 to 6, and the next cell starts at 7.
        if (value.type != CellValue::Type::Empty && m_column <= SheetLimits::maxColumns)
            m_row.cells.push_back({int(m_column),
                                   int(std::min<qint64>(m_column + m_cellRepeat - 1, SheetLimits::maxColumns)),
                                   std::move(value)});
        m_column += m_cellRepeat;
    }

    CellValue cellValue()
    {
        // The text shown, decoded only for the cells that come out as text.
        const auto text = [this] { return m_texts.fromUtf8(QByteArrayView(m_text.data(), qsizetype(m_text.size()))); };
        const QByteArrayView type(m_cell.type.data(), qsizetype(m_cell.type.size()));
        const auto is = [&type](QByteArrayView name) { return XmlScanner::same(type, name); };
        // A calcext error type takes precedence over every office type and keeps the shown text.
        if (XmlScanner::same(QByteArrayView(m_cell.calcextType.data(), qsizetype(m_cell.calcextType.size())), "error"))
            return CellValue::fromError(text());
        if (is("float") || is("percentage") || is("currency")) {
            double number = 0;
            const char *begin = m_cell.value.data();
            const char *end = begin + m_cell.value.size();
            const auto parsed = std::from_chars(begin, end, number);
            // The whole office:value must parse as a number; otherwise the shown text is used.
            // from_chars does not depend on the locale.
            if (parsed.ec == std::errc() && parsed.ptr == end && begin != end)
                return CellValue::fromNumber(number);
            return CellValue::fromText(text());
        }
        if (is("date")) {
            double serial = 0;
            if (dateSerial(QString::fromUtf8(m_cell.dateValue.data(), qsizetype(m_cell.dateValue.size())), serial))
                return CellValue::fromNumber(serial, true);
            return CellValue::fromText(text());
        }
        if (is("time")) {
            double fraction = 0;
            if (durationFraction(QString::fromUtf8(m_cell.timeValue.data(), qsizetype(m_cell.timeValue.size())),
                                 fraction))
                return CellValue::fromNumber(fraction, true);
            return CellValue::fromText(text());
        }
        if (is("boolean"))
            return CellValue::fromBoolean(m_cell.booleanValue == "true" || m_cell.booleanValue == "1");
        // A string-value attribute takes precedence over the paragraph text.
        if (is("string") && m_cell.hasStringValue)
            return CellValue::fromText(
                m_texts.fromUtf8(QByteArrayView(m_cell.stringValue.data(), qsizetype(m_cell.stringValue.size()))));
        // A string cell, or a cell with text but no declared type, which spreadsheets show as text.
        if (is("string") || m_hasText)
            return CellValue::fromText(text());
        // An empty value, which endCell drops.
        return {};
    }

    QString m_workbook;
    QByteArray m_wanted;
    std::unique_ptr<XmlScanner> m_scanner;
    int m_office = 0, m_table = 0, m_textNs = 0, m_calcext = 0;
    bool m_inSpreadsheet = false, m_inTable = false, m_tableEnded = false;
    int m_tables = 0;
    // -1 until the wanted table has been found.
    int m_tableIndex = -1;
    // Above 0 while inside an element being skipped; each nested start raises it and each end
    // lowers it.
    int m_skipping = 0; // depth inside an element whose content does not matter

    // A 64-bit counter, because a large repeat count could push it past the range of int.
    qint64 m_nextRow = 1; // the row the next row element starts at
    int m_rowRepeat = 1;
    bool m_inRow = false;
    bool m_rowReady = false;
    SheetRow m_row;
    size_t m_cellsOfLastRow = 0;
    qint64 m_column = 1;
    int m_cellRepeat = 1;
    bool m_inCell = false;
    CellAttributes m_cell;
    std::string m_text;
    // The cells' texts, packed: one allocation for a block of them, not one for each cell.
    PackedStrings m_texts;
    bool m_hasText = false;
    int m_spacesLeft = 0;
    int m_paragraphDepth = 0;
};

class OdsWorkbook : public Workbook
{
public:
    // The order matters: first the type, then encryption, then settings.xml. Any failure throws,
    // so a workbook object exists only for packages that pass all three.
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
        // Any sheet other than Active reads the first table.
        const QString table = sheet == Sheet::Active ? m_activeTable : QString();
        auto rows = std::make_unique<OdsSheetRows>(m_archive->reader(QStringLiteral("content.xml")), path(), table);
        // An active table that is not there: the first one is read, as the application opens it.
        if (!rows->found() && !table.isEmpty())
            rows = std::make_unique<OdsSheetRows>(m_archive->reader(QStringLiteral("content.xml")), path(), QString());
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
        // With no manifest, the package is treated as unencrypted.
        const QString manifest = QStringLiteral("META-INF/manifest.xml");
        if (!m_archive->contains(manifest))
            return;
        // A plain byte search for "encryption-data" in the manifest.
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
            // The first config-item in the config namespace whose name is ActiveTable; its text is
            // the table's name.
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("config-item")
                && xml.namespaceUri() == configNs
                && xml.attributes().value(configNs, QLatin1String("name")) == QLatin1String("ActiveTable")) {
                m_activeTable = xml.readElementText();
                return;
            }
        }
        // A malformed settings.xml fails only if the error comes before the item is found.
        if (xml.hasError())
            fail(QStringLiteral("settings.xml bölümü bozuk (satır %1: %2).")
                     .arg(xml.lineNumber())
                     .arg(xml.errorString()));
    }

    std::unique_ptr<ZipArchive> m_archive;
    QString m_activeTable; // empty: the first table
};

} // namespace

// Every check runs in the constructor, so this either returns a ready workbook or throws.
std::unique_ptr<Workbook> openOdsWorkbook(std::unique_ptr<ZipArchive> archive)
{
    return std::make_unique<OdsWorkbook>(std::move(archive));
}
