// The four standard layouts of the program folder printed by "orvakimlik-batch render": where
// poppler finds their texts, what zbar reads from the cards' QR codes, and how they page.

#include "BatchTool.h"
#include "PrintFixtures.h"
#include "StandardLayouts.h"
#include "TemplateFile.h"

#include <QTemporaryDir>
#include <QTest>

using namespace BatchTool;
using namespace PrintFixtures;
using StandardLayouts::Layout;

// Renders each of the four standard layouts from the program folder with the batch tool's render
// command, then reads the resulting PDF back. The inputs are a generated six-trainee workbook, a
// mapping and a centre account. initTestCase writes these shared inputs once into a temporary
// directory. Each data row of layoutPrints gives a layout, a --select string and the trainee
// indices expected in print order. The expected boxes from cardTexts or certificateTexts are
// shifted by the printable-area origin, and for cards also by the band, before checkPlaced
// compares the words and their placement; card QR codes are also rendered with pdftoppm and
// decoded.
Q_DECLARE_METATYPE(StandardLayouts::Layout)

namespace {

// Applies to the vertical inset and to left-aligned texts; centred texts get a wider 0.5 mm in
// checkPlaced.
constexpr double tolerance = 0.3; // millimetres
// Used both as pdftoppm's -r value and to turn millimetres into pixels, so 1 mm is 300 / 25.4 ≈
// 11.81 px.
constexpr double renderDpi = 300.0;

QString s(const char *text)
{
    // Source literals are UTF-8, so fromUtf8 keeps letters such as İ, Ş and Ğ intact.
    return QString::fromUtf8(text);
}

// A text object as it must print: its box on the band, centred or left, and its words.
struct Expected
{
    QString name;
    // In millimetres, relative to the band origin passed to checkPlaced, not to the page.
    QRectF box;
    // Chooses the horizontal check: centre against centre, or left edge against the left inset.
    bool centred;
    QString words; // joined by single spaces
};

QImage renderPage(const QString &pdf, int page, const QString &prefix)
{
    // pdftoppm counts pages from 1, hence page + 1 for -f and -l; -singlefile writes prefix.png
    // with no page suffix, which is the path read back.
    QProcess process;
    process.start(s("pdftoppm"),
                  {s("-r"), QString::number(renderDpi), s("-png"), s("-singlefile"), s("-f"), QString::number(page + 1),
                   s("-l"), QString::number(page + 1), pdf, prefix});
    // Waits at most 120 s; on timeout or a nonzero exit an empty QImage is returned.
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    return QImage(prefix + s(".png"));
}

// These three values repeat what initTestCase writes into merkez.json; the director is split over
// three lines, IL_SAG_MUD1 to IL_SAG_MUD3.
const QString centre = s("ORVA İLK YARDIM EĞİTİM MERKEZİ");
const QString manager = s("Dr. Ali Veli");
const QStringList directors = {s("Dr. Ayşe Kaya"), s("İl Sağlık"), s("Müdürü")};

} // namespace

