/*
 * Opens an Office Open XML workbook from its zip archive and hands out readers for its first or
 * active worksheet. Construction follows the package relationships to the workbook part and notes
 * the shared string and styles parts. It then lists the sheets in workbook order and records which
 * cell styles show dates. Worksheets are streamed later through readXlsxSheet with one shared
 * XlsxSheetContext, and the shared string table is read only when a cell first asks for it.
 */
#include "XlsxWorkbook.h"

#include "ExpatReader.h"
#include "NumberFormats.h"
#include "OrvaError.h"
#include "XlsxSheet.h"
#include "ZipArchive.h"

#include <QDir>
#include <QHash>
#include <QList>
#include <QUrl>

#include <memory>
#include <vector>

namespace {

// The folder of a package entry, with its closing slash; empty at the root.
QString folderOf(const QString &part)
{
    // "xl/worksheets/sheet1.xml" gives "xl/worksheets/". A name without a slash gives -1 + 1 = 0
    // characters, so an empty string.
    return part.left(part.lastIndexOf(u'/') + 1);
}

// A relationship target is relative to the folder of the entry that names it, or absolute from
// the package root, and may be percent-encoded.
QString resolveTarget(const QString &folder, const QString &target)
{
    // For example, folder "xl/" and target "worksheets/sheet%201.xml" give "xl/worksheets/sheet
    // 1.xml". "/xl/styles.xml" loses its leading slash, and cleanPath folds away "../" steps.
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    if (decoded.startsWith(u'/'))
        return QDir::cleanPath(decoded.mid(1));
    return QDir::cleanPath(folder + decoded);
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

    // Parses the whole entry in the constructor and keeps, in document order, only the elements
    // whose local name is in WANTED. Attribute prefixes are dropped, so "r:id" is stored under
    // "id".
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
        // Expat passes attributes as a null-terminated array of name and value pairs.
        for (int i = 0; attributes[i]; i += 2)
            element.attributes.insert(localName(attributes[i]).toByteArray(), QString::fromUtf8(attributes[i + 1]));
        elements.push_back(std::move(element));
    }
    void endElement(const char *) override { }

private:
    QList<QByteArray> m_wanted;
};

class XlsxWorkbook : public Workbook
{
public:
    explicit XlsxWorkbook(std::unique_ptr<ZipArchive> archive)
        : m_archive(std::move(archive))
    {
        m_context.workbook = m_archive->path();
        // The table is loaded once, on first use. The flag is set before reading, and a missing
        // part leaves the list empty. The lambda captures this, so rows opened from this workbook
        // must not outlive it.
        m_context.sharedStrings = [this]() -> const QStringList & {
            if (!m_sharedStringsRead) {
                m_sharedStringsRead = true;
                if (!m_sharedStringsPart.isEmpty() && m_archive->contains(m_sharedStringsPart))
                    m_sharedStrings =
                        readXlsxSharedStrings(m_archive->reader(m_sharedStringsPart), path(), m_sharedStringsPart);
            }
            return m_sharedStrings;
        };
        // readWorkbook fills m_stylesPart, which readStyles needs, so these two calls must stay in
        // this order.
        readWorkbook();
        readStyles();
    }

    QString path() const override { return m_archive->path(); }

protected:
    // Sheet::First needs some worksheet to exist. Sheet::Active fails when the active tab is out
    // of range or is not a worksheet. The case-insensitive compare marks the active sheet as the
    // first one when both name the same entry.
    std::unique_ptr<SheetRows> openRows(Sheet sheet) override
    {
        if (sheet == Sheet::First && m_firstSheet.isEmpty())
            fail(QStringLiteral("çalışma sayfası yok."));
        if (sheet == Sheet::Active && m_activeSheet.isEmpty())
            fail(QStringLiteral("etkin sayfa bir çalışma sayfası değil."));
        const QString &part = sheet == Sheet::First ? m_firstSheet : m_activeSheet;
        return readXlsxSheet(m_context, m_archive->reader(part), part,
                             part.compare(m_firstSheet, Qt::CaseInsensitive) == 0);
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        throw OrvaError(QStringLiteral("%1 çalışma kitabı okunamadı: %2").arg(QDir::toNativeSeparators(path()), what));
    }

    // Parses PART in full through ElementList and returns only the wanted elements.
    std::vector<ElementList::Element> elements(const QString &part, std::initializer_list<const char *> wanted) const
    {
        const auto device = m_archive->open(part);
        return ElementList(*device, path(), part, wanted).elements;
    }

