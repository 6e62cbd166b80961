/*
 * Checks that a prepared card report comes out right both in its PDF and in rendered page images.
 * initTestCase fills seven trainee rows, the second of them unticked, and one account row. It then
 * prepares the testCard template once, saves it as a PDF and reads back each page's words with
 * their boxes in millimetres. Most slots only inspect m_prepared, m_pdf and m_words, so they rely
 * on that setup having run first. Text positions are checked against template boxes shifted by 10
 * mm left and 5 mm top plus 57.4 mm per band, pictures and QR codes are checked on 300 dpi
 * renderings, and the last slots build their own small templates or items.
 */
#include "OrvaError.h"
#include "PageRenderer.h"
#include "PdfExport.h"
#include "PrintFixtures.h"
#include "QrEncoder.h"
#include "ReportDataset.h"
#include "ReportEngine.h"

#include <QGuiApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace PrintFixtures;

namespace {

// Allowed gap in millimetres between an expected and a measured text edge; the pixel measurements
// of pictures and QR codes use a tighter 0.1 mm.
constexpr double tolerance = 0.3; // millimetres
// At 300 dpi one millimetre is 300 / 25.4 ≈ 11.8 pixels, so one pixel is about 0.085 mm, fine
// enough for the 0.1 mm picture and QR checks.
constexpr double renderDpi = 300.0;
// Liberation Sans, like Arial: ascent 1854 and descent 434 units of 2048 make a line 1.117 em.
constexpr double arialLineEm = (1854.0 + 434.0) / 2048.0;
// One point is 25.4 / 72 ≈ 0.353 mm, so a 5 pt font is about 1.76 mm per em.
constexpr double mmPerPoint = 25.4 / 72.0;

// A verification code of exactly 100 UTF-16 units with Turkish letters, the longest QR payload in
// the data; initTestCase checks its length and that the table stores it unchanged.
const QString hundredCharacters = QStringLiteral(
    "https://dogrulama.saglik.gov.tr/belge?no=ÇĞİÖŞÜ-çğıöşü-2020-11-05-0042&ad=Şükrü+Güneş&k=ABCDEFGHIJKL");

// A plain one-colour JPEG, so that a test can find the photo on a rendering by its colour; JPEG
// compression shifts the colour slightly, which the colour thresholds allow for.
QByteArray solidJpeg(QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return encode(image, "JPEG");
}

// A card sheet much like the identity cards: background, texts, a three-line centred text, a
// QR code, the trainee's photo and a certificate-style date.
ReportTemplate testCard()
{
    // The background is 800 pixels wide, and sharedPictureStoredOnce tells it apart from the
    // photos in the PDF by that width; the two rounded frames stand for the card's two faces.
    QImage background(800, 233, QImage::Format_RGB32);
    background.fill(Qt::white);
    QPainter painter(&background);
    painter.setPen(QPen(QColor(40, 90, 170), 3));
    painter.drawRoundedRect(QRectF(4, 4, 355, 222), 12, 12);
    painter.drawRoundedRect(QRectF(405, 4, 355, 222), 12, 12);
    painter.end();
    // The background keeps both its encoded bytes and the decoded image, and every card uses this
    // same picture.
    PictureObject picture1;
    picture1.data = encode(background, "JPEG");
    picture1.image = QImage::fromData(picture1.data);
    picture1.smooth = true;

    // No image of its own: each card takes its photo from the RESIM field of its row, so a row
    // without one leaves the box empty.
    PictureObject picture2;
    picture2.dataset = QStringLiteral("frxDBDataset1");
    picture2.field = QStringLiteral("RESIM");
    picture2.smooth = true;

    ReportObject memo4 =
        text(QStringLiteral("Memo4"), QRectF(33, 40.5, 45, 5), QStringLiteral("[frxDBDataset1.\"VERTARIH\"]"));
    // The tests expect 05.11.2020 in this box, with the dots taken from this format.
    std::get<TextObject>(memo4.content).dateFormat = QStringLiteral("dd.mm.yyyy");

    // Three lines at 5 pt, one per account field; centredLinesOneUnderAnother checks their
    // centring and the 0.4 mm added between lines.
    ReportObject memo8 = text(QStringLiteral("Memo8"), QRectF(148, 46.7, 25, 8),
                              QStringLiteral("[frxDBDataset2.\"IL_SAG_MUD1\"]\n[frxDBDataset2.\"IL_SAG_MUD2\"]\n"
                                             "[frxDBDataset2.\"IL_SAG_MUD3\"]"),
                              5);
    std::get<TextObject>(memo8.content).alignment = TextAlignment::Centre;
    std::get<TextObject>(memo8.content).lineSpacing = 0.4;

    // 12 pt Times italic; the FormatDateTime format puts slashes into the date, so the tests
    // expect 05/11/2023.
    ReportObject memo10 = text(QStringLiteral("Memo10"), QRectF(100, 2, 80, 6),
                               QStringLiteral("Geçerlilik: [FormatDateTime('dd\"/\"mm\"/\"yyyy', "
                                              "<frxDBDataset1.\"GECTARIH\">)]"),
                               12, false);
    std::get<TextObject>(memo10.content).font.family = QStringLiteral("Times New Roman");
    std::get<TextObject>(memo10.content).font.italic = true;

    return cardTemplate(
        {{QStringLiteral("Picture1"), QRectF(0, 0, 190, 88), picture1},
         text(QStringLiteral("Memo1"), QRectF(33, 24, 25, 4), QStringLiteral("[frxDBDataset1.\"TC\"]")),
         text(QStringLiteral("Memo2"), QRectF(33, 29.5, 47, 5), QStringLiteral("[frxDBDataset1.\"ISIM\"]")),
         qr(QStringLiteral("Barcode2D2"), QRectF(106, 35, 14.2, 14.2),
            QStringLiteral("<frxDBDataset1.\"DOGRULAMAKODU\">")),
         memo4,
         memo10,
         {QStringLiteral("Picture2"), QRectF(67, 2.5, 15.7, 19.5), picture2},
         memo8});
}

} // namespace

