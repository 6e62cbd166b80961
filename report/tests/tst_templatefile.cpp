#include "OrvaError.h"
#include "PrintFixtures.h"
#include "TemplateFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace PrintFixtures;

namespace {

QByteArray pngWithAlpha()
{
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setBrush(QColor(200, 20, 30, 180));
    painter.drawEllipse(5, 5, 30, 20);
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
    band.filter = QStringLiteral("<frxDBDataset1.\"SEC\">='True'");

    TextObject memo;
    memo.text = QStringLiteral("T.C.\n\nİSTANBUL VALİLİĞİ  \n[frxDBDataset2.\"IL_SAG_MUD1\"] & <x>");
    memo.font = {QStringLiteral("Times New Roman"), 12, true, true, QStringLiteral("TURKISH"), QColor(10, 20, 30)};
    memo.alignment = TextAlignment::Centre;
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
    paragraph.spans = {{QStringLiteral("Sayın  "), italic}, {QStringLiteral("[frxDBDataset1.\"ISIM\"]"), boldItalic}};
    rich.paragraphs = {paragraph, RichParagraph {TextAlignment::Right, {{QStringLiteral(" x "), italic}}}};
    band.objects.push_back({QStringLiteral("Rich1"), QRectF(32, 89, 214, 5), rich});

    PictureObject photo;
    photo.data = photoJpeg(QSize(60, 76), Qt::darkBlue);
    photo.image = QImage::fromData(photo.data);
    photo.smooth = true;
    band.objects.push_back({QStringLiteral("Picture1"), QRectF(14, 0, 250, 173), photo});

    PictureObject watermark;
    watermark.data = pngWithAlpha();
    watermark.image = QImage::fromData(watermark.data);
    watermark.opacity = 0.125;
    band.objects.push_back({QStringLiteral("Picture3"), QRectF(83, 34, 118, 113), watermark});

    PictureObject field;
    field.dataset = QStringLiteral("frxDBDataset1");
    field.field = QStringLiteral("RESIM");
    field.smooth = true;
    band.objects.push_back({QStringLiteral("Picture2"), QRectF(67, 2.5, 15.7, 19.5), field});

    band.objects.push_back(qr(QStringLiteral("Barcode2D2"), QRectF(106, 35, 14.2, 14.2),
                              QStringLiteral("<frxDBDataset1.\"DOGRULAMAKODU\">")));
    page.bands.push_back(band);
    report.pages.push_back(page);
    return report;
}

QByteArray document(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report version=\"1\">\n"
           "<page width=\"210\" height=\"297\">\n<band name=\"MasterData1\" height=\"57.4\">\n"
        + body + "\n</band>\n</page>\n</report>\n";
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
        const QString path = dir.filePath(QStringLiteral("Kart.FR3"));
        TemplateFile::save(original, path);
        ReportTemplate loaded;
        QVERIFY(TemplateFile::load(loaded, path));
        QVERIFY(loaded == original);
    }

