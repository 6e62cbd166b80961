/*
 * Builds the four standard report templates (a sheet of identity cards and three certificates) as
 * in-memory ReportTemplate values, each a single A4 page holding one data band that prints only
 * ticked trainees. Small helpers turn a name, a box in millimetres and content into ReportObjects:
 * plain text, centred text, rich text and fixed pictures. Certificate gathers the objects and
 * fonts the three certificates share, and each certificate function adds the captions and boxes
 * that differ. all() lists the layouts, fileName() gives each one's .fr3 name, and build()
 * dispatches to its builder, which embeds the encoded pictures it is given.
 */
#include "StandardLayouts.h"

#include <QImage>

namespace StandardLayouts {

namespace {

const QString arial = QStringLiteral("Arial");
const QString times = QStringLiteral("Times New Roman");
// Charset name for the certificate fonts that ask for it; every other font keeps DEFAULT.
const QString turkish = QStringLiteral("TURKISH");

// The templates' own selection: only ticked trainees print.
const QString tickedOnly = QStringLiteral("<frxDBDataset1.\"SEC\">='True'");
// An empty begin…end. block, given by report() to every template as its script.
const QString emptyScript = QStringLiteral("begin\n\nend.");

// Bundles the arguments into a FontStyle; for example font(arial, 5.0, true) gives bold, upright 5
// pt Arial with the DEFAULT charset.
FontStyle font(const QString &family, double points, bool bold, bool italic = false,
               const QString &charset = QStringLiteral("DEFAULT"))
{
    FontStyle style;
    style.family = family;
    style.points = points;
    style.bold = bold;
    style.italic = italic;
    style.charset = charset;
    return style;
}

// Callers brace-initialise this positionally, as in {TextAlignment::Centre, 0.4, {}, true}, so
// reordering the fields would silently change every such call.
struct TextOptions
{
    TextAlignment alignment = TextAlignment::Left;
    double lineSpacing = 0.5;
    QString dateFormat;
    bool shrink = false;
};

// Fields whose values can be long (names, the centre, links, document numbers) shrink to stay
// in their boxes; what fits prints at its designed size.
ShrinkToFit shrinking()
{
    // Only the switch is set; the other ShrinkToFit settings keep their defaults.
    ShrinkToFit shrink;
    shrink.enabled = true;
    return shrink;
}

ReportObject text(const QString &name, QRectF box, const QString &content, const FontStyle &style,
                  const TextOptions &options = {})
{
    TextObject object;
    object.text = content;
    object.font = style;
    object.alignment = options.alignment;
    object.lineSpacing = options.lineSpacing;
    object.dateFormat = options.dateFormat;
    if (options.shrink)
        object.shrink = shrinking();
    return {name, box, object};
}

// Same as text() with centred alignment, the default 0.5 spacing and no date format.
ReportObject centred(const QString &name, QRectF box, const QString &content, const FontStyle &style,
                     bool shrink = false)
{
    return text(name, box, content, style, {TextAlignment::Centre, 0.5, {}, shrink});
}

// data keeps the encoded bytes as given and image holds their decoded form; if QImage::fromData
// cannot decode them, image is null while data is still set.
ReportObject fixedPicture(const QString &name, QRectF box, const QByteArray &data, bool smooth)
{
    PictureObject picture;
    picture.data = data;
    picture.image = QImage::fromData(data);
    picture.smooth = smooth;
    return {name, box, picture};
}

// Wraps all the spans in one paragraph with the given alignment.
ReportObject rich(const QString &name, QRectF box, TextAlignment alignment, QList<RichSpan> spans, bool shrink = false)
{
    RichTextObject object;
    object.paragraphs.append({alignment, std::move(spans)});
    if (shrink)
        object.shrink = shrinking();
    return {name, box, object};
}

// Every template's page is A4, 210 × 297 mm, with one band named MasterData1 over frxDBDataset1
// that is filtered by tickedOnly. Only orientation, margins, band height and the objects vary: the
// cards use portrait with 10/5 mm margins, and the certificates use landscape with 10 mm margins
// and a 185 mm band.
ReportPage page(PageOrientation orientation, QMarginsF margins, double bandHeight, std::vector<ReportObject> objects)
{
    ReportPage page;
    page.settings.paperName = QStringLiteral("A4");
    page.settings.paper = QSizeF(210.0, 297.0);
    page.settings.orientation = orientation;
    page.settings.margins = margins;
    DataBand band;
    band.name = QStringLiteral("MasterData1");
    band.dataset = QStringLiteral("frxDBDataset1");
    band.height = bandHeight;
    band.filter = tickedOnly;
    band.objects = std::move(objects);
    page.bands.push_back(std::move(band));
    return page;
}

// Gives the single page an empty script.
ReportTemplate report(ReportPage page)
{
    ReportTemplate report;
    report.script = emptyScript;
    report.pages.push_back(std::move(page));
    return report;
}

// The background picture covers 190 × 88 mm from the band's corner, and the per-trainee fields are
// placed over it using the Card positions. Trainee values come from frxDBDataset1, while the
// course name and the director lines come from frxDBDataset2. Both dates print as dd.mm.yyyy, and
// names, document numbers, the centre and the link shrink to fit their boxes.
ReportTemplate identityCards(const Pictures &pictures)
{
    using namespace Card;
    // Every value is bold Arial; only the expiry date uses the smaller size.
    const FontStyle value = font(arial, valuePoints, true);
    const FontStyle small = font(arial, expiryPoints, true);
    // Left-aligned, default spacing, no date format, shrinking.
    const TextOptions shrinks {TextAlignment::Left, 0.5, {}, true};
    return report(
        page(PageOrientation::Portrait, QMarginsF(10.0, 5.0, 10.0, 5.0), bandHeight,
             {fixedPicture(QStringLiteral("Picture1"), QRectF(0.0, 0.0, 190.0, 88.0), pictures.cardBackground, true),
              text(QStringLiteral("Memo1"), QRectF(valueLeft, tcTop, 25.0, 4.0),
                   QStringLiteral("[frxDBDataset1.\"TC\"]"), value),
              text(QStringLiteral("Memo2"), QRectF(valueLeft, nameTop, 47.0, 5.0),
                   QStringLiteral("[frxDBDataset1.\"ISIM\"]"), value, shrinks),
              {QStringLiteral("Barcode2D2"), QRectF(qrLeft, qrTop, qrSide, qrSide),
               QrCodeObject {QStringLiteral("<frxDBDataset1.\"DOGRULAMAKODU\">")}},
              text(QStringLiteral("Memo3"), QRectF(valueLeft, documentNumberTop, 44.0, 5.0),
                   QStringLiteral("[frxDBDataset1.\"SERTIFIKANO\"]"), value, shrinks),
              text(QStringLiteral("Memo4"), QRectF(valueLeft, issueDateTop, 45.0, 5.0),
                   QStringLiteral("[frxDBDataset1.\"VERTARIH\"]"), value,
                   {TextAlignment::Left, 0.5, QStringLiteral("dd.mm.yyyy")}),
              text(QStringLiteral("Memo5"), QRectF(expiryLeft, expiryTop, 34.0, 5.0),
                   QStringLiteral("[frxDBDataset1.\"GECTARIH\"]"), small,
                   {TextAlignment::Left, 0.5, QStringLiteral("dd.mm.yyyy")}),
              [] {
                  // Unlike the fixed pictures, the photo embeds no bytes; it is bound to each
                  // record's RESIM field.
                  PictureObject photo;
                  photo.dataset = QStringLiteral("frxDBDataset1");
                  photo.field = QStringLiteral("RESIM");
                  photo.smooth = true;
                  return ReportObject {QStringLiteral("Picture2"), QRectF(photoLeft, photoTop, photoWidth, photoHeight),
                                       photo};
              }(),
              text(QStringLiteral("Memo8"), QRectF(directorLeft, directorTop, directorWidth, 8.0),
                   QStringLiteral("[frxDBDataset2.\"IL_SAG_MUD1\"]\n[frxDBDataset2.\"IL_SAG_MUD2\"]\n"
                                  "[frxDBDataset2.\"IL_SAG_MUD3\"]"),
                   font(arial, 5.0, true), {TextAlignment::Centre, 0.4, {}, true}),
              text(QStringLiteral("Memo7"), QRectF(valueLeft, centreTop, 50.0, 5.0),
                   QStringLiteral("[frxDBDataset2.\"KURS_ADI\"]"), font(arial, centrePoints, true), shrinks),
              text(QStringLiteral("Memo9"), QRectF(linkLeft, linkTop, linkWidth, linkHeight),
                   QStringLiteral("[frxDBDataset1.\"DOGRULAMAKODU\"]"), font(arial, 5.0, false), shrinks)}));
}

// Builds a FormatDateTime expression for one frxDBDataset1 field. For example, "GECTARIH" gives
// [FormatDateTime ('dd"/"mm"/"yyyy', <frxDBDataset1."GECTARIH">)], with the slashes quoted so the
// format writes them literally.
QString formattedDate(const char *field)
{
    return QStringLiteral("[FormatDateTime ('dd\"/\"mm\"/\"yyyy', <frxDBDataset1.\"%1\">)]").arg(QLatin1String(field));
}

// What the three certificates share; the caller adds the objects that differ.
struct Certificate
{
    // All four fonts are 12 pt italic Times New Roman; the turkish ones differ only in carrying
    // the TURKISH charset.
    FontStyle plainItalic = font(times, 12.0, false, true);
    FontStyle boldItalic = font(times, 12.0, true, true);
    FontStyle turkishItalic = font(times, 12.0, false, true, turkish);
    FontStyle turkishBoldItalic = font(times, 12.0, true, true, turkish);

