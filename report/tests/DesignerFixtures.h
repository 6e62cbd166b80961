/*
 * Builds report templates and pictures in memory for the designer and round-trip tests, using
 * encode and qr from PrintFixtures. cardLayout makes a single A4 page whose one data band holds a
 * drawn background, text memos, a QR code and a photo bound to a field. everyKind starts from that
 * sheet and adds a second page, with uncommon paper, margins and two more bands, so a template
 * written and read back must keep every kind of object and every non-default setting.
 * programTemplates lists the .fr3 files of the program folder so tests can open real templates.
 */
#pragma once

// Templates for the designer and round-trip tests: a card sheet laid out like the centre's
// identity cards, and a template with every kind of object and every setting away from its
// default.

#include "PrintFixtures.h"
#include "ReportTemplate.h"
#include "TemplateFile.h"

#include <QDir>
#include <QFileInfo>

namespace DesignerFixtures {

using namespace PrintFixtures;

// Draws a card-sheet background 1272 by 370 pixels: two rounded frames side by side, five ruled
// lines and a box in the left card, returned as JPEG bytes at encode's default quality of 90.
inline QByteArray cardBackground()
{
    // RGB32 has no alpha channel, which suits JPEG, since JPEG cannot store one.
    QImage image(1272, 370, QImage::Format_RGB32);
    image.fill(QColor(236, 242, 250));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(40, 90, 160), 4));
    painter.drawRoundedRect(QRectF(8, 6, 570, 356), 24, 24);
    painter.drawRoundedRect(QRectF(640, 6, 570, 356), 24, 24);
    painter.setPen(QPen(QColor(120, 130, 140), 2));
    for (int y : {165, 200, 236, 271, 307})
        painter.drawLine(210, y, 520, y);
    painter.drawRect(QRectF(440, 16, 110, 135));
    // The painter is ended before encoding, so every stroke is in the image that gets saved.
    painter.end();
    return encode(image, "JPEG");
}

// Unlike PrintFixtures::text, this sets the font family to Arial and can carry a date format; when
// dateFormat is omitted it stays an empty string.
inline ReportObject memo(const QString &name, QRectF box, const QString &content, double points, bool bold,
                         const QString &dateFormat = {})
{
    TextObject text;
    text.text = content;
    text.font.family = QStringLiteral("Arial");
    text.font.points = points;
    text.font.bold = bold;
    text.dateFormat = dateFormat;
    return {name, box, text};
}

