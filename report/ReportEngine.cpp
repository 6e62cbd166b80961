/*
 * Turns a template and its datasets into positioned page items. Each page's bands are first
 * compiled against a DataContext: the dataset is looked up and the filter, bracket texts and
 * expressions are bound. Then, for every row, the context is pointed at that row, the filter is
 * checked, and each object becomes a text, image or QR item at the band's offset. Bands stack down
 * the printable area and open a new sheet when they do not fit. The file also counts the slots a
 * sheet holds and builds the designer's data-free view. Errors are rethrown with the band name,
 * and the object name where there is one, in front of them.
 */
#include "ReportEngine.h"

#include "Expression.h"
#include "OrvaError.h"
#include "QrEncoder.h"
#include "TextLayout.h"

#include <cmath>
#include <optional>

namespace {

// Lengths are summed band after band; five 57.4 mm bands must still fit 287 mm.
constexpr double fitTolerance = 1e-6;

// Used as the prefix of error messages. For example, band "Cards" and object "Name" give
// "Cards.Name", and an empty object name gives just "Cards".
QString where(const QString &band, const QString &object)
{
    return object.isEmpty() ? band : QStringLiteral("%1.%2").arg(band, object);
}

// An object with its expressions bound to the datasets.
struct CompiledObject
{
    const ReportObject *object = nullptr;
    std::vector<BracketText> texts; // text: one; rich text: one per span
    std::optional<Expression> expression; // QR text or picture field
    QStringList fields; // what it reads, shared by every item it prepares

