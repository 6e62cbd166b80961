/*
 * Keeps the edited template in memory and changes it only through QUndoCommand subclasses pushed
 * on the document's undo stack. Each public edit method checks its indices and skips values that
 * change nothing, then builds a command holding the before and after state; QUndoStack::push runs
 * that command's redo. Every command writes through mutableReport() and then calls
 * notifyChanged(), so views learn of edits, undos and redos alike through changed() and
 * selectionHint(). Commands address objects and bands by page, band and index, never by pointer,
 * so they depend on the history being replayed in order, and reset() clears it before replacing
 * the template. validate() and save() check texts and boxes against the file format's limits
 * before anything is written.
 */
#include "TemplateDocument.h"

#include "OrvaError.h"
#include "TemplateFile.h"

#include <QRegularExpression>
#include <QUndoCommand>

#include <cmath>
#include <functional>

namespace {

// Command ids, in one place: commands with the same id may merge.
enum CommandId { ChangeObjectId = 1, ChangePageId, ChangeBandId };

// Replaces one value of the template; the generic "change a value" command. ACCESS finds the
// value in the template each time, as indices stay valid along a linear history.
template<typename T, int Id> class ChangeValueCommand : public QUndoCommand
{
public:
    using Access = std::function<T &(ReportTemplate &)>;

    // The before value is read here, before push runs redo, so it is the template as it stands
    // when the edit is made; AFTER is what redo writes.
    ChangeValueCommand(TemplateDocument *document, QString target, Access access, T after, int mergeKey,
                       ObjectRef select, const QString &text)
        : QUndoCommand(text)
        , m_document(document)
        , m_target(std::move(target))
        , m_access(std::move(access))
        , m_before(m_access(document->mutableReport()))
        , m_after(std::move(after))
        , m_mergeKey(mergeKey)
        , m_select(select)
    { }

    // QUndoStack tries to merge only commands whose ids match and are not -1. NoMerge therefore
    // keeps an edit as its own undo step, and each instantiation's Id keeps object, page and band
    // edits apart.
    int id() const override { return m_mergeKey == TemplateDocument::NoMerge ? -1 : Id; }

    bool mergeWith(const QUndoCommand *other) override
    {
        // The cast holds because the ids matched, and in this file each Id is used by one command
        // type only.
        const auto *next = static_cast<const ChangeValueCommand *>(other);
        // Two edits merge only with the same merge key and the same target string. A drag with
        // interaction key 1001 on "object:0:1:2" folds twenty moves into one step, but a following
        // edit with MergeFontSize starts a new one.
        if (next->m_mergeKey != m_mergeKey || next->m_target != m_target)
            return false;
        m_after = next->m_after;
        // If the merged edits end where they began, such as a drag released at its start, the
        // command becomes obsolete and the stack drops it, so no empty undo step is left.
        setObsolete(m_before == m_after);
        return true;
    }

    void redo() override { apply(m_after); }
    void undo() override { apply(m_before); }

private:
    void apply(const T &value)
    {
        m_access(m_document->mutableReport()) = value;
        // Page settings carry an invalid ref, so they emit changed() but no selection hint.
        m_document->notifyChanged(m_select, m_select.isValid());
    }

    TemplateDocument *m_document;
    QString m_target;
    Access m_access;
    T m_before;
    T m_after;
    int m_mergeKey;
    ObjectRef m_select;
};

std::vector<ReportObject> &objectsOf(ReportTemplate &report, int page, int band)
{
    // There are no bounds checks here. The public edit methods check a reference before a command
    // exists, and later undos and redos replay the same indices in order.
    return report.pages[size_t(page)].bands[size_t(band)].objects;
}

// Redo hints the new object for selection; undo erases it at the same index and clears the
// selection with an invalid ref.
class InsertObjectCommand : public QUndoCommand
{
public:
    InsertObjectCommand(TemplateDocument *document, ObjectRef where, ReportObject object, const QString &text)
        : QUndoCommand(text)
        , m_document(document)
        , m_where(where)
        , m_object(std::move(object))
    { }

    void redo() override
    {
        auto &objects = objectsOf(m_document->mutableReport(), m_where.page, m_where.band);
        // Inserting at the stored index rather than appending makes a redo after an undo reproduce
        // the same position.
        objects.insert(objects.begin() + m_where.index, m_object);
        m_document->notifyChanged(m_where);
    }

