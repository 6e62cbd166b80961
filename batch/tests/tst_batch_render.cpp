// "orvakimlik-batch render" run for real: PDFs read back with poppler (pdftotext -bbox for where
// the words land, pdftoppm for the pixels, pdfimages for the stored photos) and zbar (the QR
// codes), photos by identity number, and failures that leave no PDF behind.

#include "BatchTool.h"
#include "PrintFixtures.h"
#include "TemplateFile.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace BatchTool;
using namespace PrintFixtures;

namespace {

// Positions come back from pdfWords in millimetres, so a word may sit up to 0.3 mm from where the
// template puts it.
constexpr double tolerance = 0.3; // millimetres
// Passed to pdftoppm as -r and used by pixelsOf, so both agree on 200 / 25.4 ≈ 7.874 pixels per
// millimetre.
constexpr double renderDpi = 200.0;
// Height of one card's band on the sheet; five bands take 5 × 57.4 = 287 mm below the top margin.
constexpr double cardBand = 57.4;
// Card n's band starts at y = 5 + (n % 5) × 57.4; card index 5 starts again at y = 5 on the second
// sheet.
const QPointF cardOrigin(10, 5); // the card sheet's left and top margins

// Must match KURS_ADI in merkez.json word for word, because Memo7 reads frxDBDataset2."KURS_ADI"
// and the test compares its words on every card.
const QString centreName = QStringLiteral("ORVA İLK YARDIM EĞİTİM MERKEZİ");

// Every literal here goes through this, many of them with Turkish letters, so all are read as
// UTF-8.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// std::get throws if the object's content is not a TextObject, so only pass objects built by
// text(). Memo4 with "dd.mm.yyyy" is expected to print the issue date as 05.11.2020.
ReportObject withDate(ReportObject object, const QString &format)
{
    std::get<TextObject>(object.content).dateFormat = format;
    return object;
}

// Identity cards, five to a sheet: texts, the QR code and the photo where the cards have them.
ReportTemplate cardDesign()
{
    // The picture is bound to the RESIM field; the test expects it to be filled from the --photos
    // folder by identity number.
    PictureObject photo;
    photo.dataset = s("frxDBDataset1");
    photo.field = s("RESIM");
    photo.smooth = true;
    // Object rectangles are relative to the card band, which is why the checks below shift them by
    // cardBandOrigin before looking on the page.
    return cardTemplate(
        {text(s("Memo1"), QRectF(33, 24, 25, 4), s("[frxDBDataset1.\"TC\"]")),
         text(s("Memo2"), QRectF(33, 29.5, 47, 5), s("[frxDBDataset1.\"ISIM\"]")),
         qr(s("Barcode2D2"), QRectF(106, 35, 14.2, 14.2), s("<frxDBDataset1.\"DOGRULAMAKODU\">")),
         withDate(text(s("Memo4"), QRectF(33, 40.5, 45, 5), s("[frxDBDataset1.\"VERTARIH\"]")), s("dd.mm.yyyy")),
         {s("Picture2"), QRectF(67, 2.5, 15.7, 19.5), photo},
         text(s("Memo7"), QRectF(33, 46, 50, 5), s("[frxDBDataset2.\"KURS_ADI\"]"), 6)});
}

// A certificate on each A4 landscape page, with the centre's data and dates as certificates
// print them.
ReportTemplate certificateDesign()
{
    // Only trainees whose SEC field is 'True' pass the band's filter; the test expects each
    // passing trainee on a page of its own.
    ReportTemplate design;
    ReportPage page;
    page.settings.orientation = PageOrientation::Landscape;
    DataBand band;
    band.name = s("MasterData1");
    band.dataset = s("frxDBDataset1");
    band.height = 185;
    band.filter = s("<frxDBDataset1.\"SEC\">='True'");
    // Same variant rule as withDate: the lambda may only wrap text objects.
    auto times = [](ReportObject object) {
        std::get<TextObject>(object.content).font.family = s("Times New Roman");
        return object;
    };
    band.objects = {
        times(text(s("Memo2"), QRectF(37, 78, 214, 5), s("Sayın [frxDBDataset1.\"ISIM\"]"), 12)),
        times(text(s("Memo10"), QRectF(37, 60, 76, 5), s("Belge No : [frxDBDataset1.\"SERTIFIKANO\"]"), 12)),
        times(text(s("Rich3"), QRectF(37, 67, 125, 5),
                   s("Geçerlilik : [FormatDateTime('dd\"/\"mm\"/\"yyyy', <frxDBDataset1.\"GECTARIH\">)]"), 12)),
        times(text(s("Memo4"), QRectF(33, 127, 76, 5), s("[frxDBDataset2.\"MESUL_MUDUR\"]"), 12, false)),
        times(text(s("Memo6"), QRectF(176, 127, 64, 5), s("[frxDBDataset2.\"IL_SAG_MUD1\"]"), 12, false))};
    // One page holding one data band; the whole certificate layout lives in that band.
    page.bands.push_back(band);
    design.pages.push_back(page);
    return design;
}

// Defaults to an opaque format; ARGB32 is passed where transparent pixels are needed.
QImage solidImage(QSize size, const QColor &colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

// Every page of PDF as poppler draws it.
QList<QImage> pdfPages(const QString &pdf, const QString &prefix)
{
    // Output files are named prefix-N.png. A failed or stalled run (two-minute limit) aborts the
    // whole test binary through qFatal, not just the current test.
    QProcess process;
    process.start(s("pdftoppm"), {s("-r"), QString::number(renderDpi), s("-png"), pdf, prefix});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        qFatal("pdftoppm failed on %s", qPrintable(pdf));
    QList<QImage> pages;
    const QFileInfo info(prefix);
    // Pages are gathered by name pattern and sorted by name, which puts -1 before -2 for the
    // two-page outputs used here; any older file with the same prefix would be picked up too.
    const QStringList files = QDir(info.path()).entryList({info.fileName() + s("-*.png")}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        pages.append(QImage(QDir(info.path()).filePath(file)).convertToFormat(QImage::Format_RGB32));
    return pages;
}

QRect pixelsOf(const QRectF &millimetres)
{
    // For example, the QR box's 14.2 mm becomes 14.2 × 7.874 ≈ 111.8 pixels; toRect rounds to
    // whole pixels.
    const double pxPerMm = renderDpi / 25.4;
    return QRectF(millimetres.topLeft() * pxPerMm, millimetres.size() * pxPerMm).toRect();
}

QColor averageColour(const QImage &image, const QRectF &millimetres)
{
    // Clipped to the image, so an area that runs off the page averages only what is on it.
    const QRect area = pixelsOf(millimetres) & image.rect();
    qint64 r = 0, g = 0, b = 0, n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            r += qRed(pixel);
            g += qGreen(pixel);
            b += qBlue(pixel);
            ++n;
        }
    }
    // An area that lies entirely off the page yields an invalid colour, which near() does not
    // match against white or any photo colour. Integer division truncates each channel's average.
    return n == 0 ? QColor() : QColor(int(r / n), int(g / n), int(b / n));
}

bool near(const QColor &a, const QColor &b)
{
    // A 24-step margin per channel absorbs JPEG loss and edge smoothing: (40, 70, 190) still
    // counts as (30, 60, 200).
    return qAbs(a.red() - b.red()) <= 24 && qAbs(a.green() - b.green()) <= 24 && qAbs(a.blue() - b.blue()) <= 24;
}

// Whether process PID handles SIGTERM itself yet, from the caught-signal mask Linux shows.
bool catchesTermination(qint64 pid)
{
    // Unreadable status (process gone, or no /proc) counts as not catching, so the QTRY loop keeps
    // polling until its timeout.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

QByteArray hashOf(const QString &path)
{
    // An unreadable file hashes to an empty array, so a file that is missing both before and after
    // still compares equal.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// initTestCase renders the six-trainee card PDF once; the card tests after it only read m_cards,
// m_cardWords and m_cardPages, so they depend on that render having run first.
class TestBatchRender : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Six trainees: cards 0 to 4 fill the first sheet and card 5 goes alone on the second.
    QList<Trainee> m_trainees = courseTrainees(6);
    Run m_cards;
    QList<QList<Word>> m_cardWords;
    QList<QImage> m_cardPages;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The render command with the fixtures of initTestCase; EXTRA follows, later options win
    // nothing: each option is given once.
    QStringList renderArguments(const QString &design, const QString &out, const QStringList &extra = {}) const
    {
        // Index 2 of the result is the workbook path; interruptLeavesNoPdf relies on that position
        // when it swaps in a larger workbook.
        QStringList arguments = {s("render"), path(design), path(s("kurs.xlsx")), s("--out"), out};
        if (!extra.contains(s("--mapping")))
            arguments << s("--mapping") << path(s("ayarlar.ini"));
        if (!extra.contains(s("--account")))
            arguments << s("--account") << path(s("merkez.json"));
        return arguments + extra;
    }

    // The top-left corner of a card's band on its sheet.
    static QPointF cardBandOrigin(int card) { return cardOrigin + QPointF(0, (card % 5) * cardBand); }

private Q_SLOTS:
    void initTestCase()
    {
        // Fixtures shared by every test. The account JSON writes one key in lower case
        // (il_sag_mud1) and gives ADRES as null; the certificate test still expects that key's
        // value on each page through IL_SAG_MUD1.
        QVERIFY(m_dir.isValid());
        QVERIFY(writeCourseXlsx(path(s("kurs.xlsx")), m_trainees));
        QVERIFY(writeFile(path(s("ayarlar.ini")), courseMapping()));
        QVERIFY(writeFile(path(s("merkez.json")),
                          "{\n  \"ID\": 7,\n  \"KURS_ADI\": \"ORVA İLK YARDIM EĞİTİM MERKEZİ\",\n"
                          "  \"MESUL_MUDUR\": \"Dr. Ali Veli\",\n  \"il_sag_mud1\": \"Dr. Ayşe Kaya\",\n"
                          "  \"ADRES\": null\n}\n"));
        TemplateFile::save(cardDesign(), path(s("kart.fr3")));
        TemplateFile::save(certificateDesign(), path(s("belge.fr3")));

        // Photos named by identity number: a portrait JPEG, a landscape PNG whose right half is
        // transparent, a JPEG under a capital extension; a text file under a trainee's number
        // and a photo of nobody are passed over.
        QDir(path(s("fotograflar"))).mkpath(s("."));
        // Five files go in, but only three match a trainee with a readable picture, which is where
        // the "3 fotoğraf" in the summary comes from.
        QVERIFY(
            solidImage(QSize(300, 380), QColor(30, 60, 200)).save(path(s("fotograflar/10000000001.jpg")), "JPEG", 95));
        QImage halfClear = solidImage(QSize(400, 300), Qt::transparent, QImage::Format_ARGB32);
        QPainter painter(&halfClear);
        painter.fillRect(QRect(0, 0, 200, 300), QColor(210, 20, 20));
        painter.end();
        QVERIFY(halfClear.save(path(s("fotograflar/10000000002.png")), "PNG"));
        QVERIFY(
            solidImage(QSize(150, 190), QColor(20, 150, 60)).save(path(s("fotograflar/10000000004.JPG")), "JPEG", 95));
        QVERIFY(writeFile(path(s("fotograflar/10000000005.txt")), "not a picture"));
        QVERIFY(solidImage(QSize(150, 190), Qt::black).save(path(s("fotograflar/99999999999.jpg")), "JPEG"));

        const QString pdf = path(s("kartlar.pdf"));
        // This render runs with its output piped, which progressBarOnlyOnATerminal uses as its
        // no-terminal case.
        m_cards = run(renderArguments(s("kart.fr3"), pdf, {s("--photos"), path(s("fotograflar"))}));
        QVERIFY2(m_cards.exitCode == 0, qPrintable(BatchTool::describe(m_cards)));
        m_cardWords = pdfWords(pdf);
        m_cardPages = pdfPages(pdf, path(s("kartlar")));
        // QFile::copy does not overwrite an existing file, so the previous copy is removed first.
        QFile::remove(grabPath(s("batch-cards.pdf")));
        QFile::copy(pdf, grabPath(s("batch-cards.pdf")));
        // Without pages the image is simply not saved; the page-count check in
        // everyTraineeFiveCardsToASheet reports the failure.
        if (!m_cardPages.isEmpty())
            m_cardPages.first().save(grabPath(s("batch-cards-1.png")));
    }

    void everyTraineeFiveCardsToASheet()
    {
        // Six trainees at five per sheet give two sheets, checked both as text and as pixels.
        QCOMPARE(m_cardWords.size(), 2);
        QCOMPARE(m_cardPages.size(), 2);
        for (int card = 0; card < m_trainees.size(); ++card) {
            const QString tc = QString::number(qint64(m_trainees[card].tc));
            // card / 5 selects the sheet the card must appear on.
            QVERIFY2(pageTexts(m_cardWords[card / 5]).contains(tc), qPrintable(tc));
        }
        // The summary line on standard error gives trainees, matched photos and pages.
        QVERIFY2(m_cards.err.contains(s("6 kursiyer, 3 fotoğraf, 2 sayfa")), qPrintable(m_cards.err));
    }

    void textsLandAtTheirPositions_data()
    {
        QTest::addColumn<int>("card");
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<QStringList>("words");
        // Four rows per card, so 24 rows for the six trainees.
        for (int card = 0; card < m_trainees.size(); ++card) {
            QTest::addRow("TC, card %d", card + 1)
                << card << QRectF(33, 24, 25, 4) << QStringList {QString::number(qint64(m_trainees[card].tc))};
            QTest::addRow("name, card %d", card + 1)
                << card << QRectF(33, 29.5, 47, 5) << m_trainees[card].name.split(QLatin1Char(' '));
            // Every fixture trainee has the same issue date, so the expected text does not depend
            // on the card.
            QTest::addRow("issue date, card %d", card + 1)
                << card << QRectF(33, 40.5, 45, 5) << QStringList {s("05.11.2020")};
            QTest::addRow("centre from the account file, card %d", card + 1)
                << card << QRectF(33, 46, 50, 5) << centreName.split(QLatin1Char(' '));
        }
    }

    void textsLandAtTheirPositions()
    {
        QFETCH(int, card);
        QFETCH(QRectF, box);
        QFETCH(QStringList, words);
        // Card 0's identity box lands at (33 + 10, 24 + 5) = (43, 29) on the page, so its first
        // word is expected at x ≈ 43.5 and y ≈ 29.3.
        const QRectF onPage = box.translated(cardBandOrigin(card));
        // The search area is widened by 1 mm on each side, so a slightly shifted word is still
        // found and then fails the position checks instead of going missing.
        const QList<Word> found = wordsIn(m_cardWords.value(card / 5), onPage.adjusted(-1, -1, 1, 1));
        // QCOMPARE returns from the test on a mismatch, so found is not empty when first() is
        // reached below.
        QCOMPARE(pageTexts(found), words);
        // Inset 0.5 mm from the left and 0.3 mm from the top of the box.
        QVERIFY2(qAbs(found.first().box.left() - (onPage.left() + 0.5)) <= tolerance, qPrintable(describe(found)));
        for (const Word &word : found)
            QVERIFY2(qAbs(word.box.top() - (onPage.top() + 0.3)) <= tolerance, qPrintable(describe(found)));
    }

    void qrCodesDecode()
    {
        for (int card = 0; card < m_trainees.size(); ++card) {
            // value() gives a null image for a missing sheet, which the next check turns into a
            // failure.
            const QImage page = m_cardPages.value(card / 5);
            QVERIFY(!page.isNull());
            // The code fills the 14.2 mm box's width; zbar wants the white around it.
            const QRect area =
                pixelsOf(QRectF(106, 35, 14.2, 14.2).translated(cardBandOrigin(card))).adjusted(-15, -15, 15, 15);
            QCOMPARE(decodeQr(page.copy(area), QStringLiteral("orva-batch-qr-%1.png").arg(card)),
                     QStringList {m_trainees[card].code});
        }
    }

    void photosAttachByIdentityNumber()
    {
        // Same rectangle as the template's Picture2.
        const QRectF box(67, 2.5, 15.7, 19.5);
        // Offsets and sizes are millimetres inside the photo box, moved onto the page with the
        // card's band origin.
        const auto photoArea = [&box](int card, double left, double top, double width, double height) {
            return QRectF(box.left() + left, box.top() + top, width, height).translated(cardBandOrigin(card));
        };
        // Portrait: fills the box's height from its left edge.
        QVERIFY(near(averageColour(m_cardPages[0], photoArea(0, 1, 1, 10, 17)), QColor(30, 60, 200)));
        // Landscape, without a face: cut to its largest centred 15 : 19 frame, so the red half
        // fills the left half of the box from top to bottom; the transparent half is white.
        QVERIFY(near(averageColour(m_cardPages[0], photoArea(1, 1, 1, 5, 9)), QColor(210, 20, 20)));
        // The lower part of the box is red too, showing the cut keeps the landscape photo's full
        // height.
        QVERIFY(near(averageColour(m_cardPages[0], photoArea(1, 1, 13, 5, 5)), QColor(210, 20, 20)));
        QVERIFY(near(averageColour(m_cardPages[0], photoArea(1, 9, 1, 5, 17)), Qt::white));
        // No photo for the third trainee: an empty box.
        QVERIFY(near(averageColour(m_cardPages[0], photoArea(2, 0, 0, 15.7, 19.5)), Qt::white));
        // Card index 3 takes 10000000004.JPG, so an upper-case extension is still matched.
        QVERIFY(near(averageColour(m_cardPages[0], photoArea(3, 1, 1, 10, 17)), QColor(20, 150, 60)));

        // The frame is 237 of the picture's 400 pixels wide, centred: its left 119 are red.
        const QRect area = pixelsOf(photoArea(1, -1, -1, 17.7, 21.5)) & m_cardPages[0].rect();
        QRect red;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb pixel = m_cardPages[0].pixel(x, y);
                // Strongly red pixels only; the rectangle grows to the bounding box of all of
                // them.
                if (qRed(pixel) > 150 && qGreen(pixel) < 90 && qBlue(pixel) < 90)
                    red |= QRect(x, y, 1, 1);
            }
        }
        const double mmPerPx = 25.4 / renderDpi;
        // Expected width 15.7 × 119 / 237 ≈ 7.88 mm, about 62 pixels, and height the full 19.5 mm;
        // 0.3 mm is about 2.4 pixels of slack.
        QVERIFY2(qAbs(red.width() * mmPerPx - 15.7 * 119 / 237) <= 0.3 && qAbs(red.height() * mmPerPx - 19.5) <= 0.3,
                 qPrintable(QStringLiteral("%1 × %2 mm").arg(red.width() * mmPerPx).arg(red.height() * mmPerPx)));

        // The trainees left without a photo are named.
        QVERIFY2(m_cards.err.contains(s("SIRA 3 (TC 10000000003), SIRA 5 (TC 10000000005), SIRA 6 (TC 10000000006)")),
                 qPrintable(m_cards.err));
    }