// A sheet of five cards: A4 portrait, margins 10/5, one 57.4 mm band over the ticked trainees.
inline ReportTemplate cardLayout()
{
    ReportTemplate report;
    report.script = QStringLiteral("begin\n\nend.");
    ReportPage page;
    // QMarginsF takes left, top, right and bottom, so this is 10 mm at the sides and 5 mm at the
    // top and bottom.
    page.settings.margins = QMarginsF(10, 5, 10, 5);
    DataBand band;
    band.name = QStringLiteral("MasterData1");
    band.dataset = QStringLiteral("frxDBDataset1");
    band.height = 57.4;
    // Only rows whose SEC value compares equal to 'True' pass; the filter tests show a row with
    // SEC never set is dropped too.
    band.filter = QStringLiteral("<frxDBDataset1.\"SEC\">='True'");
    PictureObject background;
    background.data = cardBackground();
    // The bytes and the decoded image come from the same data, so both fields describe one
    // picture.
    background.image = QImage::fromData(background.data);
    background.smooth = true;
    band.objects.push_back({QStringLiteral("Picture1"), QRectF(0, 0, 190, 88), background});
    band.objects.push_back(
        memo(QStringLiteral("Memo1"), QRectF(33, 24, 25, 4), QStringLiteral("[frxDBDataset1.\"TC\"]"), 7, true));
    band.objects.push_back(
        memo(QStringLiteral("Memo2"), QRectF(33, 29.5, 47, 5), QStringLiteral("[frxDBDataset1.\"ISIM\"]"), 7, true));
    band.objects.push_back(qr(QStringLiteral("Barcode2D2"), QRectF(106, 35, 14.2, 14.2),
                              QStringLiteral("<frxDBDataset1.\"DOGRULAMAKODU\">")));
    band.objects.push_back(memo(QStringLiteral("Memo3"), QRectF(33, 35, 44, 5),
                                QStringLiteral("[frxDBDataset1.\"SERTIFIKANO\"]"), 7, true));
    band.objects.push_back(memo(QStringLiteral("Memo4"), QRectF(33, 40.5, 45, 5),
                                QStringLiteral("[frxDBDataset1.\"VERTARIH\"]"), 7, true, QStringLiteral("dd.mm.yyyy")));
    band.objects.push_back(memo(QStringLiteral("Memo5"), QRectF(137, 26.9, 34, 5),
                                QStringLiteral("[frxDBDataset1.\"GECTARIH\"]"), 6, true, QStringLiteral("dd.mm.yyyy")));
    // No bytes are set here: the picture is bound to the RESIM field of frxDBDataset1, so its
    // content comes from each row.
    PictureObject photo;
    photo.dataset = QStringLiteral("frxDBDataset1");
    photo.field = QStringLiteral("RESIM");
    photo.smooth = true;
    band.objects.push_back({QStringLiteral("Picture2"), QRectF(67, 2.5, 15.7, 19.5), photo});
    // Three bracket expressions on frxDBDataset2, one per line, in a single memo.
    ReportObject director = memo(QStringLiteral("Memo8"), QRectF(148, 46.7, 25, 8),
                                 QStringLiteral("[frxDBDataset2.\"IL_SAG_MUD1\"]\n[frxDBDataset2.\"IL_SAG_MUD2\"]\n"
                                                "[frxDBDataset2.\"IL_SAG_MUD3\"]"),
                                 5, true);
    // std::get is safe to use here because memo always returns a TextObject; on any other content
    // it would throw std::bad_variant_access.
    std::get<TextObject>(director.content).alignment = TextAlignment::Centre;
    std::get<TextObject>(director.content).lineSpacing = 0.4;
    band.objects.push_back(director);
    band.objects.push_back(
        memo(QStringLiteral("Memo7"), QRectF(33, 46, 50, 5), QStringLiteral("[frxDBDataset2.\"KURS_ADI\"]"), 6, true));
    band.objects.push_back(memo(QStringLiteral("Memo9"), QRectF(105, 53, 84, 5),
                                QStringLiteral("[frxDBDataset1.\"DOGRULAMAKODU\"]"), 5, false));
    page.bands.push_back(band);
    report.pages.push_back(page);
    return report;
}

// A 40 by 30 picture, transparent except for a half-opaque ellipse (alpha 180); PNG keeps that
// alpha, which JPEG would lose.
inline QByteArray pngWithAlpha()
{
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setBrush(QColor(200, 20, 30, 180));
    painter.drawEllipse(5, 5, 30, 20);
    painter.end();
    return encode(image, "PNG");
}