    void undo() override
    {
        auto &objects = objectsOf(m_document->mutableReport(), m_where.page, m_where.band);
        objects.erase(objects.begin() + m_where.index);
        m_document->notifyChanged({});
    }

private:
    TemplateDocument *m_document;
    ObjectRef m_where;
    ReportObject m_object;
};

class RemoveObjectCommand : public QUndoCommand
{
public:
    // Copies the object before it goes, so undo can put it back unchanged. removeObject has
    // already checked that WHERE names an object, so the dereference has something to read.
    RemoveObjectCommand(TemplateDocument *document, ObjectRef where, const QString &text)
        : QUndoCommand(text)
        , m_document(document)
        , m_where(where)
        , m_object(*document->object(where))
    { }

    void redo() override
    {
        auto &objects = objectsOf(m_document->mutableReport(), m_where.page, m_where.band);
        objects.erase(objects.begin() + m_where.index);
        m_document->notifyChanged({});
    }

    void undo() override
    {
        auto &objects = objectsOf(m_document->mutableReport(), m_where.page, m_where.band);
        objects.insert(objects.begin() + m_where.index, m_object);
        m_document->notifyChanged(m_where);
    }

private:
    TemplateDocument *m_document;
    ObjectRef m_where;
    ReportObject m_object;
};

// Moves one object within its band's drawing order; the band stays the same and only the index
// changes.
class ReorderObjectCommand : public QUndoCommand
{
public:
    ReorderObjectCommand(TemplateDocument *document, ObjectRef from, int to, const QString &text)
        : QUndoCommand(text)
        , m_document(document)
        , m_from(from)
        , m_to(to)
    { }

    void redo() override { move(m_from.index, m_to); }
    void undo() override { move(m_to, m_from.index); }

private:
    // Example: for objects [A, B, C] moved from 0 to 2, A is taken out, erase leaves [B, C] and
    // insert at 2 gives [B, C, A]. Undo runs move(2, 0), which gives back [A, B, C].
    void move(int from, int to)
    {
        auto &objects = objectsOf(m_document->mutableReport(), m_from.page, m_from.band);
        // The object is moved out before the erase, because erase shifts the later elements down
        // and the slot would then hold a different object.
        ReportObject object = std::move(objects[size_t(from)]);
        objects.erase(objects.begin() + from);
        objects.insert(objects.begin() + to, std::move(object));
        m_document->notifyChanged({m_from.page, m_from.band, to});
    }

    TemplateDocument *m_document;
    ObjectRef m_from;
    int m_to;
};

// Serves both adding and removing a band: INSERT picks which of add() and remove() acts as redo.
// The stored band includes its objects, so undoing a removal brings them back.
class InsertBandCommand : public QUndoCommand
{
public:
    InsertBandCommand(TemplateDocument *document, int page, int index, DataBand band, bool insert, const QString &text)
        : QUndoCommand(text)
        , m_document(document)
        , m_page(page)
        , m_index(index)
        , m_band(std::move(band))
        , m_insert(insert)
    { }

    void redo() override { m_insert ? add() : remove(); }
    void undo() override { m_insert ? remove() : add(); }

private:
    void add()
    {
        auto &bands = m_document->mutableReport().pages[size_t(m_page)].bands;
        bands.insert(bands.begin() + m_index, m_band);
        m_document->notifyChanged({});
    }
    void remove()
    {
        auto &bands = m_document->mutableReport().pages[size_t(m_page)].bands;
        bands.erase(bands.begin() + m_index);
        m_document->notifyChanged({});
    }

    TemplateDocument *m_document;
    int m_page;
    int m_index;
    DataBand m_band;
    bool m_insert;
};

// Builds a key for one object's place, such as "object:0:1:2" for page 0, band 1, index 2.
// mergeWith compares these keys, so edits of different objects never merge.
QString objectTarget(ObjectRef ref)
{
    return QStringLiteral("object:%1:%2:%3").arg(ref.page).arg(ref.band).arg(ref.index);
}

} // namespace

// Example: 12.3456 becomes 1234.56, rounds to 1235 and comes back as 12.35.
double roundMillimetres(double value)
{
    return std::round(value * 100.0) / 100.0;
}

