#include "XlsxWorkbook.h"

#include "OrvaError.h"
#include "ZipArchive.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QList>
#include <QSet>
#include <QXmlStreamReader>

#include <expat.h>

#include <charconv>
#include <cstring>
#include <deque>
#include <exception>
#include <type_traits>

#include <vector>

namespace {

// Day serials: 1900 system counts from 30.12.1899, the 1904 system 1462 days later.
constexpr double days1904 = 1462;

// Number formats built into Excel that show dates or times.
bool isBuiltInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// Whether a custom number format code shows a date or time: it uses d, m, y, h or s outside
// quoted text, escaped characters and bracketed colours or conditions.
bool isDateFormatCode(const QString &code)
{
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
            const int end = code.indexOf(u']', i);
            const QString inside = code.mid(i + 1, end - i - 1).toLower();
            // Elapsed time [h], [mm], [ss] is a time; colours, locales and conditions are not.
            if (!inside.isEmpty() && (inside.at(0) == u'h' || inside.at(0) == u'm' || inside.at(0) == u's')
                && inside.count(inside.at(0)) == inside.size())
                return true;
            if (end < 0)
                return false;
            i = end;
            break;
        }
        case u';':
            return false; // only the first section decides, as for positive numbers
        default: {
            const QChar lower = c.toLower();
            if (lower == u'd' || lower == u'm' || lower == u'y' || lower == u'h' || lower == u's')
                return true;
        }
        }
    }
    return false;
}

// "BC12" → column 55, row 12. Returns false for a malformed reference.
template<typename Text> bool parseReference(const Text &ref, int &column, int &row)
{
    column = 0;
    row = 0;
    qsizetype i = 0;
    const auto at = [&ref](qsizetype k) -> char16_t {
        if constexpr (std::is_same_v<Text, QStringView>)
            return ref[k].unicode();
        else
            return char16_t(uchar(ref[k]));
    };
    for (; i < qsizetype(ref.size()); ++i) {
        char16_t u = at(i);
        if (u >= u'a' && u <= u'z')
            u = char16_t(u - u'a' + u'A');
        if (u < u'A' || u > u'Z')
            break;
        if (column > 1000000)
            return false;
        column = column * 26 + (u - u'A' + 1);
    }
    if (i == 0 || i == qsizetype(ref.size()))
        return false;
    for (; i < qsizetype(ref.size()); ++i) {
        const char16_t u = at(i);
        if (u == u'$')
            continue;
        if (u < u'0' || u > u'9' || row > 100000000)
            return false;
        row = row * 10 + (u - u'0');
    }
    return column > 0 && row > 0;
}

QString resolveTarget(const QString &base, const QString &target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    return QDir::cleanPath(base + target);
}

// How a cell's value is stored, from its t attribute.
enum class CellKind { Number, Shared, Inline, String, Boolean, Error, IsoDate };

class XlsxWorkbook : public Workbook
{
public:
    explicit XlsxWorkbook(std::unique_ptr<ZipArchive> archive)
        : m_archive(std::move(archive))
    {
        readWorkbook();
        readStyles();
    }

