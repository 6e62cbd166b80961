/*
 * Reads cell values from an xlsx workbook held in a ZipArchive and serves them through the
 * Workbook interface. The constructor reads the workbook relationships and xl/workbook.xml to find
 * the first worksheet, the active worksheet, the shared-strings and styles parts and the 1904 date
 * flag. It then reads the styles to learn which cell style indices show dates. usedRowCount scans
 * the first worksheet on its own stream. cell streams the active worksheet row by row through one
 * persistent XML reader and restarts from the top only when an earlier row is asked for. Shared
 * strings load on the first string cell, and parse failures throw OrvaError, most of them through
 * fail, which names the workbook path.
 */
#include "XlsxWorkbook.h"

#include "OrvaError.h"
#include "ZipArchive.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QList>
#include <QSet>
#include <QXmlStreamReader>

#include <vector>

namespace {

// Day serials: 1900 system counts from 30.12.1899, the 1904 system 1462 days later.
constexpr double days1904 = 1462;

// Number formats built into Excel that show dates or times.
bool isBuiltInDateFormat(int id)
{
    // Ids 14–22, 27–36, 45–47 and 50–58 count as dates. Any other id, including the 0 that a
    // missing numFmtId parses to, is a plain number unless a custom numFmt of that id says
    // otherwise.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// Whether a custom number format code shows a date or time: it uses d, m, y, h or s outside
// quoted text, escaped characters and bracketed colours or conditions.
bool isDateFormatCode(const QString &code)
{
    // Set by an opening quote and cleared by the closing one, so no letter inside "..." is tested.
    bool inQuotes = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (inQuotes) {
            inQuotes = c != u'"';
            continue;
        }
        switch (c.unicode()) {
        case u'"':
            inQuotes = true;
            break;
        case u'\\':
        case u'_':
        case u'*':
            ++i; // the next character is literal or padding
            break;
        case u'[': {
            // "[Red]0" and "[$-409]0.00" are skipped as a whole up to the ']', while "[h]:mm",
            // "[mm]" or "[ss]" return true because every letter inside repeats the first one.
            // "[hh:mm]" does not pass that test.
            const int end = code.indexOf(u']', i);
            const QString inside = code.mid(i + 1, end - i - 1).toLower();
            // Elapsed time [h], [mm], [ss] is a time; colours, locales and conditions are not.
            if (!inside.isEmpty() && (inside.at(0) == u'h' || inside.at(0) == u'm' || inside.at(0) == u's')
                && inside.count(inside.at(0)) == inside.size())
                return true;
            // With no closing ']' the scan ends here as not a date, unless the elapsed-time test
            // above has already matched.
            if (end < 0)
                return false;
            i = end;
            break;
        }
        case u';':
            return false; // only the first section decides, as for positive numbers
        default: {
            const QChar lower = c.toLower();
            // Case is folded, so "DD.MM.YYYY" and "dd.mm.yyyy" both count.
            if (lower == u'd' || lower == u'm' || lower == u'y' || lower == u'h' || lower == u's')
                return true;
        }
        }
    }
    // Reaching the end with no date letter, as in "#,##0.00", means a plain number.
    return false;
}

// "BC12" → column 55, row 12. Returns false for a malformed reference.
bool parseReference(QStringView ref, int &column, int &row)
{
    // Both outputs start at zero. A false return may leave partial values in them.
    column = 0;
    row = 0;
    int i = 0;
    // Letters form a bijective base-26 number with A=1 and Z=26, so "BC" is 2*26+3 = 55 and "AA"
    // is 27.
    for (; i < ref.size() && ref.at(i).isLetter(); ++i) {
        const char16_t u = ref.at(i).toUpper().unicode();
        // Non-Latin letters are rejected. The 1000000 guard stops the column before the
        // multiplication could overflow an int on a long run of letters.
        if (u < u'A' || u > u'Z' || column > 1000000)
            return false;
        column = column * 26 + (u - u'A' + 1);
    }
    // A reference made only of letters has no row and is rejected.
    if (i == ref.size())
        return false;
    for (; i < ref.size(); ++i) {
        const QChar c = ref.at(i);
        // A '$' after the letters is ignored, so "B$12" gives row 12.
        if (c == u'$')
            continue;
        // The 100000000 guard keeps the row below int overflow in the same way.
        if (!c.isDigit() || row > 100000000)
            return false;
        row = row * 10 + c.digitValue();
    }
    // A reference with no letters, such as "12", or with row zero, such as "A0", is rejected.
    return column > 0 && row > 0;
}

// Turns a relationship Target into an archive part name. A leading '/' means a path from the
// package root, so it is dropped. Otherwise the target is joined to base and cleanPath folds "..":
// "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml" and "../x.xml" gives "x.xml".
QString resolveTarget(const QString &base, const QString &target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    return QDir::cleanPath(base + target);
}

// Holds the workbook metadata read once at construction, plus the streaming state of the active
// sheet. usedRowCount opens its own device, so its calls never disturb the position that cell
// keeps.
class XlsxWorkbook : public Workbook
{
public:
    // Parsing is eager, so a broken relationships, workbook or styles part throws during
    // construction. readStyles must run after readWorkbook because it needs m_stylesPart.
    explicit XlsxWorkbook(std::unique_ptr<ZipArchive> archive)
        : m_archive(std::move(archive))
    {
        readWorkbook();
        readStyles();
    }