    // An entry's relationships: id → (target entry, type).
    QHash<QString, QPair<QString, QString>> relationships(const QString &part) const
    {
        const QString folder = folderOf(part);
        // Relationships live beside their entry. "xl/workbook.xml" has
        // "xl/_rels/workbook.xml.rels", and the package root, given as an empty part, has
        // "_rels/.rels".
        const QString rels = folder + QStringLiteral("_rels/") + part.mid(folder.size()) + QStringLiteral(".rels");
        QHash<QString, QPair<QString, QString>> targets;
        if (!m_archive->contains(rels))
            return targets;
        for (const auto &element : elements(rels, {"Relationship"})) {
            // External targets point outside the package and are left out. A missing TargetMode
            // reads as an empty string, so that relationship is kept.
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
        // If several officeDocument relationships name existing entries, the last one listed wins.
        for (const auto &[target, type] : relationships(QString()))
            if (type.endsWith(QLatin1String("/officeDocument")) && m_archive->contains(target))
                workbookPart = target;
        if (workbookPart.isEmpty())
            workbookPart = QStringLiteral("xl/workbook.xml");
        // Without a workbook entry, the archive is reported as not being a spreadsheet at all.
        if (!m_archive->contains(workbookPart))
            throw OrvaError(QStringLiteral("%1 bir Excel ya da OpenDocument çalışma kitabı değil.")
                                .arg(QDir::toNativeSeparators(path())));

        const auto targets = relationships(workbookPart);
        for (const auto &[target, type] : targets) {
            // Types are matched by suffix, so any namespace URI before "/sharedStrings" or
            // "/styles" is accepted.
            if (type.endsWith(QLatin1String("/sharedStrings")))
                m_sharedStringsPart = target;
            else if (type.endsWith(QLatin1String("/styles")))
                m_stylesPart = target;
        }

        int activeTab = 0;
        QList<QPair<QString, bool>> sheets; // entry, is a worksheet
        for (const auto &element : elements(workbookPart, {"workbookPr", "workbookView", "sheet"})) {
            if (element.name == "workbookPr") {
                const QString flag = element.attributes.value("date1904");
                m_context.date1904 = flag == QLatin1String("1") || flag == QLatin1String("true");
            } else if (element.name == "workbookView") {
                if (element.attributes.contains("activeTab"))
                    activeTab = element.attributes.value("activeTab").toInt();
            } else {
                // The sheet's relationship id comes from its r:id attribute, stored under the
                // local name "id". An unknown id yields an empty target that is not a worksheet.
                const auto target = targets.value(element.attributes.value("id"));
                sheets.append({target.first, target.second.endsWith(QLatin1String("/worksheet"))});
            }
        }
        // Picks the first worksheet in workbook order, passing over chart sheets and other kinds.
        for (const auto &[sheetPart, worksheet] : sheets) {
            if (worksheet && m_firstSheet.isEmpty())
                m_firstSheet = sheetPart;
        }
        // activeTab counts every sheet, not just worksheets. With no workbookView it stays 0, the
        // first sheet of any kind.
        if (activeTab >= 0 && activeTab < sheets.size() && sheets[activeTab].second)
            m_activeSheet = sheets[activeTab].first;
        // Only the active sheet's entry is checked for presence here.
        if (!m_activeSheet.isEmpty() && !m_archive->contains(m_activeSheet))
            fail(QStringLiteral("%1 bölümü yok.").arg(m_activeSheet));
    }

    // Fills dateStyles with one flag per xf under cellXfs, in order, so a cell's s attribute
    // indexes it directly. With no styles part, dateStyles stays empty and every number reads as
    // plain.
    void readStyles()
    {
        if (m_stylesPart.isEmpty() || !m_archive->contains(m_stylesPart))
            return;
        const auto device = m_archive->open(m_stylesPart);
        struct Styles : ExpatReader
        {
            using ExpatReader::ExpatReader;
            QHash<int, bool> customDate;
            std::vector<int> formats;
            bool inCellXfs = false;
            void startElement(const char *name, const char **attributes) override
            {
                const QByteArrayView local = localName(name);
                // Custom formats are keyed by their id; a missing id is filed under -1.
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
        // A custom format with the same id overrides the built-in meaning. For example, xf formats
        // [0, 164] with a custom 164 take dateStyles[1] from that format code.
        for (const int id : styles.formats)
            m_context.dateStyles.push_back(styles.customDate.contains(id) ? styles.customDate.value(id)
                                                                          : NumberFormats::isBuiltInDate(id));
    }

    std::unique_ptr<ZipArchive> m_archive;
    XlsxSheetContext m_context;
    QString m_sharedStringsPart;
    bool m_sharedStringsRead = false;
    QStringList m_sharedStrings;
    QString m_firstSheet;
    QString m_activeSheet;
    QString m_stylesPart;
};

} // namespace

std::unique_ptr<Workbook> openXlsxWorkbook(std::unique_ptr<ZipArchive> archive)
{
    return std::make_unique<XlsxWorkbook>(std::move(archive));
}