    void selectedCertificatesOnePerPage()
    {
        const QString pdf = path(s("belgeler.pdf"));
        // The selection mixes a one-number range and a space after the comma; it names trainees 5,
        // 2 and 4.
        const Run result = run(renderArguments(s("belge.fr3"), pdf, {s("--select"), s("5,2-2, 4")}));
        QVERIFY2(result.exitCode == 0, qPrintable(BatchTool::describe(result)));
        const QList<QList<Word>> pages = pdfWords(pdf);
        QCOMPARE(pages.size(), 3);
        const QList<int> selected = {1, 3, 4}; // in the table's order, whatever the option's
        for (int page = 0; page < pages.size(); ++page) {
            const Trainee &trainee = m_trainees[selected[page]];
            // The (10, 10) shift is the certificate page's margin.
            const QRectF nameBox = QRectF(37, 78, 214, 5).translated(10, 10);
            QCOMPARE(pageTexts(wordsIn(pages[page], nameBox.adjusted(-1, -1, 1, 1))),
                     QStringList {s("Sayın")} + trainee.name.split(QLatin1Char(' ')));
            const QList<Word> validity =
                wordsIn(pages[page], QRectF(37, 67, 125, 5).translated(10, 10).adjusted(-1, -1, 1, 1));
            // The quoted slashes in the template's FormatDateTime pattern must come out as literal
            // slashes.
            QCOMPARE(pageTexts(validity), QStringList({s("Geçerlilik"), s(":"), s("05/11/2023")}));
            // 37 + 10 margin + 0.5 inset gives 47.5 mm for the first word.
            QVERIFY(qAbs(validity.first().box.left() - 47.5) <= tolerance);
            // Both surnames come from the account file, so every certificate page carries them.
            QVERIFY(pageTexts(pages[page]).contains(s("Veli")));
            QVERIFY(pageTexts(pages[page]).contains(s("Kaya")));
        }
        QFile::remove(grabPath(s("batch-certificates.pdf")));
        QFile::copy(pdf, grabPath(s("batch-certificates.pdf")));
    }