TemplateDocument::TemplateDocument(QObject *parent)
    : QObject(parent)
{
    m_undo.setObjectName(QStringLiteral("undoStack"));
}

FontStyle TemplateDocument::defaultFont()
{
    FontStyle font;
    font.family = QStringLiteral("Arial");
    font.points = 10.0;
    font.bold = false;
    font.italic = false;
    font.charset = QStringLiteral("DEFAULT");
    font.colour = Qt::black;
    return font;
}

// All lengths are millimetres: a 210 × 297 sheet, 10 on each margin and a 50-high band.
ReportTemplate TemplateDocument::newTemplate()
{
    ReportTemplate report;
    report.script = QStringLiteral("begin\n\nend.");
    ReportPage page;
    page.settings.paperName = QStringLiteral("A4");
    page.settings.paper = QSizeF(210.0, 297.0);
    page.settings.orientation = PageOrientation::Portrait;
    page.settings.margins = QMarginsF(10.0, 10.0, 10.0, 10.0);
    DataBand band;
    band.name = QStringLiteral("MasterData1");
    band.dataset = QStringLiteral("frxDBDataset1");
    band.height = 50.0;
    band.filter = QStringLiteral("<frxDBDataset1.\"SEC\">='True'");
    page.bands.push_back(band);
    report.pages.push_back(page);
    return report;
}

// The history is cleared first. Its commands hold indices into the template being replaced and
// would write into the wrong objects if undone afterwards.
void TemplateDocument::reset(const ReportTemplate &report, const QString &path)
{
    m_undo.clear();
    m_report = report;
    m_path = path;
    // Marks the new state as the saved one, so isModified() is false until the next edit.
    m_undo.setClean();
    Q_EMIT pathChanged(m_path);
    notifyChanged({});
}

namespace {

// XML cannot hold control characters other than tab and line breaks, nor half a surrogate
// pair: said here, in the designer's words, before saving refuses the file. A text longer than a
// template may hold would not load again.
void checkText(const QString &text, const QString &where)
{
    // An empty result means that every character can be written.
    const QString character = TemplateFile::unwritableCharacter(text);
    if (!character.isEmpty())
        throw OrvaError(QStringLiteral("%1: metinde dosyaya yazılamayan bir karakter var (%2).").arg(where, character));
    // N line feeds make N + 1 lines, so a count equal to the limit already means one line too
    // many.
    if (text.size() > TemplateFile::longestText || text.count(QLatin1Char('\n')) >= TemplateFile::mostTextLines)
        throw OrvaError(QStringLiteral("%1: bir metin en çok %2 karakter ve %3 satır olabilir.")
                            .arg(where)
                            .arg(TemplateFile::longestText)
                            .arg(TemplateFile::mostTextLines));
}

// A box dragged or moved by keys farther than a template may hold would not load again.
void checkBox(const QRectF &box, const QString &where)
{
    const double limit = TemplateFile::largestLength;
    // Left and top are compared by their size because a box may start above or to the left of its
    // band.
    if (std::abs(box.left()) > limit || std::abs(box.top()) > limit || box.width() > limit || box.height() > limit)
        throw OrvaError(QStringLiteral("%1: konum ve boyut en çok %2 mm olabilir.").arg(where).arg(limit));
}

} // namespace

// Walks every band of every page and throws at the first problem, naming the band, or band.object,
// where it lies. Checks cover band filters, the texts of text, rich text and QR objects, every box
// and every picture's source.
void TemplateDocument::validate() const
{
    for (const ReportPage &page : m_report.pages) {
        for (const DataBand &band : page.bands) {
            checkText(band.filter, band.name);
            for (const ReportObject &object : band.objects) {
                const QString where = QStringLiteral("%1.%2").arg(band.name, object.name);
                checkBox(object.box, where);
                if (const auto *text = std::get_if<TextObject>(&object.content)) {
                    checkText(text->text, where);
                    checkText(text->dateFormat, where);
                }
                if (const auto *rich = std::get_if<RichTextObject>(&object.content)) {
                    for (const RichParagraph &paragraph : rich->paragraphs) {
                        for (const RichSpan &span : paragraph.spans)
                            checkText(span.text, where);
                    }
                }
                if (const auto *qr = std::get_if<QrCodeObject>(&object.content))
                    checkText(qr->expression, where);
                const auto *picture = std::get_if<PictureObject>(&object.content);
                if (!picture)
                    continue;
                // A field picture needs a dataset to take its field from; an embedded picture
                // needs its bytes.
                if (picture->isFieldPicture() ? picture->dataset.isEmpty() : picture->data.isEmpty())
                    throw OrvaError(QStringLiteral("%1.%2: resim için bir dosya ya da bir veri alanı seçilmeli.")
                                        .arg(band.name, object.name));
            }
        }
    }
}

