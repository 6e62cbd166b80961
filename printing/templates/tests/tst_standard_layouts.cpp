// The four delivered template files, as the chooser finds them in the program folder: what they
// hold, where their texts print (read back with poppler), what their QR codes scan to (zbar),
// how they page, and that they load and save without loss.

#include "LayoutArtwork.h"
#include "PageRenderer.h"
#include "PdfExport.h"
#include "PrintFixtures.h"
#include "ReportDataset.h"
#include "ReportEngine.h"
#include "StandardLayouts.h"
#include "TemplateFile.h"

#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTest>

using namespace PrintFixtures;
using StandardLayouts::Layout;

// Lets Layout be a QTest data column and be read back with QFETCH in the data-driven tests below.
Q_DECLARE_METATYPE(StandardLayouts::Layout)

namespace {

// The largest distance allowed between where a word or line should print and where it is read back
// or found in pixels.
constexpr double tolerance = 0.3; // millimetres
// The resolution at which pages are rendered for pixel checks; at 300 dpi one millimetre is about
// 11.81 pixels.
constexpr double checkDpi = 300.0;
// A typographic point is 1/72 inch, about 0.3528 mm.
constexpr double mmPerPoint = 25.4 / 72.0;
// Line heights of Liberation Sans and Serif (Arial's and Times New Roman's metrics), in em.
constexpr double sansLineEm = (1854.0 + 434.0) / 2048.0;
constexpr double serifLineEm = (1825.0 + 443.0) / 2048.0;

// A long code with Turkish letters, given to one card, so the QR code's fixed size, its scanning
// and the link's room on the card are checked with a long value.
const QString hundredCharacters = QStringLiteral(
    "https://dogrulama.saglik.gov.tr/belge?no=ÇĞİÖŞÜ-çğıöşü-2020-11-05-0042&ad=Şükrü+Güneş&k=ABCDEFGHIJKL");

// Points at the delivered templates in the program folder, not at fresh builds, so the tests check
// the files a centre receives; ORVA_PROGRAM_DIR is a string literal joined at compile time.
QString layoutFile(Layout layout)
{
    return QStringLiteral(ORVA_PROGRAM_DIR "/") + StandardLayouts::fileName(layout);
}

// A uniform colour lets the photo's pixels be told apart from the card's own in
// photoFillsItsFrameFromTheLeft.
QByteArray solidJpeg(QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return encode(image, "JPEG");
}

// Words grouped into lines, top to bottom.
QList<QList<Word>> lines(const QList<Word> &words)
{
    // A word joins the current line when its top is within 0.5 mm of that line's first word, and
    // otherwise starts a new line; this relies on the words coming in reading order, and no words
    // give no lines.
    QList<QList<Word>> out;
    for (const Word &word : words) {
        if (!out.isEmpty() && qAbs(out.last().first().box.top() - word.box.top()) < 0.5)
            out.last().append(word);
        else
            out.append({word});
    }
    return out;
}

// One text object as it must print: box from the band's corner, alignment, and for objects
// of several lines the distance from one line's top to the next.
struct Placed
{
    QString name;
    // In millimetres from the band's top-left corner; checkPlaced moves it onto the page by the
    // band's origin.
    QRectF box;
    TextAlignment alignment;
    double pitch; // 0: one line
    QString words; // what poppler reads in the box, words joined by spaces, lines by " | " (an
                   // empty line between two bars)
};

// A QR content that is not a link and holds Turkish capitals and small letters; it is given to the
// second card.
const QString turkishCode = QStringLiteral("ÇĞİÖŞÜ çğıöşü doğrulama");

// One layout as printed: the prepared pages, used for rendering, and the words read back from its
// PDF, one list per page.
struct Printed
{
    PreparedReport prepared;
    QList<QList<Word>> words;
};

} // namespace

// Prints every layout once in initTestCase and then checks the loaded files' structure and
// objects, and the printed words and pixels; the test functions read the shared members, and print
// also writes into m_dir.
class TestStandardLayouts : public QObject
{
    Q_OBJECT

private:
    TraineeTable m_cards; // six ticked rows and one not
    TraineeTable m_pair; // two ticked rows round one that is not
    // Built from the tables' addresses, so the tables must be declared above them, as they are,
    // and live as long as they do.
    TraineeDataset m_cardRows {&m_cards};
    TraineeDataset m_pairRows {&m_pair};
    // Holds the single account row that supplies the centre's name, the manager and the three
    // director lines to every layout.
    AccountDataset m_account;
    // Holds the PDFs and the saved copy; QTemporaryDir removes it when the test object goes.
    QTemporaryDir m_dir;
    QMap<Layout, ReportTemplate> m_templates;
    // Filled once in initTestCase; the tests read them with value(), which gives a
    // default-constructed entry for a layout that is missing.
    QMap<Layout, Printed> m_printed;

    // Each template has one page with one band, as filesHoldTheDesigns checks, so this list is
    // every object of the layout in file order.
    const std::vector<ReportObject> &objectsOf(Layout layout) const
    {
        return m_templates.find(layout)->pages.front().bands.front().objects;
    }

    // TC is "1234567" plus the number in four digits, 12345670001 for number 1, and the
    // certificate number "34-2020-" plus five digits, 34-2020-00001; every date is fixed so the
    // printed texts can be predicted.
    static void addRow(TraineeTable &table, int number, bool ticked, const QString &name, const QString &code)
    {
        table.appendRow({{Field::SIRA, number},
                         {Field::SEC, ticked},
                         {Field::TC, QStringLiteral("1234567%1").arg(number, 4, 10, QLatin1Char('0'))},
                         {Field::ISIM, name},
                         {Field::SERTIFIKANO, QStringLiteral("34-2020-%1").arg(number, 5, 10, QLatin1Char('0'))},
                         {Field::EGITIMBASTAR, QDate(2020, 11, 5)},
                         {Field::EGITIMBITTAR, QDate(2020, 11, 7)},
                         {Field::VERTARIH, QDate(2020, 11, 5)},
                         {Field::GECTARIH, QDate(2023, 11, 5)},
                         {Field::DOGRULAMAKODU, code}});
    }

    // Dates come out as dd.MM.yyyy, so 5 November 2020 reads 05.11.2020, the card's format; any
    // other value as its own string.
    QString cardValue(int row, Field field) const
    {
        const QVariant value = m_cards.value(row, field);
        return value.typeId() == QMetaType::QDate ? value.toDate().toString(QStringLiteral("dd.MM.yyyy"))
                                                  : value.toString();
    }

    // The card's texts for trainee ROW, as poppler must read them.
    QList<Placed> cardTexts(int row) const
    {
        // The boxes are the card's objects' boxes; the director's three lines are 5 pt Arial,
        // about 1.97 mm, plus the object's 0.4 mm spacing, so each starts about 2.37 mm below the
        // one before.
        return {
            {QStringLiteral("Memo1"), {33, 24, 25, 4}, TextAlignment::Left, 0, cardValue(row, Field::TC)},
            {QStringLiteral("Memo2"), {33, 29.5, 47, 5}, TextAlignment::Left, 0, cardValue(row, Field::ISIM)},
            {QStringLiteral("Memo3"), {33, 35, 44, 5}, TextAlignment::Left, 0, cardValue(row, Field::SERTIFIKANO)},
            {QStringLiteral("Memo4"), {33, 40.5, 45, 5}, TextAlignment::Left, 0, cardValue(row, Field::VERTARIH)},
            {QStringLiteral("Memo5"), {137, 26.9, 34, 5}, TextAlignment::Left, 0, cardValue(row, Field::GECTARIH)},
            {QStringLiteral("Memo8"),
             {148, 46.7, 25, 8},
             TextAlignment::Centre,
             5 * mmPerPoint * sansLineEm + 0.4,
             QStringLiteral("Uzm. Dr. Ayşe KAYA | İl Sağlık Müdürü | İSTANBUL")},
            {QStringLiteral("Memo7"),
             {33, 46, 50, 5},
             TextAlignment::Left,
             0,
             QStringLiteral("ORVA İLKYARDIM EĞİTİM MERKEZİ")},
            {QStringLiteral("Memo9"),
             {105, 53, 74, 1.55},
             TextAlignment::Left,
             0,
             cardValue(row, Field::DOGRULAMAKODU)},
        };
    }

