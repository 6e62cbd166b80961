/*
 * Checks that TemplateFile writes and reads templates without loss and refuses what it cannot
 * keep. everything() builds one band holding each kind of object with settings away from their
 * defaults; the round-trip tests require that writing, reading and writing again gives an equal
 * template and the same bytes. document() wraps a hand-written XML body in a fixed report, page
 * and band, so single elements can test defaults, colour forms, picture sources, shrink
 * percentages and the version chosen. Broken files must raise an OrvaError that names the file and
 * the line and leave the loaded template empty, and a refused save must leave an existing file
 * byte for byte as it was.
 */
#include "OrvaError.h"
#include "PrintFixtures.h"
#include "TemplateFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace PrintFixtures;

// Lets data rows carry a ReportTemplate through QFETCH.
Q_DECLARE_METATYPE(ReportTemplate)

namespace {

// A 40×30 picture that is transparent except for an ellipse of alpha 180, encoded as PNG;
// roundTrip checks that its size and alpha channel survive loading.
QByteArray pngWithAlpha()
{
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setBrush(QColor(200, 20, 30, 180));
    painter.drawEllipse(5, 5, 30, 20);
    // The painter is ended before the image is encoded, so all drawing on it is finished.
    painter.end();
    return encode(image, "PNG");
}

// Every kind of object with every setting away from its default.
ReportTemplate everything()
{
    ReportTemplate report;
    report.script = QStringLiteral("begin\n\nend.");
    ReportPage page;
    page.settings.paper = QSizeF(210, 297);
    page.settings.orientation = PageOrientation::Landscape;
    page.settings.margins = QMarginsF(10, 5.5, 12, 7.25);
    DataBand band;
    band.name = QStringLiteral("MasterData1");
    band.dataset = QStringLiteral("frxDBDataset1");
    band.height = 185.0;
    // A filter with quotes and a comparison sign, which must come back from the attribute exactly
    // as written.
    band.filter = QStringLiteral("<frxDBDataset1.\"SEC\">='True'");

    TextObject memo;
    // A character beyond the first plane (a surrogate pair) is written and read as it is.
    memo.text = QStringLiteral("T.C.\n\nİSTANBUL VALİLİĞİ  \n[frxDBDataset2.\"IL_SAG_MUD1\"] & <x> \U0001D49C");
    memo.font = {QStringLiteral("Times New Roman"), 12, true, true, QStringLiteral("TURKISH"), QColor(10, 20, 30)};
    memo.alignment = TextAlignment::Centre;
    // Negative, so the round trip also covers a line spacing below zero.
    memo.lineSpacing = -2.06375;
    memo.insets = {0.4, 0.2, 0.6};
    memo.wordWrap = false;
    memo.dateFormat = QStringLiteral("dd\"/\"mm\"/\"yyyy");
    band.objects.push_back({QStringLiteral("Memo1"), QRectF(32, 30, 214, 25), memo});

    RichTextObject rich;
    rich.lineSpacing = 0.25;
    RichParagraph paragraph;
    paragraph.alignment = TextAlignment::Justify;
    FontStyle italic {QStringLiteral("Times New Roman"), 12, false, true, QStringLiteral("TURKISH"), Qt::black};
    FontStyle boldItalic = italic;
    boldItalic.bold = true;
    // Two spans with different fonts in one paragraph, the first ending in two spaces, so neither
    // the split nor the trailing whitespace may be merged or trimmed on the way back.
    paragraph.spans = {{QStringLiteral("Sayın  "), italic}, {QStringLiteral("[frxDBDataset1.\"ISIM\"]"), boldItalic}};
    rich.paragraphs = {paragraph, RichParagraph {TextAlignment::Right, {{QStringLiteral(" x "), italic}}}};
    band.objects.push_back({QStringLiteral("Rich1"), QRectF(32, 89, 214, 5), rich});

    PictureObject photo;
    photo.data = photoJpeg(QSize(60, 76), Qt::darkBlue);
    // The image is decoded from the same bytes, matching a template just loaded, whose pictures
    // are decoded on load.
    photo.image = QImage::fromData(photo.data);
    photo.smooth = true;
    band.objects.push_back({QStringLiteral("Picture1"), QRectF(14, 0, 250, 173), photo});

    PictureObject watermark;
    watermark.data = pngWithAlpha();
    watermark.image = QImage::fromData(watermark.data);
    watermark.opacity = 0.125;
    band.objects.push_back({QStringLiteral("Picture3"), QRectF(83, 34, 118, 113), watermark});

    // A picture taken from a data field: dataset and field set, no embedded bytes.
    PictureObject field;
    field.dataset = QStringLiteral("frxDBDataset1");
    field.field = QStringLiteral("RESIM");
    field.smooth = true;
    band.objects.push_back({QStringLiteral("Picture2"), QRectF(67, 2.5, 15.7, 19.5), field});

    band.objects.push_back(qr(QStringLiteral("Barcode2D2"), QRectF(106, 35, 14.2, 14.2),
                              QStringLiteral("<frxDBDataset1.\"DOGRULAMAKODU\">")));
    // The push order fixes the indices other tests use: 0 Memo1, 1 Rich1, 2 Picture1, 3 Picture3,
    // 4 Picture2, 5 Barcode2D2.
    page.bands.push_back(band);
    report.pages.push_back(page);
    return report;
}

QByteArray document(const QByteArray &body, const QByteArray &encoding = "UTF-8")
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding
        + "\"?>\n<report version=\"1\">\n"
          "<page width=\"210\" height=\"297\">\n<band name=\"MasterData1\" height=\"57.4\">\n"
        + body + "\n</band>\n</page>\n</report>\n";
}