    void handWrittenTemplateTakesDefaults()
    {
        const ReportTemplate report = TemplateFile::fromXml(document(
            "<text name=\"Memo1\" left=\"33mm\" top=\"24\" width=\"25 mm\" height=\"4\" size=\"7pt\" bold=\"true\">"
            "[frxDBDataset1.\"TC\"]</text>"));
        const ReportPage &page = report.pages.at(0);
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
        QFile docs(QStringLiteral(ORVA_SOURCE_DIR "/docs/templates.md"));
        QVERIFY(docs.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(docs.readAll());
        const qsizetype start = text.indexOf(QStringLiteral("```xml\n")) + 7;
        QString xml = text.mid(start, text.indexOf(QStringLiteral("```"), start) - start);
        // The picture's data is elided in the text; put a real one in its place.
        static const QRegularExpression elided(QStringLiteral("/9j/4AAQ[^\n]*"));
        QVERIFY(xml.contains(elided));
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
        const QByteArray old =
            document("<text name=\"Memo2\" width=\"47\" height=\"5\">[frxDBDataset1.\"ISIM\"]</text>\n"
                     "<richtext name=\"Rich1\" width=\"214\" height=\"5\"><paragraph><span>Sayın</span>"
                     "</paragraph></richtext>");
        const ReportTemplate plain = TemplateFile::fromXml(old);
        const auto &objects = plain.pages.at(0).bands.at(0).objects;
        QVERIFY(!std::get<TextObject>(objects.at(0).content).shrink.enabled);
        QVERIFY(!std::get<RichTextObject>(objects.at(1).content).shrink.enabled);
        QByteArray xml = TemplateFile::toXml(plain);
        QVERIFY(xml.contains("<report version=\"1\">"));
        QVERIFY(!xml.contains("shrink"));

        ReportTemplate shrinking = plain;
        auto &band = shrinking.pages[0].bands[0];
        std::get<TextObject>(band.objects[0].content).shrink = {true, 0.75};
        QCOMPARE(TemplateFile::versionFor(shrinking), 2);
        xml = TemplateFile::toXml(shrinking);
        QVERIFY(xml.contains("<report version=\"2\">"));
        QVERIFY2(xml.contains("shrink-to-fit=\"true\" shrink-minimum=\"75%\""), xml.constData());
        QCOMPARE(TemplateFile::fromXml(xml), shrinking);

        std::get<TextObject>(band.objects[0].content).shrink = {};
        std::get<RichTextObject>(band.objects[1].content).shrink.enabled = true;
        xml = TemplateFile::toXml(shrinking);
        QVERIFY(xml.contains("<report version=\"2\">"));
        const ReportTemplate back = TemplateFile::fromXml(xml);
        QCOMPARE(back, shrinking);
        QCOMPARE(std::get<RichTextObject>(back.pages[0].bands[0].objects[1].content).shrink.minimumScale, 0.6);
    }

    void brokenFiles_data()
    {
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
        QTest::newRow("newer version") << QByteArray("<report version=\"3\"/>") << 1 << "sürüm 3 bu programdan yeni";
        QTest::newRow("shrink minimum not a percentage")
            << document("<text shrink-to-fit=\"true\" shrink-minimum=\"60pt\"/>") << 5 << "\"shrink-minimum\"";
        QTest::newRow("shrink minimum zero")
            << document("<text shrink-to-fit=\"true\" shrink-minimum=\"0%\"/>") << 5 << "0 ile 100 arasında";
        QTest::newRow("shrink switch not a boolean")
            << document("<richtext shrink-to-fit=\"evet\"/>") << 5 << "\"shrink-to-fit\" değeri true ya da false";
        QTest::newRow("no version") << QByteArray("<?xml version=\"1.0\"?>\n<report/>") << 2 << "\"version\"";
        QTest::newRow("other root") << QByteArray("<TfrxReport Version=\"6.0\"/>") << 1 << "kök öğe \"report\"";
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
        const QString path = dir.filePath(QStringLiteral("Bozuk Şablon.fr3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(xml);
        file.close();

        ReportTemplate report = everything();
        try {
            TemplateFile::load(report, path);
            QFAIL("no error");
        } catch (const OrvaError &error) {
            const QString expected = QStringLiteral("Şablon dosyası okunamadı: %1, satır %2: ").arg(path).arg(line);
            QVERIFY2(error.message().startsWith(expected), qPrintable(error.message()));
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
        QVERIFY(report.isEmpty());
    }

    void missingFileEmptiesWithoutError()
    {
        ReportTemplate report = everything();
        QVERIFY(!TemplateFile::load(report, QStringLiteral("/nonexistent/Kart.fr3")));
        QVERIFY(report.isEmpty());
        report = everything();
        QVERIFY(!TemplateFile::load(report, QString()));
        QVERIFY(report.isEmpty());
    }

    void saveFailureNamesTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("yok/Kart.fr3"));
        try {
            TemplateFile::save(everything(), path);
            QFAIL("no error");
        } catch (const OrvaError &error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("Şablon dosyası kaydedilemedi: %1").arg(path)),
                     qPrintable(error.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestTemplateFile)
#include "tst_templatefile.moc"