    // The boxes are relative to the band; Rich1 must read "Sayın " and the page's name, and
    // Memo9's code is the certificateCode given to every row in initTestCase.
    static QList<Placed> certificateTexts(Layout layout, const QString &name)
    {
        // A 12 pt Times line, about 4.69 mm, less the object's negative spacing of 7.8 pixels at
        // 96 dpi, 2.06375 mm, gives about 2.62 mm; with the two empty lines the three printed
        // lines start 0, 5.25 and 10.5 mm below the first.
        const double headingPitch = 12 * mmPerPoint * serifLineEm - 7.8 * 25.4 / 96;
        QList<Placed> texts = {
            {QStringLiteral("Memo1"),
             {32, 30, 214, 25},
             TextAlignment::Centre,
             headingPitch,
             QStringLiteral("T.C. |  | İSTANBUL VALİLİĞİ |  | İL SAĞLIK MÜDÜRLÜĞÜ")},
            {QStringLiteral("Memo2"),
             {32, 78, 214, 5},
             TextAlignment::Centre,
             0,
             layout == Layout::AedCertificate ? QStringLiteral("OTOMATİK EKSTERNAL DEFİBRİLATÖR (OED) EĞİTİM BELGESİ")
                                              : QStringLiteral("İLKYARDIMCI BELGESİ")},
            {QStringLiteral("Rich1"), {32, 89, 214, 5}, TextAlignment::Centre, 0, QStringLiteral("Sayın ") + name},
            {QStringLiteral("Memo9"),
             {0, 173, 277, 5},
             TextAlignment::Centre,
             0,
             QStringLiteral("Belgeyi Doğrulamak için:: https://dogrula.orva.example/belge?k=7F3A-19C2")},
            {QStringLiteral("Memo10"),
             {37, 60, 76, 5},
             TextAlignment::Left,
             0,
             QStringLiteral("Belge No : 34-2020-00001")},
        };
        // The AED certificate has no validity date, so only the other two certificates expect
        // Rich3.
        if (layout != Layout::AedCertificate)
            texts.append({QStringLiteral("Rich3"),
                          {37, 67, 125, 5},
                          TextAlignment::Left,
                          0,
                          QStringLiteral("Belge Geçerlilik Tarihi : 05/11/2023")});
        // The refresher certificate has three captions over its names, the other two certificates
        // two, so the boxes move, and Memo11 and Memo12 exist only here.
        if (layout == Layout::RefresherCertificate) {
            texts += {
                {QStringLiteral("Memo3"), {54, 121, 30, 5}, TextAlignment::Centre, 0, QStringLiteral("Eğitimci")},
                {QStringLiteral("Memo4"),
                 {173, 127, 62, 5},
                 TextAlignment::Centre,
                 0,
                 QStringLiteral("Dr. Mehmet YILMAZ")},
                {QStringLiteral("Memo5"), {177, 121, 54, 5}, TextAlignment::Centre, 0, QStringLiteral("Mesul Müdür")},
                {QStringLiteral("Memo6"),
                 {107, 127, 64, 5},
                 TextAlignment::Centre,
                 0,
                 QStringLiteral("Uzm. Dr. Ayşe KAYA")},
                {QStringLiteral("Memo7"),
                 {107, 132, 64, 5},
                 TextAlignment::Centre,
                 0,
                 QStringLiteral("İl Sağlık Müdürü")},
                {QStringLiteral("Memo8"), {107, 137, 64, 5}, TextAlignment::Centre, 0, QStringLiteral("İSTANBUL")},
                {QStringLiteral("Memo11"),
                 {113, 121, 52, 5},
                 TextAlignment::Centre,
                 0,
                 QStringLiteral("İl Sağlık Müdürlüğü")},
                // The trainer's name is empty in every row: nothing prints under "Eğitimci".
                {QStringLiteral("Memo12"), {36, 127, 66, 5}, TextAlignment::Centre, 0, QString()},
            };
        } else {
            texts += {
                {QStringLiteral("Memo3"), {56, 121, 30, 5}, TextAlignment::Centre, 0, QStringLiteral("Mesul Müdür")},
                {QStringLiteral("Memo4"),
                 {33, 127, 76, 5},
                 TextAlignment::Centre,
                 0,
                 QStringLiteral("Dr. Mehmet YILMAZ")},
                {QStringLiteral("Memo5"),
                 {181, 121, 54, 5},
                 TextAlignment::Centre,
                 0,
                 QStringLiteral("İl Sağlık Müdürlüğü")},
                {QStringLiteral("Memo6"),
                 {176, 127, 64, 5},
                 TextAlignment::Centre,
                 0,
                 QStringLiteral("Uzm. Dr. Ayşe KAYA")},
                {QStringLiteral("Memo7"),
                 {176, 132, 64, 5},
                 TextAlignment::Centre,
                 0,
                 QStringLiteral("İl Sağlık Müdürü")},
                {QStringLiteral("Memo8"), {176, 137, 64, 5}, TextAlignment::Centre, 0, QStringLiteral("İSTANBUL")},
            };
        }
        return texts;
    }

    // The body's words: justified from inset to inset, the last line from the left inset.
    static QString certificateBody(Layout layout)
    {
        // Each body is the Rich2 paragraph as it reads back: words joined by single spaces, so the
        // spans' doubled spaces do not show; the identity cards have no body and get an empty
        // string.
        switch (layout) {
        case Layout::FirstAiderCertificate:
            return QStringLiteral("İlkyardım Yönetmeliği kapsamında 05/11/2020 - 07/11/2020 tarihleri arasında ORVA "
                                  "İLKYARDIM EĞİTİM MERKEZİ tarafından düzenlenen İLKYARDIM EĞİTİMİ + OED programını "
                                  "başarı ile bitirerek İLKYARDIMCI olmaya hak kazanmıştır.");
        case Layout::RefresherCertificate:
            return QStringLiteral("İlkyardım Yönetmeliği kapsamında 05/11/2020 - 07/11/2020 tarihleri arasında, ORVA "
                                  "İLKYARDIM EĞİTİM MERKEZİ tarafından düzenlenen İLKYARDIM GÜNCELLEME + OED eğitim "
                                  "programına katılarak ilkyardımcı belgesi süresi uzatılmıştır.");
        case Layout::AedCertificate:
            return QStringLiteral("İlkyardım Yönetmeliği kapsamında 05/11/2020 tarihinde, ORVA İLKYARDIM EĞİTİM "
                                  "MERKEZİ tarafından düzenlenen OTOMATİK EKSTERNAL DEFİBRİLATÖR EĞİTİMİ programını "
                                  "başarı ile tamamlamıştır.");
        case Layout::IdentityCards:
            break;
        }
        return {};
    }

    static QPointF bandOrigin(Layout layout, int band)
    {
        // Card bands follow each other from the 5 mm top margin, 57.4 mm apart, so band 4 starts
        // at 5 + 4 × 57.4 = 234.6 mm; 297 mm less two 5 mm margins is 287 mm, exactly five bands.
        // A certificate's only band starts at the 10 mm margins.
        return layout == Layout::IdentityCards ? QPointF(10.0, 5.0 + band * 57.4) : QPointF(10.0, 10.0);
    }