// The fields hold the report, PDF and extracted words built once in initTestCase and shared by the
// slots.
class TestPdfOutput : public QObject
{
    Q_OBJECT

private:
    TraineeTable m_table;
    // m_trainees gets a pointer to m_table, so m_table must stay declared before it to be
    // constructed first.
    TraineeDataset m_trainees {&m_table};
    AccountDataset m_account;
    // The temporary directory, and with it the PDF, lasts as long as the test object.
    QTemporaryDir m_dir;
    QString m_pdf;
    PreparedReport m_prepared;
    // One list per PDF page, each word with its text and its box in millimetres.
    QList<QList<Word>> m_words;

    // The verification code of a table row, that is, the text its QR code must decode to.
    QString code(int row) const { return m_table.value(row, Field::DOGRULAMAKODU).toString(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Dates must not follow the system's settings: run in a locale whose separators differ.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Row index is trainee number minus one; trainees 1 and 3 to 7 are ticked, six in all, and
        // trainee 2 at index 1 is left out.
        addTrainee(m_table, 1, true, QStringLiteral("ŞÜKRÜ GÜNEŞ"));
        addTrainee(m_table, 2, false);
        for (int i = 3; i <= 7; ++i)
            addTrainee(m_table, i, true);
        // Only rows 0 and 3 get photos; row 0's red 150 × 190 photo has the 15:19 shape that
        // photosFitTheirBoxFromTheTopLeft measures.
        m_table.setValue(0, Field::RESIM, solidJpeg(QSize(150, 190), QColor(220, 0, 0)));
        m_table.setValue(3, Field::RESIM, photoJpeg(QSize(300, 380), QColor(40, 120, 60)));
        // Row 2 gets a Turkish code and row 4 the 100-character one, both decoded by the QR tests.
        m_table.setValue(2, Field::DOGRULAMAKODU, QStringLiteral("ÇĞİÖŞÜ çğıöşü doğrulama"));
        m_table.setValue(4, Field::DOGRULAMAKODU, hundredCharacters);
        QCOMPARE(hundredCharacters.size(), 100);
        QCOMPARE(code(4), hundredCharacters);
        AccountRow row;
        row.setValue(QStringLiteral("IL_SAG_MUD1"), QStringLiteral("Dr. Ayşe Kaya"));
        row.setValue(QStringLiteral("IL_SAG_MUD2"), QStringLiteral("İl Sağlık"));
        row.setValue(QStringLiteral("IL_SAG_MUD3"), QStringLiteral("Müdürü"));
        m_account.setRow(row);

        m_prepared = ReportEngine::prepare(testCard(), {&m_trainees, &m_account});
        m_pdf = m_dir.filePath(QStringLiteral("kartlar.pdf"));
        PdfExport::save(m_prepared, m_pdf);
        // A copy kept for inspection; whether the copy succeeds is not checked.
        QFile::copy(m_pdf, grabPath(QStringLiteral("report-cards.pdf")));
        m_words = pdfWords(m_pdf);
    }

    // Six ticked rows at five cards per sheet give two pages: trainees 1 and 3 to 6 on the first,
    // trainee 7 alone on the second.
    void sixTickedRowsGiveFiveAndOne()
    {
        // The PDF and the prepared report must both have two pages.
        QCOMPARE(m_words.size(), 2);
        QCOMPARE(int(m_prepared.pages.size()), 2);
        const QStringList tcs = {QStringLiteral("10000000001"), QStringLiteral("10000000003"),
                                 QStringLiteral("10000000004"), QStringLiteral("10000000005"),
                                 QStringLiteral("10000000006"), QStringLiteral("10000000007")};
        QStringList first;
        QStringList second;
        for (const QString &tc : tcs) {
            if (pageTexts(m_words[0]).contains(tc))
                first.append(tc);
            if (pageTexts(m_words[1]).contains(tc))
                second.append(tc);
        }
        QCOMPARE(first, tcs.mid(0, 5));
        QCOMPARE(second, tcs.mid(5));
        // The unticked trainee 2 must not print.
        QVERIFY(!pageTexts(m_words[0]).contains(QStringLiteral("10000000002")));
    }

    void textsLandAtTheirPositions_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("band");
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<QStringList>("words");

        for (int band = 0; band < 5; ++band) {
            // Bands hold the ticked trainees in order, so band 0 is trainee 1 and band b > 0 is
            // trainee b + 2; band 1 gives 1000000 followed by 0003, that is 10000000003.
            const QString tc = QStringLiteral("1000000%1").arg(band == 0 ? 1 : band + 2, 4, 10, QLatin1Char('0'));
            QTest::addRow("TC, card %d", band + 1) << 0 << band << QRectF(33, 24, 25, 4) << QStringList {tc};
            QTest::addRow("issue date with dots, card %d", band + 1)
                << 0 << band << QRectF(33, 40.5, 45, 5) << QStringList {QStringLiteral("05.11.2020")};
        }
        QTest::newRow("Turkish name") << 0 << 0 << QRectF(33, 29.5, 47, 5)
                                      << QStringList {QStringLiteral("ŞÜKRÜ"), QStringLiteral("GÜNEŞ")};
        QTest::newRow("date with slashes, 12 pt Times")
            << 0 << 0 << QRectF(100, 2, 80, 6)
            << QStringList {QStringLiteral("Geçerlilik:"), QStringLiteral("05/11/2023")};
        // Trainee 7 is the only card on the second page, in band 0.
        QTest::newRow("card on the second sheet")
            << 1 << 0 << QRectF(33, 24, 25, 4) << QStringList {QStringLiteral("10000000007")};
    }