    // The check before printing: --check lists the problems on standard output and exits 3
    // without a PDF; render alone warns on standard error and writes the PDF.
    void checkBeforePrinting()
    {
        const QString pdf = path(s("denetim.pdf"));
        // Only trainees 1 and 2 are checked; the missing PDF afterwards shows --check writes
        // nothing.
        const Run checked = run(renderArguments(s("kart.fr3"), pdf, {s("--check"), s("--select"), s("1-2")}));
        QVERIFY2(checked.exitCode == 3, qPrintable(BatchTool::describe(checked)));
        QVERIFY(!QFile::exists(pdf));
        // The report is tab-separated with a header row; column 0 is the row number and column 2
        // the field.
        const QStringList lines = QString::fromUtf8(checked.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), s("Sıra\tAd Soyad\tAlan\tSorun"));
        // The fixtures' identity numbers fail their check digits, their cards are dated before
        // the training ended, and neither trainee has a photo.
        QStringList named;
        for (const QString &line : lines.mid(1))
            named.append(line.section(QLatin1Char('\t'), 0, 0) + QLatin1Char(' ')
                         + line.section(QLatin1Char('\t'), 2, 2));
        // Two trainees with three problems each give the six lines, grouped by trainee in field
        // order.
        QVERIFY2(named
                     == (QStringList {s("1 T.C. KİMLİK NO"), s("1 VERİLİŞ TARİHİ"), s("1 RESİM"), s("2 T.C. KİMLİK NO"),
                                      s("2 VERİLİŞ TARİHİ"), s("2 RESİM")}),
                 qPrintable(named.join(s(" / "))));
        QVERIFY2(lines.value(1).startsWith(s("1\tAYŞE YILMAZ\tT.C. KİMLİK NO\tT.C. Kimlik No")),
                 qPrintable(lines.value(1)));
        QVERIFY2(checked.err.contains(s("6 sorun bulundu; PDF yazılmadı.")), qPrintable(checked.err));