    static void checkPlaced(const QList<Word> &pageWords, const Placed &placed, QPointF origin)
    {
        // Only the words wordsInBox finds in the box, moved onto the page by ORIGIN, are compared,
        // so the words of neighbouring objects do not count.
        const QRectF box = placed.box.translated(origin);
        const QList<Word> found = wordsInBox(pageWords, box);
        const QList<QList<Word>> foundLines = lines(found);
        QStringList text;
        for (const QList<Word> &line : foundLines)
            text.append(pageTexts(line).join(QLatin1Char(' ')));
        const QString context = placed.name + QStringLiteral(": ") + describe(found);
        // Poppler has no empty lines: the printed lines are the expected ones that hold words.
        QList<int> lineNumbers;
        QStringList expected;
        // Empty lines are dropped but keep their index, so a line after an empty one is still
        // expected at its own pitch; the heading's five lines give indices 0, 2 and 4.
        const QStringList expectedLines = placed.words.split(QStringLiteral(" | "));
        for (int i = 0; i < expectedLines.size(); ++i) {
            if (!expectedLines[i].trimmed().isEmpty()) {
                lineNumbers.append(i);
                expected.append(expectedLines[i]);
            }
        }
        // The words must match line for line before positions are checked, which also makes
        // lineNumbers as long as foundLines in the loop below.
        QVERIFY2(text == expected, qPrintable(context));
        for (int i = 0; i < foundLines.size(); ++i) {
            const QList<Word> &line = foundLines.at(i);
            // 0.3 mm is the text inset from the box's top; with a pitch of 0 every line would be
            // expected at the first line's top, so only one-line objects use it.
            const double top = box.top() + 0.3 + lineNumbers.at(i) * placed.pitch;
            QVERIFY2(qAbs(line.first().box.top() - top) <= tolerance,
                     qPrintable(QStringLiteral("line %1 should start at %2; ").arg(i).arg(top) + context));
            if (placed.alignment == TextAlignment::Centre) {
                // A centred line is judged by the midpoint between its first word's left edge and
                // its last word's right edge, against the box's middle.
                const double middle = (line.first().box.left() + line.last().box.right()) / 2;
                QVERIFY2(qAbs(middle - (box.left() + box.width() / 2)) <= tolerance,
                         qPrintable(QStringLiteral("line %1 not centred; ").arg(i) + context));
            } else {
                // Text that is not centred must start 0.5 mm in, the text inset from the box's
                // left.
                QVERIFY2(qAbs(line.first().box.left() - (box.left() + 0.5)) <= tolerance,
                         qPrintable(QStringLiteral("line %1 not at the left inset; ").arg(i) + context));
            }
        }
    }

    // Prints LAYOUT over ROWS and the account, saves the PDF under NAME in the temporary folder
    // and returns the prepared pages with the words read back from that PDF.
    Printed print(Layout layout, const TraineeDataset &rows, const QString &name)
    {
        Printed printed;
        // The trainee rows and the account row feed the template's two datasets; the band's filter
        // keeps only ticked rows.
        printed.prepared = ReportEngine::prepare(m_templates.value(layout), {&rows, &m_account});
        const QString pdf = m_dir.filePath(name + QStringLiteral(".pdf"));
        PdfExport::save(printed.prepared, pdf);
        // QFile::copy refuses to overwrite an existing file, so any earlier copy at grabPath is
        // removed first.
        QFile::remove(grabPath(name + QStringLiteral(".pdf")));
        QFile::copy(pdf, grabPath(name + QStringLiteral(".pdf")));
        // The words come back one list per page, so words.at(sheet) and words.size() in the tests
        // refer to pages.
        printed.words = pdfWords(pdf);
        // What a centre would hand out: one page at 150 dpi, to look at.
        PageRenderer().renderImage(printed.prepared.pages.at(0), 150).save(grabPath(name + QStringLiteral(".png")));
        return printed;
    }

private Q_SLOTS:
    // Builds once everything the tests share: the two trainee tables, the account row, the four
    // loaded templates and one print of each.
    void initTestCase()
    {
        // Dates must not follow the system's settings: run in a locale whose separators differ.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

        addRow(m_cards, 1, true, QStringLiteral("ŞÜKRÜ GÜNEŞ"), QStringLiteral("https://dogrula.orva.example/k/1"));
        // This row is not ticked and must print on no card; the six ticked rows make five cards on
        // the first sheet and one on the second.
        addRow(m_cards, 2, false, QStringLiteral("İŞARETSİZ KURSİYER"), QStringLiteral("x"));
        // The third row prints on the second card, band 1.
        addRow(m_cards, 3, true, QStringLiteral("AYŞE NUR ÇELİK"), turkishCode);
        addRow(m_cards, 4, true, QStringLiteral("MEHMET ÖZGÜR"), QStringLiteral("https://dogrula.orva.example/k/4"));
        // The fifth row carries the long code and prints in band 3, the fourth card.
        addRow(m_cards, 5, true, QStringLiteral("IŞIL DEMİR"), hundredCharacters);
        addRow(m_cards, 6, true, QStringLiteral("ALİ VELİ"), QStringLiteral("https://dogrula.orva.example/k/6"));
        addRow(m_cards, 7, true, QStringLiteral("ZEYNEP KAYA"), QStringLiteral("https://dogrula.orva.example/k/7"));
        // A 15:19 photo as the crop dialog makes it, red so it can be found; row 3 has none.
        m_cards.setValue(0, Field::RESIM, solidJpeg(QSize(300, 380), QColor(220, 0, 0)));
        // Indices count from 0: index 0 is the first card, and indices 1 and 2 get no photo.
        m_cards.setValue(3, Field::RESIM, photoJpeg(QSize(300, 380), QColor(40, 80, 140)));
        m_cards.setValue(4, Field::RESIM, photoJpeg(QSize(300, 380), QColor(120, 60, 40)));
        m_cards.setValue(5, Field::RESIM, photoJpeg(QSize(300, 380), QColor(60, 110, 60)));
        m_cards.setValue(6, Field::RESIM, photoJpeg(QSize(300, 380), QColor(90, 90, 90)));

        // Every row shares one code, so Memo9's expected text in certificateTexts can be fixed.
        const QString certificateCode = QStringLiteral("https://dogrula.orva.example/belge?k=7F3A-19C2");
        addRow(m_pair, 1, true, QStringLiteral("ŞÜKRÜ GÜNEŞ"), certificateCode);
        // Only rows 1 and 3 are ticked, so each certificate prints two pages, the second for
        // number 3, whose certificate number ends in 00003.
        addRow(m_pair, 2, false, QStringLiteral("İŞARETSİZ KURSİYER"), certificateCode);
        addRow(m_pair, 3, true, QStringLiteral("AYŞE NUR ÇELİK"), certificateCode);

        AccountRow account;
        // The keys are the fields that the templates' frxDBDataset2 expressions name, such as
        // KURS_ADI and IL_SAG_MUD1 to IL_SAG_MUD3.
        account.setValue(QStringLiteral("KURS_ADI"), QStringLiteral("ORVA İLKYARDIM EĞİTİM MERKEZİ"));
        account.setValue(QStringLiteral("MESUL_MUDUR"), QStringLiteral("Dr. Mehmet YILMAZ"));
        account.setValue(QStringLiteral("IL_SAG_MUD1"), QStringLiteral("Uzm. Dr. Ayşe KAYA"));
        account.setValue(QStringLiteral("IL_SAG_MUD2"), QStringLiteral("İl Sağlık Müdürü"));
        account.setValue(QStringLiteral("IL_SAG_MUD3"), QStringLiteral("İSTANBUL"));
        m_account.setRow(account);

        for (const Layout layout : StandardLayouts::all()) {
            ReportTemplate report;
            // A file that does not load fails initTestCase, and QTest then skips every later test.
            QVERIFY2(TemplateFile::load(report, layoutFile(layout)), qPrintable(layoutFile(layout)));
            m_templates.insert(layout, report);
        }
        // Each layout is printed once here and its pages and words are shared by the checks below;
        // the cards use the seven-row table and the certificates the three-row one.
        m_printed.insert(Layout::IdentityCards,
                         print(Layout::IdentityCards, m_cardRows, QStringLiteral("layout-kimlik-karti")));
        m_printed.insert(
            Layout::FirstAiderCertificate,
            print(Layout::FirstAiderCertificate, m_pairRows, QStringLiteral("layout-ilkyardimci-belgesi")));
        m_printed.insert(Layout::RefresherCertificate,
                         print(Layout::RefresherCertificate, m_pairRows, QStringLiteral("layout-guncelleme-belgesi")));
        m_printed.insert(Layout::AedCertificate,
                         print(Layout::AedCertificate, m_pairRows, QStringLiteral("layout-oed-belgesi")));
    }

