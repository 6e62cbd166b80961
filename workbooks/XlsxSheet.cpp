/*
 * Turns the XML of one worksheet part into rows of typed cell values, and reads the shared string
 * table that those cells index into. XlsxSheetRows drives an XmlScanner forward. Start tags set
 * row and cell state, and text tokens inside a value or an inline text run are gathered into a raw
 * byte buffer. When the cell closes, that buffer becomes a CellValue, using the cell's t and s
 * attributes and the workbook's XlsxSheetContext. Each call to next() runs until a row holding at
 * least one value closes, then hands that row out. Scanner errors and broken sheet rules both
 * surface as OrvaError naming the workbook and the part.
 */
#include "XlsxSheet.h"

#include "OrvaError.h"
#include "PackedStrings.h"

#include <QDir>

#include <algorithm>
#include <charconv>
#include <string>

namespace {

// Day serials: 1900 system counts from 30.12.1899, the 1904 system 1462 days later.
constexpr double days1904 = 1462;

bool isHex(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Office Open XML writes characters that XML cannot carry as "_xHHHH_" (a carriage return is
// "_x000D_"), and an underscore that would read as such an escape as "_x005F_".
QString unescaped(QString text)
{
    // Text without any "_x" is returned as it came in, without building a second string.
    qsizetype at = text.indexOf(QLatin1String("_x"));
    if (at < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (; at >= 0; at = text.indexOf(QLatin1String("_x"), at)) {
        // An escape takes seven characters: "_x", four hex digits and a closing underscore. For
        // example, "a_x000D_b" appends "a", then the character 0x000D, and resumes at index 8, so
        // the final "b" is copied after the loop.
        if (at + 7 <= text.size() && text.at(at + 6) == u'_' && isHex(text.at(at + 2).unicode())
            && isHex(text.at(at + 3).unicode()) && isHex(text.at(at + 4).unicode())
            && isHex(text.at(at + 5).unicode())) {
            out += QStringView(text).mid(from, at - from);
            out += QChar(char16_t(QStringView(text).mid(at + 2, 4).toUInt(nullptr, 16)));
            at += 7;
            from = at;
        } else {
            // Not an escape, so only the "_x" is stepped over. In "_x_x0041_" the check at 0
            // fails, and the search then finds the escape at 2, giving "_x" followed by 'A'.
            at += 2;
        }
    }
    out += QStringView(text).mid(from);
    return out;
}

QString fromUtf8(const std::string &bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// Text with its escapes resolved, packed with others; the search for an escape runs over the
// bytes, where most strings show at once that they hold none.
QString textOf(const std::string &bytes, PackedStrings &packed)
{
    // The bytes hold "_x" exactly when the decoded text does, since both characters are ASCII.
    // Strings without it skip the QString round trip and go straight into the packed store.
    if (bytes.find("_x") == std::string::npos)
        return packed.fromUtf8(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return packed.copy(unescaped(fromUtf8(bytes)));
}

// Reports a scanner error as OrvaError, giving the workbook's native path, the part and the
// scanner's line number. It never returns.
[[noreturn]] void failDamaged(const QString &workbook, const QString &part, const XmlScanner::Error &error)
{
    throw OrvaError(QStringLiteral("%1 çalışma kitabı okunamadı: %2 bölümü bozuk (satır %3: %4).")
                        .arg(QDir::toNativeSeparators(workbook), part)
                        .arg(error.line)
                        .arg(error.what));
}

// "BC12" → column 55. Columns past the last one come out as maxColumns + 1; false for a
// reference without letters.
bool columnOfReference(QByteArrayView reference, int &column)
{
    // Letters of either case count, in base 26 with A as 1. The first non-letter ends the scan, so
    // the row digits are ignored, and a reference such as "12" with no letters returns false.
    column = 0;
    qsizetype i = 0;
    for (; i < reference.size(); ++i) {
        const char c = reference[i];
        int letter;
        if (c >= 'A' && c <= 'Z')
            letter = c - 'A' + 1;
        else if (c >= 'a' && c <= 'z')
            letter = c - 'a' + 1;
        else
            break;
        // Clamped at every step so that a long run of letters cannot overflow. Once past the
        // limit, the column stays at maxColumns + 1, which endElement rejects for a cell that
        // holds a value.
        column = std::min(column * 26 + letter, SheetLimits::maxColumns + 1);
    }
    return i > 0;
}

// How a cell's value is stored, from its t attribute.
enum class CellKind { Number, Shared, Inline, String, Boolean, Error, IsoDate };

// GIVEN says whether the cell had a t attribute at all. A missing attribute, an unlisted
// one-letter type such as "n", and any other longer type are all read as numbers.
CellKind kindOf(bool given, QByteArrayView type)
{
    if (!given)
        return CellKind::Number;
    if (type.size() == 1) {
        switch (type[0]) {
        case 's':
            return CellKind::Shared;
        case 'b':
            return CellKind::Boolean;
        case 'e':
            return CellKind::Error;
        case 'd':
            return CellKind::IsoDate;
        default:
            return CellKind::Number;
        }
    }
    return XmlScanner::same(type, "inlineStr") ? CellKind::Inline
        : XmlScanner::same(type, "str")        ? CellKind::String
                                               : CellKind::Number;
}

// The elements the readers act on, told apart once per tag.
enum class Element { Other, Row, Cell, Value, Text, Phonetic, StringItem };

// Dispatches on the name's length first, so most tags are settled by comparing a single byte.
// StringItem matters only to the shared string reader; Phonetic is counted by both readers.
Element elementOf(QByteArrayView name)
{
    switch (name.size()) {
    case 1:
        return name[0] == 'c' ? Element::Cell
            : name[0] == 'v'  ? Element::Value
            : name[0] == 't'  ? Element::Text
                              : Element::Other;
    case 2:
        return XmlScanner::same(name, "si") ? Element::StringItem : Element::Other;
    case 3:
        return XmlScanner::same(name, "row") ? Element::Row
            : XmlScanner::same(name, "rPh")  ? Element::Phonetic
                                             : Element::Other;
    default:
        return Element::Other;
    }
}

// Pulls rows out of a worksheet part on demand. Its state holds the current row, the current
// cell's kind, style and column, and whether text is being collected. It also tracks how deep the
// scanner is inside phonetic runs. m_lastRow carries across rows so that row numbers can be
// checked to rise.
class XlsxSheetRows : public SheetRows
{
public:
    // m_scanner is built through guarded, which reads m_context, m_part and m_ended. These are
    // declared above m_scanner, so they are already initialised if the scanner's constructor fails
    // its encoding check.
    XlsxSheetRows(const XlsxSheetContext &context, XmlScanner::Source source, const QString &part, bool firstWorksheet)
        : m_context(context)
        , m_part(part)
        , m_firstWorksheet(firstWorksheet)
        , m_scanner(guarded([&] { return std::make_unique<XmlScanner>(std::move(source)); }))
    { }

    bool isFirstWorksheet() const override { return m_firstWorksheet; }

    // Resumes the scan where the last call stopped. It returns false once the document has ended,
    // and keeps returning false on later calls.
    bool next(SheetRow &row) override
    {
        return guarded([&] {
            while (!m_ended) {
                switch (m_scanner->next()) {
                case XmlScanner::Token::StartElement:
                    startElement();
                    break;
                case XmlScanner::Token::EndElement:
                    if (endElement()) {
                        // The row is moved out and m_row reset, so the caller owns these cells and
                        // the next row starts from an empty value.
                        row = std::move(m_row);
                        m_row = SheetRow();
                        return true;
                    }
                    break;
                case XmlScanner::Token::Text:
                    // Text counts only while inside a value or inline text element and outside any
                    // phonetic run, so phonetic readings never reach the cell text.
                    if (m_collecting && m_phonetic == 0)
                        m_scanner->appendText(m_raw);
                    break;
                case XmlScanner::Token::EndOfDocument:
                    m_ended = true;
                    break;
                }
            }
            return false;
        });
    }

private:
    // Runs WORK and turns an XmlScanner::Error into the OrvaError from failDamaged. Any other
    // exception passes through unchanged.
    template<typename Work> auto guarded(Work &&work) -> decltype(work())
    {
        try {
            return work();
        } catch (const XmlScanner::Error &error) {
            // Marked as ended so that later calls to next() return false rather than reading on
            // from a scanner stopped in mid-token.
            m_ended = true;
            failDamaged(m_context.workbook, m_part, error);
        }
    }

    [[noreturn]] void fail(const QString &what) const
    {
        throw OrvaError(
            QStringLiteral("%1 çalışma kitabı okunamadı: %2").arg(QDir::toNativeSeparators(m_context.workbook), what));
    }

    // Names the cell by part, row number, column number and column letters, taken from the state
    // of the cell being handled.
    [[noreturn]] void failAt(const QString &what) const
    {
        fail(QStringLiteral("%1 bölümü, satır %2, sütun %3 (%4): %5")
                 .arg(m_part)
                 .arg(m_row.number)
                 .arg(m_column)
                 .arg(CellConversion::columnName(m_column), what));
    }

    void startElement()
    {
        switch (elementOf(m_scanner->localName())) {
        case Element::Cell: {
            if (!m_inRow)
                return; // a cell outside any row belongs to none
            QByteArrayView r, t, s;
            // Without a usable r attribute, a cell takes the column after the previous one.
            // m_column is 0 at the start of a row, so the first such cell lands in column 1.
            if (!m_scanner->attribute("r", r) || !columnOfReference(r, m_column))
                m_column = std::min(m_column + 1, SheetLimits::maxColumns + 1);
            m_kind = kindOf(m_scanner->attribute("t", t), t);
            m_style = 0;
            // A style that does not parse leaves m_style at 0, because from_chars writes nothing
            // on failure. A negative style is accepted here and then treated as not a date by
            // number().
            if (m_scanner->attribute("s", s))
                std::from_chars(s.begin(), s.end(), m_style);
            m_raw.clear();
            m_hasValue = false;
            m_inCell = true;
            break;
        }
        case Element::Value:
            // Clearing here means only the last value element of a cell is kept. Inline cells
            // ignore value elements and read their text runs instead.
            if (m_inCell && m_kind != CellKind::Inline) {
                m_raw.clear();
                m_collecting = m_hasValue = true;
            }
            break;
        case Element::Text:
            // Inline text is not cleared for each text element, so the runs of a rich inline
            // string join in order in m_raw.
            if (m_inCell && m_kind == CellKind::Inline)
                m_collecting = m_hasValue = true;
            break;
        case Element::Row:
            startRow();
            break;
        case Element::Phonetic:
            ++m_phonetic;
            break;
        case Element::StringItem:
        case Element::Other:
            break;
        }
    }

    // Starts a row. Its number comes from r when present, or is one past the last row otherwise,
    // and it must stay within maxRows and rise strictly.
    void startRow()
    {
        QByteArrayView r;
        qint64 number = m_lastRow + 1;
        if (m_scanner->attribute("r", r)) {
            number = 0;
            qsizetype i = 0;
            // Digits are summed with a clamp at maxRows + 1, so a very long digit run cannot
            // overflow; it fails the size check below instead.
            for (; i < r.size() && r[i] >= '0' && r[i] <= '9'; ++i)
                number = std::min<qint64>(number * 10 + (r[i] - '0'), qint64(SheetLimits::maxRows) + 1);
            // Any non-digit, a sign, or an empty r is refused. The message quotes at most 20 bytes
            // of the attribute.
            if (i == 0 || i != r.size())
                fail(QStringLiteral("%1 bölümünde satır numarası '%2' geçersiz.")
                         .arg(m_part, QString::fromUtf8(r.first(std::min<qsizetype>(r.size(), 20)))));
        }
        if (number > SheetLimits::maxRows)
            fail(QStringLiteral("%1 bölümünde %2. satırdan sonra bir satır var; bir sayfada en çok %3 satır olur.")
                     .arg(m_part)
                     .arg(m_lastRow)
                     .arg(SheetLimits::maxRows));
        // Equal numbers fail too, so a repeated row number cannot split one row's cells across two
        // returned rows.
        if (number <= m_lastRow)
            fail(QStringLiteral("%1 bölümündeki satırlar sırasız (satır %2, %3'den sonra).")
                     .arg(m_part)
                     .arg(number)
                     .arg(m_lastRow));
        m_row.number = m_lastRow = int(number);
        m_row.repeat = 1;
        m_row.cells.clear();
        m_row.cells.reserve(m_cellsOfLastRow); // rows tend to hold as many cells as the one before
        // Cells are taken to be in column order until endElement sees one that is not.
        m_sorted = true;
        m_column = 0;
        m_inRow = true;
    }

    // True when a row holding a value has ended.
    bool endElement()
    {
        // Returns true only at the end of a row holding at least one cell. Every other closing tag
        // updates state and returns false.
        switch (elementOf(m_scanner->localName())) {
        case Element::Value:
        case Element::Text:
            m_collecting = false;
            return false;
        case Element::Cell: {
            if (!m_inCell)
                return false;
            m_inCell = false;
            m_collecting = false;
            CellValue value = cellValue();
            // A cell without a value, or whose value reads as empty, adds nothing. Its column is
            // not checked against the limit.
            if (value.type == CellValue::Type::Empty)
                return false;
            if (m_column > SheetLimits::maxColumns)
                failAt(QStringLiteral("bir sayfada en çok %1 sütun (XFD) olur.").arg(SheetLimits::maxColumns));
            // A column not above the previous cell's, including a repeat of the same column, marks
            // the row for sorting when it ends.
            if (!m_row.cells.empty() && m_row.cells.back().first >= m_column)
                m_sorted = false;
            m_row.cells.push_back({m_column, m_column, std::move(value)});
            return false;
        }
        case Element::Row:
            m_inRow = false;
            // Rows without any value are skipped, so callers never see an empty row. Their number
            // has still advanced m_lastRow.
            if (m_row.cells.empty())
                return false;
            if (!m_sorted)
                m_row.sortColumns();
            m_cellsOfLastRow = m_row.cells.size();
            return true;
        case Element::Phonetic:
            --m_phonetic;
            return false;
        case Element::StringItem:
        case Element::Other:
            return false;
        }
        return false;
    }

    // Gets the table through the context, which may load it on this first call.
    const QString &sharedString(int index)
    {
        const QStringList &strings = m_context.sharedStrings();
        if (index < 0 || index >= strings.size())
            failAt(QStringLiteral("paylaşılan metin %1 yok (%2 tane var).").arg(index).arg(strings.size()));
        return strings.at(index);
    }

    // The 1904 offset is added only when the style index falls inside dateStyles and is flagged as
    // a date. For example, serial 0 under date1904 becomes 1462. A style past the end of
    // dateStyles counts as not a date.
    CellValue number(double value) const
    {
        const bool date =
            m_style >= 0 && size_t(m_style) < m_context.dateStyles.size() && m_context.dateStyles[size_t(m_style)];
        if (date && m_context.date1904)
            value += days1904;
        return CellValue::fromNumber(value, date);
    }

    // Turns the cell's raw text and attributes into its value.
    CellValue cellValue()
    {
        // m_hasValue is set only when a value or inline text element opened inside this cell, so a
        // cell with neither yields an empty value.
        if (!m_hasValue)
            return {};
        const QByteArrayView raw(m_raw.data(), qsizetype(m_raw.size()));
        const QByteArrayView trimmed = raw.trimmed();
        switch (m_kind) {
        case CellKind::Number: {
            // The common case, straight from the bytes.
            if (trimmed.isEmpty())
                return {};
            double value = 0;
            // The whole trimmed text must parse. "12.5" becomes a number, while "12.5x" or "1e"
            // stops early and keeps its trimmed text as a text value.
            const auto parsed = std::from_chars(trimmed.begin(), trimmed.end(), value);
            if (parsed.ec == std::errc() && parsed.ptr == trimmed.end())
                return number(value);
            return CellValue::fromText(QString::fromUtf8(trimmed));
        }
        case CellKind::Shared: {
            if (trimmed.isEmpty())
                return {}; // an empty index is an empty cell
            // A partial parse such as "3x" fails with the cell's position. A well-formed negative
            // index reaches sharedString and fails its range check there.
            int value = -1;
            const auto parsed = std::from_chars(trimmed.begin(), trimmed.end(), value);
            if (parsed.ec != std::errc() || parsed.ptr != trimmed.end())
                failAt(QStringLiteral("paylaşılan metin numarası '%1' geçersiz.")
                           .arg(QString::fromUtf8(trimmed.first(std::min<qsizetype>(20, trimmed.size())))));
            return CellValue::fromText(sharedString(value));
        }
        case CellKind::Inline:
        case CellKind::String:
            // String kinds keep their raw bytes untrimmed, so leading and trailing spaces survive;
            // their _xHHHH_ escapes are resolved.
            return CellValue::fromText(textOf(m_raw, m_texts));
        case CellKind::Boolean:
            // Only an exact "1" after trimming is true; "true" and "0" both read as false.
            return CellValue::fromBoolean(trimmed == "1");
        case CellKind::Error:
            return CellValue::fromError(fromUtf8(m_raw));
        case CellKind::IsoDate: {
            // A date written as ISO text becomes a date serial when CellConversion accepts it, and
            // stays as text otherwise.
            const QString value = fromUtf8(m_raw);
            double serial = 0;
            if (!CellConversion::fromIsoDate(value, serial))
                return CellValue::fromText(value);
            return CellValue::fromNumber(serial, true);
        }
        }
        return {};
    }

    const XlsxSheetContext &m_context;
    QString m_part;
    bool m_firstWorksheet;
    bool m_ended = false;
    std::unique_ptr<XmlScanner> m_scanner;

    SheetRow m_row;
    // Capacity hint for the next row's cell vector.
    size_t m_cellsOfLastRow = 0;
    // Number of the last row started, 0 before any; each new row must exceed it.
    int m_lastRow = 0;
    int m_column = 0;
    int m_style = 0;
    // Nesting depth of phonetic run elements; text is skipped while it is above zero.
    int m_phonetic = 0;
    bool m_inRow = false, m_inCell = false, m_collecting = false, m_hasValue = false, m_sorted = true;
    CellKind m_kind = CellKind::Number;
    // Raw UTF-8 of the current cell's value, with its XML references already resolved by the
    // scanner.
    std::string m_raw;
    // The cells' own texts, packed: one allocation for a block of them, not one for each cell.
    PackedStrings m_texts;
};

} // namespace

// The rows keep a reference to CONTEXT, so CONTEXT must outlive them.
std::unique_ptr<SheetRows> readXlsxSheet(const XlsxSheetContext &context, XmlScanner::Source source,
                                         const QString &part, bool firstWorksheet)
{
    return std::make_unique<XlsxSheetRows>(context, std::move(source), part, firstWorksheet);
}

// Produces one entry per string item, in document order, so a cell's shared index is its position
// in the list. Each item's text runs are joined together.
QStringList readXlsxSharedStrings(XmlScanner::Source source, const QString &workbook, const QString &part)
{
    QStringList strings;
    PackedStrings packed;
    try {
        XmlScanner scanner(std::move(source));
        std::string text;
        int phonetic = 0;
        bool collecting = false;
        for (;;) {
            switch (scanner.next()) {
            case XmlScanner::Token::StartElement:
                switch (elementOf(scanner.localName())) {
                case Element::StringItem:
                    text.clear();
                    break;
                case Element::Phonetic:
                    ++phonetic;
                    break;
                case Element::Text:
                    // A text element inside a phonetic run leaves collecting off, so phonetic
                    // guides are dropped while the item's base text is kept.
                    collecting = phonetic == 0;
                    break;
                default:
                    break;
                }
                break;
            case XmlScanner::Token::EndElement:
                switch (elementOf(scanner.localName())) {
                case Element::StringItem:
                    // The item's text is only taken at its end tag. Anything gathered before the
                    // first item is cleared when that item starts.
                    strings.append(textOf(text, packed));
                    break;
                case Element::Phonetic:
                    --phonetic;
                    break;
                case Element::Text:
                    collecting = false;
                    break;
                default:
                    break;
                }
                break;
            case XmlScanner::Token::Text:
                if (collecting)
                    scanner.appendText(text);
                break;
            case XmlScanner::Token::EndOfDocument:
                // The document's end is the only normal exit; scanner errors leave through the
                // catch.
                return strings;
            }
        }
    } catch (const XmlScanner::Error &error) {
        failDamaged(workbook, part, error);
    }
}