    QString path() const override { return m_archive->path(); }

    // Counts rows of the first worksheet, which can differ from the active one that cell reads.
    int usedRowCount() override
    {
        if (m_firstSheet.isEmpty())
            fail(QStringLiteral("çalışma sayfası yok."));
        auto device = m_archive->open(m_firstSheet);
        QXmlStreamReader xml(device.get());
        int first = 0, last = 0;
        int rowNumber = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto name = xml.name();
            // A <dimension ref> answers at once: "A3:F20" gives 20-3+1 = 18 and a single reference
            // "B7" gives 1. A reference that cannot be parsed, or a reversed range, falls through
            // to counting cells.
            if (name == QLatin1String("dimension")) {
                const QStringView ref = xml.attributes().value(QLatin1String("ref"));
                const qsizetype colon = ref.indexOf(u':');
                int c1, r1, c2, r2;
                if (colon < 0 && parseReference(ref, c1, r1))
                    return 1;
                if (colon > 0 && parseReference(ref.left(colon), c1, r1) && parseReference(ref.mid(colon + 1), c2, r2)
                    && r2 >= r1)
                    return r2 - r1 + 1;
            } else if (name == QLatin1String("row")) {
                const QStringView r = xml.attributes().value(QLatin1String("r"));
                // A <row> without r takes the number after the previous one.
                rowNumber = r.isEmpty() ? rowNumber + 1 : r.toInt();
            } else if (name == QLatin1String("c")) {
                // Only rows holding a <c> count, gaps between them included. Cells in rows 3 and 5
                // give 5-3+1 = 3.
                first = first == 0 ? rowNumber : qMin(first, rowNumber);
                last = qMax(last, rowNumber);
            }
        }
        // Runs after the loop, so an XML or stream error makes the count throw instead of
        // returning a partial result.
        checkStream(xml, *device, m_firstSheet);
        // A sheet without cells has the one-cell used range A1.
        return first == 0 ? 1 : last - first + 1;
    }