    void everyProgramFolderTemplateSurvivesASaveAndLoad_data()
    {
        QTest::addColumn<QString>("path");
        // Every .fr3 file in the program folder, sorted by name, becomes a row, so any other
        // template placed there is checked as well; the four standard ones must be among them.
        const QFileInfoList files =
            QDir(QStringLiteral(ORVA_PROGRAM_DIR)).entryInfoList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
        for (const Layout layout : StandardLayouts::all())
            QVERIFY(files.contains(QFileInfo(layoutFile(layout))));
        for (const QFileInfo &file : files)
            QTest::newRow(qPrintable(file.fileName())) << file.filePath();
    }

    void everyProgramFolderTemplateSurvivesASaveAndLoad()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();
        ReportTemplate loaded;
        QVERIFY(TemplateFile::load(loaded, path));
        // Written back, the file is the same to the byte, and reads back the same.
        const QByteArray written = TemplateFile::toXml(loaded);
        QVERIFY(written == original);
        const QString copy = m_dir.filePath(QStringLiteral("kopya.fr3"));
        TemplateFile::save(loaded, copy);
        ReportTemplate again;
        QVERIFY(TemplateFile::load(again, copy));
        QVERIFY(again == loaded);
    }

    void filesHoldTheDesigns()
    {
        // The delivered files are what the layouts' model builds from the same pictures: none
        // was edited after the build wrote it.
        auto embedded = [&](Layout layout, const QString &name) {
            // std::get throws std::bad_variant_access if the object of that name is not a picture;
            // a missing name gives empty bytes, which makes the rebuilt template differ.
            for (const ReportObject &object : objectsOf(layout)) {
                if (object.name == name)
                    return std::get<PictureObject>(object.content).data;
            }
            return QByteArray();
        };
        StandardLayouts::Pictures pictures;
        pictures.cardBackground = embedded(Layout::IdentityCards, QStringLiteral("Picture1"));
        pictures.certificateFrame = embedded(Layout::FirstAiderCertificate, QStringLiteral("Picture1"));
        pictures.logo = embedded(Layout::FirstAiderCertificate, QStringLiteral("Picture2"));
        pictures.watermark = embedded(Layout::FirstAiderCertificate, QStringLiteral("Picture3"));
        // build must reproduce each loaded file from the pictures embedded in it, so any
        // difference between the model and a file fails here.
        for (const Layout layout : StandardLayouts::all())
            QVERIFY(StandardLayouts::build(layout, pictures) == m_templates.value(layout));

        for (const Layout layout : StandardLayouts::all()) {
            const ReportTemplate &file = m_templates.value(layout);
            // Common to all four: an empty script, one A4 page and one data band on frxDBDataset1
            // whose filter keeps only rows whose SEC field is True.
            QCOMPARE(file.script, QStringLiteral("begin\n\nend."));
            QCOMPARE(int(file.pages.size()), 1);
            const ReportPage &page = file.pages.front();
            QCOMPARE(int(page.bands.size()), 1);
            const DataBand &band = page.bands.front();
            QCOMPARE(band.name, QStringLiteral("MasterData1"));
            QCOMPARE(band.dataset, QStringLiteral("frxDBDataset1"));
            QCOMPARE(band.filter, QStringLiteral("<frxDBDataset1.\"SEC\">='True'"));
            QCOMPARE(page.settings.paper, QSizeF(210, 297));
            if (layout == Layout::IdentityCards) {
                QCOMPARE(page.settings.orientation, PageOrientation::Portrait);
                QCOMPARE(page.settings.margins, QMarginsF(10, 5, 10, 5));
                // 57.4 mm bands fit five cards between a portrait sheet's 5 mm margins; a
                // certificate's 185 mm band fits the 190 mm left between a landscape page's 10 mm
                // margins, so each certificate takes one page.
                QCOMPARE(band.height, 57.4);
            } else {
                QCOMPARE(page.settings.orientation, PageOrientation::Landscape);
                QCOMPARE(page.settings.margins, QMarginsF(10, 10, 10, 10));
                QCOMPARE(band.height, 185.0);
            }
        }
    }

    void objectsInTheirOrderAndPlaces_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QStringList>("objects"); // name@left,top,width,height
        // The lists are compared as they stand, so the objects must appear in the file in this
        // order.
        QTest::newRow("cards") << Layout::IdentityCards
                               << QStringList {"Picture1@0,0,190,88", "Memo1@33,24,25,4",
                                               "Memo2@33,29.5,47,5",  "Barcode2D2@106,35,14.2,14.2",
                                               "Memo3@33,35,44,5",    "Memo4@33,40.5,45,5",
                                               "Memo5@137,26.9,34,5", "Picture2@67,2.5,15.7,19.5",
                                               "Memo8@148,46.7,25,8", "Memo7@33,46,50,5",
                                               "Memo9@105,53,74,1.55"};
        // All three certificates start with the same frame, heading, title, greeting and body
        // boxes.
        const QStringList common = {"Picture1@14,0,250,173", "Memo1@32,30,214,25", "Memo2@32,78,214,5",
                                    "Rich1@32,89,214,5", "Rich2@37,101,200,18"};
        QTest::newRow("first-aider") << Layout::FirstAiderCertificate
                                     << common
                + QStringList {"Memo3@56,121,30,5",    "Memo4@33,127,76,5",     "Memo5@181,121,54,5",
                               "Memo6@176,127,64,5",   "Memo7@176,132,64,5",    "Memo8@176,137,64,5",
                               "Memo9@0,173,277,5",    "Memo10@37,60,76,5",     "Rich3@37,67,125,5",
                               "Picture2@44,26,27,19", "Picture3@83,34,118,113"};
        QTest::newRow("refresher") << Layout::RefresherCertificate
                                   << common
                + QStringList {"Memo3@54,121,30,5",    "Memo4@173,127,62,5", "Memo5@177,121,54,5",
                               "Memo6@107,127,64,5",   "Memo7@107,132,64,5", "Memo8@107,137,64,5",
                               "Memo9@0,173,277,5",    "Memo10@37,60,76,5",  "Rich3@37,67,125,5",
                               "Memo11@113,121,52,5",  "Memo12@36,127,66,5", "Picture2@43,26,36,20",
                               "Picture3@91,34,97,102"};
        QTest::newRow("AED") << Layout::AedCertificate
                             << common + QStringList {"Memo3@56,121,30,5",    "Memo4@33,127,76,5",
                                                      "Memo5@181,121,54,5",   "Memo6@176,127,64,5",
                                                      "Memo7@176,132,64,5",   "Memo8@176,137,64,5",
                                                      "Memo9@0,173,277,5",    "Memo10@37,60,76,5",
                                                      "Picture2@49,25,38,22", "Picture3@85,32,113,108"};
    }

    // Describes each object as name@left,top,width,height in file order.
    void objectsInTheirOrderAndPlaces()
    {
        QFETCH(Layout, layout);
        QFETCH(QStringList, objects);
        QStringList found;
        // With a plain %n, QString::arg formats a double in the C locale, so 29.5 reads "29.5"
        // even under the German default set in initTestCase.
        for (const ReportObject &object : objectsOf(layout))
            found.append(QStringLiteral("%1@%2,%3,%4,%5")
                             .arg(object.name)
                             .arg(object.box.left())
                             .arg(object.box.top())
                             .arg(object.box.width())
                             .arg(object.box.height()));
        QCOMPARE(found, objects);
    }

    // Each row gives one text object's expected format and content, for the card and for each
    // certificate.
    void textFormats_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QString>("object");
        // family, points, b(old)/i(talic)/-, alignment, line spacing, character set, date format
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("content");
        // A format such as "Arial 7 b left 0.5 DEFAULT shrink0.6" reads Arial 7 pt bold, left
        // aligned, line spacing 0.5, the DEFAULT character set, shrinking allowed down to 0.6.
        const Layout c = Layout::IdentityCards;
        QTest::newRow("card TC") << c << "Memo1"
                                 << "Arial 7 b left 0.5 DEFAULT"
                                 << "[frxDBDataset1.\"TC\"]";
        QTest::newRow("card name") << c << "Memo2"
                                   << "Arial 7 b left 0.5 DEFAULT shrink0.6"
                                   << "[frxDBDataset1.\"ISIM\"]";
        QTest::newRow("card number") << c << "Memo3"
                                     << "Arial 7 b left 0.5 DEFAULT shrink0.6"
                                     << "[frxDBDataset1.\"SERTIFIKANO\"]";
        QTest::newRow("card issued") << c << "Memo4"
                                     << "Arial 7 b left 0.5 DEFAULT dd.mm.yyyy"
                                     << "[frxDBDataset1.\"VERTARIH\"]";
        QTest::newRow("card expiry") << c << "Memo5"
                                     << "Arial 6 b left 0.5 DEFAULT dd.mm.yyyy"
                                     << "[frxDBDataset1.\"GECTARIH\"]";
        QTest::newRow("card director") << c << "Memo8"
                                       << "Arial 5 b center 0.4 DEFAULT shrink0.6"
                                       << "[frxDBDataset2.\"IL_SAG_MUD1\"]\n[frxDBDataset2.\"IL_SAG_MUD2\"]\n"
                                          "[frxDBDataset2.\"IL_SAG_MUD3\"]";
        QTest::newRow("card centre") << c << "Memo7"
                                     << "Arial 6 b left 0.5 DEFAULT shrink0.6"
                                     << "[frxDBDataset2.\"KURS_ADI\"]";
        QTest::newRow("card link") << c << "Memo9"
                                   << "Arial 5 - left 0.5 DEFAULT shrink0.6"
                                   << "[frxDBDataset1.\"DOGRULAMAKODU\"]";
        for (const Layout layout :
             {Layout::FirstAiderCertificate, Layout::RefresherCertificate, Layout::AedCertificate}) {
            // Row tags carry the layout's enum value, so each certificate's rows get their own
            // names.
            const QByteArray tag = QByteArray::number(int(layout));
            const bool refresher = layout == Layout::RefresherCertificate;
            QTest::newRow("heading " + tag) << layout << "Memo1"
                                            << "Times New Roman 12 b center -2.06375 TURKISH"
                                            << "T.C.\n\nİSTANBUL VALİLİĞİ\n\nİL SAĞLIK MÜDÜRLÜĞÜ";
            QTest::newRow("title " + tag)
                << layout << "Memo2"
                << "Times New Roman 12 bi center 0.5 TURKISH"
                << (layout == Layout::AedCertificate ? "OTOMATİK EKSTERNAL DEFİBRİLATÖR (OED) EĞİTİM BELGESİ"
                                                     : "İLKYARDIMCI BELGESİ");
            QTest::newRow("left caption " + tag)
                << layout << "Memo3"
                << "Times New Roman 12 bi center 0.5 TURKISH" << (refresher ? "Eğitimci" : "Mesul Müdür");
            QTest::newRow("manager " + tag) << layout << "Memo4"
                                            << "Times New Roman 12 i center 0.5 TURKISH shrink0.6"
                                            << "[frxDBDataset2.\"MESUL_MUDUR\"]";
            QTest::newRow("right caption " + tag)
                << layout << "Memo5"
                << "Times New Roman 12 bi center 0.5 TURKISH" << (refresher ? "Mesul Müdür" : "İl Sağlık Müdürlüğü");
            // Memo6 to Memo8 hold the three director lines, IL_SAG_MUD1 to IL_SAG_MUD3.
            for (int line = 1; line <= 3; ++line)
                QTest::newRow(("director " + QByteArray::number(line) + " " + tag).constData())
                    << layout << QStringLiteral("Memo%1").arg(5 + line)
                    << "Times New Roman 12 i center 0.5 TURKISH shrink0.6"
                    << QStringLiteral("[frxDBDataset2.\"IL_SAG_MUD%1\"]").arg(line);
            QTest::newRow("verification " + tag) << layout << "Memo9"
                                                 << "Times New Roman 8 - center 0.5 DEFAULT shrink0.6"
                                                 << "Belgeyi Doğrulamak için:: [frxDBDataset1.\"DOGRULAMAKODU\"]";
            QTest::newRow("number " + tag) << layout << "Memo10"
                                           << "Times New Roman 12 bi left 0.5 DEFAULT shrink0.6"
                                           << "Belge No :  [frxDBDataset1.\"SERTIFIKANO\"]";
        }
        QTest::newRow("refresher directorate") << Layout::RefresherCertificate << "Memo11"
                                               << "Times New Roman 12 bi center 0.5 TURKISH"
                                               << "İl Sağlık Müdürlüğü";
        QTest::newRow("refresher trainer") << Layout::RefresherCertificate << "Memo12"
                                           << "Times New Roman 12 i center 0.5 DEFAULT shrink0.6"
                                           << "[frxDBDataset1.\"EGITIMCI\"]";
    }

    // Looks up the named object among the layout's objects; if none has the name or it is not a
    // text object, text stays null and the test fails.
    void textFormats()
    {
        QFETCH(Layout, layout);
        QFETCH(QString, object);
        QFETCH(QString, format);
        QFETCH(QString, content);
        const TextObject *text = nullptr;
        for (const ReportObject &candidate : objectsOf(layout)) {
            if (candidate.name == object)
                text = std::get_if<TextObject>(&candidate.content);
        }
        QVERIFY(text);
        // Indexed by the alignment's enum value, so the names follow its order: left, centre,
        // right, justify.
        const char *alignments[] = {"left", "center", "right", "justify"};
        // Built in the same order as the expected format; the date format and shrink are appended
        // only when set, so an unexpected one makes the comparison fail.
        QString found = QStringLiteral("%1 %2 %3 %4 %5 %6")
                            .arg(text->font.family)
                            .arg(text->font.points)
                            .arg(QLatin1String(text->font.bold ? (text->font.italic ? "bi" : "b")
                                                               : (text->font.italic ? "i" : "-")))
                            .arg(QLatin1String(alignments[int(text->alignment)]))
                            .arg(text->lineSpacing)
                            .arg(text->font.charset);
        if (!text->dateFormat.isEmpty())
            found += QLatin1Char(' ') + text->dateFormat;
        if (text->shrink.enabled)
            found += QStringLiteral(" shrink%1").arg(text->shrink.minimumScale);
        QCOMPARE(found, format);
        QCOMPARE(text->text, content);
        // Every text object also keeps default insets, word wrap and black ink.
        QCOMPARE(text->insets, TextInsets());
        QVERIFY(text->wordWrap);
        QCOMPARE(text->font.colour, QColor(Qt::black));
    }

    void richTextsSpanBySpan_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("alignment");
        QTest::addColumn<QStringList>("spans"); // bold spans marked with a leading '*'
        // The body's dates are FormatDateTime expressions with a fixed dd/mm/yyyy pattern, so
        // slashes print whatever the locale.
        const QString start =
            QStringLiteral("[FormatDateTime ('dd\"/\"mm\"/\"yyyy', <frxDBDataset1.\"EGITIMBASTAR\">)]");
        const QString end = QStringLiteral("[FormatDateTime ('dd\"/\"mm\"/\"yyyy', <frxDBDataset1.\"EGITIMBITTAR\">)]");
        const QString expiry = QStringLiteral("[FormatDateTime ('dd\"/\"mm\"/\"yyyy', <frxDBDataset1.\"GECTARIH\">)]");
        const QString provider = QStringLiteral("*[<frxDBDataset2.\"KURS_ADI\">]");
        for (const Layout layout :
             {Layout::FirstAiderCertificate, Layout::RefresherCertificate, Layout::AedCertificate}) {
            const QByteArray tag = QByteArray::number(int(layout));
            QTest::newRow("greeting " + tag) << layout << "Rich1"
                                             << "center" << QStringList {"Sayın  ", "*[frxDBDataset1.\"ISIM\"]"};
            if (layout != Layout::AedCertificate)
                QTest::newRow("validity " + tag) << layout << "Rich3"
                                                 << "left" << QStringList {"*Belge Geçerlilik Tarihi :  " + expiry};
        }
        // Spans are compared with their spaces, doubled ones included, so a change in spacing or
        // in where bold starts and ends fails.
        QTest::newRow("first-aider body") << Layout::FirstAiderCertificate << "Rich2"
                                          << "justify"
                                          << QStringList {"İlkyardım Yönetmeliği kapsamında  ",
                                                          "*" + start + " - " + end + "  ",
                                                          "tarihleri arasında ",
                                                          provider,
                                                          "  tarafından düzenlenen   ",
                                                          "*İLKYARDIM EĞİTİMİ  +  OED   ",
                                                          "programını başarı ile bitirerek ",
                                                          "*İLKYARDIMCI",
                                                          " olmaya hak kazanmıştır."};
        QTest::newRow("refresher body") << Layout::RefresherCertificate << "Rich2"
                                        << "justify"
                                        << QStringList {
                                               "İlkyardım Yönetmeliği kapsamında  ",
                                               "*" + start + " - " + end + "  ",
                                               "tarihleri arasında, ",
                                               provider,
                                               "  tarafından düzenlenen ",
                                               "*İLKYARDIM GÜNCELLEME + OED ",
                                               "eğitim programına katılarak ilkyardımcı belgesi süresi uzatılmıştır."};
        QTest::newRow("AED body") << Layout::AedCertificate << "Rich2"
                                  << "justify"
                                  << QStringList {"İlkyardım Yönetmeliği kapsamında  ",
                                                  "*" + start + " ",
                                                  "tarihinde, ",
                                                  provider,
                                                  "  tarafından düzenlenen   ",
                                                  "*OTOMATİK EKSTERNAL DEFİBRİLATÖR EĞİTİMİ  ",
                                                  "programını başarı ile tamamlamıştır."};
    }

    void richTextsSpanBySpan()
    {
        QFETCH(Layout, layout);
        QFETCH(QString, object);
        QFETCH(QString, alignment);
        QFETCH(QStringList, spans);
        const RichTextObject *rich = nullptr;
        for (const ReportObject &candidate : objectsOf(layout)) {
            if (candidate.name == object)
                rich = std::get_if<RichTextObject>(&candidate.content);
        }
        QVERIFY(rich);
        // Each rich text is one paragraph whose spans are all Times New Roman 12 pt italic, bold
        // where the span is marked.
        QCOMPARE(rich->paragraphs.size(), 1);
        const RichParagraph &paragraph = rich->paragraphs.front();
        const char *alignments[] = {"left", "center", "right", "justify"};
        QCOMPARE(QLatin1String(alignments[int(paragraph.alignment)]), alignment);
        QStringList found;
        for (const RichSpan &span : paragraph.spans) {
            found.append((span.font.bold ? QStringLiteral("*") : QString()) + span.text);
            QCOMPARE(span.font.family, QStringLiteral("Times New Roman"));
            QCOMPARE(span.font.points, 12.0);
            QVERIFY(span.font.italic);
        }
        QCOMPARE(found, spans);
        QCOMPARE(rich->insets, TextInsets());
    }

    // Checks the fixed pictures' pixel sizes, encodings and transparency, and that the card's
    // photo comes from a field.
    void picturesAsDesigned()
    {
        auto picture = [&](Layout layout, const QString &name) {
            for (const ReportObject &object : objectsOf(layout)) {
                if (object.name == name)
                    return std::get<PictureObject>(object.content);
            }
            return PictureObject();
        };
        const PictureObject background = picture(Layout::IdentityCards, QStringLiteral("Picture1"));
        QCOMPARE(background.image.size(), QSize(2543, 740));
        // JPEG data starts with the bytes FF D8 and PNG data with 0x89 and PNG, so each picture
        // keeps its encoding.
        QVERIFY(background.data.startsWith("\xff\xd8"));
        QVERIFY(background.smooth);
        // The photo is no fixed picture but the RESIM field of each trainee row.
        const PictureObject photo = picture(Layout::IdentityCards, QStringLiteral("Picture2"));
        QCOMPARE(photo.dataset, QStringLiteral("frxDBDataset1"));
        QCOMPARE(photo.field, QStringLiteral("RESIM"));
        QVERIFY(photo.smooth);
        for (const Layout layout :
             {Layout::FirstAiderCertificate, Layout::RefresherCertificate, Layout::AedCertificate}) {
            const PictureObject frame = picture(layout, QStringLiteral("Picture1"));
            QCOMPARE(frame.image.size(), QSize(3348, 2314));
            QVERIFY(frame.data.startsWith("\xff\xd8"));
            const PictureObject logo = picture(layout, QStringLiteral("Picture2"));
            QCOMPARE(logo.image.size(), QSize(387, 282));
            QVERIFY(logo.data.startsWith("\x89PNG"));
            QVERIFY(logo.image.hasAlphaChannel());
            // A fully transparent corner pixel shows that the logo's transparency survived
            // encoding.
            QCOMPARE(qAlpha(logo.image.pixel(0, 0)), 0);
            const PictureObject watermark = picture(layout, QStringLiteral("Picture3"));
            QCOMPARE(watermark.image.size(), QSize(1408, 1408));
            QVERIFY(watermark.data.startsWith("\x89PNG"));
            // Almost transparent everywhere, yet there.
            const QImage argb = watermark.image.convertToFormat(QImage::Format_ARGB32);
            int strongest = 0;
            for (int y = 0; y < argb.height(); ++y) {
                const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
                for (int x = 0; x < argb.width(); ++x)
                    strongest = std::max(strongest, qAlpha(line[x]));
            }
            // 255 / 8 is 31 in integer arithmetic, so the strongest alpha must lie from 20 to 31;
            // opacity stays 1 because the faintness is in the pixels themselves.
            QVERIFY2(strongest <= 255 / 8 && strongest >= 20, qPrintable(QString::number(strongest)));
            QCOMPARE(watermark.opacity, 1.0);
        }
    }

    // Sheet, band and trainee row index of four cards to read back.
    void cardTextsAtTheirPlaces_data()
    {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<int>("band");
        QTest::addColumn<int>("row");
        // Sheet 0 holds ticked rows 0, 2, 3, 4 and 5 in bands 0 to 4, and row 6 alone starts sheet
        // 1; row 1 is not ticked.
        QTest::newRow("first card") << 0 << 0 << 0;
        QTest::newRow("second card, Turkish code") << 0 << 1 << 2;
        QTest::newRow("fifth card") << 0 << 4 << 5;
        QTest::newRow("second sheet") << 1 << 0 << 6;
    }

    void cardTextsAtTheirPlaces()
    {
        QFETCH(int, sheet);
        QFETCH(int, band);
        QFETCH(int, row);
        // Each expected box is moved onto the sheet by its band's origin.
        const QList<Word> &words = m_printed.value(Layout::IdentityCards).words.at(sheet);
        for (const Placed &placed : cardTexts(row))
            checkPlaced(words, placed, bandOrigin(Layout::IdentityCards, band));
    }

    void cardTextsStayOnTheCardApart_data()
    {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<int>("band");
        QTest::newRow("link") << 0 << 0;
        QTest::newRow("Turkish letters") << 0 << 1;
        QTest::newRow("no photo") << 0 << 2;
        QTest::newRow("a hundred characters") << 0 << 3;
        QTest::newRow("second sheet") << 1 << 0;
    }

    // Every text on the card, the picture's own (where it drew them) and the values (where
    // poppler reads them), lies inside the card's outline clear of the cut, and none covers
    // another or the QR code with its marks.
    void cardTextsStayOnTheCardApart()
    {
        QFETCH(int, sheet);
        QFETCH(int, band);
        // drawing collects the card background's own text boxes, the two sides' outlines, their
        // corner radius and the QR marks, in band coordinates; more than 20 texts shows the labels
        // were recorded.
        LayoutArtwork::CardDrawing drawing;
        LayoutArtwork::cardBackground(&drawing);
        QVERIFY(drawing.texts.size() > 20);
        const QPointF origin = bandOrigin(Layout::IdentityCards, band);
        QList<std::pair<QString, QRectF>> texts = drawing.texts;
        const QList<Word> &page = m_printed.value(Layout::IdentityCards).words.at(sheet);
        int values = 0;
        // Every word read inside the band's 190 × 57.4 mm is moved into band coordinates and joins
        // the picture's texts.
        for (const Word &word : wordsIn(page, QRectF(origin, QSizeF(190, 57.4)))) {
            texts.append({word.text, word.box.translated(-origin)});
            ++values;
        }
        // At least 15 value words must be found, so a band read from the wrong place cannot pass
        // with only a few texts.
        QVERIFY(values >= 15);

        const double margin = StandardLayouts::Card::cutMargin;
        // Each side's outline is shrunk by cutMargin on every side and its corner radius by the
        // same, so a text within 0.3 mm of the cut counts as off the card.
        auto cardShape = [&](const QRectF &card) {
            QPainterPath shape;
            shape.addRoundedRect(card.adjusted(margin, margin, -margin, -margin), drawing.corner - margin,
                                 drawing.corner - margin);
            return shape;
        };
        const QPainterPath front = cardShape(drawing.front);
        const QPainterPath back = cardShape(drawing.back);
        auto where = [](const std::pair<QString, QRectF> &text) {
            const QRectF &r = text.second;
            return QStringLiteral("\"%1\" at %2,%3 to %4,%5")
                .arg(text.first)
                .arg(r.left(), 0, 'f', 2)
                .arg(r.top(), 0, 'f', 2)
                .arg(r.right(), 0, 'f', 2)
                .arg(r.bottom(), 0, 'f', 2);
        };
        QStringList off, over;
        for (int i = 0; i < texts.size(); ++i) {
            const QRectF box = texts[i].second;
            // A text must lie wholly inside the front or the back; one that straddles both sides
            // or lies outside both is off.
            if (!front.contains(box) && !back.contains(box))
                off.append(where(texts[i]));
            if (box.intersects(drawing.qrMarks))
                over.append(where(texts[i]) + QStringLiteral(" over the QR code"));
            // Each pair is compared once, and an overlap lists both texts.
            for (int j = i + 1; j < texts.size(); ++j) {
                if (box.intersects(texts[j].second))
                    over.append(where(texts[i]) + QStringLiteral(" and ") + where(texts[j]));
            }
        }
        QVERIFY2(off.isEmpty(), qPrintable(off.join(QStringLiteral("; "))));
        // With the long link exactly one overlap, with the director's third line, is expected;
        // QEXPECT_FAIL then makes the last check an expected failure, and the test fails if that
        // check unexpectedly passes.
        if (QLatin1String(QTest::currentDataTag()) == QLatin1String("a hundred characters")) {
            // A link this long runs on under the director's lines, whose third line ends 0.4 mm
            // below the link's top: their line boxes meet there, though the letters do not.
            QCOMPARE(over.size(), 1);
            QVERIFY2(over.front().contains(QStringLiteral("İSTANBUL")), qPrintable(over.front()));
            QEXPECT_FAIL("a hundred characters", "the director's third line and a long link share 0.4 mm", Continue);
        }
        QVERIFY2(over.isEmpty(), qPrintable(over.join(QStringLiteral("; "))));
    }

    void sixTickedCardsFillASheetAndStartAnother()
    {
        const Printed &printed = m_printed.value(Layout::IdentityCards);
        // Five bands fill the first sheet, so six ticked rows give two sheets.
        QCOMPARE(printed.words.size(), 2);
        QStringList first, second;
        // The TC numbers differ per row, so finding one on a page shows whose card printed there;
        // the unticked row must appear on neither sheet.
        for (int row = 0; row < m_cards.rowCount(); ++row) {
            const QString tc = cardValue(row, Field::TC);
            if (pageTexts(printed.words[0]).contains(tc))
                first.append(tc);
            if (pageTexts(printed.words[1]).contains(tc))
                second.append(tc);
        }
        QCOMPARE(first,
                 (QStringList {cardValue(0, Field::TC), cardValue(2, Field::TC), cardValue(3, Field::TC),
                               cardValue(4, Field::TC), cardValue(5, Field::TC)}));
        QCOMPARE(second, QStringList {cardValue(6, Field::TC)});
    }

    // Six cards across both sheets, each with its own code: links, Turkish letters and the long
    // one.
    void cardQrCodesScan_data()
    {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<int>("band");
        QTest::addColumn<int>("row");
        QTest::newRow("link") << 0 << 0 << 0;
        QTest::newRow("Turkish letters") << 0 << 1 << 2;
        QTest::newRow("card 3") << 0 << 2 << 3;
        QTest::newRow("a hundred characters") << 0 << 3 << 4;
        QTest::newRow("card 5") << 0 << 4 << 5;
        QTest::newRow("second sheet") << 1 << 0 << 6;
    }

    // Renders the card's sheet at 300 dpi and checks the printed size of the QR code and what it
    // scans to.
    void cardQrCodesScan()
    {
        QFETCH(int, sheet);
        QFETCH(int, band);
        QFETCH(int, row);
        const QImage image =
            PageRenderer().renderImage(m_printed.value(Layout::IdentityCards).prepared.pages.at(sheet), checkDpi);
        // The QR object's 14.2 mm square on the page; dark pixels are sought 1.5 mm beyond it so
        // an oversized code would show.
        const QRectF box = QRectF(106, 35, 14.2, 14.2).translated(bandOrigin(Layout::IdentityCards, band));
        // 14.2 mm wide whatever the length of the code, its height following.
        const QRectF dark =
            pixelBounds(image, checkDpi, box.adjusted(-1.5, -1.5, 1.5, 1.5), [](QRgb p) { return qGray(p) < 60; });
        QVERIFY2(qAbs(dark.width() - 14.2) <= 0.1 && qAbs(dark.height() - 14.2) <= 0.1,
                 qPrintable(QStringLiteral("%1 × %2 mm").arg(dark.width()).arg(dark.height())));
        // Scanned where it is printed, with the card round it.
        const double pxPerMm = checkDpi / 25.4;
        // A 6 mm margin keeps the card round the code in the crop: 26.2 mm, about 309 pixels
        // square at 11.81 pixels per millimetre.
        const QImage crop = image.copy(
            QRectF(box.adjusted(-6, -6, 6, 6).topLeft() * pxPerMm, box.adjusted(-6, -6, 6, 6).size() * pxPerMm)
                .toAlignedRect());
        // Exactly one code must be read, and it must equal the row's DOGRULAMAKODU.
        QCOMPARE(decodeQr(crop, QStringLiteral("orva-layout-qr-%1.png").arg(row)),
                 QStringList {m_cards.value(row, Field::DOGRULAMAKODU).toString()});
    }

    void photoFillsItsFrameFromTheLeft()
    {
        const QImage image =
            PageRenderer().renderImage(m_printed.value(Layout::IdentityCards).prepared.pages.at(0), checkDpi);
        // The photo's own red, not the card's.
        auto red = [](QRgb p) { return qRed(p) > 205 && qGreen(p) < 40 && qBlue(p) < 40; };
        // The first band's photo box; its red is sought up to 1 mm beyond it.
        const QRectF box = QRectF(67, 2.5, 15.7, 19.5).translated(bandOrigin(Layout::IdentityCards, 0));
        const QRectF photo = pixelBounds(image, checkDpi, box.adjusted(-1, -1, 1, 1), red);
        // 15:19 fills the 19.5 mm height, about 15.4 mm wide, at the box's left.
        QVERIFY2(qAbs(photo.height() - 19.5) <= 0.1 && qAbs(photo.width() - 19.5 * 15 / 19) <= 0.1,
                 qPrintable(QStringLiteral("%1 × %2 mm").arg(photo.width()).arg(photo.height())));
        // The photo keeps its ratio: it touches the box's left and top, leaving about 0.3 mm of
        // the 15.7 mm width empty on the right.
        QVERIFY(qAbs(photo.left() - box.left()) <= 0.1 && qAbs(photo.top() - box.top()) <= 0.1);

        // The second card's trainee has no photo: the frame is there, empty and white inside.
        const QRectF empty = box.translated(0, 57.4);
        // Inside the second card's frame, shrunk by 0.3 mm, nothing darker than grey 235 may
        // print, so no picture or placeholder shows.
        QVERIFY(pixelBounds(image, checkDpi, empty.adjusted(0.3, 0.3, -0.3, -0.3), [](QRgb p) {
                    return qGray(p) < 235;
                }).isNull());
        // The frame's dark outline must cover the box to within 0.1 mm on the left, top and bottom
        // and 0.5 mm on the right.
        const QRectF frame =
            pixelBounds(image, checkDpi, empty.adjusted(-1, -1, 1, 1), [](QRgb p) { return qGray(p) < 120; });
        QVERIFY2(frame.contains(empty.adjusted(0.1, 0.1, -0.5, -0.1)),
                 qPrintable(QStringLiteral("frame %1,%2 %3×%4")
                                .arg(frame.left())
                                .arg(frame.top())
                                .arg(frame.width())
                                .arg(frame.height())));
    }

    void certificateTextsAtTheirPlaces_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("name");
        for (const Layout layout :
             {Layout::FirstAiderCertificate, Layout::RefresherCertificate, Layout::AedCertificate}) {
            // The first ticked row prints page 1 and the third page 2, and their names go with
            // them.
            QTest::addRow("layout %d, page 1", int(layout)) << layout << 0 << QStringLiteral("ŞÜKRÜ GÜNEŞ");
            QTest::addRow("layout %d, page 2", int(layout)) << layout << 1 << QStringLiteral("AYŞE NUR ÇELİK");
        }
    }

    void certificateTextsAtTheirPlaces()
    {
        QFETCH(Layout, layout);
        QFETCH(int, page);
        QFETCH(QString, name);
        const Printed &printed = m_printed.value(layout);
        // Two ticked rows, two pages, one certificate each.
        QCOMPARE(printed.words.size(), 2);
        const QList<Word> &words = printed.words.at(page);
        // Each Placed is copied, so Memo10's text can be changed for page 2 without touching the
        // list.
        for (Placed placed : certificateTexts(layout, name)) {
            // Page 2 is trainee number 3, whose certificate number ends in 00003.
            if (page == 1 && placed.name == QLatin1String("Memo10"))
                placed.words = QStringLiteral("Belge No : 34-2020-00003");
            checkPlaced(words, placed, bandOrigin(layout, 0));
        }

        // The body, justified: every line but the last from inset to inset.
        const QRectF body = QRectF(37, 101, 200, 18).translated(bandOrigin(layout, 0));
        // On the page the body box runs from 47 to 247 mm across and from 111 mm down.
        const QList<QList<Word>> bodyLines = lines(wordsInBox(words, body));
        QStringList text;
        for (const QList<Word> &line : bodyLines)
            text.append(pageTexts(line).join(QLatin1Char(' ')));
        QCOMPARE(text.join(QLatin1Char(' ')), certificateBody(layout));
        // At least two lines are needed so the justified right edge is checked on one.
        QVERIFY(bodyLines.size() >= 2);
        // Body lines are 12 pt Times lines, about 4.69 mm apart, so line i starts about 111.3 +
        // 4.69 × i mm down, at 47.5 mm across, and every line but the last ends at 246.5 mm.
        const double pitch = 12 * mmPerPoint * serifLineEm;
        for (int i = 0; i < bodyLines.size(); ++i) {
            const QString context = describe(bodyLines[i]);
            QVERIFY2(qAbs(bodyLines[i].first().box.top() - (body.top() + 0.3 + i * pitch)) <= tolerance,
                     qPrintable(context));
            QVERIFY2(qAbs(bodyLines[i].first().box.left() - (body.left() + 0.5)) <= tolerance, qPrintable(context));
            if (i + 1 < bodyLines.size())
                QVERIFY2(qAbs(bodyLines[i].last().box.right() - (body.right() - 0.5)) <= tolerance,
                         qPrintable(context));
        }
    }

    void everyCertificatePageCarriesTheCentre()
    {
        for (const Layout layout :
             {Layout::FirstAiderCertificate, Layout::RefresherCertificate, Layout::AedCertificate}) {
            const Printed &printed = m_printed.value(layout);
            for (const QList<Word> &page : printed.words) {
                const QString text = pageTexts(page).join(QLatin1Char(' '));
                // The account row's values must show on every page, not only the first.
                for (const QString &centre : {QStringLiteral("ORVA İLKYARDIM EĞİTİM MERKEZİ"),
                                              QStringLiteral("Dr. Mehmet YILMAZ"), QStringLiteral("Uzm. Dr. Ayşe KAYA"),
                                              QStringLiteral("İl Sağlık Müdürü"), QStringLiteral("İSTANBUL")})
                    QVERIFY2(text.contains(centre), qPrintable(centre + QStringLiteral(" missing: ") + text));
            }
        }
    }

    void datesFollowTheLayoutNotTheSystem()
    {
        // 5 November 2020: dots on the card, slashes on the certificates.
        const QStringList card = pageTexts(m_printed.value(Layout::IdentityCards).words.at(0));
        QVERIFY(card.contains(QStringLiteral("05.11.2020")));
        QVERIFY(!card.contains(QStringLiteral("05/11/2020")));
        for (const Layout layout :
             {Layout::FirstAiderCertificate, Layout::RefresherCertificate, Layout::AedCertificate}) {
            const QStringList page = pageTexts(m_printed.value(layout).words.at(0));
            QVERIFY(page.contains(QStringLiteral("05/11/2020")));
            // The page is searched as one string, so a dotted date attached to other characters is
            // found too.
            QVERIFY(!page.join(QLatin1Char(' ')).contains(QStringLiteral("05.11.2020")));
        }
    }

    void noTickedRowPrintsNothing()
    {
        // A table whose only row is not ticked, so the band's filter rejects every row.
        TraineeTable none;
        addRow(none, 1, false, QStringLiteral("KİMSE"), QStringLiteral("x"));
        const TraineeDataset rows(&none);
        for (const Layout layout : StandardLayouts::all()) {
            const PreparedReport prepared = ReportEngine::prepare(m_templates.value(layout), {&rows, &m_account});
            // With every row filtered out the report still has one page, and that page holds
            // nothing.
            QCOMPARE(int(prepared.pages.size()), 1);
            QVERIFY(prepared.pages.front().items.empty());
        }
    }

    void cardBackgroundLabelsStandOnTheValueLines()
    {
        // The card's labels are drawn where the values print: each label stands on the value's
        // baseline, to a pixel or two of the picture.
        const QImage background = LayoutArtwork::cardBackground();
        // The background is 2543 pixels across the 190 mm picture, about 13.38 pixels per
        // millimetre.
        const double pxPerMm = 2543.0 / 190.0;
        struct Row
        {
            double top;
            double points;
        };
        for (const Row row : {Row {24.0, 7}, Row {29.5, 7}, Row {35.0, 7}, Row {40.5, 7}, Row {46.0, 6}}) {
            // The baseline is the value's top, plus the 0.3 mm inset, plus the ascent of 1854/2048
            // em; for 7 pt at 24 mm that is 24 + 0.3 + 2.24, about 26.54 mm.
            const double baseline = row.top + 0.3 + row.points * mmPerPoint * 1854.0 / 2048.0;
            // The Turkish label's first letter (T, A, B, V, E: none reaches below the line), navy.
            const QRect labelArea(int(3.3 * pxPerMm), int((baseline - 3.0) * pxPerMm), int(1.4 * pxPerMm),
                                  int(3.5 * pxPerMm));
            // The lowest navy pixel row in a 1.4 × 3.5 mm window 3.3 mm from the left, reaching
            // 0.5 mm below the baseline.
            int lowest = -1;
            for (int y = labelArea.top(); y <= labelArea.bottom(); ++y) {
                for (int x = labelArea.left(); x <= labelArea.right(); ++x) {
                    const QColor c = background.pixelColor(x, y);
                    if (c.blue() > 60 && c.red() < 80 && c.green() < 90)
                        lowest = std::max(lowest, y);
                }
            }
            // lowest stays -1 when no navy pixel is found, so a missing label fails here.
            QVERIFY2(lowest > 0, qPrintable(QString::number(row.top)));
            // lowest + 1 is the bottom edge of the ink in pixels; it must lie within 0.15 mm,
            // about two pixels, of the baseline.
            QVERIFY2(qAbs((lowest + 1) / pxPerMm - baseline) <= 0.15,
                     qPrintable(QStringLiteral("row %1: label ink ends at %2 mm, value baseline %3 mm")
                                    .arg(row.top)
                                    .arg(lowest / pxPerMm)
                                    .arg(baseline)));
        }
    }
};

QTEST_MAIN(TestStandardLayouts)
#include "tst_standard_layouts.moc"