    // Rich spans use the DEFAULT-charset fonts, even for Turkish text.
    RichSpan normal(const QString &text) const { return {text, plainItalic}; }
    RichSpan bold(const QString &text) const { return {text, boldItalic}; }

    // The frame sits 14 mm in from the band's left edge and is not smoothed, unlike the card
    // background.
    ReportObject frame(const Pictures &pictures) const
    {
        return fixedPicture(QStringLiteral("Picture1"), QRectF(14.0, 0.0, 250.0, 173.0), pictures.certificateFrame,
                            false);
    }
    ReportObject heading() const
    {
        // −2.06375 mm, i.e. −7.8 px at 96 dpi, as the file stores it: lines stand closer than the
        // font's own line height.
        return text(QStringLiteral("Memo1"), QRectF(32.0, 30.0, 214.0, 25.0),
                    QStringLiteral("T.C.\n\nİSTANBUL VALİLİĞİ\n\nİL SAĞLIK MÜDÜRLÜĞÜ"),
                    font(times, 12.0, true, false, turkish), {TextAlignment::Centre, -2.06375, {}});
    }
    // Spans 32 to 246 mm across, the same width as the heading, so both centre on one axis.
    ReportObject title(const QString &caption) const
    {
        return centred(QStringLiteral("Memo2"), QRectF(32.0, 78.0, 214.0, 5.0), caption, turkishBoldItalic);
    }
    // "Sayın" followed by two spaces, then the trainee's name in bold; the box shrinks long names
    // to fit.
    ReportObject greeting() const
    {
        return rich(QStringLiteral("Rich1"), QRectF(32.0, 89.0, 214.0, 5.0), TextAlignment::Centre,
                    {normal(QStringLiteral("Sayın  ")), bold(QStringLiteral("[frxDBDataset1.\"ISIM\"]"))}, true);
    }
    // The box is 200 × 18 mm, justified and shrinking, so a long provider name or date range is
    // squeezed to fit rather than overflowing.
    ReportObject body(QList<RichSpan> spans) const
    {
        return rich(QStringLiteral("Rich2"), QRectF(37.0, 101.0, 200.0, 18.0), TextAlignment::Justify, std::move(spans),
                    true);
    }
    ReportObject directorate(const QString &name, QRectF box) const
    {
        return centred(name, box, QStringLiteral("İl Sağlık Müdürlüğü"), turkishBoldItalic);
    }
    // For example, "MESUL_MUDUR" gives [frxDBDataset2."MESUL_MUDUR"], centred in turkish italic
    // and shrinking.
    ReportObject accountLine(const QString &name, QRectF box, const char *field) const
    {
        return centred(name, box, QStringLiteral("[frxDBDataset2.\"%1\"]").arg(QLatin1String(field)), turkishItalic,
                       true);
    }
    // Placed at y = 173, just below the 173 mm frame, and 277 mm wide: the 297 mm landscape width
    // minus the two 10 mm margins.
    ReportObject verification() const
    {
        return centred(QStringLiteral("Memo9"), QRectF(0.0, 173.0, 277.0, 5.0),
                       QStringLiteral("Belgeyi Doğrulamak için:: [frxDBDataset1.\"DOGRULAMAKODU\"]"),
                       font(times, 8.0, false), true);
    }
    // Bold italic with the DEFAULT charset; it shrinks long numbers within 76 mm.
    ReportObject documentNumber() const
    {
        return text(QStringLiteral("Memo10"), QRectF(37.0, 60.0, 76.0, 5.0),
                    QStringLiteral("Belge No :  [frxDBDataset1.\"SERTIFIKANO\"]"), boldItalic,
                    {TextAlignment::Left, 0.5, {}, true});
    }
    // One bold span holding both the label and the formatted GECTARIH date; this box does not
    // shrink.
    ReportObject validity() const
    {
        return rich(QStringLiteral("Rich3"), QRectF(37.0, 67.0, 125.0, 5.0), TextAlignment::Left,
                    {bold(QStringLiteral("Belge Geçerlilik Tarihi :  ") + formattedDate("GECTARIH"))});
    }
    // The object name is fixed as Picture2 while the box varies per certificate; watermark() below
    // does the same with Picture3.
    ReportObject logo(const Pictures &pictures, QRectF box) const
    {
        return fixedPicture(QStringLiteral("Picture2"), box, pictures.logo, false);
    }
    ReportObject watermark(const Pictures &pictures, QRectF box) const
    {
        return fixedPicture(QStringLiteral("Picture3"), box, pictures.watermark, false);
    }

