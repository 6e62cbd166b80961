#include "XlsxWorkbook.h"

#include "ExpatReader.h"
#include "NumberFormats.h"
#include "OrvaError.h"
#include "ZipArchive.h"

#include <QDir>
#include <QHash>
#include <QList>
#include <QUrl>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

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
    qsizetype at = text.indexOf(QLatin1String("_x"));
    if (at < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (; at >= 0; at = text.indexOf(QLatin1String("_x"), at)) {
        if (at + 7 <= text.size() && text.at(at + 6) == u'_' && isHex(text.at(at + 2).unicode())
            && isHex(text.at(at + 3).unicode()) && isHex(text.at(at + 4).unicode())
            && isHex(text.at(at + 5).unicode())) {
            out += QStringView(text).mid(from, at - from);
            out += QChar(char16_t(QStringView(text).mid(at + 2, 4).toUInt(nullptr, 16)));
            at += 7;
            from = at;
        } else {
            at += 2;
        }
    }
    out += QStringView(text).mid(from);
    return out;
}

// "BC12" → column 55. Columns past the last one come out as maxColumns + 1; false for a
// reference without letters.
bool columnOfReference(const char *reference, int &column)
{
    column = 0;
    const char *c = reference;
    for (; (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z'); ++c) {
        const int letter = (*c >= 'a' ? *c - 'a' : *c - 'A') + 1;
        column = std::min(column * 26 + letter, SheetLimits::maxColumns + 1);
    }
    return c != reference;
}

// The folder of a package entry, with its closing slash; empty at the root.
QString folderOf(const QString &part)
{
    return part.left(part.lastIndexOf(u'/') + 1);
}

// A relationship target is relative to the folder of the entry that names it, or absolute from
// the package root, and may be percent-encoded.
QString resolveTarget(const QString &folder, const QString &target)
{
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    if (decoded.startsWith(u'/'))
        return QDir::cleanPath(decoded.mid(1));
    return QDir::cleanPath(folder + decoded);
}

// How a cell's value is stored, from its t attribute.
enum class CellKind { Number, Shared, Inline, String, Boolean, Error, IsoDate };

CellKind kindOf(const char *t)
{
    if (!t)
        return CellKind::Number;
    const QByteArrayView type(t);
    return type == QByteArrayView("s")        ? CellKind::Shared
        : type == QByteArrayView("inlineStr") ? CellKind::Inline
        : type == QByteArrayView("str")       ? CellKind::String
        : type == QByteArrayView("b")         ? CellKind::Boolean
        : type == QByteArrayView("e")         ? CellKind::Error
        : type == QByteArrayView("d")         ? CellKind::IsoDate
                                              : CellKind::Number;
}

// Collects the elements of a small entry into a list of (local name, attributes).
class ElementList : public ExpatReader
{
public:
    struct Element
    {
        QByteArray name;
        QHash<QByteArray, QString> attributes; // by local name
    };

    ElementList(QIODevice &device, const QString &workbook, const QString &part,
                std::initializer_list<const char *> wanted)
        : ExpatReader(device, workbook, part)
    {
        for (const char *name : wanted)
            m_wanted.append(QByteArray(name));
        parse();
    }
    std::vector<Element> elements;

protected:
    void startElement(const char *name, const char **attributes) override
    {
        const QByteArray local = localName(name).toByteArray();
        if (!m_wanted.contains(local))
            return;
        Element element {local, {}};
        for (int i = 0; attributes[i]; i += 2)
            element.attributes.insert(localName(attributes[i]).toByteArray(), QString::fromUtf8(attributes[i + 1]));
        elements.push_back(std::move(element));
    }
    void endElement(const char *) override { }

private:
    QList<QByteArray> m_wanted;
};

// What the sheets of one package share: the shared strings, which styles show dates, the
// date system.
struct Package
{
    std::unique_ptr<ZipArchive> archive;
    bool date1904 = false;
    std::vector<bool> dateStyles;
    QString sharedStringsPart;
    bool sharedStringsLoaded = false;
    QStringList sharedStrings;

    QString path() const { return archive->path(); }

    bool isDateStyle(int style) const
    {
        return style >= 0 && size_t(style) < dateStyles.size() && dateStyles[size_t(style)];
    }
};

// The shared string table: each si's text runs, without the phonetic guides.
class SharedStringsReader : public ExpatReader
{
public:
    SharedStringsReader(QIODevice &device, const QString &workbook, const QString &part, QStringList &strings)
        : ExpatReader(device, workbook, part)
        , m_strings(strings)
    {
        parse();
    }

protected:
    void startElement(const char *name, const char **) override
    {
        const QByteArrayView local = localName(name);
        if (local == QByteArrayView("si")) {
            m_text.clear();
        } else if (local == QByteArrayView("rPh")) {
            ++m_phonetic;
        } else if (local == QByteArrayView("t")) {
            m_collecting = m_phonetic == 0;
        }
    }
    void endElement(const char *name) override
    {
        const QByteArrayView local = localName(name);
        if (local == QByteArrayView("si"))
            m_strings.append(unescaped(QString::fromUtf8(m_text.data(), qsizetype(m_text.size()))));
        else if (local == QByteArrayView("rPh"))
            --m_phonetic;
        else if (local == QByteArrayView("t"))
            m_collecting = false;
    }
    void characters(const char *data, int length) override
    {
        if (m_collecting)
            m_text.append(data, size_t(length));
    }

private:
    QStringList &m_strings;
    std::string m_text;
    int m_phonetic = 0;
    bool m_collecting = false;
};

// One worksheet entry, read forward: every row holding a value, one at a time.
class XlsxSheetRows : public SheetRows, private ExpatReader
{
public:
    XlsxSheetRows(Package &package, std::unique_ptr<QIODevice> device, const QString &part, bool firstWorksheet)
        : ExpatReader(*device, package.path(), part)
        , m_package(package)
        , m_device(std::move(device))
        , m_firstWorksheet(firstWorksheet)
    { }

    bool isFirstWorksheet() const override { return m_firstWorksheet; }

    bool next(SheetRow &row) override
    {
        while (m_ready.empty()) {
            if (!parse() && m_ready.empty())
                return false;
        }
        row = std::move(m_ready.front());
        m_ready.pop_front();
        return true;
    }

private:
    [[noreturn]] void failAt(const QString &what) const
    {
        fail(QStringLiteral("%1 bölümü, satır %2, sütun %3 (%4): %5")
                 .arg(part())
                 .arg(m_row.number)
                 .arg(m_column)
                 .arg(CellConversion::columnName(m_column), what));
    }

    void startElement(const char *name, const char **attributes) override
    {
        const QByteArrayView local = localName(name);
        if (local == QByteArrayView("c")) {
            if (!m_inRow)
                return; // a cell outside any row belongs to none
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
            if (!r || !columnOfReference(r, m_column))
                m_column = std::min(m_column + 1, SheetLimits::maxColumns + 1);
            m_kind = kindOf(t);
            m_style = 0;
            if (s)
                std::from_chars(s, s + std::strlen(s), m_style);
            m_raw.clear();
            m_hasValue = false;
            m_inCell = true;
        } else if (local == QByteArrayView("v")) {
            if (m_inCell && m_kind != CellKind::Inline) {
                m_raw.clear();
                m_collecting = m_hasValue = true;
            }
        } else if (local == QByteArrayView("t")) {
            if (m_inCell && m_kind == CellKind::Inline)
                m_collecting = m_hasValue = true;
        } else if (local == QByteArrayView("row")) {
            startRow(attribute(attributes, "r"));
        } else if (local == QByteArrayView("rPh")) {
            ++m_phonetic;
        }
    }

    void startRow(const char *r)
    {
        qint64 number = m_lastRow + 1;
        if (r) {
            number = 0;
            const char *c = r;
            for (; *c >= '0' && *c <= '9'; ++c)
                number = std::min<qint64>(number * 10 + (*c - '0'), qint64(SheetLimits::maxRows) + 1);
            if (c == r || *c)
                fail(QStringLiteral("%1 bölümünde satır numarası '%2' geçersiz.")
                         .arg(part(), QString::fromUtf8(r).left(20)));
        }
        if (number > SheetLimits::maxRows)
            fail(QStringLiteral("%1 bölümünde %2. satırdan sonra bir satır var; bir sayfada en çok %3 satır olur.")
                     .arg(part())
                     .arg(m_lastRow)
                     .arg(SheetLimits::maxRows));
        if (number <= m_lastRow)
            fail(QStringLiteral("%1 bölümündeki satırlar sırasız (satır %2, %3'den sonra).")
                     .arg(part())
                     .arg(number)
                     .arg(m_lastRow));
        m_row.number = m_lastRow = int(number);
        m_row.repeat = 1;
        m_row.cells.clear();
        m_row.cells.reserve(m_cellsOfLastRow); // rows tend to hold as many cells as the one before
        m_sorted = true;
        m_column = 0;
        m_inRow = true;
    }

    void endElement(const char *name) override
    {
        const QByteArrayView local = localName(name);
        if (local == QByteArrayView("v") || local == QByteArrayView("t")) {
            m_collecting = false;
        } else if (local == QByteArrayView("c")) {
            if (!m_inCell)
                return;
            m_inCell = false;
            CellValue value = cellValue();
            if (value.type == CellValue::Type::Empty)
                return;
            if (m_column > SheetLimits::maxColumns)
                failAt(QStringLiteral("bir sayfada en çok %1 sütun (XFD) olur.").arg(SheetLimits::maxColumns));
            if (!m_row.cells.empty() && m_row.cells.back().first >= m_column)
                m_sorted = false;
            m_row.cells.push_back({m_column, m_column, std::move(value)});
        } else if (local == QByteArrayView("row")) {
            m_inRow = false;
            if (m_row.cells.empty())
                return;
            if (!m_sorted)
                m_row.sortColumns();
            m_cellsOfLastRow = m_row.cells.size();
            m_ready.push_back(std::move(m_row));
            m_row = SheetRow();
            suspend();
        } else if (local == QByteArrayView("rPh")) {
            --m_phonetic;
        }
    }

    void characters(const char *data, int length) override
    {
        if (m_collecting && m_phonetic == 0)
            m_raw.append(data, size_t(length));
    }

    const QString &sharedString(int index)
    {
        if (!m_package.sharedStringsLoaded) {
            m_package.sharedStringsLoaded = true;
            if (!m_package.sharedStringsPart.isEmpty() && m_package.archive->contains(m_package.sharedStringsPart)) {
                const auto device = m_package.archive->open(m_package.sharedStringsPart);
                SharedStringsReader(*device, m_package.path(), m_package.sharedStringsPart, m_package.sharedStrings);
            }
        }
        if (index < 0 || index >= m_package.sharedStrings.size())
            failAt(QStringLiteral("paylaşılan metin %1 yok (%2 tane var).")
                       .arg(index)
                       .arg(m_package.sharedStrings.size()));
        return m_package.sharedStrings.at(index);
    }

    CellValue number(double value) const
    {
        const bool date = m_package.isDateStyle(m_style);
        if (date && m_package.date1904)
            value += days1904;
        return CellValue::fromNumber(value, date);
    }

    // Turns the cell's raw text and attributes into its value.
    CellValue cellValue()
    {
        if (!m_hasValue)
            return {};
        const char *begin = m_raw.data();
        const char *end = begin + m_raw.size();
        const QByteArrayView trimmed = QByteArrayView(begin, end - begin).trimmed();
        switch (m_kind) {
        case CellKind::Number: {
            // The common case, straight from the bytes.
            if (trimmed.isEmpty())
                return {};
            double value = 0;
            const auto parsed = std::from_chars(trimmed.begin(), trimmed.end(), value);
            if (parsed.ec == std::errc() && parsed.ptr == trimmed.end())
                return number(value);
            return CellValue::fromText(QString::fromUtf8(trimmed));
        }
        case CellKind::Shared: {
            if (trimmed.isEmpty())
                return {}; // an empty index is an empty cell
            int value = -1;
            const auto parsed = std::from_chars(trimmed.begin(), trimmed.end(), value);
            if (parsed.ec != std::errc() || parsed.ptr != trimmed.end())
                failAt(QStringLiteral("paylaşılan metin numarası '%1' geçersiz.")
                           .arg(QString::fromUtf8(trimmed.first(qMin<qsizetype>(20, trimmed.size())))));
            return CellValue::fromText(sharedString(value));
        }
        case CellKind::Inline:
        case CellKind::String:
            return CellValue::fromText(unescaped(QString::fromUtf8(begin, end - begin)));
        case CellKind::Boolean:
            return CellValue::fromBoolean(trimmed == QByteArrayView("1"));
        case CellKind::Error:
            return CellValue::fromError(QString::fromUtf8(begin, end - begin));
        case CellKind::IsoDate: {
            const QString value = QString::fromUtf8(begin, end - begin);
            double serial = 0;
            if (!CellConversion::fromIsoDate(value, serial))
                return CellValue::fromText(value);
            return CellValue::fromNumber(serial, true);
        }
        }
        return {};
    }

    Package &m_package;
    std::unique_ptr<QIODevice> m_device;
    bool m_firstWorksheet;
    std::deque<SheetRow> m_ready; // a row, rarely two: the parser stops after each one

    SheetRow m_row;
    size_t m_cellsOfLastRow = 0;
    int m_lastRow = 0;
    int m_column = 0;
    int m_style = 0;
    int m_phonetic = 0;
    bool m_inRow = false, m_inCell = false, m_collecting = false, m_hasValue = false, m_sorted = true;
    CellKind m_kind = CellKind::Number;
    std::string m_raw;
};

class XlsxWorkbook : public Workbook
{
public:
    explicit XlsxWorkbook(std::unique_ptr<ZipArchive> archive)
    {
        m_package.archive = std::move(archive);
        readWorkbook();
        readStyles();
    }

    QString path() const override { return m_package.path(); }

protected:
    std::unique_ptr<SheetRows> openRows(Sheet sheet) override
    {
        if (sheet == Sheet::First && m_firstSheet.isEmpty())
            fail(QStringLiteral("çalışma sayfası yok."));
        if (sheet == Sheet::Active && m_activeSheet.isEmpty())
            fail(QStringLiteral("etkin sayfa bir çalışma sayfası değil."));
        const QString &part = sheet == Sheet::First ? m_firstSheet : m_activeSheet;
        return std::make_unique<XlsxSheetRows>(m_package, m_package.archive->open(part), part,
                                               part.compare(m_firstSheet, Qt::CaseInsensitive) == 0);
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        throw OrvaError(QStringLiteral("%1 çalışma kitabı okunamadı: %2").arg(QDir::toNativeSeparators(path()), what));
    }

    std::vector<ElementList::Element> elements(const QString &part, std::initializer_list<const char *> wanted) const
    {
        const auto device = m_package.archive->open(part);
        return ElementList(*device, path(), part, wanted).elements;
    }

    // An entry's relationships: id → (target entry, type).
    QHash<QString, QPair<QString, QString>> relationships(const QString &part) const
    {
        const QString folder = folderOf(part);
        const QString rels = folder + QStringLiteral("_rels/") + part.mid(folder.size()) + QStringLiteral(".rels");
        QHash<QString, QPair<QString, QString>> targets;
        if (!m_package.archive->contains(rels))
            return targets;
        for (const auto &element : elements(rels, {"Relationship"})) {
            if (element.attributes.value("TargetMode").compare(QLatin1String("External"), Qt::CaseInsensitive) == 0)
                continue;
            targets.insert(
                element.attributes.value("Id"),
                {resolveTarget(folder, element.attributes.value("Target")), element.attributes.value("Type")});
        }
        return targets;
    }

    void readWorkbook()
    {
        // The package's own relationships name the workbook entry; old or hand-made packages
        // without them keep it in the usual place.
        QString workbookPart;
        for (const auto &[target, type] : relationships(QString()))
            if (type.endsWith(QLatin1String("/officeDocument")) && m_package.archive->contains(target))
                workbookPart = target;
        if (workbookPart.isEmpty())
            workbookPart = QStringLiteral("xl/workbook.xml");
        if (!m_package.archive->contains(workbookPart))
            throw OrvaError(QStringLiteral("%1 bir Excel ya da OpenDocument çalışma kitabı değil.")
                                .arg(QDir::toNativeSeparators(path())));

        const auto targets = relationships(workbookPart);
        for (const auto &[target, type] : targets) {
            if (type.endsWith(QLatin1String("/sharedStrings")))
                m_package.sharedStringsPart = target;
            else if (type.endsWith(QLatin1String("/styles")))
                m_stylesPart = target;
        }

        int activeTab = 0;
        QList<QPair<QString, bool>> sheets; // entry, is a worksheet
        for (const auto &element : elements(workbookPart, {"workbookPr", "workbookView", "sheet"})) {
            if (element.name == "workbookPr") {
                const QString flag = element.attributes.value("date1904");
                m_package.date1904 = flag == QLatin1String("1") || flag == QLatin1String("true");
            } else if (element.name == "workbookView") {
                if (element.attributes.contains("activeTab"))
                    activeTab = element.attributes.value("activeTab").toInt();
            } else {
                const auto target = targets.value(element.attributes.value("id"));
                sheets.append({target.first, target.second.endsWith(QLatin1String("/worksheet"))});
            }
        }
        for (const auto &[sheetPart, worksheet] : sheets) {
            if (worksheet && m_firstSheet.isEmpty())
                m_firstSheet = sheetPart;
        }
        if (activeTab >= 0 && activeTab < sheets.size() && sheets[activeTab].second)
            m_activeSheet = sheets[activeTab].first;
        if (!m_activeSheet.isEmpty() && !m_package.archive->contains(m_activeSheet))
            fail(QStringLiteral("%1 bölümü yok.").arg(m_activeSheet));
    }

    void readStyles()
    {
        if (m_stylesPart.isEmpty() || !m_package.archive->contains(m_stylesPart))
            return;
        const auto device = m_package.archive->open(m_stylesPart);
        struct Styles : ExpatReader
        {
            using ExpatReader::ExpatReader;
            QHash<int, bool> customDate;
            std::vector<int> formats;
            bool inCellXfs = false;
            void startElement(const char *name, const char **attributes) override
            {
                const QByteArrayView local = localName(name);
                if (local == QByteArrayView("numFmt")) {
                    const char *id = attribute(attributes, "numFmtId");
                    const char *code = attribute(attributes, "formatCode");
                    customDate.insert(id ? std::atoi(id) : -1,
                                      NumberFormats::isDateCode(QString::fromUtf8(code ? code : "")));
                } else if (local == QByteArrayView("cellXfs")) {
                    inCellXfs = true;
                } else if (inCellXfs && local == QByteArrayView("xf")) {
                    const char *id = attribute(attributes, "numFmtId");
                    formats.push_back(id ? std::atoi(id) : 0);
                }
            }
            void endElement(const char *name) override
            {
                if (localName(name) == QByteArrayView("cellXfs"))
                    inCellXfs = false;
            }
        } styles(*device, path(), m_stylesPart);
        styles.parse();
        for (const int id : styles.formats)
            m_package.dateStyles.push_back(styles.customDate.contains(id) ? styles.customDate.value(id)
                                                                          : NumberFormats::isBuiltInDate(id));
    }

    Package m_package;
    QString m_firstSheet;
    QString m_activeSheet;
    QString m_stylesPart;
};

} // namespace

std::unique_ptr<Workbook> openXlsxWorkbook(std::unique_ptr<ZipArchive> archive)
{
    return std::make_unique<XlsxWorkbook>(std::move(archive));
}