    QString path() const override { return m_archive->path(); }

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
                rowNumber = r.isEmpty() ? rowNumber + 1 : r.toInt();
            } else if (name == QLatin1String("c")) {
                first = first == 0 ? rowNumber : qMin(first, rowNumber);
                last = qMax(last, rowNumber);
            }
        }
        checkStream(xml, *device, m_firstSheet);
        // A sheet without cells has the one-cell used range A1.
        return first == 0 ? 1 : last - first + 1;
    }

    CellValue cell(int row, int column) override
    {
        if (row < 1 || column < 1)
            fail(QStringLiteral("satır %1, sütun %2 diye bir hücre yok; satır ve sütunlar 1'den başlar.")
                     .arg(row)
                     .arg(column));
        if (m_activeSheet.isEmpty())
            fail(QStringLiteral("etkin sayfa bir çalışma sayfası değil."));
        seek(row);
        if (m_rowNumber != row || size_t(column) > m_cells.size())
            return CellValue::empty();
        return m_cells[size_t(column - 1)];
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        throw OrvaError(QStringLiteral("%1 çalışma kitabı okunamadı: %2").arg(QDir::toNativeSeparators(path()), what));
    }

    void checkStream(const QXmlStreamReader &xml, const QIODevice &device, const QString &part) const
    {
        if (!xml.hasError())
            return;
        if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !device.errorString().isEmpty()
            && device.errorString() != QLatin1String("Unknown error"))
            throw OrvaError(device.errorString());
        fail(QStringLiteral("%1 bölümü bozuk (satır %2: %3).").arg(part).arg(xml.lineNumber()).arg(xml.errorString()));
    }

    QByteArray part(const QString &name) const { return m_archive->read(name); }

    void readWorkbook()
    {
        // Relationships: which part each sheet lives in, and where the shared strings are.
        QHash<QString, QPair<QString, QString>> targets; // id → (path, type)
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
                m_date1904 = flag == QLatin1String("1") || flag == QLatin1String("true");
            } else if (xml.name() == QLatin1String("workbookView")) {
                if (attributes.hasAttribute(QLatin1String("activeTab")))
                    activeTab = attributes.value(QLatin1String("activeTab")).toInt();
            } else if (xml.name() == QLatin1String("sheet")) {
                QString id;
                for (const auto &attribute : attributes) {
                    if (attribute.name() == QLatin1String("id"))
                        id = attribute.value().toString();
                }
                const auto target = targets.value(id);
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
        if (activeTab >= 0 && activeTab < sheets.size() && sheets[activeTab].second)
            m_activeSheet = sheets[activeTab].first;
        if (!m_activeSheet.isEmpty() && !m_archive->contains(m_activeSheet))
            fail(QStringLiteral("%1 bölümü yok.").arg(m_activeSheet));
    }

    void readStyles()
    {
        if (m_stylesPart.isEmpty() || !m_archive->contains(m_stylesPart))
            return;
        QXmlStreamReader xml(part(m_stylesPart));
        QHash<int, bool> customDate;
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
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
        if (index < 0 || index >= m_sharedStrings.size())
            fail(QStringLiteral("paylaşılan metin %1 yok.").arg(index));
        return m_sharedStrings.at(index);
    }

    void loadSharedStrings()
    {
        m_sharedStringsLoaded = true;
        if (m_sharedStringsPart.isEmpty() || !m_archive->contains(m_sharedStringsPart))
            return;
        auto device = m_archive->open(m_sharedStringsPart);
        QXmlStreamReader xml(device.get());
        QString current;
        int phonetic = 0;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (xml.name() == QLatin1String("si"))
                    current.clear();
                else if (xml.name() == QLatin1String("rPh"))
                    ++phonetic;
                else if (xml.name() == QLatin1String("t") && phonetic == 0)
                    current += xml.readElementText();
            } else if (token == QXmlStreamReader::EndElement) {
                if (xml.name() == QLatin1String("si"))
                    m_sharedStrings.append(current);
                else if (xml.name() == QLatin1String("rPh"))
                    --phonetic;
            }
        }
        checkStream(xml, *device, m_sharedStringsPart);
    }

    // Moves the active sheet's reader to ROW: loads that row's cells, or leaves the next row
    // with cells loaded when ROW has none. The sheet is parsed by expat in chunks; the rows of
    // a chunk wait in a short queue, so memory stays bounded whatever the sheet's size.
    void seek(int row)
    {
        if (m_sheet && row < m_rowNumber)
            m_sheet.reset();
        if (!m_sheet) {
            m_sheet = std::make_unique<SheetStream>(*this, m_archive->open(m_activeSheet));
            m_rowNumber = 0;
            m_cells.clear();
        }
        while (m_rowNumber < row) {
            if (!m_sheet->nextRow(m_rowNumber, m_cells)) {
                m_rowNumber = INT_MAX;
                m_cells.clear();
                return;
            }
        }
    }

    // Turns a cell's raw parts into its value.
    CellValue cellValue(CellKind kind, int style, const std::string &raw, bool hasValue)
    {
        if (kind == CellKind::Inline)
            return hasValue ? CellValue::fromText(QString::fromUtf8(raw.data(), qsizetype(raw.size())))
                            : CellValue::empty();
        if (!hasValue)
            return CellValue::empty();
        if (kind == CellKind::Number) {
            // The common case, straight from the bytes.
            double number = 0;
            const char *begin = raw.data();
            const char *end = begin + raw.size();
            while (begin < end && *begin == ' ')
                ++begin;
            const auto parsed = std::from_chars(begin, end, number);
            if (parsed.ec == std::errc() && parsed.ptr == end) {
                const bool date = style >= 0 && size_t(style) < m_dateStyles.size() && m_dateStyles[size_t(style)];
                if (date && m_date1904)
                    number += days1904;
                return CellValue::fromNumber(number, date);
            }
        }
        if (kind == CellKind::Shared) {
            int index = -1;
            const auto parsed = std::from_chars(raw.data(), raw.data() + raw.size(), index);
            if (parsed.ec != std::errc() || parsed.ptr != raw.data() + raw.size())
                fail(QStringLiteral("paylaşılan metin numarası '%1' geçersiz.").arg(QString::fromStdString(raw)));
            return CellValue::fromText(sharedString(index));
        }
        const QString value = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
        switch (kind) {
        case CellKind::Shared: {
            bool ok = false;
            const int index = value.toInt(&ok);
            if (!ok)
                fail(QStringLiteral("paylaşılan metin numarası '%1' geçersiz.").arg(value));
            return CellValue::fromText(sharedString(index));
        }
        case CellKind::String:
            return CellValue::fromText(value);
        case CellKind::Boolean:
            return CellValue::fromBoolean(value.trimmed() == QLatin1String("1"));
        case CellKind::Error:
            return CellValue::fromError(value);
        case CellKind::IsoDate: {
            const QDateTime moment = QDateTime::fromString(value, Qt::ISODateWithMs);
            if (!moment.isValid())
                return CellValue::fromText(value);
            const double serial =
                double(QDate(1899, 12, 30).daysTo(moment.date())) + moment.time().msecsSinceStartOfDay() / 86400000.0;
            return CellValue::fromNumber(serial, true);
        }
        case CellKind::Number:
        case CellKind::Inline:
            break;
        }
        bool ok = false;
        double number = value.toDouble(&ok);
        if (!ok)
            return CellValue::fromText(value);
        const bool date = style >= 0 && size_t(style) < m_dateStyles.size() && m_dateStyles[size_t(style)];
        if (date && m_date1904)
            number += days1904;
        return CellValue::fromNumber(number, date);
    }

    class SheetStream
    {
    public:
        SheetStream(XlsxWorkbook &book, std::unique_ptr<QIODevice> device)
            : m_book(book)
            , m_device(std::move(device))
            , m_parser(XML_ParserCreate("UTF-8"))
        {
            XML_SetUserData(m_parser, this);
            XML_SetElementHandler(m_parser, &SheetStream::start, &SheetStream::end);
            XML_SetCharacterDataHandler(m_parser, &SheetStream::text);
        }
        ~SheetStream() { XML_ParserFree(m_parser); }
        SheetStream(const SheetStream &) = delete;
        SheetStream &operator=(const SheetStream &) = delete;

        // The next row that has cells; false at the end of the sheet.
        bool nextRow(int &number, std::vector<CellValue> &cells)
        {
            while (m_ready.empty()) {
                if (m_finished)
                    return false;
                feed();
            }
            number = m_ready.front().first;
            cells = std::move(m_ready.front().second);
            m_ready.pop_front();
            return true;
        }

    private:
        static QByteArrayView localName(const char *name)
        {
            const char *colon = std::strrchr(name, ':');
            return QByteArrayView(colon ? colon + 1 : name);
        }
        static const char *attribute(const char **attributes, const char *wanted)
        {
            for (int i = 0; attributes[i]; i += 2) {
                if (localName(attributes[i]) == QByteArrayView(wanted))
                    return attributes[i + 1];
            }
            return nullptr;
        }

        void feed()
        {
            char *buffer = static_cast<char *>(XML_GetBuffer(m_parser, chunk));
            if (!buffer)
                m_book.fail(QStringLiteral("%1 okunurken bellek yetmedi.").arg(m_book.m_activeSheet));
            const qint64 got = m_device->read(buffer, chunk);
            if (got < 0)
                throw OrvaError(m_device->errorString());
            m_finished = got == 0;
            if (XML_ParseBuffer(m_parser, int(got), m_finished) == XML_STATUS_ERROR) {
                if (m_error)
                    std::rethrow_exception(m_error);
                m_book.fail(QStringLiteral("%1 bölümü bozuk (satır %2: %3).")
                                .arg(m_book.m_activeSheet)
                                .arg(XML_GetCurrentLineNumber(m_parser))
                                .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser)))));
            }
        }

        // Errors thrown inside expat's callbacks stop the parser and surface in feed().
        template<typename Function> void guarded(Function function)
        {
            try {
                function();
            } catch (...) {
                m_error = std::current_exception();
                XML_StopParser(m_parser, XML_FALSE);
            }
        }

        static void start(void *self, const char *name, const char **attributes)
        {
            auto *stream = static_cast<SheetStream *>(self);
            stream->guarded([&] { stream->startElement(localName(name), attributes); });
        }
        static void end(void *self, const char *name)
        {
            auto *stream = static_cast<SheetStream *>(self);
            stream->guarded([&] { stream->endElement(localName(name)); });
        }
        static void text(void *self, const char *data, int length)
        {
            auto *stream = static_cast<SheetStream *>(self);
            if (stream->m_collecting && stream->m_phonetic == 0)
                stream->m_raw.append(data, size_t(length));
        }

        void startElement(QByteArrayView name, const char **attributes)
        {
            if (name == QByteArrayView("row")) {
                const char *r = attribute(attributes, "r");
                const int number = r ? std::atoi(r) : m_lastRow + 1;
                if (number <= m_lastRow)
                    m_book.fail(QStringLiteral("%1 bölümündeki satırlar sırasız (satır %2).")
                                    .arg(m_book.m_activeSheet)
                                    .arg(number));
                m_row = m_lastRow = number;
                m_rowCells.clear();
                m_column = 0;
            } else if (name == QByteArrayView("c")) {
                // One pass over the cell's attributes: this runs for every cell of the sheet.
                const char *r = nullptr, *t = nullptr, *s = nullptr;
                for (int i = 0; attributes[i]; i += 2) {
                    const char *colon = std::strchr(attributes[i], ':');
                    const char *attributeName = colon ? colon + 1 : attributes[i];
                    if (attributeName[0] && !attributeName[1]) {
                        if (attributeName[0] == 'r')
                            r = attributes[i + 1];
                        else if (attributeName[0] == 't')
                            t = attributes[i + 1];
                        else if (attributeName[0] == 's')
                            s = attributes[i + 1];
                    }
                }
                int row = 0;
                if (!r || !parseReference(QByteArrayView(r), m_column, row))
                    ++m_column;
                const QByteArrayView type(t ? t : "n");
                m_kind = type == QByteArrayView("s")      ? CellKind::Shared
                    : type == QByteArrayView("inlineStr") ? CellKind::Inline
                    : type == QByteArrayView("str")       ? CellKind::String
                    : type == QByteArrayView("b")         ? CellKind::Boolean
                    : type == QByteArrayView("e")         ? CellKind::Error
                    : type == QByteArrayView("d")         ? CellKind::IsoDate
                                                          : CellKind::Number;
                m_style = s ? std::atoi(s) : 0;
                m_raw.clear();
                m_hasValue = false;
                m_inCell = true;
            } else if (m_inCell && name == QByteArrayView("v") && m_kind != CellKind::Inline) {
                m_raw.clear();
                m_collecting = m_hasValue = true;
            } else if (m_inCell && name == QByteArrayView("t") && m_kind == CellKind::Inline) {
                m_collecting = m_hasValue = true;
            } else if (name == QByteArrayView("rPh")) {
                ++m_phonetic;
            }
        }

        void endElement(QByteArrayView name)
        {
            if (name == QByteArrayView("v") || name == QByteArrayView("t")) {
                m_collecting = false;
            } else if (name == QByteArrayView("rPh")) {
                --m_phonetic;
            } else if (name == QByteArrayView("c")) {
                m_inCell = false;
                CellValue value = m_book.cellValue(m_kind, m_style, m_raw, m_hasValue);
                if (value.type == CellValue::Type::Empty)
                    return;
                if (m_column < 1 || m_column > 16384)
                    m_book.fail(
                        QStringLiteral("%1 bölümünde geçersiz sütun %2.").arg(m_book.m_activeSheet).arg(m_column));
                if (m_rowCells.size() < size_t(m_column))
                    m_rowCells.resize(size_t(m_column));
                m_rowCells[size_t(m_column - 1)] = std::move(value);
            } else if (name == QByteArrayView("row")) {
                if (!m_rowCells.empty())
                    m_ready.emplace_back(m_row, std::move(m_rowCells));
                m_rowCells = {};
            }
        }

        static constexpr int chunk = 256 * 1024;
        XlsxWorkbook &m_book;
        std::unique_ptr<QIODevice> m_device;
        XML_Parser m_parser;
        std::exception_ptr m_error;
        bool m_finished = false;
        std::deque<std::pair<int, std::vector<CellValue>>> m_ready;

        int m_row = 0, m_lastRow = 0, m_column = 0, m_style = 0, m_phonetic = 0;
        bool m_inCell = false, m_collecting = false, m_hasValue = false;
        CellKind m_kind = CellKind::Number;
        std::string m_raw;
        std::vector<CellValue> m_rowCells;
    };

    std::unique_ptr<ZipArchive> m_archive;
    QString m_firstSheet;
    QString m_activeSheet;
    QString m_sharedStringsPart;
    QString m_stylesPart;
    bool m_date1904 = false;
    std::vector<bool> m_dateStyles;
    QStringList m_sharedStrings;
    bool m_sharedStringsLoaded = false;

    std::unique_ptr<SheetStream> m_sheet;
    int m_rowNumber = 0;
    std::vector<CellValue> m_cells;
};

} // namespace

std::unique_ptr<Workbook> openXlsxWorkbook(std::unique_ptr<ZipArchive> archive)
{
    return std::make_unique<XlsxWorkbook>(std::move(archive));
}