void TemplateDocument::save(const QString &path)
{
    // Because the check comes first, a design that is refused throws before the file is touched,
    // and the path and modified state stay as they were.
    validate();
    TemplateFile::save(m_report, path);
    // Reached only when writing succeeded; a throw from TemplateFile::save leaves the document
    // modified.
    m_undo.setClean();
    if (m_path != path) {
        m_path = path;
        Q_EMIT pathChanged(m_path);
    }
}

// Returns null for any index out of range, negative ones included, so callers can pass a ref they
// have not checked.
const ReportObject *TemplateDocument::object(ObjectRef ref) const
{
    const DataBand *owner = band(ref.page, ref.band);
    if (!owner || ref.index < 0 || size_t(ref.index) >= owner->objects.size())
        return nullptr;
    return &owner->objects[size_t(ref.index)];
}

const DataBand *TemplateDocument::band(int page, int band) const
{
    if (page < 0 || size_t(page) >= m_report.pages.size())
        return nullptr;
    const auto &bands = m_report.pages[size_t(page)].bands;
    if (band < 0 || size_t(band) >= bands.size())
        return nullptr;
    return &bands[size_t(band)];
}

// Example: with prefix "Memo" and objects Memo3, Memo12 and MemoX, only the first two match. The
// highest number is 12, so the result is Memo13. Escaping makes any regular-expression characters
// in the prefix match literally.
QString TemplateDocument::uniqueName(const QString &prefix) const
{
    int highest = 0;
    const QRegularExpression pattern(QStringLiteral("^%1(\\d+)$").arg(QRegularExpression::escape(prefix)));
    for (const ReportPage &page : m_report.pages) {
        for (const DataBand &band : page.bands) {
            for (const ReportObject &object : band.objects) {
                const auto match = pattern.match(object.name);
                if (match.hasMatch())
                    highest = std::max(highest, match.captured(1).toInt());
            }
        }
    }
    // Numbering continues after the highest number rather than filling gaps, so Memo13 follows
    // Memo12 even when Memo1 is free.
    return prefix + QString::number(highest + 1);
}

// changed() always comes first, so a view has rebuilt from the new model before it selects the
// hinted object.
void TemplateDocument::notifyChanged(ObjectRef select, bool hint)
{
    Q_EMIT changed();
    if (hint)
        Q_EMIT selectionHint(select);
}

void TemplateDocument::setObject(ObjectRef ref, const ReportObject &value, int mergeKey, const QString &text)
{
    const ReportObject *current = object(ref);
    // A missing object or an unchanged value pushes nothing, so an edit that changes nothing
    // leaves no undo step.
    if (!current || *current == value)
        return;
    // The indices are copied into the lambda instead of a reference to the object. Any insert into
    // the band's vector may reallocate it, which would leave such a reference dangling.
    const int page = ref.page, band = ref.band, index = ref.index;
    m_undo.push(new ChangeValueCommand<ReportObject, ChangeObjectId>(
        this, objectTarget(ref),
        [page, band, index](ReportTemplate &report) -> ReportObject & {
            return objectsOf(report, page, band)[size_t(index)];
        },
        value, mergeKey, ref, text));
}

// Appends to the end of the band, so the new object draws above the others. Returns an invalid ref
// when the band does not exist.
ObjectRef TemplateDocument::insertObject(int page, int band, const ReportObject &value, const QString &text)
{
    const DataBand *owner = this->band(page, band);
    if (!owner)
        return {};
    const ObjectRef where {page, band, int(owner->objects.size())};
    m_undo.push(new InsertObjectCommand(this, where, value, text));
    return where;
}

void TemplateDocument::removeObject(ObjectRef ref)
{
    if (!object(ref))
        return;
    m_undo.push(new RemoveObjectCommand(this, ref, tr("Nesneyi sil")));
}