    void textsLandAtTheirPositions()
    {
        QFETCH(int, page);
        QFETCH(int, band);
        QFETCH(QRectF, box);
        QFETCH(QStringList, words);
        // Template box to page position: for band 2 the TC box's top is 24 + 5 + 2 × 57.4 = 143.8
        // mm.
        const QRectF onPage = box.translated(10, 5 + band * 57.4);
        // A search area 1 mm larger on each side still catches words whose glyph boxes reach
        // slightly outside the box.
        const QList<Word> found = wordsIn(m_words[page], onPage.adjusted(-1, -1, 1, 1));
        QCOMPARE(pageTexts(found), words);
        // Left aligned, inset 0.5 mm from the left and 0.3 mm from the top of the box.
        QVERIFY2(qAbs(found.first().box.left() - (onPage.left() + 0.5)) <= tolerance, qPrintable(describe(found)));
        // Each of these texts is one line, so every word shares the first line's top.
        for (const Word &word : found)
            QVERIFY2(qAbs(word.box.top() - (onPage.top() + 0.3)) <= tolerance, qPrintable(describe(found)));
    }

    void findHighlightCoversThePrintedWords()
    {
        // The preview marks a found text where the printer puts it.
        for (const QString &object : {QStringLiteral("Memo2"), QStringLiteral("Memo8")}) {
            const PreparedPage &page = m_prepared.pages[0];
            const TextItem *item = nullptr;
            for (const PageItem &candidate : page.items) {
                if (const auto *text = std::get_if<TextItem>(&candidate); text && text->objectName == object) {
                    item = text;
                    break;
                }
            }
            QVERIFY(item);
            // textBounds is where the preview marks a match; it is compared with the union of the
            // PDF words inside the item's box, which is already in page coordinates.
            const QRectF bounds = PageRenderer::textBounds(*item);
            QRectF printed;
            // The area reaches 3 mm below the box so that all of Memo8's lines are counted;
            // uniting the initial null rectangle with a word box yields that box.
            for (const Word &word : wordsIn(m_words[0], item->box.adjusted(-1, -1, 1, 3)))
                printed |= word.box;
            // Only the bottom edge gets 0.6 mm instead of 0.3.
            QVERIFY2(qAbs(bounds.left() - printed.left()) <= tolerance
                         && qAbs(bounds.right() - printed.right()) <= tolerance
                         && qAbs(bounds.top() - printed.top()) <= tolerance
                         && qAbs(bounds.bottom() - printed.bottom()) <= 0.6,
                     qPrintable(QStringLiteral("%1: found (%2,%3)-(%4,%5), printed (%6,%7)-(%8,%9)")
                                    .arg(object)
                                    .arg(bounds.left())
                                    .arg(bounds.top())
                                    .arg(bounds.right())
                                    .arg(bounds.bottom())
                                    .arg(printed.left())
                                    .arg(printed.top())
                                    .arg(printed.right())
                                    .arg(printed.bottom())));
        }
    }