    CellValue cell(int row, int column) override
    {
        // Rows and columns are 1-based, and zero or negative values are refused before the sheet
        // is touched.
        if (row < 1 || column < 1)
            fail(QStringLiteral("satır %1, sütun %2 diye bir hücre yok; satır ve sütunlar 1'den başlar.")
                     .arg(row)
                     .arg(column));
        if (m_activeSheet.isEmpty())
            fail(QStringLiteral("etkin sayfa bir çalışma sayfası değil."));
        // seek leaves m_rowNumber at the first row with cells at or past row. If that is a later
        // row, row has no cells and the result is empty. A column past the last stored value is
        // empty too.
        seek(row);
        if (m_rowNumber != row || size_t(column) > m_cells.size())
            return CellValue::empty();
        return m_cells[size_t(column - 1)];
    }

private:
    // Prefixes the workbook path in native separators. Being [[noreturn]], it can end a branch
    // like a throw.
    [[noreturn]] void fail(const QString &what) const
    {
        throw OrvaError(QStringLiteral("%1 çalışma kitabı okunamadı: %2").arg(QDir::toNativeSeparators(path()), what));
    }

    void checkStream(const QXmlStreamReader &xml, const QIODevice &device, const QString &part) const
    {
        if (!xml.hasError())
            return;
        // A premature end together with a real device message means the archive stream failed, and
        // that message is thrown as it stands. "Unknown error" is QIODevice's text when no error
        // was set, so it is not treated as one. Other XML errors name the part and the XML line.
        if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !device.errorString().isEmpty()
            && device.errorString() != QLatin1String("Unknown error"))
            throw OrvaError(device.errorString());
        fail(QStringLiteral("%1 bölümü bozuk (satır %2: %3).").arg(part).arg(xml.lineNumber()).arg(xml.errorString()));
    }

    // Reads the whole part into memory. It is used for the rels, workbook and styles parts, while
    // sheets and shared strings are streamed through open.
    QByteArray part(const QString &name) const { return m_archive->read(name); }

    void readWorkbook()
    {
        // Relationships: which part each sheet lives in, and where the shared strings are.
        QHash<QString, QPair<QString, QString>> targets; // id → (path, type)
        // The relationships part is optional. Without it, targets stays empty, every sheet maps to
        // an empty path that is not a worksheet, and neither m_firstSheet nor m_activeSheet is
        // set.
        const QString relsName = QStringLiteral("xl/_rels/workbook.xml.rels");
        if (m_archive->contains(relsName)) {
            QXmlStreamReader rels(part(relsName));
            while (!rels.atEnd()) {
                if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == QLatin1String("Relationship")) {
                    const auto attributes = rels.attributes();
                    const QString type = attributes.value(QLatin1String("Type")).toString();
                    const QString target =
                        resolveTarget(QStringLiteral("xl/"), attributes.value(QLatin1String("Target")).toString());
                    targets.insert(attributes.value(QLatin1String("Id")).toString(), {target, type});
                    // Relationship types are matched by suffix, and a later relationship of the
                    // same type replaces the earlier one.
                    if (type.endsWith(QLatin1String("/sharedStrings")))
                        m_sharedStringsPart = target;
                    else if (type.endsWith(QLatin1String("/styles")))
                        m_stylesPart = target;
                }
            }
            if (rels.hasError())
                fail(QStringLiteral("%1 bölümü bozuk (%2).").arg(relsName, rels.errorString()));
        }

        QXmlStreamReader xml(part(QStringLiteral("xl/workbook.xml")));
        int activeTab = 0;
        QList<QPair<QString, bool>> sheets; // part, is a worksheet
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto attributes = xml.attributes();
            if (xml.name() == QLatin1String("workbookPr")) {
                const QStringView flag = attributes.value(QLatin1String("date1904"));
                // Only "1" or "true" choose the 1904 system. Any other value, or none, keeps the
                // 1900 system.
                m_date1904 = flag == QLatin1String("1") || flag == QLatin1String("true");
            } else if (xml.name() == QLatin1String("workbookView")) {
                if (attributes.hasAttribute(QLatin1String("activeTab")))
                    activeTab = attributes.value(QLatin1String("activeTab")).toInt();
            } else if (xml.name() == QLatin1String("sheet")) {
                QString id;
                // attribute.name() is the local name, so the relationship id is found whatever
                // prefix its namespace carries.
                for (const auto &attribute : attributes) {
                    if (attribute.name() == QLatin1String("id"))
                        id = attribute.value().toString();
                }
                const auto target = targets.value(id);
                // Chartsheets and unknown ids are kept, marked false, so list positions still
                // match workbookView's activeTab index.
                sheets.append({target.first, target.second.endsWith(QLatin1String("/worksheet"))});
            }
        }
        if (xml.hasError())
            fail(QStringLiteral("xl/workbook.xml bölümü bozuk (satır %1: %2).")
                     .arg(xml.lineNumber())
                     .arg(xml.errorString()));
        for (const auto &[sheetPart, worksheet] : sheets) {
            if (worksheet && m_firstSheet.isEmpty())
                m_firstSheet = sheetPart;
        }
        // An activeTab that is out of range or points at a chartsheet leaves m_activeSheet empty.
        // cell then fails, while usedRowCount still works from m_firstSheet.
        if (activeTab >= 0 && activeTab < sheets.size() && sheets[activeTab].second)
            m_activeSheet = sheets[activeTab].first;
        if (!m_activeSheet.isEmpty() && !m_archive->contains(m_activeSheet))
            fail(QStringLiteral("%1 bölümü yok.").arg(m_activeSheet));
    }

    void readStyles()
    {
        // Without a styles part, m_dateStyles stays empty and every numeric cell reads as a plain
        // number.
        if (m_stylesPart.isEmpty() || !m_archive->contains(m_stylesPart))
            return;
        QXmlStreamReader xml(part(m_stylesPart));
        QHash<int, bool> customDate;
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            // <cellStyleXfs> also holds <xf> elements. Only those inside <cellXfs> are collected,
            // so a vector index equals a cell's s attribute.
            if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("cellXfs"))
                inCellXfs = false;
            if (token != QXmlStreamReader::StartElement)
                continue;
            const auto attributes = xml.attributes();
            if (xml.name() == QLatin1String("numFmt")) {
                customDate.insert(attributes.value(QLatin1String("numFmtId")).toInt(),
                                  isDateFormatCode(attributes.value(QLatin1String("formatCode")).toString()));
            } else if (xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                const int id = attributes.value(QLatin1String("numFmtId")).toInt();
                // A custom numFmt of the same id wins over the built-in table, and the numFmts
                // precede cellXfs in the styles part. For example, an xf with numFmtId 14 is a
                // date, and one with 164 is a date only if numFmt 164's code shows one.
                m_dateStyles.push_back(customDate.contains(id) ? customDate.value(id) : isBuiltInDateFormat(id));
            }
        }
        if (xml.hasError())
            fail(QStringLiteral("%1 bölümü bozuk (satır %2: %3).")
                     .arg(m_stylesPart)
                     .arg(xml.lineNumber())
                     .arg(xml.errorString()));
    }

    const QString &sharedString(int index)
    {
        if (!m_sharedStringsLoaded)
            loadSharedStrings();
        // Any index outside the loaded list fails, including every index when the workbook has no
        // shared-strings part.
        if (index < 0 || index >= m_sharedStrings.size())
            fail(QStringLiteral("paylaşılan metin %1 yok.").arg(index));
        return m_sharedStrings.at(index);
    }

    void loadSharedStrings()
    {
        // Set before reading, so a workbook without the part is looked at only once.
        m_sharedStringsLoaded = true;
        if (m_sharedStringsPart.isEmpty() || !m_archive->contains(m_sharedStringsPart))
            return;
        auto device = m_archive->open(m_sharedStringsPart);
        QXmlStreamReader xml(device.get());
        QString current;
        // Counts open <rPh> elements, so the <t> text of phonetic runs is left out.
        int phonetic = 0;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                // An <si> may hold one <t> or several rich-text runs, each with its own <t>. Their
                // texts are joined, so runs "Ank" and "ara" give "Ankara".
                if (xml.name() == QLatin1String("si"))
                    current.clear();
                else if (xml.name() == QLatin1String("rPh"))
                    ++phonetic;
                else if (xml.name() == QLatin1String("t") && phonetic == 0)
                    current += xml.readElementText();
            } else if (token == QXmlStreamReader::EndElement) {
                // Appended on </si>, so a string's index is its position among the <si> elements.
                if (xml.name() == QLatin1String("si"))
                    m_sharedStrings.append(current);
                else if (xml.name() == QLatin1String("rPh"))
                    --phonetic;
            }
        }
        checkStream(xml, *device, m_sharedStringsPart);
    }

    // Moves the active sheet's reader to ROW: loads that row's cells, or leaves the next row
    // with cells loaded when ROW has none.
    void seek(int row)
    {
        // The reader only moves forward, so an earlier row reopens the sheet and reads again from
        // the top. Calls in rising row order keep each pass linear. The reader is dropped before
        // the device it reads from.
        if (m_reader && row < m_rowNumber) {
            m_reader.reset();
            m_device.reset();
        }
        if (!m_reader) {
            m_device = m_archive->open(m_activeSheet);
            m_reader = std::make_unique<QXmlStreamReader>(m_device.get());
            m_rowNumber = 0;
            m_lastRowNumber = 0;
            m_cells.clear();
            m_finished = false;
        }
        // Stops at the first row numbered at or past row, or at the end of the sheet.
        while (m_rowNumber < row && !m_finished)
            readNextRow();
    }

    void readNextRow()
    {
        QXmlStreamReader &xml = *m_reader;
        m_cells.clear();
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("row")) {
                const QStringView r = xml.attributes().value(QLatin1String("r"));
                m_rowNumber = r.isEmpty() ? m_lastRowNumber + 1 : r.toInt();
                // seek's forward search relies on strictly rising row numbers, so a repeated or
                // falling r fails.
                if (m_rowNumber <= m_lastRowNumber)
                    fail(QStringLiteral("%1 bölümündeki satırlar sırasız (satır %2).")
                             .arg(m_activeSheet)
                             .arg(m_rowNumber));
                m_lastRowNumber = m_rowNumber;
                readCells();
                return;
            }
        }
        checkStream(xml, *m_device, m_activeSheet);
        m_finished = true;
        // INT_MAX is above any requested row, so cell returns empty. The next seek finds the
        // requested row below it and reopens the sheet.
        m_rowNumber = INT_MAX;
    }

    void readCells()
    {
        QXmlStreamReader &xml = *m_reader;
        // column carries over from one cell to the next. A <c> with no r, or with an r that cannot
        // be parsed, takes the following column: cells at A1, then two with no r, land in columns
        // 1, 2 and 3.
        int column = 0;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("row"))
                return;
            if (token != QXmlStreamReader::StartElement || xml.name() != QLatin1String("c"))
                continue;
            const auto attributes = xml.attributes();
            const QStringView ref = attributes.value(QLatin1String("r"));
            int refRow = 0;
            if (ref.isEmpty() || !parseReference(ref, column, refRow))
                ++column;
            const QString type = attributes.value(QLatin1String("t")).toString();
            const int style = attributes.value(QLatin1String("s")).toInt();
            // readCell consumes everything up to </c>, so the loop resumes at the next cell or at
            // </row>.
            CellValue value = readCell(type, style);
            // Empty values are not stored, so m_cells ends at the last non-empty column.
            if (value.type == CellValue::Type::Empty)
                continue;
            // 16384 is the format's last column, XFD.
            if (column > 16384)
                fail(QStringLiteral("%1 bölümünde geçersiz sütun %2.").arg(m_activeSheet).arg(column));
            // Growing fills any gap with default-constructed values.
            if (m_cells.size() < size_t(column))
                m_cells.resize(size_t(column));
            m_cells[size_t(column - 1)] = std::move(value);
        }
        checkStream(xml, *m_device, m_activeSheet);
    }

    // Reads one <c> element's content; the reader stands on its start.
    CellValue readCell(const QString &type, int style)
    {
        QXmlStreamReader &xml = *m_reader;
        QString value;
        QString inlineText;
        bool hasValue = false, hasInline = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c"))
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("v")) {
                // <v> holds the raw value, which is read according to the t attribute below.
                value = xml.readElementText();
                hasValue = true;
            } else if (xml.name() == QLatin1String("t")) {
                // The <t> runs of an inline string are joined, as for shared strings.
                inlineText += xml.readElementText();
                hasInline = true;
            } else if (xml.name() == QLatin1String("rPh")) {
                // Skipped so that a phonetic run's <t> is not joined into the text.
                xml.skipCurrentElement();
            }
        }
        // An inline string is judged by its <t> text, not by <v>.
        if (type == QLatin1String("inlineStr"))
            return hasInline ? CellValue::fromText(inlineText) : CellValue::empty();
        if (!hasValue)
            return CellValue::empty();
        // For a shared string, <v> holds the index. Text that is not an integer fails.
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = value.toInt(&ok);
            if (!ok)
                fail(QStringLiteral("paylaşılan metin numarası '%1' geçersiz.").arg(value));
            return CellValue::fromText(sharedString(index));
        }
        if (type == QLatin1String("str"))
            return CellValue::fromText(value);
        // Only "1" reads as true. Any other value is false.
        if (type == QLatin1String("b"))
            return CellValue::fromBoolean(value.trimmed() == QLatin1String("1"));
        if (type == QLatin1String("e"))
            return CellValue::fromError(value);
        // An ISO date is turned into a 1900-system serial from 30.12.1899: "1900-01-01T12:00:00"
        // gives 2 days plus 0.5 = 2.5. It is already absolute, so no 1904 offset is added. Text
        // that is not a valid date stays text.
        if (type == QLatin1String("d")) {
            const QDateTime moment = QDateTime::fromString(value, Qt::ISODateWithMs);
            if (!moment.isValid())
                return CellValue::fromText(value);
            const double serial =
                double(QDate(1899, 12, 30).daysTo(moment.date())) + moment.time().msecsSinceStartOfDay() / 86400000.0;
            return CellValue::fromNumber(serial, true);
        }
        bool ok = false;
        // Untyped or numeric cells parse as double, and a value that is not a number is kept as
        // text.
        double number = value.toDouble(&ok);
        if (!ok)
            return CellValue::fromText(value);
        // A missing s parses as style 0. A style outside the collected list is not a date.
        const bool date = style >= 0 && size_t(style) < m_dateStyles.size() && m_dateStyles[size_t(style)];
        if (date && m_date1904)
            number += days1904;
        return CellValue::fromNumber(number, date);
    }

    std::unique_ptr<ZipArchive> m_archive;
    // Read only by usedRowCount.
    QString m_firstSheet;
    // Read only through seek, for cell.
    QString m_activeSheet;
    QString m_sharedStringsPart;
    QString m_stylesPart;
    bool m_date1904 = false;
    // One flag per <cellXfs> entry, indexed by a cell's s attribute.
    std::vector<bool> m_dateStyles;
    QStringList m_sharedStrings;
    bool m_sharedStringsLoaded = false;

    // Declared before m_reader, so it is destroyed after the reader that points at it.
    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<QXmlStreamReader> m_reader;
    // The row whose cells m_cells holds. It is 0 before the first read and INT_MAX after the end.
    int m_rowNumber = 0;
    // The last row number read. It is used for the order check and for rows without r.
    int m_lastRowNumber = 0;
    bool m_finished = false;
    // Index column-1. It holds values up to the last non-empty column of the current row.
    std::vector<CellValue> m_cells;
};

} // namespace

// Any parse failure in the constructor propagates from here, so callers never receive a half-read
// workbook.
std::unique_ptr<Workbook> openXlsxWorkbook(std::unique_ptr<ZipArchive> archive)
{
    return std::make_unique<XlsxWorkbook>(std::move(archive));
}