void TemplateDocument::reorderObject(ObjectRef ref, int newIndex, const QString &text)
{
    const DataBand *owner = band(ref.page, ref.band);
    // object(ref) is tested first and owner is used only after it, so owner is never null when its
    // size is read. Moving an object to its own index pushes nothing.
    if (!object(ref) || newIndex < 0 || size_t(newIndex) >= owner->objects.size() || newIndex == ref.index)
        return;
    m_undo.push(new ReorderObjectCommand(this, ref, newIndex, text));
}

// The page index is the merge target, so edits of two different pages never merge.
void TemplateDocument::setPageSettings(int page, const PageSettings &settings, int mergeKey)
{
    if (page < 0 || size_t(page) >= m_report.pages.size() || m_report.pages[size_t(page)].settings == settings)
        return;
    m_undo.push(new ChangeValueCommand<PageSettings, ChangePageId>(
        this, QStringLiteral("page:%1").arg(page),
        [page](ReportTemplate &report) -> PageSettings & { return report.pages[size_t(page)].settings; }, settings,
        mergeKey, {}, tr("Sayfa ayarları")));
}

void TemplateDocument::setBandSettings(int page, int band, const BandSettings &settings, int mergeKey)
{
    const DataBand *owner = this->band(page, band);
    if (!owner)
        return;
    // The settings are applied to a copy and the whole bands are compared, so an edit that changes
    // nothing pushes no command.
    DataBand after = *owner;
    after.name = settings.name;
    after.dataset = settings.dataset;
    after.height = settings.height;
    after.filter = settings.filter;
    if (after == *owner)
        return;
    // Only the settings travel in the command, so that a band edit never undoes object edits.
    using BandHeader = BandSettings;
    class BandCommand : public QUndoCommand
    {
    public:
        BandCommand(TemplateDocument *document, int page, int band, BandHeader after, int mergeKey)
            : QUndoCommand(TemplateDocument::tr("Bant ayarları"))
            , m_document(document)
            , m_page(page)
            , m_band(band)
            , m_after(std::move(after))
            , m_mergeKey(mergeKey)
        {
            // setBandSettings has checked that this band exists before the command is made.
            const DataBand &current = *document->band(page, band);
            m_before = {current.name, current.dataset, current.height, current.filter};
        }
        int id() const override { return m_mergeKey == TemplateDocument::NoMerge ? -1 : ChangeBandId; }
        bool mergeWith(const QUndoCommand *other) override
        {
            const auto *next = static_cast<const BandCommand *>(other);
            // Band edits merge by page and band index rather than by a target string.
            if (next->m_mergeKey != m_mergeKey || next->m_page != m_page || next->m_band != m_band)
                return false;
            m_after = next->m_after;
            setObsolete(m_before == m_after);
            return true;
        }
        void redo() override { apply(m_after); }
        void undo() override { apply(m_before); }

    private:
        void apply(const BandHeader &value)
        {
            DataBand &band = m_document->mutableReport().pages[size_t(m_page)].bands[size_t(m_band)];
            band.name = value.name;
            band.dataset = value.dataset;
            band.height = value.height;
            band.filter = value.filter;
            // Band settings leave the selection as it is.
            m_document->notifyChanged({}, false);
        }
        TemplateDocument *m_document;
        int m_page, m_band;
        BandHeader m_before, m_after;
        int m_mergeKey;
    };
    m_undo.push(new BandCommand(this, page, band, settings, mergeKey));
}

int TemplateDocument::insertBand(int page, const DataBand &band)
{
    if (page < 0 || size_t(page) >= m_report.pages.size())
        return -1;
    // New bands go at the end of the page. The returned index is where the band went, or -1 for a
    // missing page.
    const int index = int(m_report.pages[size_t(page)].bands.size());
    m_undo.push(new InsertBandCommand(this, page, index, band, true, tr("Bant ekle")));
    return index;
}

void TemplateDocument::removeBand(int page, int band)
{
    const DataBand *owner = this->band(page, band);
    if (!owner)
        return;
    // The whole band, objects included, is copied into the command before redo erases it.
    m_undo.push(new InsertBandCommand(this, page, band, *owner, false, tr("Bandı sil")));
}