    void centredLinesOneUnderAnother()
    {
        // Memo8's box in band 0 of page 0: 25 × 8 mm at (158, 51.7).
        const QRectF box = QRectF(148, 46.7, 25, 8).translated(10, 5);
        const QList<Word> found = wordsIn(m_words[0], box.adjusted(-1, -1, 1, 3));
        QCOMPARE(pageTexts(found),
                 (QStringList {QStringLiteral("Dr."), QStringLiteral("Ayşe"), QStringLiteral("Kaya"),
                               QStringLiteral("İl"), QStringLiteral("Sağlık"), QStringLiteral("Müdürü")}));
        // Middle between the two 0.5 mm insets: 158 + 0.5 + 24 / 2 = 170.5 mm.
        const double centre = box.left() + 0.5 + (box.width() - 1.0) / 2;
        // Line pitch is the font's line height plus the line spacing: 5 × 0.353 × 1.117 + 0.4 ≈
        // 2.37 mm.
        const double pitch = 5 * mmPerPoint * arialLineEm + 0.4;
        // Word indices of each printed line: three words, then two, then one.
        const QList<QList<int>> lines = {{0, 1, 2}, {3, 4}, {5}};
        for (int line = 0; line < lines.size(); ++line) {
            const Word &first = found.at(lines[line].first());
            const Word &last = found.at(lines[line].last());
            // A line counts as centred when the point midway between its first word's left and its
            // last word's right lies at centre.
            QVERIFY2(qAbs((first.box.left() + last.box.right()) / 2 - centre) <= tolerance,
                     qPrintable(describe(found)));
            // Line n starts n pitches under the first line, so the third is at about 51.7 + 0.3 +
            // 2 × 2.37 ≈ 56.74 mm.
            QVERIFY2(qAbs(first.box.top() - (box.top() + 0.3 + line * pitch)) <= tolerance,
                     qPrintable(describe(found)));
        }
    }