    // The last text it prepared and how that fitted: the same words in the same box fit the
    // same way, and most texts repeat on every card (the centre, the dates).
    struct LastFit
    {
        QStringList pieces; // the merged text, or each span's
        double fontScale = 1.0;
        TextFit fit = TextFit::Unmeasured;
        TextExtent overflow;
    };
    // There is a single slot per object, so a text that alternates between two values is fitted
    // again on every call.
    std::optional<LastFit> lastFit;
};

struct CompiledBand
{
    const DataBand *band = nullptr;
    const ReportDataset *dataset = nullptr;
    std::optional<Expression> filter;
    std::vector<CompiledObject> objects;
};

// Dataset and filter errors are prefixed with the band's name, and object errors with
// "band.object". Rich-text spans are compiled paragraph by paragraph, span by span. prepareObject
// walks them in that same order.
CompiledBand compileBand(const DataBand &band, const DataContext &context)
{
    CompiledBand compiled;
    compiled.band = &band;
    try {
        if (!band.dataset.isEmpty()) {
            compiled.dataset = context.find(band.dataset);
            if (!compiled.dataset)
                throw OrvaError(QStringLiteral("Bilinmeyen veri kümesi \"%1\"").arg(band.dataset));
        }
        // A filter holding only whitespace counts as none, so every row passes.
        if (!band.filter.trimmed().isEmpty())
            compiled.filter = Expression::compile(band.filter, context);
    } catch (const OrvaError &error) {
        throw OrvaError(QStringLiteral("%1: %2").arg(band.name, error.message()));
    }
    for (const ReportObject &object : band.objects) {
        CompiledObject item;
        item.object = &object;
        try {
            if (const auto *text = std::get_if<TextObject>(&object.content)) {
                item.texts.push_back(BracketText::compile(text->text, context));
            } else if (const auto *rich = std::get_if<RichTextObject>(&object.content)) {
                for (const RichParagraph &paragraph : rich->paragraphs) {
                    for (const RichSpan &span : paragraph.spans)
                        item.texts.push_back(BracketText::compile(span.text, context));
                }
            } else if (const auto *picture = std::get_if<PictureObject>(&object.content)) {
                // The field is read as the expression `dataset."field"`. For example,
                // frxDBDataset1 and Photo give `frxDBDataset1."Photo"`, so an unknown dataset or
                // field fails here, when the band is compiled.
                if (picture->isFieldPicture())
                    item.expression =
                        Expression::compile(QStringLiteral("%1.\"%2\"").arg(picture->dataset, picture->field), context);
            } else if (const auto *qr = std::get_if<QrCodeObject>(&object.content)) {
                item.expression = Expression::compile(qr->expression, context);
            }
        } catch (const OrvaError &error) {
            throw OrvaError(QStringLiteral("%1: %2").arg(where(band.name, object.name), error.message()));
        }
        // Fields are collected from every text in order, and each name is listed only once.
        for (const BracketText &text : item.texts) {
            for (const QString &field : text.fields()) {
                if (!item.fields.contains(field))
                    item.fields.append(field);
            }
        }
        // Picture and QR objects have no texts, so the list is simply their expression's fields.
        if (item.expression)
            item.fields = item.expression->fields();
        compiled.objects.push_back(std::move(item));
    }
    return compiled;
}

// Fits ITEM into its box as SHRINK allows, or measures whether it fits as designed: once, here,
// for every device and for the check before printing.
void fitText(TextItem &item, const ShrinkToFit &shrink)
{
    // When shrinking is off, the text is only measured, so its fit is still known before printing.
    if (shrink.enabled)
        TextLayout::shrinkToFit(item, shrink.minimumScale);
    else
        TextLayout::measureFit(item);
}

// Fits ITEM, made of PIECES, unless COMPILED fitted the same pieces last time.
void fitText(CompiledObject &compiled, TextItem &item, QStringList pieces, const ShrinkToFit &shrink)
{
    // Only the pieces are compared. The fonts, insets and box size come from the template and stay
    // the same between calls for the same object, while the band's origin only moves the box.
    if (compiled.lastFit && compiled.lastFit->pieces == pieces) {
        item.fontScale = compiled.lastFit->fontScale;
        item.fit = compiled.lastFit->fit;
        item.overflow = compiled.lastFit->overflow;
        return;
    }
    fitText(item, shrink);
    compiled.lastFit = CompiledObject::LastFit {std::move(pieces), item.fontScale, item.fit, item.overflow};
}

// A plain text's item, not yet fitted: one paragraph per line, so that every line keeps the
// object's alignment.
TextItem textItem(const ReportObject &object, const TextObject &text, QRectF box, const QString &merged)
{
    TextItem item;
    item.objectName = object.name;
    item.box = box;
    item.insets = text.insets;
    item.lineSpacing = text.lineSpacing;
    item.wordWrap = text.wordWrap;
    // Splitting on newlines means an empty text gives one empty paragraph, and "a\n" gives two
    // paragraphs, the last one empty. Each paragraph is a single run in the object's font.
    for (const QString &line : merged.split(QLatin1Char('\n'))) {
        TextParagraph paragraph;
        paragraph.text = line;
        paragraph.alignment = text.alignment;
        paragraph.runs.append({0, int(line.size()), text.font});
        item.paragraphs.append(paragraph);
    }
    return item;
}

// A rich text's item, not yet fitted, each span's text given by SPANTEXT in order.
template<typename SpanText>
TextItem richItem(const ReportObject &object, const RichTextObject &rich, QRectF box, SpanText spanText)
{
    TextItem item;
    item.objectName = object.name;
    item.box = box;
    item.insets = rich.insets;
    item.lineSpacing = rich.lineSpacing;
    for (const RichParagraph &source : rich.paragraphs) {
        TextParagraph paragraph;
        paragraph.alignment = source.alignment;
        for (const RichSpan &span : source.spans) {
            const QString value = spanText(span);
            // Each run starts at the paragraph's length so far. For example, spans "Ad: " and
            // "Ali" give the runs {0, 4} and {4, 3}.
            paragraph.runs.append({int(paragraph.text.size()), int(value.size()), span.font});
            paragraph.text += value;
        }
        item.paragraphs.append(paragraph);
    }
    return item;
}

PageItem prepareObject(CompiledObject &compiled, QPointF origin, const DataContext &context)
{
    const ReportObject &object = *compiled.object;
    const QRectF box = object.box.translated(origin);
    if (const auto *text = std::get_if<TextObject>(&object.content)) {
        const QString merged = compiled.texts.front().evaluate(context, text->dateFormat);
        TextItem item = textItem(object, *text, box, merged);
        // The merged text is the cache key, so two rows with the same merged text reuse one fit.
        fitText(compiled, item, {merged}, text->shrink);
        item.fields = compiled.fields;
        return item;
    }
    if (const auto *rich = std::get_if<RichTextObject>(&object.content)) {
        // The iterator moves forward once for each span richItem visits. This relies on
        // compileBand having pushed exactly one compiled text per span, in the same order.
        auto span = compiled.texts.begin();
        QStringList pieces;
        TextItem item = richItem(object, *rich, box, [&](const RichSpan &) {
            // Each evaluated span is kept as part of the cache key and is also returned as that
            // span's text.
            pieces.append((span++)->evaluate(context));
            return pieces.back();
        });
        fitText(compiled, item, std::move(pieces), rich->shrink);
        item.fields = compiled.fields;
        return item;
    }
    if (const auto *picture = std::get_if<PictureObject>(&object.content)) {
        ImageItem item;
        item.objectName = object.name;
        item.box = box;
        item.smooth = picture->smooth;
        item.opacity = picture->opacity;
        item.fields = compiled.fields;
        // Only a QByteArray value becomes encoded bytes. A null value, or one of any other type,
        // leaves both encoded and image empty.
        if (compiled.expression) {
            const QVariant value = compiled.expression->evaluate(context);
            if (value.typeId() == QMetaType::QByteArray)
                item.encoded = value.toByteArray();
        } else {
            item.image = picture->image;
        }
        return item;
    }
    // By elimination this is a QR code, and compileBand always set its expression. encodeQr throws
    // when the text is too long, and prepare adds the band and object name to that error.
    QrItem item;
    item.objectName = object.name;
    item.box = box;
    item.text = displayText(compiled.expression->evaluate(context));
    item.fields = compiled.fields;
    const QrSymbol symbol = encodeQr(item.text);
    item.modules = symbol.modules;
    item.dark = symbol.dark;
    return item;
}

} // namespace