class TestBatchLayouts : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Indices into this list are 0-based, while --select takes 1-based row numbers: "2,4-5" prints
    // indices 1, 3 and 4.
    QList<Trainee> m_trainees = courseTrainees(6);

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Goes through qint64 so QString::number yields the plain decimal digits of the identity
    // number.
    QString tc(int trainee) const { return QString::number(qint64(m_trainees[trainee].tc)); }

    // Boxes of one card band. The document number counts from 101, so index 0 prints 2020-06-101
    // and index 5 prints 2020-06-106. Index 2 expects 30.12.1899 where the others expect
    // 05.11.2023.
    QList<Expected> cardTexts(int trainee) const
    {
        const Trainee &t = m_trainees[trainee];
        return {{s("Memo1"), {33, 24, 25, 4}, false, tc(trainee)},
                {s("Memo2"), {33, 29.5, 47, 5}, false, t.name},
                {s("Memo3"), {33, 35, 44, 5}, false, QStringLiteral("2020-06-%1").arg(101 + trainee)},
                {s("Memo4"), {33, 40.5, 45, 5}, false, s("05.11.2020")},
                {s("Memo5"), {137, 26.9, 34, 5}, false, trainee == 2 ? s("30.12.1899") : s("05.11.2023")},
                {s("Memo7"), {33, 46, 50, 5}, false, centre},
                {s("Memo9"), {105, 53, 84, 5}, false, t.code}};
    }

    // Three texts are shared by all certificates. The validity date is left out for the AED
    // layout. The refresher layout puts the directors in the middle column at x 107 under the
    // label Eğitimci, with the manager at x 173. The others put the manager at x 33 under Mesul
    // Müdür and the directors at x 176.
    QList<Expected> certificateTexts(Layout layout, int trainee) const
    {
        const Trainee &t = m_trainees[trainee];
        QList<Expected> texts = {
            {s("Rich1"), {32, 89, 214, 5}, true, s("Sayın ") + t.name},
            {s("Memo9"), {0, 173, 277, 5}, true, s("Belgeyi Doğrulamak için:: ") + t.code},
            {s("Memo10"), {37, 60, 76, 5}, false, QStringLiteral("Belge No : 2020-06-%1").arg(101 + trainee)}};
        if (layout != Layout::AedCertificate)
            texts.append({s("Rich3"),
                          {37, 67, 125, 5},
                          false,
                          s("Belge Geçerlilik Tarihi : ") + (trainee == 2 ? s("30/12/1899") : s("05/11/2023"))});
        if (layout == Layout::RefresherCertificate) {
            texts.append({{s("Memo3"), {54, 121, 30, 5}, true, s("Eğitimci")},
                          {s("Memo4"), {173, 127, 62, 5}, true, manager},
                          {s("Memo6"), {107, 127, 64, 5}, true, directors[0]},
                          {s("Memo7"), {107, 132, 64, 5}, true, directors[1]},
                          {s("Memo8"), {107, 137, 64, 5}, true, directors[2]}});
        } else {
            texts.append({{s("Memo3"), {56, 121, 30, 5}, true, s("Mesul Müdür")},
                          {s("Memo4"), {33, 127, 76, 5}, true, manager},
                          {s("Memo6"), {176, 127, 64, 5}, true, directors[0]},
                          {s("Memo7"), {176, 132, 64, 5}, true, directors[1]},
                          {s("Memo8"), {176, 137, 64, 5}, true, directors[2]}});
        }
        return texts;
    }

    static void checkPlaced(const QList<Word> &page, QPointF bandOrigin, const Expected &expected)
    {
        // Only words inside the page-space box count, so a text drawn into the wrong box fails on
        // its words before its position is checked.
        const QRectF box = expected.box.translated(bandOrigin);
        const QList<Word> found = wordsInBox(page, box);
        QStringList words;
        QRectF line;
        for (const Word &word : found) {
            words.append(word.text);
            // Uniting with the initially null rectangle just takes the first box, so line ends up
            // as the bounding box of all found words.
            line |= word.box;
        }
        QVERIFY2(words.join(QLatin1Char(' ')) == expected.words,
                 qPrintable(expected.name + QStringLiteral(": ") + describe(found)));
        // Inset 0.3 mm from the top, and 0.5 mm from the left or centred between the insets.
        QVERIFY2(qAbs(line.top() - (box.top() + 0.3)) <= tolerance,
                 qPrintable(expected.name + s(": ") + describe(found)));
        // Example: a left-aligned box at x 33 on an origin at x 10 must start its first word at
        // 43.5 mm; a centred text compares its line centre with the box centre.
        const double offset =
            expected.centred ? line.center().x() - box.center().x() : line.left() - (box.left() + 0.5);
        QVERIFY2(qAbs(offset) <= (expected.centred ? 0.5 : tolerance),
                 qPrintable(expected.name + s(": ") + describe(found)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every later step writes into this directory, so a failed temporary directory stops the
        // whole case.
        QVERIFY(m_dir.isValid());
        QVERIFY(writeCourseXlsx(path(s("kurs.xlsx")), m_trainees));
        QVERIFY(writeFile(path(s("ayarlar.ini")), courseMapping()));
        QVERIFY(writeFile(
            path(s("merkez.json")),
            "{\"KURS_ADI\": \"ORVA İLK YARDIM EĞİTİM MERKEZİ\", \"MESUL_MUDUR\": \"Dr. Ali Veli\",\n"
            " \"IL_SAG_MUD1\": \"Dr. Ayşe Kaya\", \"IL_SAG_MUD2\": \"İl Sağlık\", \"IL_SAG_MUD3\": \"Müdürü\"}\n"));
    }

    void layoutPrints_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QString>("select");
        // Printing follows the table's order, not the order in --select: "6,1" yields {0, 5}.
        QTest::addColumn<QList<int>>("trainees"); // printed, in order
        QTest::newRow("identity cards") << Layout::IdentityCards << s("all") << QList<int> {0, 1, 2, 3, 4, 5};
        QTest::newRow("first-aider certificate") << Layout::FirstAiderCertificate << s("2,4-5") << QList<int> {1, 3, 4};
        QTest::newRow("refresher certificate") << Layout::RefresherCertificate << s("3") << QList<int> {2};
        QTest::newRow("AED certificate") << Layout::AedCertificate << s("6,1") << QList<int> {0, 5};
    }

    void layoutPrints()
    {
        QFETCH(Layout, layout);
        QFETCH(QString, select);
        QFETCH(QList<int>, trainees);
        // The program folder comes from a compile-time string macro, so the layouts tested are the
        // shipped ones.
        const QString file = QStringLiteral(ORVA_PROGRAM_DIR "/") + StandardLayouts::fileName(layout);
        ReportTemplate design;
        QVERIFY2(TemplateFile::load(design, file), qPrintable(file));
        // Only the first page's printable area and first band are read; cards stack further bands
        // of the same height below this origin.
        const QPointF origin = design.pages.front().settings.printableArea().topLeft();
        const double bandHeight = design.pages.front().bands.front().height;

        // Uses the layout's integer value plus one, so each row writes its own PDF and images.
        const QString name = QStringLiteral("batch-layout-%1").arg(int(layout) + 1);
        const QString pdf = path(name + s(".pdf"));
        const Run result = run({s("render"), file, path(s("kurs.xlsx")), s("--out"), pdf, s("--mapping"),
                                path(s("ayarlar.ini")), s("--account"), path(s("merkez.json")), s("--select"), select});
        QVERIFY2(result.exitCode == 0, qPrintable(BatchTool::describe(result)));
        // QFile::copy does not overwrite an existing file, so the previous copy is removed first.
        QFile::remove(grabPath(name + s(".pdf")));
        QFile::copy(pdf, grabPath(name + s(".pdf")));
        const QList<QList<Word>> pages = pdfWords(pdf);

        if (layout == Layout::IdentityCards) {
            // Five card bands fit on a page, so six trainees need two pages.
            QCOMPARE(pages.size(), 2); // five cards, then one
            QList<QImage> images = {renderPage(pdf, 0, path(s("kart-1"))), renderPage(pdf, 1, path(s("kart-2")))};
            images.first().save(grabPath(name + s("-1.png")));
            for (int card = 0; card < trainees.size(); ++card) {
                // card % 5 picks the band slot and card / 5 the page: card 5 is slot 0 on page 1.
                const QPointF band = origin + QPointF(0, (card % 5) * bandHeight);
                for (const Expected &expected : cardTexts(trainees[card]))
                    checkPlaced(pages[card / 5], band, expected);
                // Scanned where it is printed, with the card round it.
                const QRectF qr = QRectF(106, 35, 14.2, 14.2).translated(band).adjusted(-6, -6, 6, 6);
                const double pxPerMm = renderDpi / 25.4;
                const QImage crop =
                    images[card / 5].copy(QRectF(qr.topLeft() * pxPerMm, qr.size() * pxPerMm).toAlignedRect());
                // Exactly one symbol must be found, and it must carry that trainee's code.
                QCOMPARE(decodeQr(crop, QStringLiteral("orva-batch-layout-qr-%1.png").arg(card)),
                         QStringList {m_trainees[trainees[card]].code});
            }
            // Ends the row here, so the certificate checks below never see card pages.
            return;
        }

        // One certificate a page, in the table's order, each with the centre's data.
        QCOMPARE(pages.size(), trainees.size());
        // Only the first page is rendered, and only as a saved image; nothing is read from it.
        renderPage(pdf, 0, path(s("belge"))).save(grabPath(name + s("-1.png")));
        for (int page = 0; page < pages.size(); ++page) {
            for (const Expected &expected : certificateTexts(layout, trainees[page]))
                checkPlaced(pages[page], origin, expected);
            const QStringList texts = pageTexts(pages[page]);
            // Every certificate carries 05/11/2020, but 07/11/2020 appears on all layouts except
            // the AED one.
            QVERIFY(texts.contains(s("05/11/2020")));
            QCOMPARE(texts.contains(s("07/11/2020")), layout != Layout::AedCertificate);
            // pageTexts yields single words, so the centre's name is checked word by word rather
            // than as one phrase.
            for (const QString &word : centre.split(QLatin1Char(' ')))
                QVERIFY2(texts.contains(word), qPrintable(word));
        }
    }
};

QTEST_MAIN(TestBatchLayouts)
#include "tst_batch_layouts.moc"