    void qrCodesScanToTheirFieldText_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("band");
        QTest::addColumn<int>("row");
        // Rows follow the band mapping: band 1 holds row 2, band 3 row 4, and band 0 of the second
        // page row 6.
        QTest::newRow("plain link") << 0 << 0 << 0;
        QTest::newRow("Turkish letters") << 0 << 1 << 2;
        QTest::newRow("a hundred characters") << 0 << 3 << 4;
        QTest::newRow("second sheet") << 1 << 0 << 6;
    }

    void qrCodesScanToTheirFieldText()
    {
        QFETCH(int, page);
        QFETCH(int, band);
        QFETCH(int, row);
        const QImage image = PageRenderer().renderImage(m_prepared.pages[page], renderDpi);
        // Only the first data row also saves 300 and 96 dpi renderings for inspection.
        if (page == 0 && band == 0) {
            image.save(grabPath(QStringLiteral("report-cards-page1-300dpi.png")));
            PageRenderer()
                .renderImage(m_prepared.pages[page], 96)
                .save(grabPath(QStringLiteral("report-cards-page1.png")));
        }
        const QRectF box = QRectF(106, 35, 14.2, 14.2).translated(10, 5 + band * 57.4);
        // Pixels darker than grey 50 within 1.5 mm around the box give the extent of the printed
        // modules.
        const QRectF dark =
            pixelBounds(image, renderDpi, box.adjusted(-1.5, -1.5, 1.5, 1.5), [](QRgb p) { return qGray(p) < 50; });
        // The code fills the box's width whatever its number of modules; its height follows.
        QVERIFY2(qAbs(dark.width() - 14.2) <= 0.1 && qAbs(dark.height() - 14.2) <= 0.1,
                 qPrintable(QStringLiteral("%1 × %2 mm").arg(dark.width()).arg(dark.height())));
        // The code starts at the box's top-left corner, within 0.1 mm.
        QVERIFY(qAbs(dark.left() - box.left()) <= 0.1 && qAbs(dark.top() - box.top()) <= 0.1);
        const double pxPerMm = renderDpi / 25.4;
        // The crop adds 20 pixels, about 1.7 mm, on every side so that the decoder sees a light
        // margin around the code.
        const QImage crop = image.copy(
            QRectF(box.topLeft() * pxPerMm, box.size() * pxPerMm).adjusted(-20, -20, 20, 20).toAlignedRect());
        // Exactly one symbol must be found, and it must hold the row's whole code.
        QCOMPARE(decodeQr(crop, QStringLiteral("orva-qr-%1.png").arg(row)), QStringList {code(row)});
    }

    void photosFitTheirBoxFromTheTopLeft()
    {
        const QImage image = PageRenderer().renderImage(m_prepared.pages[0], renderDpi);
        // Loose thresholds accept the slightly shifted red of the JPEG.
        auto red = [](QRgb p) { return qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80; };
        const QRectF box = QRectF(67, 2.5, 15.7, 19.5).translated(10, 5);
        // 15:19 fills the 19.5 mm height, is 15.39 mm wide and sits at the box's left.
        const QRectF photo = pixelBounds(image, renderDpi, box.adjusted(-1, -1, 1, 1), red);
        // The expected width is 19.5 × 15 / 19 ≈ 15.39 mm.
        QVERIFY2(qAbs(photo.height() - 19.5) <= 0.1 && qAbs(photo.width() - 19.5 * 15 / 19) <= 0.1,
                 qPrintable(QStringLiteral("%1 × %2 mm").arg(photo.width()).arg(photo.height())));
        QVERIFY(qAbs(photo.left() - box.left()) <= 0.1 && qAbs(photo.top() - box.top()) <= 0.1);
        // The second card's trainee has no photo: its frame stays empty.
        QVERIFY(pixelBounds(image, renderDpi, box.translated(0, 57.4), red).isNull());
        // Nothing darker than grey 200 either, so the empty box gets no placeholder drawn in it.
        QVERIFY(pixelBounds(image, renderDpi, box.translated(0, 57.4), [](QRgb p) { return qGray(p) < 200; }).isNull());
    }

    void sharedPictureStoredOnce()
    {
        QProcess process;
        // Lists every image in the PDF with the pdfimages tool; if the tool cannot start,
        // waitForFinished returns false and the test fails.
        process.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), m_pdf});
        QVERIFY(process.waitForFinished(60000));
        const QStringList lines = QString::fromLatin1(process.readAllStandardOutput()).split(QLatin1Char('\n'));
        // page num type width height color comp bpc enc interp object ID ...
        QSet<QString> backgroundObjects;
        int photos = 0;
        // The first two output lines are the header and the rule under it.
        for (const QString &line : lines.mid(2)) {
            const QStringList columns = line.simplified().split(QLatin1Char(' '));
            // Lines shorter than the object ID column, and entries of other types such as soft
            // masks, are skipped.
            if (columns.size() < 12 || columns[2] != QLatin1String("image"))
                continue;
            // Column 3 is the width and column 10 the object number; the 800-pixel background
            // appears on all six cards across both pages, yet it must be a single object.
            if (columns[3].toInt() == 800)
                backgroundObjects.insert(columns[10]);
            else
                ++photos;
        }
        QCOMPARE(backgroundObjects.size(), 1);
        QCOMPARE(photos, 2); // only two trainees have a photo
    }

    // A renderer keeps resampled pictures for the resolution it paints at only, not for every
    // one it ever painted at: a preview zoomed step by step would keep a copy at each zoom.
    void resampledPicturesAreKeptForOneResolution()
    {
        // One renderer paints at six growing resolutions; keeping each would leave six resampled
        // copies.
        PageRenderer renderer;
        for (const double dpi : {24.0, 36.0, 48.0, 60.0, 72.0, 96.0}) {
            renderer.renderImage(m_prepared.pages[0], dpi);
            QCOMPARE(renderer.cachedPictureCount(), 1); // the background, shared by five cards
        }
    }

    // A page that cannot be started (the disk is full) fails the export rather than leave a
    // PDF without it reported as written.
    void failedPageIsAnError()
    {
        // On Linux every write to /dev/full fails for lack of space; Unbuffered makes each write
        // reach the device at once.
        QFile full(QStringLiteral("/dev/full"));
        QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        // Two pages are needed because the expected error names the second page.
        QCOMPARE(int(m_prepared.pages.size()), 2);
        try {
            PdfExport::write(m_prepared, full);
            // Reaching this line means the export returned without an error.
            QFAIL("no error");
        } catch (const OrvaError &error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("PDF yazılamadı: 2. sayfa başlatılamadı")),
                     qPrintable(error.message()));
        }
    }

    // A NUL character is part of the text like any other: the code holds every character.
    void qrCodeKeepsEveryCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("NUL inside") << QStringLiteral("ABC") + QChar(0) + QStringLiteral("DEF");
        QTest::newRow("NUL first") << QChar(0) + QStringLiteral("https://dogrula.example/7");
        QTest::newRow("two NULs, Turkish letters") << QStringLiteral("Ş") + QChar(0) + QChar(0) + QStringLiteral("ğ");
    }

    void qrCodeKeepsEveryCharacter()
    {
        QFETCH(QString, text);
        // The item is built straight from encodeQr, without the engine, so only encoding and
        // rendering are checked.
        QrItem item;
        item.box = QRectF(10, 10, 30, 30);
        item.text = text;
        const QrSymbol symbol = encodeQr(text);
        item.modules = symbol.modules;
        item.dark = symbol.dark;
        // A 50 × 50 mm page holding only the code; the whole rendering is decoded.
        const PreparedPage page {QSizeF(50, 50), {item}};
        QCOMPARE(decodeQr(PageRenderer().renderImage(page, renderDpi), QStringLiteral("orva-qr-nul.png")),
                 QStringList {text});
    }

    void transparentPictureOverText_data()
    {
        QTest::addColumn<double>("opacity");
        QTest::newRow("watermark") << 0.125;
        QTest::newRow("opaque") << 1.0;
    }

    void transparentPictureOverText()
    {
        QFETCH(double, opacity);
        // A red disc on a transparent square, over a black bar of text-coloured pixels.
        QImage disc(100, 100, QImage::Format_ARGB32);
        disc.fill(Qt::transparent);
        QPainter painter(&disc);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 0, 0));
        // The disc covers pixels 25 to 75 of 100; in the 40 mm box that is a 20 mm disc centred at
        // (20, 20) mm.
        painter.drawEllipse(QRectF(25, 25, 50, 50));
        painter.end();
        PictureObject watermark;
        watermark.data = encode(disc, "PNG");
        watermark.image = QImage::fromData(watermark.data);
        watermark.opacity = opacity;
        PictureObject bar;
        QImage black(10, 10, QImage::Format_RGB32);
        black.fill(Qt::black);
        // The bar has a decoded image only, with no encoded bytes.
        bar.image = black;
        ReportTemplate report = cardTemplate({{QStringLiteral("Bar"), QRectF(0, 0, 20, 20), bar},
                                              {QStringLiteral("Picture3"), QRectF(0, 0, 40, 40), watermark}});
        // With the band's dataset and filter cleared, only the first prepared page is examined.
        report.pages[0].bands[0].dataset.clear();
        report.pages[0].bands[0].filter.clear();
        const QImage image =
            PageRenderer().renderImage(ReportEngine::prepare(report, {&m_trainees, &m_account}).pages.at(0), renderDpi);
        const double pxPerMm = renderDpi / 25.4;
        // Maps template millimetres to page pixels through the margins, for example at(25, 25)
        // reads pixel (int(35 × 11.81), int(30 × 11.81)) = (413, 354).
        auto at = [&](double x, double y) { return image.pixel(int((10 + x) * pxPerMm), int((5 + y) * pxPerMm)); };
        // Disc centre over white paper: red blended by the opacity.
        const QRgb onPaper = at(25, 25);
        QVERIFY(qAbs(qRed(onPaper) - 255) <= 3);
        // Green is 255 × (1 − opacity): about 223 for the 0.125 watermark and 0 when opaque.
        QVERIFY2(qAbs(qGreen(onPaper) - 255 * (1 - opacity)) <= 4, qPrintable(QString::number(qGreen(onPaper))));
        // Disc over the black bar: the bar still shows through a watermark.
        QVERIFY(qAbs(qRed(at(15, 15)) - 255 * opacity) <= 4);
        // Outside the disc the picture is transparent: the bar and the paper are untouched.
        QCOMPARE(at(2, 2), qRgb(0, 0, 0));
        // (2, 2) is only in the bar and (38, 38) in neither the bar nor the disc.
        QCOMPARE(at(38, 38), qRgb(255, 255, 255));
    }

    void richTextKeepsSpanFormatsAndJustifies()
    {
        FontStyle italic {QStringLiteral("Times New Roman"), 12, false, true, QStringLiteral("TURKISH"), Qt::black};
        // bold is a copy of italic with bold set, so the bold spans are bold italic.
        FontStyle bold = italic;
        bold.bold = true;
        // A date expression whose %1 takes the field name.
        const QString date = QStringLiteral("[FormatDateTime ('dd\"/\"mm\"/\"yyyy', <frxDBDataset1.\"%1\">)]");
        RichTextObject greeting;
        greeting.paragraphs = {
            {TextAlignment::Centre,
             {{QStringLiteral("Sayın  "), italic}, {QStringLiteral("[frxDBDataset1.\"ISIM\"]"), bold}}}};
        RichTextObject body;
        body.paragraphs = {{TextAlignment::Justify,
                            {{QStringLiteral("İlkyardım Yönetmeliği kapsamında  "), italic},
                             {date.arg(QStringLiteral("EGITIMBASTAR")) + QStringLiteral(" - ")
                                  + date.arg(QStringLiteral("EGITIMBITTAR")) + QStringLiteral("  "),
                              bold},
                             {QStringLiteral("tarihleri arasında "), italic},
                             {QStringLiteral("[<frxDBDataset2.\"IL_SAG_MUD1\">]"), bold},
                             {QStringLiteral("  tarafından düzenlenen   "), italic},
                             {QStringLiteral("İLKYARDIM EĞİTİMİ  +  OED   "), bold},
                             {QStringLiteral("programını başarı ile bitirerek "), italic},
                             {QStringLiteral("İLKYARDIMCI"), bold},
                             {QStringLiteral(" olmaya hak kazanmıştır."), italic}}}};
        ReportTemplate report = cardTemplate({{QStringLiteral("Rich1"), QRectF(32, 89, 214, 5), greeting},
                                              {QStringLiteral("Rich2"), QRectF(37, 101, 200, 18), body}});
        // Landscape with 10 mm margins leaves 210 − 20 = 190 mm; one 185 mm band fits per page, so
        // the six ticked trainees give six pages.
        report.pages[0].settings.orientation = PageOrientation::Landscape;
        report.pages[0].settings.margins = QMarginsF(10, 10, 10, 10);
        report.pages[0].bands[0].height = 185;
        const PreparedReport prepared = ReportEngine::prepare(report, {&m_trainees, &m_account});
        QCOMPARE(int(prepared.pages.size()), 6);

        // Expressions take the format of the span they stand in.
        const TextItem &item = std::get<TextItem>(prepared.pages[0].items[1]);
        const TextParagraph &paragraph = item.paragraphs.at(0);
        const TextRun &dates = paragraph.runs.at(1);
        // Both expressions in the dates span are replaced by slash-separated dates inside that
        // span's own text.
        QCOMPARE(paragraph.text.mid(dates.start, dates.length), QStringLiteral("05/11/2020 - 07/11/2020  "));
        // The replaced text keeps the span's bold italic font, and the following span is plain
        // italic again.
        QVERIFY(dates.font.bold && dates.font.italic);
        QVERIFY(!paragraph.runs.at(2).font.bold);

        const QString pdf = m_dir.filePath(QStringLiteral("belge.pdf"));
        PdfExport::save(prepared, pdf);
        QFile::copy(pdf, grabPath(QStringLiteral("report-certificates.pdf")));
        PageRenderer()
            .renderImage(prepared.pages[0], 96)
            .save(grabPath(QStringLiteral("report-certificate-page1.png")));
        const QList<Word> words = pdfWords(pdf).at(0);
        // Joining the extracted words with single spaces drops the double spaces written in the
        // spans.
        QVERIFY2(pageTexts(words)
                     .join(QLatin1Char(' '))
                     .contains(QStringLiteral("kapsamında 05/11/2020 - 07/11/2020 tarihleri arasında Dr. Ayşe Kaya")),
                 qPrintable(pageTexts(words).join(QLatin1Char(' '))));

        // Justified: every line but the last runs from inset to inset.
        const QRectF box = QRectF(37, 101, 200, 18).translated(10, 10);
        // Words are grouped into lines by their top rounded to 0.1 mm; QMap keeps the lines in
        // top-to-bottom order.
        QMap<int, QList<Word>> lines;
        // The area reaches 10 mm below the box so that overflowing lines are counted too.
        for (const Word &word : wordsIn(words, box.adjusted(0, 0, 0, 10)))
            lines[qRound(word.box.top() * 10)].append(word);
        QVERIFY2(lines.size() >= 2, qPrintable(describe(wordsIn(words, box))));
        const QList<QList<Word>> ordered = lines.values();
        for (int i = 0; i < ordered.size(); ++i) {
            // Every line starts at the left inset, 10 + 37 + 0.5 = 47.5 mm.
            QVERIFY(qAbs(ordered[i].first().box.left() - (box.left() + 0.5)) <= tolerance);
            const double right = ordered[i].last().box.right();
            // Lines before the last end at the right inset, 10 + 37 + 200 − 0.5 = 246.5 mm; the
            // last must end more than 5 mm short of that, so it is not stretched.
            if (i + 1 < ordered.size())
                QVERIFY2(qAbs(right - (box.right() - 0.5)) <= tolerance, qPrintable(describe(ordered[i])));
            else
                QVERIFY2(right < box.right() - 5, qPrintable(describe(ordered[i])));
        }

        // Centred greeting.
        const QList<Word> greetingWords = wordsIn(words, QRectF(32, 89, 214, 5).translated(10, 10));
        QCOMPARE(pageTexts(greetingWords),
                 (QStringList {QStringLiteral("Sayın"), QStringLiteral("ŞÜKRÜ"), QStringLiteral("GÜNEŞ")}));
        // The expected middle is 10 + 32 + 0.5 + 213 / 2 = 149 mm, where 213 is the box width
        // between its insets.
        const double middle = (greetingWords.first().box.left() + greetingWords.last().box.right()) / 2;
        QVERIFY(qAbs(middle - (10 + 32 + 0.5 + 213.0 / 2)) <= 1.0); // the two trailing spaces count
    }
};

// QTEST_MAIN supplies main, which creates the application object and runs the private slots in
// declaration order.
QTEST_MAIN(TestPdfOutput)
#include "tst_pdfoutput.moc"