// Joins the paragraphs with newlines, which reverses the split textItem makes on newlines.
QString TextItem::plainText() const
{
    QStringList lines;
    for (const TextParagraph &paragraph : paragraphs)
        lines.append(paragraph.text);
    return lines.join(QLatin1Char('\n'));
}

namespace ReportEngine {

// Only the first page counts. Bands without a dataset above the first repeating band use up room,
// and bands below it are ignored. For example, an A4 portrait page with 10 mm margins has 277 mm
// of printable height; a 20 mm band above a 57.4 mm card band leaves 257 mm, and floor(257 / 57.4)
// gives 4 slots. Without a repeating band the answer is 1.
int slotsPerPage(const ReportTemplate &report)
{
    if (report.pages.empty())
        return 1;
    const ReportPage &page = report.pages.front();
    double above = 0.0;
    for (const DataBand &band : page.bands) {
        if (band.dataset.isEmpty()) {
            above += band.height;
            continue;
        }
        const double room = page.settings.printableArea().height() - above;
        return std::max(1, int(std::floor((room + fitTolerance) / band.height)));
    }
    return 1;
}

PreparedReport prepare(const ReportTemplate &report, const ReportDatasets &datasets, const PrepareOptions &options)
{
    // The start slot is checked before any band is compiled, so a bad slot fails without any work
    // done.
    const int slots = slotsPerPage(report);
    if (options.startSlot < 1 || options.startSlot > slots)
        throw OrvaError(
            QStringLiteral("Başlangıç konumu %1 olamaz: bu şablonun sayfasında 1 ile %2 arasında konum var.")
                .arg(options.startSlot)
                .arg(slots));

    PreparedReport prepared;
    DataContext context(datasets);
    // Slots left empty on the first sheet, before the first band that repeats.
    int slotsToSkip = options.startSlot - 1;

    for (const ReportPage &page : report.pages) {
        // Every band on the page is compiled before any row is printed, so an unknown dataset or a
        // syntax error fails before any items are made.
        std::vector<CompiledBand> bands;
        for (const DataBand &band : page.bands)
            bands.push_back(compileBand(band, context));

        const QRectF printable = page.settings.printableArea();
        // Each template page opens a new sheet, even when the previous sheet has room left.
        prepared.pages.push_back({page.settings.pageSize(), {}, {}});
        double used = 0.0;

        for (CompiledBand &band : bands) {
            // A band without a dataset runs once, and the context's rows are left as they are.
            const int rows = band.dataset ? band.dataset->rowCount() : 1;
            for (int row = 0; row < rows; ++row) {
                // The row is set before the filter runs, so the filter reads the row being
                // printed.
                if (band.dataset)
                    context.setRow(band.dataset, row);
                try {
                    if (band.filter && !band.filter->isTrue(context))
                        continue;
                } catch (const OrvaError &error) {
                    throw OrvaError(QStringLiteral("%1: %2").arg(band.band->name, error.message()));
                }
                // Skipped slots are added when the first row passes the filter, so rows the filter
                // drops take up no slot. For example, start slot 3 with 57.4 mm cards moves the
                // first card down by 114.8 mm.
                if (band.dataset && slotsToSkip > 0) {
                    used += slotsToSkip * band.band->height;
                    slotsToSkip = 0;
                }
                // A band taller than the page still prints, alone on its page.
                if (used > 0.0 && printable.height() - used + fitTolerance < band.band->height) {
                    prepared.pages.push_back({page.settings.pageSize(), {}, {}});
                    used = 0.0;
                }
                const QPointF origin = printable.topLeft() + QPointF(0.0, used);
                PreparedPage &target = prepared.pages.back();
                // The record holds the band's name, its dataset's name, its row (-1 for a band
                // that prints once), the index of its first item and its object count. The band's
                // items are therefore the object-count items that start at that index.
                target.bands.push_back({band.band->name, band.dataset ? band.dataset->name() : QString(),
                                        band.dataset ? row : -1, int(target.items.size()), int(band.objects.size())});
                for (CompiledObject &object : band.objects) {
                    try {
                        target.items.push_back(prepareObject(object, origin, context));
                    } catch (const OrvaError &error) {
                        throw OrvaError(
                            QStringLiteral("%1: %2").arg(where(band.band->name, object.object->name), error.message()));
                    }
                }
                used += band.band->height;
            }
            // The row goes back to 0, so later bands and pages that read this dataset see its
            // first row.
            if (band.dataset)
                context.setRow(band.dataset, 0);
            // Only the first page's first repeating band starts at a later slot.
            if (band.dataset)
                slotsToSkip = 0;
        }
        // Only the first template page honours the start slot.
        slotsToSkip = 0;
    }
    // An empty template still yields one blank sheet of the default page size.
    if (prepared.pages.empty())
        prepared.pages.push_back({PageSettings().pageSize(), {}, {}});
    return prepared;
}

// Running sums of band heights from the top of the printable area. For example, a 10 mm top margin
// with bands of 20 mm and 57.4 mm gives tops of 10 and 30.
std::vector<double> designBandTops(const ReportPage &page)
{
    std::vector<double> tops;
    double top = page.settings.printableArea().top();
    for (const DataBand &band : page.bands) {
        tops.push_back(top);
        top += band.height;
    }
    return tops;
}

// Every band is placed once, even past the bottom of the sheet, and no dataset is read. Texts that
// do not shrink are left unfitted here.
PreparedPage designPage(const ReportPage &page)
{
    PreparedPage prepared {page.settings.pageSize(), {}, {}};
    const double left = page.settings.printableArea().left();
    const std::vector<double> tops = designBandTops(page);
    for (size_t b = 0; b < page.bands.size(); ++b) {
        const QPointF origin(left, tops[b]);
        for (const ReportObject &object : page.bands[b].objects) {
            const QRectF box = object.box.translated(origin);
            // A text that may shrink shows at the size it would print.
            if (const auto *text = std::get_if<TextObject>(&object.content)) {
                TextItem item = textItem(object, *text, box, text->text);
                if (text->shrink.enabled)
                    fitText(item, text->shrink);
                prepared.items.push_back(item);
            } else if (const auto *rich = std::get_if<RichTextObject>(&object.content)) {
                TextItem item = richItem(object, *rich, box, [](const RichSpan &span) { return span.text; });
                if (rich->shrink.enabled)
                    fitText(item, rich->shrink);
                prepared.items.push_back(item);
            } else if (const auto *picture = std::get_if<PictureObject>(&object.content)) {
                ImageItem item;
                item.objectName = object.name;
                item.box = box;
                item.smooth = picture->smooth;
                item.opacity = picture->opacity;
                if (!picture->isFieldPicture())
                    item.image = picture->image;
                prepared.items.push_back(item);
            } else if (const auto *qr = std::get_if<QrCodeObject>(&object.content)) {
                QrItem item;
                item.objectName = object.name;
                item.box = box;
                // The code is built from the expression's source text, not from a value, so the
                // designer shows a code even when no data is present.
                item.text = qr->expression;
                try {
                    const QrSymbol symbol = encodeQr(item.text);
                    item.modules = symbol.modules;
                    item.dark = symbol.dark;
                } catch (const OrvaError &) {
                    // Too long for a code: the designer shows the empty box.
                }
                prepared.items.push_back(item);
            }
        }
    }
    return prepared;
}

} // namespace ReportEngine