        // The same selection without --check prints the same six problems as warnings on standard
        // error and still writes the PDF, leaving standard output empty.
        const Run warned = run(renderArguments(s("kart.fr3"), pdf, {s("--select"), s("1-2")}));
        QVERIFY2(warned.exitCode == 0, qPrintable(BatchTool::describe(warned)));
        QVERIFY(QFile::exists(pdf));
        QVERIFY2(warned.err.contains(s("uyarı: yazdırmadan önceki denetim 6 sorun buldu")), qPrintable(warned.err));
        QVERIFY2(warned.err.contains(s("uyarı: 2\tMEHMET ÖZTÜRK\tRESİM\t")), qPrintable(warned.err));
        QVERIFY(warned.out.isEmpty());

        // Nothing wrong: --check alone prints the header only, exits 0 and needs no --out.
        TemplateFile::save(cardTemplate({text(s("Memo2"), QRectF(33, 29.5, 47, 5), s("[frxDBDataset1.\"ISIM\"]"))}),
                           path(s("isim.fr3")));
        const Run clean = run({s("render"), path(s("isim.fr3")), path(s("kurs.xlsx")), s("--check"), s("--mapping"),
                               path(s("ayarlar.ini")), s("--account"), path(s("merkez.json"))});
        QVERIFY2(clean.exitCode == 0, qPrintable(BatchTool::describe(clean)));
        QCOMPARE(QString::fromUtf8(clean.out), s("Sıra\tAd Soyad\tAlan\tSorun\n"));
    }

    // --check names a name the import cut, one identity number on two printed trainees, and a
    // template whose filter lets no trainee through: a blank sheet.
    void checkNamesCutTextsTwinsAndABlankSheet()
    {
        // 37 characters; cut to 30 it becomes "MUHAMMED ALİ ABDÜLKADİR KARAHA", as expected below.
        const QString longName = s("MUHAMMED ALİ ABDÜLKADİR KARAHASANOĞLU");
        QList<Trainee> course = courseTrainees(3);
        course[0].name = longName;
        // Rows 1 and 3 now share an identity number, so each row names the other.
        course[2].tc = course[0].tc;
        QVERIFY(writeCourseXlsx(path(s("uzun.xlsx")), course));
        TemplateFile::save(cardTemplate({text(s("Memo2"), QRectF(33, 29.5, 150, 5), s("[frxDBDataset1.\"ISIM\"]"))}),
                           path(s("isim-genis.fr3")));
        const QStringList common = {path(s("uzun.xlsx")),   s("--check"),   s("--mapping"),
                                    path(s("ayarlar.ini")), s("--account"), path(s("merkez.json"))};
        // Exactly three lines are expected: both twin rows and the cut name.
        const Run checked = run(QStringList {s("render"), path(s("isim-genis.fr3"))} + common);
        QVERIFY2(checked.exitCode == 3, qPrintable(BatchTool::describe(checked)));
        const QString cut = s("MUHAMMED ALİ ABDÜLKADİR KARAHA");
        QCOMPARE(QString::fromUtf8(checked.out),
                 s("Sıra\tAd Soyad\tAlan\tSorun\n"
                   "1\t%1\tT.C. KİMLİK NO\tAynı T.C. Kimlik No (10000000001) şu sıradaki kursiyerde de var: 3.\n"
                   "1\t%1\tİSİM SOYİSİM\tÇalışma kitabındaki metin 30 karaktere kısaltıldı: \"%1\" basılır.\n"
                   "3\tGÜLŞEN ÇAKIR\tT.C. KİMLİK NO\tAynı T.C. Kimlik No (10000000001) şu sıradaki kursiyerde de "
                   "var: 1.\n")
                     .arg(cut));
        QVERIFY2(checked.err.contains(s("3 sorun bulundu; PDF yazılmadı.")), qPrintable(checked.err));

        ReportTemplate nobody =
            cardTemplate({text(s("Memo2"), QRectF(33, 29.5, 150, 5), s("[frxDBDataset1.\"ISIM\"]"))});
        // No fixture name is 'YOK', so the filter passes nobody and the one problem line has an
        // empty row number and name.
        nobody.pages[0].bands[0].filter = s("<frxDBDataset1.\"ISIM\">='YOK'");
        TemplateFile::save(nobody, path(s("bos.fr3")));
        const Run blank = run(QStringList {s("render"), path(s("bos.fr3"))} + common);
        QVERIFY2(blank.exitCode == 3, qPrintable(BatchTool::describe(blank)));
        QCOMPARE(QString::fromUtf8(blank.out),
                 s("Sıra\tAd Soyad\tAlan\tSorun\n\t\tSEÇ\tİşaretli 3 kursiyerin hiçbiri bu şablonun süzgecinden "
                   "geçmiyor. Önizleme boş bir sayfa gösterir; böyle yazdırılırsa kâğıt boş çıkar.\n"));
    }

    // --start-slot N: the first sheet's first N-1 card places stay empty.
    void startSlotLeavesTheFirstPlacesEmpty()
    {
        const QString pdf = path(s("yer.pdf"));
        // Start slot 4 with three trainees: places 0 to 2 stay empty, trainees 1 and 2 take places
        // 3 and 4, and trainee 3 starts the second sheet.
        const Run started =
            run(renderArguments(s("kart.fr3"), pdf, {s("--start-slot"), s("4"), s("--select"), s("1-3")}));
        QVERIFY2(started.exitCode == 0, qPrintable(BatchTool::describe(started)));
        const QList<QList<Word>> pages = pdfWords(pdf);
        QCOMPARE(pages.size(), 2);
        const auto tcAt = [&](int page, int place) {
            // place × 57.4 mm picks the band for a place on the sheet, counted from 0.
            const QRectF box = QRectF(33, 24, 25, 4).translated(cardOrigin + QPointF(0, place * cardBand));
            return pageTexts(wordsInBox(pages.at(page), box)).join(QLatin1Char(' '));
        };
        for (int place = 0; place < 3; ++place)
            QCOMPARE(tcAt(0, place), QString());
        QCOMPARE(tcAt(0, 3), s("10000000001"));
        QCOMPARE(tcAt(0, 4), s("10000000002"));
        QCOMPARE(tcAt(1, 0), s("10000000003"));

        // Slots run 1 to 5, so 0 and 6 are out of range and x is not a number; each one is a usage
        // error with exit code 2 and a message naming the option.
        for (const QString &bad : {s("0"), s("x"), s("6")}) {
            const Run refused = run(renderArguments(s("kart.fr3"), pdf, {s("--start-slot"), bad}));
            QVERIFY2(refused.exitCode == 2, qPrintable(bad + BatchTool::describe(refused)));
            QVERIFY2(refused.err.contains(s("--start-slot")), qPrintable(refused.err));
        }
    }

    void failuresWriteNoPdf_data()
    {
        QTest::addColumn<QString>("design");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        // Messages that quote a path quote it under the temporary folder, so expected texts are
        // built from this prefix.
        const QString d = m_dir.path() + QLatin1Char('/');
        QTest::newRow("missing template")
            << s("yok.fr3") << QStringList() << 1 << s("Şablon dosyası bulunamadı: ") + d + s("yok.fr3");
        QTest::newRow("template that is no valid XML") << s("bozuk.fr3") << QStringList() << 1 << s("bozuk.fr3");
        QTest::newRow("template naming a field the data lacks") << s("alan.fr3") << QStringList() << 1 << s("YOKALAN");
        // A mapping file holding only the section header; the error is expected to name StartLine.
        QTest::newRow("import that fails")
            << s("kart.fr3") << QStringList {s("--mapping"), d + s("bos.ini")} << 1 << s("StartLine");
        QTest::newRow("unreadable photo") << s("kart.fr3") << QStringList {s("--photos"), d + s("bozuk-foto")} << 1
                                          << s("Resim dosyası açılamadı: ") + d + s("bozuk-foto/10000000002.jpg");
        // Two files for one identity number are refused, and the message names both of them.
        QTest::newRow("two photos for one trainee")
            << s("kart.fr3") << QStringList {s("--photos"), d + s("cift-foto")} << 1
            << s("10000000001.jpg ve ") + d + s("cift-foto/10000000001.png");
        QTest::newRow("account file that is no JSON")
            << s("kart.fr3") << QStringList {s("--account"), d + s("bozuk.json")} << 1 << s("satır 2, sütun");
        QTest::newRow("account file with an unknown field")
            << s("kart.fr3") << QStringList {s("--account"), d + s("fazla.json")} << 1 << s("\"KURS_ADII\"");
        QTest::newRow("missing account file")
            << s("kart.fr3") << QStringList {s("--account"), d + s("yok.json")} << 1 << s("Hesap dosyası açılamadı");
        // Only six rows are imported, so the range 5-7 reaches row 7 and is refused as a usage
        // error.
        QTest::newRow("selection beyond the imported rows") << s("kart.fr3") << QStringList {s("--select"), s("2,5-7")}
                                                            << 2 << s("--select 7 numaralı kursiyeri istiyor");
        QTest::newRow("missing photo folder")
            << s("kart.fr3") << QStringList {s("--photos"), d + s("yok")} << 2 << s("Fotoğraf klasörü bulunamadı");
    }

    void failuresWriteNoPdf()
    {
        QFETCH(QString, design);
        QFETCH(QStringList, extra);
        QFETCH(int, exitCode);
        QFETCH(QString, message);

        // Every row rewrites all the broken fixtures, so each row works whichever rows ran before
        // it.
        QVERIFY(
            writeFile(path(s("bozuk.fr3")), "<?xml version=\"1.0\"?>\n<report version=\"1\">\n  <page>\n    <band\n"));
        ReportTemplate unknownField =
            cardTemplate({text(s("Memo1"), QRectF(0, 0, 20, 5), s("[frxDBDataset1.\"YOKALAN\"]"))});
        TemplateFile::save(unknownField, path(s("alan.fr3")));
        QVERIFY(writeFile(path(s("bos.ini")), "[EXCEL_COLOUMS]\n"));
        QVERIFY(writeFile(path(s("bozuk.json")), "{\n  \"KURS_ADI\": \"x\",,\n}\n"));
        QVERIFY(writeFile(path(s("fazla.json")), "{\"KURS_ADII\": \"x\"}"));
        QDir(path(s("bozuk-foto"))).mkpath(s("."));
        // A file with a photo's name whose bytes do not form a readable picture.
        QVERIFY(writeFile(path(s("bozuk-foto/10000000002.jpg")), QByteArray("\xff\xd8\xff\xe0 broken", 12)));
        QDir(path(s("cift-foto"))).mkpath(s("."));
        QVERIFY(solidImage(QSize(15, 19), Qt::red).save(path(s("cift-foto/10000000001.jpg"))));
        QVERIFY(solidImage(QSize(15, 19), Qt::red).save(path(s("cift-foto/10000000001.png"))));

        // An earlier PDF stays as it was, and nothing else appears beside it.
        QTemporaryDir outFolder;
        const QString out = outFolder.filePath(s("kartlar.pdf"));
        QVERIFY(writeFile(out, "%PDF-1.4 the earlier cards"));
        const Run result = run(renderArguments(design, out, extra));
        QVERIFY2(result.exitCode == exitCode, qPrintable(BatchTool::describe(result)));
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QVERIFY(result.out.isEmpty());
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("%PDF-1.4 the earlier cards"));
        // Hidden files are listed too, so a temporary file starting with a dot would fail the
        // comparison.
        QCOMPARE(QDir(outFolder.path()).entryList(QDir::Files | QDir::Hidden), QStringList {s("kartlar.pdf")});
    }

    void refusesToWriteOverAnInput_data()
    {
        QTest::addColumn<QString>("out");
        QTest::newRow("the workbook") << s("kurs.xlsx");
        // Reaches kart.fr3 through a detour, so the tool has to compare resolved paths, not the
        // text it was given.
        QTest::newRow("the template, spelt another way") << s("fotograflar/../kart.fr3");
        QTest::newRow("the account file") << s("merkez.json");
    }

    void refusesToWriteOverAnInput()
    {
        QFETCH(QString, out);
        const QString target = path(out);
        // The hash is taken before the run so the input can be shown to be byte for byte unchanged
        // afterwards.
        const QByteArray before = hashOf(target);
        const Run result = run(renderArguments(s("kart.fr3"), target));
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(s("okunan bir dosyanın üzerine yazardı")), qPrintable(result.err));
        QCOMPARE(hashOf(target), before);
    }

    void interruptLeavesNoPdf()
    {
        // A long job stopped midway: the earlier PDF stays, no part of the new one is left.
        QVERIFY(writeCourseXlsx(path(s("uzun.xlsx")), courseTrainees(1500)));
        QTemporaryDir outFolder;
        const QString out = outFolder.filePath(s("kartlar.pdf"));
        QVERIFY(writeFile(out, "%PDF-1.4 the earlier cards"));
        QStringList arguments = renderArguments(s("kart.fr3"), out);
        // Position 2 is the workbook in renderArguments' list.
        arguments[2] = path(s("uzun.xlsx"));
        QProcess process;
        process.start(program(), arguments);
        QVERIFY(process.waitForStarted());
        // Stopped once it listens for the signal (a slow start, as under the sanitizers, takes
        // longer than a fixed wait), and a little into the job.
        QTRY_VERIFY_WITH_TIMEOUT(catchesTermination(process.processId()), 60000);
        QTest::qWait(700);
        process.terminate();
        QVERIFY(process.waitForFinished(120000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        // If the job won the race, the test is skipped rather than failed.
        if (process.exitCode() == 0)
            QSKIP("the job finished before it could be stopped");
        // A normal exit with code 130 means the tool caught SIGTERM and ended itself after
        // cleaning up; being killed by the signal would show as a crash exit.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 130, qPrintable(err));
        QVERIFY2(err.contains(s("İş kesildi.")), qPrintable(err));
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("%PDF-1.4 the earlier cards"));
        // Only the earlier PDF remains: no partial new file and no temporary file.
        QCOMPARE(QDir(outFolder.path()).entryList(QDir::Files | QDir::Hidden), QStringList {s("kartlar.pdf")});
    }

    void progressBarOnlyOnATerminal()
    {
        // Under a pseudo-terminal (util-linux's script) the bar is drawn and then wiped.
        QStringList quoted;
        // Each argument is wrapped in single quotes so the shell that script starts keeps paths
        // with spaces whole.
        for (const QString &argument : QStringList {program()} + renderArguments(s("kart.fr3"), path(s("tty.pdf"))))
            quoted.append(QLatin1Char('\'') + argument + QLatin1Char('\''));
        QProcess terminal;
        // -q suppresses script's own messages, -e returns the command's exit code and -c gives the
        // command; the typescript goes to /dev/null.
        terminal.start(s("script"), {s("-qec"), quoted.join(QLatin1Char(' ')), s("/dev/null")});
        QVERIFY(terminal.waitForFinished(120000));
        QCOMPARE(terminal.exitCode(), 0);
        const QString screen = QString::fromUtf8(terminal.readAllStandardOutput());
        // A full 30-character bar at 2/2, the two sheets of the six-trainee card render.
        QVERIFY2(screen.contains(s("\rPDF yazılıyor [##############################] 2/2 ")), qPrintable(screen));
        // Carriage return followed by the ANSI erase-to-end-of-line sequence clears the bar's
        // line.
        QVERIFY2(screen.contains(s("\r\033[K")), qPrintable(screen));

        // Piped: not a trace of it.
        QVERIFY(!m_cards.err.contains(QLatin1Char('\r')));
        QVERIFY(!m_cards.err.contains(s("yazılıyor")));
    }
};

QTEST_MAIN(TestBatchRender)
#include "tst_batch_render.moc"