// ASCII as UTF-16LE, with '@' standing for the lone high surrogate U+D800.
QByteArray utf16WithLoneSurrogate(const QByteArray &ascii)
{
    // Each ASCII byte c becomes c followed by 0, its UTF-16LE code unit; '@' becomes 00 D8, the
    // unit 0xD800 in little-endian order. So "a@" gives 61 00 00 D8.
    QByteArray out;
    for (const char c : ascii)
        out += c == '@' ? QByteArray("\x00\xd8", 2) : QByteArray(1, c) + '\0';
    return out;
}

} // namespace

class TestTemplateFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip()
    {
        const ReportTemplate original = everything();
        const QByteArray xml = TemplateFile::toXml(original);
        const ReportTemplate read = TemplateFile::fromXml(xml);
        QVERIFY(read == original);
        QCOMPARE(TemplateFile::toXml(read), xml);
        // Pictures are decoded on load, transparency kept.
        const auto &watermark = std::get<PictureObject>(read.pages[0].bands[0].objects[3].content);
        QCOMPARE(watermark.image.size(), QSize(40, 30));
        QVERIFY(watermark.image.hasAlphaChannel());

        QTemporaryDir dir;
        // The upper-case extension must not stand in the way of saving or loading.
        const QString path = dir.filePath(QStringLiteral("Kart.FR3"));
        TemplateFile::save(original, path);
        ReportTemplate loaded;
        QVERIFY(TemplateFile::load(loaded, path));
        QVERIFY(loaded == original);
    }

    // What XML itself would change comes back as it was: a carriage return in a text, a span or
    // the script (the reader turns a bare one into a line feed), a colour's transparency.
    void roundTripKeepsWhatXmlWouldChange()
    {
        ReportTemplate original = everything();
        // Both a CR-LF pair and a lone CR, at the end and, in the memo, at the start as well, so
        // each position a carriage return can take is covered.
        original.script = QStringLiteral("begin\r\nend.\r");
        DataBand &band = original.pages[0].bands[0];
        auto &memo = std::get<TextObject>(band.objects[0].content);
        memo.text = QStringLiteral("\rbir\r\niki\r");
        // Half-transparent here and fully transparent on the span; an alpha of 0 must still come
        // back as that colour rather than be lost.
        memo.font.colour = QColor(200, 20, 30, 128);
        auto &rich = std::get<RichTextObject>(band.objects[1].content);
        rich.paragraphs[0].spans[0].text = QStringLiteral("a\rb");
        rich.paragraphs[0].spans[0].font.colour = QColor(0, 0, 255, 0);
        const ReportTemplate read = TemplateFile::fromXml(TemplateFile::toXml(original));
        // Script, text and colour are compared one by one first, so a failure names the field; the
        // whole-template check follows.
        QCOMPARE(read.script, original.script);
        QCOMPARE(std::get<TextObject>(read.pages[0].bands[0].objects[0].content).text, memo.text);
        QCOMPARE(std::get<TextObject>(read.pages[0].bands[0].objects[0].content).font.colour, memo.font.colour);
        QVERIFY(read == original);
    }

    // A picture is either embedded or a field's: what the other kind would use is not kept, so
    // the template reads the same after saving.
    void pictureSourceSurvivesSaving_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("embedded");
        const QByteArray png = pngWithAlpha().toBase64();

        QTest::newRow("embedded") << "<picture name=\"P\">" + png + "</picture>" << QString() << QString() << true;
        // A dataset beside embedded data is not kept: the expected dataset is empty and the
        // picture stays embedded.
        QTest::newRow("embedded, with a dataset")
            << "<picture name=\"P\" dataset=\"frxDBDataset1\">" + png + "</picture>" << QString() << QString() << true;
        QTest::newRow("field") << QByteArray("<picture name=\"P\" dataset=\"frxDBDataset1\" field=\"RESIM\"/>")
                               << QStringLiteral("frxDBDataset1") << QStringLiteral("RESIM") << false;
        // Data beside a field is dropped: the picture reads as a field picture with no bytes.
        QTest::newRow("field, with picture data")
            << "<picture name=\"P\" dataset=\"frxDBDataset1\" field=\"RESIM\">" + png + "</picture>"
            << QStringLiteral("frxDBDataset1") << QStringLiteral("RESIM") << false;
    }
    void pictureSourceSurvivesSaving()
    {
        QFETCH(QByteArray, element);
        QFETCH(QString, dataset);
        QFETCH(QString, field);
        QFETCH(bool, embedded);

        // The element is the only object of the band document() builds, hence index 0 at every
        // level.
        const ReportTemplate report = TemplateFile::fromXml(document(element));
        const auto &picture = std::get<PictureObject>(report.pages.at(0).bands.at(0).objects.at(0).content);
        QCOMPARE(picture.dataset, dataset);
        QCOMPARE(picture.field, field);
        QCOMPARE(!picture.data.isEmpty(), embedded);
        QCOMPARE(TemplateFile::fromXml(TemplateFile::toXml(report)), report);
    }

    // Every form of colour the reader takes reads the same after saving.
    void colourFormsSurviveSaving_data()
    {
        QTest::addColumn<QByteArray>("colour");
        QTest::addColumn<QColor>("expected");

        QTest::newRow("#rgb") << QByteArray("#a1c") << QColor(0xaa, 0x11, 0xcc);
        QTest::newRow("#rrggbb") << QByteArray("#12ab9f") << QColor(0x12, 0xab, 0x9f);
        QTest::newRow("#aarrggbb") << QByteArray("#8012ab9f") << QColor(0x12, 0xab, 0x9f, 0x80);
        // Each channel rounded to eight bits: 0x80a, 0xc81, 0x41e of 0xfff.
        QTest::newRow("#rrrgggbbb") << QByteArray("#80Ac8141e") << QColor(0x80, 0xc7, 0x42);
        // Four digits per channel: 0x1234, 0x5678 and 0xabcd come down to 0x12, 0x56 and 0xab.
        QTest::newRow("#rrrrggggbbbb") << QByteArray("#12345678abcd") << QColor(0x12, 0x56, 0xab);
        // A colour name, read as in the SVG colour names: darkred is 0x8b0000.
        QTest::newRow("named") << QByteArray("darkred") << QColor(0x8b, 0, 0);
    }
    void colourFormsSurviveSaving()
    {
        QFETCH(QByteArray, colour);
        QFETCH(QColor, expected);

        const ReportTemplate report = TemplateFile::fromXml(document("<text color=\"" + colour + "\">A</text>"));
        const QColor read = std::get<TextObject>(report.pages.at(0).bands.at(0).objects.at(0).content).font.colour;
        // rgba() is compared rather than the QColors, since QColor equality also compares how the
        // colour is specified, not just its channels.
        QCOMPARE(read.rgba(), expected.rgba());
        QCOMPARE(TemplateFile::fromXml(TemplateFile::toXml(report)), report);
    }

    void handWrittenTemplateTakesDefaults()
    {
        // Units come in three spellings, "33mm", "25 mm" and "7pt", and as bare numbers for top
        // and height; all read as the plain values checked below.
        const ReportTemplate report = TemplateFile::fromXml(document(
            "<text name=\"Memo1\" left=\"33mm\" top=\"24\" width=\"25 mm\" height=\"4\" size=\"7pt\" bold=\"true\">"
            "[frxDBDataset1.\"TC\"]</text>"));
        const ReportPage &page = report.pages.at(0);
        // No margin attributes, so the page takes 10 mm on each side; apart from bold, the font
        // and layout values checked below are defaults the reader fills in.
        QCOMPARE(page.settings.margins, QMarginsF(10, 10, 10, 10));
        QCOMPARE(page.bands.at(0).height, 57.4);
        const ReportObject &object = page.bands.at(0).objects.at(0);
        QCOMPARE(object.box, QRectF(33, 24, 25, 4));
        const auto &text = std::get<TextObject>(object.content);
        QCOMPARE(text.text, QStringLiteral("[frxDBDataset1.\"TC\"]"));
        QCOMPARE(text.font.family, QStringLiteral("Arial"));
        QCOMPARE(text.font.points, 7.0);
        QVERIFY(text.font.bold && !text.font.italic);
        QCOMPARE(text.font.colour, QColor(Qt::black));
        QCOMPARE(text.alignment, TextAlignment::Left);
        QCOMPARE(text.lineSpacing, 0.5);
        QVERIFY(text.insets == (TextInsets {0.5, 0.3, 0.5}));
        QVERIFY(text.wordWrap);
    }

    void exampleOfTheDocumentationLoads()
    {
        // The path is built at compile time from ORVA_SOURCE_DIR, so the test reads the
        // documentation in the source tree.
        QFile docs(QStringLiteral(ORVA_SOURCE_DIR "/docs/templates.md"));
        QVERIFY(docs.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(docs.readAll());
        // Seven characters skip the opening fence "```xml\n" itself, so the body starts on the
        // first line inside the block and ends at the next fence.
        const qsizetype start = text.indexOf(QStringLiteral("```xml\n")) + 7;
        QString xml = text.mid(start, text.indexOf(QStringLiteral("```"), start) - start);
        // The picture's data is elided in the text; put a real one in its place.
        static const QRegularExpression elided(QStringLiteral("/9j/4AAQ[^\n]*"));
        QVERIFY(xml.contains(elided));
        // Replaced by the base64 text of a real 50×20 picture, so the example decodes; the check
        // above makes sure there is something to replace.
        xml.replace(elided, QString::fromLatin1(photoJpeg(QSize(50, 20), Qt::blue).toBase64()));
        const ReportTemplate report = TemplateFile::fromXml(xml.toUtf8(), QStringLiteral("templates.md"));
        QCOMPARE(report.script, QStringLiteral("begin\n\nend."));
        const ReportPage &page = report.pages.at(0);
        QCOMPARE(page.settings.margins, QMarginsF(10, 5, 10, 5));
        const DataBand &band = page.bands.at(0);
        QCOMPARE(band.filter, QStringLiteral("<frxDBDataset1.\"SEC\">='True'"));
        QStringList names;
        for (const ReportObject &object : band.objects)
            names.append(object.name);
        QCOMPARE(names,
                 (QStringList {QStringLiteral("Picture1"), QStringLiteral("Memo1"), QStringLiteral("Memo4"),
                               QStringLiteral("Barcode2D2"), QStringLiteral("Picture2"), QStringLiteral("Memo8")}));
        // objects[5] is Memo8, by the name order just checked.
        const auto &memo8 = std::get<TextObject>(band.objects[5].content);
        QCOMPARE(memo8.text.count(QLatin1Char('\n')), 2);
        QCOMPARE(memo8.alignment, TextAlignment::Centre);
        QCOMPARE(memo8.lineSpacing, 0.4);
        QCOMPARE(std::get<TextObject>(band.objects[2].content).dateFormat, QStringLiteral("dd.mm.yyyy"));
        QCOMPARE(std::get<PictureObject>(band.objects[4].content).field, QStringLiteral("RESIM"));
    }

    // A template that does not shrink is written as version 1, as before, so older programs
    // still read it; one that does is version 2, which they refuse rather than print it wrong.
    void versionFollowsWhatTheTemplateUses()
    {
        // No shrink attribute anywhere, so both objects read with shrinking off.
        const QByteArray old =
            document("<text name=\"Memo2\" width=\"47\" height=\"5\">[frxDBDataset1.\"ISIM\"]</text>\n"
                     "<richtext name=\"Rich1\" width=\"214\" height=\"5\"><paragraph><span>Sayın</span>"
                     "</paragraph></richtext>");
        const ReportTemplate plain = TemplateFile::fromXml(old);
        const auto &objects = plain.pages.at(0).bands.at(0).objects;
        QVERIFY(!std::get<TextObject>(objects.at(0).content).shrink.enabled);
        QVERIFY(!std::get<RichTextObject>(objects.at(1).content).shrink.enabled);
        QByteArray xml = TemplateFile::toXml(plain);
        // Without shrinking the template must stay version 1 and carry no shrink attribute at all.
        QVERIFY(xml.contains("<report version=\"1\">"));
        QVERIFY(!xml.contains("shrink"));

        ReportTemplate shrinking = plain;
        auto &band = shrinking.pages[0].bands[0];
        // A minimum scale of 0.75 is written as "75%", the form the check below looks for.
        std::get<TextObject>(band.objects[0].content).shrink = {true, 0.75};
        QCOMPARE(TemplateFile::versionFor(shrinking), 2);
        xml = TemplateFile::toXml(shrinking);
        QVERIFY(xml.contains("<report version=\"2\">"));
        QVERIFY2(xml.contains("shrink-to-fit=\"true\" shrink-minimum=\"75%\""), xml.constData());
        QCOMPARE(TemplateFile::fromXml(xml), shrinking);

        // Shrinking moves from the text to the rich text, which keeps its minimum as read; the
        // template must still be version 2.
        std::get<TextObject>(band.objects[0].content).shrink = {};
        std::get<RichTextObject>(band.objects[1].content).shrink.enabled = true;
        xml = TemplateFile::toXml(shrinking);
        QVERIFY(xml.contains("<report version=\"2\">"));
        const ReportTemplate back = TemplateFile::fromXml(xml);
        QCOMPARE(back, shrinking);
        // The rich text's minimum was never set, so 0.6 is the value it had on reading a file
        // without shrink attributes, carried through writing and reading.
        QCOMPARE(std::get<RichTextObject>(back.pages[0].bands[0].objects[1].content).shrink.minimumScale, 0.6);
    }

    // A template reads the same after it is saved: the minimum is written as the percentage the
    // designer shows, and one given without shrinking is not kept, since it is not written.
    void shrinkMinimumSurvivesSaving_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QByteArray>("written");

        QTest::newRow("whole percent") << QByteArray("shrink-to-fit=\"true\" shrink-minimum=\"57%\"") << 57.0
                                       << QByteArray("shrink-minimum=\"57%\"");
        QTest::newRow("another whole percent") << QByteArray("shrink-to-fit=\"true\" shrink-minimum=\"29%\"") << 29.0
                                               << QByteArray("shrink-minimum=\"29%\"");
        QTest::newRow("fraction of a percent") << QByteArray("shrink-to-fit=\"true\" shrink-minimum=\"33.3%\"") << 33.3
                                               << QByteArray("shrink-minimum=\"33.3%\"");
        // With shrinking absent or off, the given 20% is not kept: the minimum reads as 60%, and
        // nothing about shrinking is written.
        QTest::newRow("minimum without shrinking") << QByteArray("shrink-minimum=\"20%\"") << 60.0 << QByteArray();
        QTest::newRow("minimum with shrinking off")
            << QByteArray("shrink-to-fit=\"false\" shrink-minimum=\"20%\"") << 60.0 << QByteArray();
    }
    void shrinkMinimumSurvivesSaving()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(double, percent);
        QFETCH(QByteArray, written);

        const ReportTemplate report = TemplateFile::fromXml(
            document("<text name=\"Memo1\" width=\"40\" height=\"5\" " + attributes + ">A</text>"));
        // QCOMPARE on doubles is fuzzy, so 33.3 / 100 need not match the parsed value bit for bit.
        QCOMPARE(std::get<TextObject>(report.pages.at(0).bands.at(0).objects.at(0).content).shrink.minimumScale,
                 percent / 100.0);
        const QByteArray xml = TemplateFile::toXml(report);
        // An empty expected string means no shrink attribute may appear at all.
        if (written.isEmpty())
            QVERIFY2(!xml.contains("shrink"), xml.constData());
        else
            QVERIFY2(xml.contains(written), xml.constData());
        QCOMPARE(TemplateFile::fromXml(xml), report);
    }

    void brokenFiles_data()
    {
        // Each row gives the bytes of a file, the line the error must name and a piece of the
        // message that must follow it.
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("message");

        QTest::newRow("not well-formed") << document("<text name=\"Memo1\">abc</txet>") << 5 << "XML yapısı bozuk";
        QTest::newRow("empty file") << QByteArray() << 1 << "XML yapısı bozuk";
        QTest::newRow("unknown object kind")
            << document("<text/>\n<ellipse name=\"E\"/>") << 6 << "bilinmeyen nesne türü \"ellipse\"";
        QTest::newRow("bad number") << document("\n<text left=\"3,5\"/>") << 6 << "\"left\" değeri sayı değil: \"3,5\"";
        QTest::newRow("wrong unit") << document("<text width=\"2in\"/>") << 5 << "\"width\" değeri sayı değil";
        QTest::newRow("negative size") << document("<text width=\"-2\"/>") << 5 << "\"width\" eksi olamaz";
        QTest::newRow("bad boolean") << document("<text bold=\"evet\"/>") << 5 << "\"bold\" değeri true ya da false";
        QTest::newRow("bad alignment") << document("<text align=\"middle\"/>") << 5 << "\"align\" değeri";
        QTest::newRow("bad colour") << document("<text color=\"#12\"/>") << 5 << "renk tanınmadı";
        QTest::newRow("picture that does not decode")
            << document("<picture name=\"Picture1\">\nSGVsbG8gd29ybGQ=\n</picture>") << 5
            << "resim \"Picture1\" çözülemedi";
        QTest::newRow("picture that is not base64")
            << document("<picture name=\"Picture1\">***</picture>") << 5 << "resim \"Picture1\" çözülemedi";
        QTest::newRow("picture without data") << document("<picture name=\"P\"></picture>") << 5 << "boş";
        QTest::newRow("QR code without expression")
            << document("<qrcode name=\"Q\"/>") << 5 << "\"expression\" gerekli";
        QTest::newRow("element inside text") << document("<text>a<b/>c</text>") << 5 << "\"text\" içinde \"b\"";
        // A version above what the reader knows, 3 here, is refused rather than read.
        QTest::newRow("newer version") << QByteArray("<report version=\"3\"/>") << 1 << "sürüm 3 bu programdan yeni";
        QTest::newRow("shrink minimum not a percentage")
            << document("<text shrink-to-fit=\"true\" shrink-minimum=\"60pt\"/>") << 5 << "\"shrink-minimum\"";
        QTest::newRow("shrink minimum zero")
            << document("<text shrink-to-fit=\"true\" shrink-minimum=\"0%\"/>") << 5 << "0 ile 100 arasında";
        QTest::newRow("shrink switch not a boolean")
            << document("<richtext shrink-to-fit=\"evet\"/>") << 5 << "\"shrink-to-fit\" değeri true ya da false";
        QTest::newRow("no version") << QByteArray("<?xml version=\"1.0\"?>\n<report/>") << 2 << "\"version\"";
        QTest::newRow("other root") << QByteArray("<TfrxReport Version=\"6.0\"/>") << 1 << "kök öğe \"report\"";
        // Half a millimetre over the 2000 mm limit; the message quotes the value as written, unit
        // included.
        QTest::newRow("paper wider than any printer")
            << QByteArray("<report version=\"1\">\n<page width=\"2000.5mm\"/></report>") << 2
            << "\"width\" en çok 2000 mm olabilir: \"2000.5mm\"";
        QTest::newRow("band taller than any sheet")
            << QByteArray("<report version=\"1\">\n<page>\n<band height=\"1e9\"/>"
                          "</page></report>")
            << 3 << "\"height\" en çok 2000 mm olabilir";
        // A huge negative left is refused as well, with the same limit message as an overly large
        // value.
        QTest::newRow("box far off the sheet") << document("<text left=\"-1e300\"/>") << 5 << "\"left\" en çok";
        QTest::newRow("line spacing") << document("<text line-spacing=\"-5000mm\"/>") << 5 << "\"line-spacing\" en çok";
        QTest::newRow("inset") << document("<richtext inset-top=\"3000\"/>") << 5 << "\"inset-top\" en çok";
        QTest::newRow("font too small") << document("<text size=\"0.1pt\"/>") << 5
                                        << "yazı boyu 0.5 ile 1000 pt arasında";
        QTest::newRow("font too large") << document(
            "<richtext><paragraph><span size=\"1001\">x</span></paragraph></richtext>")
                                        << 5 << "yazı boyu 0.5 ile 1000 pt arasında olmalı: \"1001\"";
        QTest::newRow("too many lines") << document("<text>" + QByteArray("x\n").repeated(10000) + "</text>") << 10005
                                        << "\"text\" metni en çok 10000 satır olabilir";
        // 100001 characters, one more than the limit; the message gives the count found.
        QTest::newRow("text too long") << document("<text>" + QByteArray(100001, 'x') + "</text>") << 5
                                       << "\"text\" metni en çok 100000 karakter olabilir, 100001 karakter";
        QTest::newRow("filter too long") << QByteArray("<report version=\"1\"><page><band height=\"5\" filter=\""
                                                       + QByteArray(100001, '1') + "\"/></page></report>")
                                         << 1 << "\"filter\" en çok 100000 karakter";
        // Declared in another encoding, a file can decode to what XML cannot hold; kept, it could
        // not be saved again.
        QTest::newRow("lone surrogate in a text (UTF-7)")
            << document("<text>a+2AA-b</text>", "UTF-7") << 5
            << "\"text\" metninde dosyaya yazılamayan bir karakter var (eşi olmayan vekil karakter U+D800)";
        // The UTF-16 bytes come from utf16WithLoneSurrogate, whose '@' turns into the lone unit
        // U+D800 inside the name attribute.
        QTest::newRow("lone surrogate in an attribute (UTF-16)")
            << utf16WithLoneSurrogate(document("<text name=\"a@b\">x</text>", "UTF-16")) << 5
            << "\"name\" değerinde dosyaya yazılamayan bir karakter var (eşi olmayan vekil karakter U+D800)";
        QTest::newRow("lone surrogate in a filter (UTF-7)")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n<report version=\"1\"><page>\n"
                          "<band height=\"5\" filter=\"+3wE-\"/></page></report>")
            << 3 << "\"filter\" değerinde dosyaya yazılamayan bir karakter var (eşi olmayan vekil karakter U+DF01)";
        // Margins of 60 and 50 add up to 110, more than the 100 mm width.
        QTest::newRow("margins wider than paper")
            << QByteArray("<report version=\"1\">\n<page width=\"100\" margin-left=\"60\" margin-right=\"50\"/>"
                          "</report>")
            << 2 << "kenar boşlukları";
    }

    void brokenFiles()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, line);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // A file name with a space and non-ASCII letters, which the message must quote as given.
        const QString path = dir.filePath(QStringLiteral("Bozuk Şablon.fr3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(xml);
        file.close();

        // Starts from a full template, so the emptiness check at the end shows that a failed load
        // clears what was there.
        ReportTemplate report = everything();
        try {
            TemplateFile::load(report, path);
            QFAIL("no error");
        } catch (const OrvaError &error) {
            // Every message opens with the path and the line, then the specific cause the row
            // names.
            const QString expected = QStringLiteral("Şablon dosyası okunamadı: %1, satır %2: ").arg(path).arg(line);
            QVERIFY2(error.message().startsWith(expected), qPrintable(error.message()));
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
        QVERIFY(report.isEmpty());
    }

    // The largest values a template may hold load.
    void valuesAtTheLimitsLoad()
    {
        // Each value sits exactly on its limit: a 2000 mm page, band and box, -2000 for left and
        // line spacing, fonts of 1000 and 0.5 pt, 9999 line breaks giving 10000 lines, and 100000
        // characters.
        const QByteArray xml = "<report version=\"1\"><page width=\"2000mm\" height=\"2000mm\">"
                               "<band height=\"2000\"><text left=\"-2000\" top=\"2000\" width=\"2000\" "
                               "height=\"2000\" size=\"1000pt\" line-spacing=\"-2000\">"
            + QByteArray("x\n").repeated(9999) + "x</text><text size=\"0.5\">" + QByteArray(100000, 'y')
            + "</text></band></page></report>";
        const ReportTemplate report = TemplateFile::fromXml(xml);
        const DataBand &band = report.pages.at(0).bands.at(0);
        QCOMPARE(report.pages.at(0).settings.paper, QSizeF(2000, 2000));
        QCOMPARE(band.objects.at(0).box, QRectF(-2000, 2000, 2000, 2000));
        QCOMPARE(std::get<TextObject>(band.objects.at(0).content).font.points, 1000.0);
        QCOMPARE(std::get<TextObject>(band.objects.at(1).content).text.size(), 100000);
    }

    void fileLargerThanTheLimitIsRefusedUnread()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Büyük.fr3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte more than TemplateFile::largestFile; the message below gives that size as
        // 67.108.865, so the limit is 67108864 bytes, 64 × 1024 × 1024.
        QVERIFY(file.resize(TemplateFile::largestFile + 1));
        file.close();
        ReportTemplate report = everything();
        try {
            TemplateFile::load(report, path);
            QFAIL("no error");
        } catch (const OrvaError &error) {
            // An exact size message, not an XML error, shows the size is checked before anything
            // is parsed.
            QCOMPARE(error.message(),
                     QStringLiteral("Şablon dosyası okunamadı: %1: dosya 67.108.865 bayt, bir şablon en çok 64 MB "
                                    "olabilir.")
                         .arg(path));
        }
        QVERIFY(report.isEmpty());
    }

    void missingFileEmptiesWithoutError()
    {
        ReportTemplate report = everything();
        // A missing file and an empty path are not errors: load returns false, but the template is
        // still emptied.
        QVERIFY(!TemplateFile::load(report, QStringLiteral("/nonexistent/Kart.fr3")));
        QVERIFY(report.isEmpty());
        report = everything();
        QVERIFY(!TemplateFile::load(report, QString()));
        QVERIFY(report.isEmpty());
    }

    // Saving never writes a file that reads back otherwise: Qt's writer would leave the character
    // out, or after half a surrogate pair write end tags that do not parse.
    void savingRefusesWhatXmlCannotHold_data()
    {
        // Three kinds of character XML cannot hold: a lone surrogate, a control character and the
        // noncharacter U+FFFF.
        QTest::addColumn<ReportTemplate>("report");
        QTest::addColumn<QString>("where");
        const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
        const QString control = QStringLiteral("a\x01b");
        const QString nonCharacter = QStringLiteral("a") + QChar(0xFFFF) + QStringLiteral("b");
        // Returns a reference, so the edits below change each row's own template.
        auto band = [](ReportTemplate &report) -> DataBand & { return report.pages[0].bands[0]; };

        ReportTemplate script = everything();
        script.script = lone;
        QTest::newRow("script") << script << QStringLiteral("betik");
        ReportTemplate paper = everything();
        paper.pages[0].settings.paperName = control;
        QTest::newRow("paper name") << paper << QStringLiteral("1. sayfa");
        ReportTemplate dataset = everything();
        band(dataset).dataset = nonCharacter;
        QTest::newRow("band dataset") << dataset << QStringLiteral("bant \"MasterData1\"");
        ReportTemplate name = everything();
        band(name).objects[0].name = lone;
        // The message names the object by band and object name, so here it carries the bad name
        // itself.
        QTest::newRow("object name") << name << QStringLiteral("MasterData1.") + lone;
        ReportTemplate font = everything();
        std::get<TextObject>(band(font).objects[0].content).font.family = control;
        QTest::newRow("font") << font << QStringLiteral("MasterData1.Memo1");
        ReportTemplate span = everything();
        std::get<RichTextObject>(band(span).objects[1].content).paragraphs[1].spans[0].text = lone;
        QTest::newRow("rich text span") << span << QStringLiteral("MasterData1.Rich1");
        ReportTemplate field = everything();
        std::get<PictureObject>(band(field).objects[4].content).field = nonCharacter;
        QTest::newRow("picture field") << field << QStringLiteral("MasterData1.Picture2");
        ReportTemplate code = everything();
        std::get<QrCodeObject>(band(code).objects[5].content).expression = lone;
        QTest::newRow("QR code") << code << QStringLiteral("MasterData1.Barcode2D2");
    }

    void savingRefusesWhatXmlCannotHold()
    {
        QFETCH(ReportTemplate, report);
        QFETCH(QString, where);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kart.fr3"));
        // A valid file is saved first, so the failed save below can be checked to have left it
        // byte for byte unchanged.
        TemplateFile::save(everything(), path);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray before = saved.readAll();
        saved.close();
        try {
            TemplateFile::save(report, path);
            QFAIL("saved a template that does not read back");
        } catch (const OrvaError &error) {
            QCOMPARE(error.message(),
                     QStringLiteral("Şablon yazılamadı: %1 dosyaya yazılamayan bir karakter tutuyor.").arg(where));
        }
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), before);
    }

    void saveFailureNamesTheFile()
    {
        QTemporaryDir dir;
        // The folder yok is never created in the temporary directory, so the save cannot write
        // there.
        const QString path = dir.filePath(QStringLiteral("yok/Kart.fr3"));
        try {
            TemplateFile::save(everything(), path);
            QFAIL("no error");
        } catch (const OrvaError &error) {
            QVERIFY2(error.message().contains(path) && error.message().contains(QStringLiteral("klasör bulunamadı")),
                     qPrintable(error.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestTemplateFile)
#include "tst_templatefile.moc"