// Every kind of object and every setting away from its default, over two pages and three
// bands; lengths that are not round numbers.
inline ReportTemplate everyKind()
{
    // Page one is the whole card sheet from cardLayout; the certificate page is appended as page
    // two, giving three bands over two pages.
    ReportTemplate report = cardLayout();
    ReportPage certificate;
    certificate.settings.paperName = QStringLiteral("Özel");
    // A custom paper size given in millimetres and turned landscape; the name uses a non-ASCII
    // letter.
    certificate.settings.paper = QSizeF(215.9, 279.4);
    certificate.settings.orientation = PageOrientation::Landscape;
    // Fractional margins such as 7.125 check that lengths are not rounded on the way through a
    // file.
    certificate.settings.margins = QMarginsF(10, 5.5, 12.25, 7.125);
    DataBand band;
    band.name = QStringLiteral("MasterData1");
    band.dataset = QStringLiteral("frxDBDataset1");
    // 185 / 3 is 61.666..., a height that no short decimal writes exactly.
    band.height = 185.0 / 3.0;
    band.filter = QStringLiteral("<frxDBDataset1.\"SEC\">='True' and not (<frxDBDataset1.\"TC\"> = '')");

    TextObject text;
    // Mixes newlines, leading and trailing spaces, Turkish capitals, an ampersand, angle brackets,
    // double and single quotes and a tab, all characters a template file must escape or keep.
    text.text = QStringLiteral("T.C.\n\n  İSTANBUL VALİLİĞİ  \n[frxDBDataset2.\"IL_SAG_MUD1\"] & <x> \"y\"\t'z'");
    // FontStyle is filled in order: family, points, bold, italic, charset name, colour.
    text.font = {QStringLiteral("Times New Roman"), 12.5, true, true, QStringLiteral("TURKISH"), QColor(10, 20, 30)};
    text.alignment = TextAlignment::Justify;
    // A negative line spacing with five decimals.
    text.lineSpacing = -2.06375;
    text.insets = {0.4, 0.2, 0.6};
    text.wordWrap = false;
    // A date format whose slashes are quoted literals.
    text.dateFormat = QStringLiteral("dd\"/\"mm\"/\"yyyy");
    band.objects.push_back({QStringLiteral("Memo1"), QRectF(32.1, 30.3, 214.7, 25.05), text});

    RichTextObject rich;
    rich.lineSpacing = 0.25;
    rich.insets = {1, 0, 2.5};
    FontStyle italic {QStringLiteral("Times New Roman"), 12, false, true, QStringLiteral("TURKISH"), Qt::black};
    FontStyle boldItalic = italic;
    boldItalic.bold = true;
    FontStyle red {QStringLiteral("Arial"), 9.5, false, false, QStringLiteral("DEFAULT"), QColor(200, 0, 0)};
    // Three paragraphs with different alignments; the middle one has no runs at all, so an empty
    // paragraph must survive too.
    rich.paragraphs = {
        RichParagraph {TextAlignment::Justify,
                       {{QStringLiteral("İlkyardım Yönetmeliği kapsamında  "), italic},
                        {QStringLiteral("[FormatDateTime ('dd\"/\"mm\"/\"yyyy', <frxDBDataset1.\"EGITIMBASTAR\">)]  "),
                         boldItalic},
                        {QStringLiteral(" tarihleri arasında "), italic}}},
        RichParagraph {TextAlignment::Centre, {}},
        RichParagraph {TextAlignment::Right,
                       {{QStringLiteral(" x "), red}, {QStringLiteral("[<frxDBDataset2.\"KURS_ADI\">]"), boldItalic}}}};
    band.objects.push_back({QStringLiteral("Rich2"), QRectF(37, 101, 200, 18), rich});

    PictureObject watermark;
    watermark.data = pngWithAlpha();
    watermark.image = QImage::fromData(watermark.data);
    // An opacity of 0.125 on top of the PNG's own alpha.
    watermark.opacity = 0.125;
    band.objects.push_back({QStringLiteral("Picture3"), QRectF(83, 34, 118, 113), watermark});
    // The QR expression joins a quoted literal with a field using +.
    band.objects.push_back(qr(QStringLiteral("Barcode2D1"), QRectF(250.3, 150.7, 20, 20),
                              QStringLiteral("'Doğrula: ' + <frxDBDataset1.\"DOGRULAMAKODU\">")));
    certificate.bands.push_back(band);

    // This band sets no dataset and no filter, so those keep their defaults.
    DataBand once;
    once.name = QStringLiteral("Baslik");
    once.height = 12.7;
    once.objects.push_back(
        memo(QStringLiteral("Memo20"), QRectF(0, 0, 100, 6), QStringLiteral("[frxDBDataset2.\"KURS_ADI\"]"), 8, false));
    certificate.bands.push_back(once);
    report.pages.push_back(certificate);
    return report;
}

// Every template of the program folder, by file name.
inline QStringList programTemplates()
{
    QStringList paths;
    // Lists only the files matching *.fr3 in the directory given by ORVA_PROGRAM_DIR, sorted by
    // name regardless of case; if there are none, the list is empty.
    const QFileInfoList files =
        QDir(QStringLiteral(ORVA_PROGRAM_DIR))
            .entryInfoList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files)
        paths.append(file.absoluteFilePath());
    return paths;
}

} // namespace DesignerFixtures