    // Gives start " - " end, followed by two spaces so the next normal span stays apart from the
    // bold dates.
    QString trainingDates() const
    {
        return formattedDate("EGITIMBASTAR") + QStringLiteral(" - ") + formattedDate("EGITIMBITTAR")
            + QStringLiteral("  ");
    }

    // Wraps the objects in a landscape page with 10 mm margins and a 185 mm band, which fits
    // within the 190 mm left between the margins.
    ReportTemplate report(std::vector<ReportObject> objects) const
    {
        return StandardLayouts::report(
            page(PageOrientation::Landscape, QMarginsF(10.0, 10.0, 10.0, 10.0), 185.0, std::move(objects)));
    }
};

// The provider expression reads KURS_ADI from frxDBDataset2, inside square brackets around angle
// brackets.
const QString courseProvider = QStringLiteral("[<frxDBDataset2.\"KURS_ADI\">]");

// Signatures sit in two columns: Mesul Müdür with MESUL_MUDUR on the left, and the directorate
// caption with the three IL_SAG_MUD lines on the right.
ReportTemplate firstAiderCertificate(const Pictures &pictures)
{
    const Certificate c;
    return c.report(
        {c.frame(pictures), c.heading(), c.title(QStringLiteral("İLKYARDIMCI BELGESİ")), c.greeting(),
         c.body({c.normal(QStringLiteral("İlkyardım Yönetmeliği kapsamında  ")), c.bold(c.trainingDates()),
                 c.normal(QStringLiteral("tarihleri arasında ")), c.bold(courseProvider),
                 c.normal(QStringLiteral("  tarafından düzenlenen   ")),
                 c.bold(QStringLiteral("İLKYARDIM EĞİTİMİ  +  OED   ")),
                 c.normal(QStringLiteral("programını başarı ile bitirerek ")), c.bold(QStringLiteral("İLKYARDIMCI")),
                 c.normal(QStringLiteral(" olmaya hak kazanmıştır."))}),
         centred(QStringLiteral("Memo3"), QRectF(56.0, 121.0, 30.0, 5.0), QStringLiteral("Mesul Müdür"),
                 c.turkishBoldItalic),
         c.accountLine(QStringLiteral("Memo4"), QRectF(33.0, 127.0, 76.0, 5.0), "MESUL_MUDUR"),
         c.directorate(QStringLiteral("Memo5"), QRectF(181.0, 121.0, 54.0, 5.0)),
         c.accountLine(QStringLiteral("Memo6"), QRectF(176.0, 127.0, 64.0, 5.0), "IL_SAG_MUD1"),
         c.accountLine(QStringLiteral("Memo7"), QRectF(176.0, 132.0, 64.0, 5.0), "IL_SAG_MUD2"),
         c.accountLine(QStringLiteral("Memo8"), QRectF(176.0, 137.0, 64.0, 5.0), "IL_SAG_MUD3"), c.verification(),
         c.documentNumber(), c.validity(), c.logo(pictures, QRectF(44.0, 26.0, 27.0, 19.0)),
         c.watermark(pictures, QRectF(83.0, 34.0, 118.0, 113.0))});
}

// Signatures sit in three columns: the trainer caption with EGITIMCI on the left, the directorate
// with the IL_SAG_MUD lines in the middle, and Mesul Müdür with MESUL_MUDUR on the right.
ReportTemplate refresherCertificate(const Pictures &pictures)
{
    const Certificate c;
    return c.report(
        {c.frame(pictures), c.heading(), c.title(QStringLiteral("İLKYARDIMCI BELGESİ")), c.greeting(),
         c.body({c.normal(QStringLiteral("İlkyardım Yönetmeliği kapsamında  ")), c.bold(c.trainingDates()),
                 c.normal(QStringLiteral("tarihleri arasında, ")), c.bold(courseProvider),
                 c.normal(QStringLiteral("  tarafından düzenlenen ")),
                 c.bold(QStringLiteral("İLKYARDIM GÜNCELLEME + OED ")),
                 c.normal(QStringLiteral("eğitim programına katılarak ilkyardımcı belgesi süresi uzatılmıştır."))}),
         centred(QStringLiteral("Memo3"), QRectF(54.0, 121.0, 30.0, 5.0), QStringLiteral("Eğitimci"),
                 c.turkishBoldItalic),
         c.accountLine(QStringLiteral("Memo4"), QRectF(173.0, 127.0, 62.0, 5.0), "MESUL_MUDUR"),
         centred(QStringLiteral("Memo5"), QRectF(177.0, 121.0, 54.0, 5.0), QStringLiteral("Mesul Müdür"),
                 c.turkishBoldItalic),
         c.accountLine(QStringLiteral("Memo6"), QRectF(107.0, 127.0, 64.0, 5.0), "IL_SAG_MUD1"),
         c.accountLine(QStringLiteral("Memo7"), QRectF(107.0, 132.0, 64.0, 5.0), "IL_SAG_MUD2"),
         c.accountLine(QStringLiteral("Memo8"), QRectF(107.0, 137.0, 64.0, 5.0), "IL_SAG_MUD3"), c.verification(),
         c.documentNumber(), c.validity(), c.directorate(QStringLiteral("Memo11"), QRectF(113.0, 121.0, 52.0, 5.0)),
         centred(QStringLiteral("Memo12"), QRectF(36.0, 127.0, 66.0, 5.0),
                 QStringLiteral("[frxDBDataset1.\"EGITIMCI\"]"), c.plainItalic, true),
         c.logo(pictures, QRectF(43.0, 26.0, 36.0, 20.0)), c.watermark(pictures, QRectF(91.0, 34.0, 97.0, 102.0))});
}

// Prints a single training date followed by "tarihinde" and adds no validity line, unlike the
// other two certificates.
ReportTemplate aedCertificate(const Pictures &pictures)
{
    const Certificate c;
    return c.report(
        {c.frame(pictures), c.heading(),
         c.title(QStringLiteral("OTOMATİK EKSTERNAL DEFİBRİLATÖR (OED) EĞİTİM BELGESİ")), c.greeting(),
         c.body({c.normal(QStringLiteral("İlkyardım Yönetmeliği kapsamında  ")),
                 c.bold(formattedDate("EGITIMBASTAR") + QStringLiteral(" ")), c.normal(QStringLiteral("tarihinde, ")),
                 c.bold(courseProvider), c.normal(QStringLiteral("  tarafından düzenlenen   ")),
                 c.bold(QStringLiteral("OTOMATİK EKSTERNAL DEFİBRİLATÖR EĞİTİMİ  ")),
                 c.normal(QStringLiteral("programını başarı ile tamamlamıştır."))}),
         centred(QStringLiteral("Memo3"), QRectF(56.0, 121.0, 30.0, 5.0), QStringLiteral("Mesul Müdür"),
                 c.turkishBoldItalic),
         c.accountLine(QStringLiteral("Memo4"), QRectF(33.0, 127.0, 76.0, 5.0), "MESUL_MUDUR"),
         c.directorate(QStringLiteral("Memo5"), QRectF(181.0, 121.0, 54.0, 5.0)),
         c.accountLine(QStringLiteral("Memo6"), QRectF(176.0, 127.0, 64.0, 5.0), "IL_SAG_MUD1"),
         c.accountLine(QStringLiteral("Memo7"), QRectF(176.0, 132.0, 64.0, 5.0), "IL_SAG_MUD2"),
         c.accountLine(QStringLiteral("Memo8"), QRectF(176.0, 137.0, 64.0, 5.0), "IL_SAG_MUD3"), c.verification(),
         c.documentNumber(), c.logo(pictures, QRectF(49.0, 25.0, 38.0, 22.0)),
         c.watermark(pictures, QRectF(85.0, 32.0, 113.0, 108.0))});
}

} // namespace

// Built once on first call; the order of this list is the order in which callers iterate the
// layouts.
const QList<Layout> &all()
{
    static const QList<Layout> layouts = {Layout::IdentityCards, Layout::FirstAiderCertificate,
                                          Layout::RefresherCertificate, Layout::AedCertificate};
    return layouts;
}

// A value outside the four cases falls through to an empty string.
QString fileName(Layout layout)
{
    switch (layout) {
    case Layout::IdentityCards:
        return QStringLiteral("Kimlik Kartı.fr3");
    case Layout::FirstAiderCertificate:
        return QStringLiteral("İlkyardımcı Belgesi.fr3");
    case Layout::RefresherCertificate:
        return QStringLiteral("İlkyardımcı Güncelleme Belgesi.fr3");
    case Layout::AedCertificate:
        return QStringLiteral("OED Eğitim Belgesi.fr3");
    }
    return {};
}

// A value outside the four cases yields a default-constructed ReportTemplate.
ReportTemplate build(Layout layout, const Pictures &pictures)
{
    switch (layout) {
    case Layout::IdentityCards:
        return identityCards(pictures);
    case Layout::FirstAiderCertificate:
        return firstAiderCertificate(pictures);
    case Layout::RefresherCertificate:
        return refresherCertificate(pictures);
    case Layout::AedCertificate:
        return aedCertificate(pictures);
    }
    return {};
}

} // namespace StandardLayouts
