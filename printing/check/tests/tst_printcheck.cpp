// The check before printing, against the four delivered layouts: which trainees and fields it
// names, and the rules behind them.

#include "PrintCheck.h"
#include "PrintFixtures.h"
#include "QrEncoder.h"
#include "ReportEngine.h"
#include "StandardLayouts.h"
#include "TemplateFile.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

using namespace PrintFixtures;
using Layout = StandardLayouts::Layout;
using Kind = PrintProblem::Kind;

namespace {

// Short tags for each kind, used in the expected lists below; the return after the switch covers a
// value outside the enumeration.
QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::MissingPhoto:
        return QStringLiteral("no-photo");
    case Kind::UnreadablePhoto:
        return QStringLiteral("bad-photo");
    case Kind::TextOverflow:
        return QStringLiteral("overflow");
    case Kind::DenseQrCode:
        return QStringLiteral("dense-qr");
    case Kind::EmptyQrCode:
        return QStringLiteral("empty-qr");
    case Kind::InvalidIdentityNumber:
        return QStringLiteral("tc");
    case Kind::DatesOutOfOrder:
        return QStringLiteral("dates");
    case Kind::EmptyDate:
        return QStringLiteral("no-date");
    case Kind::EmptyName:
        return QStringLiteral("no-name");
    case Kind::EmptyCertificateNumber:
        return QStringLiteral("no-number");
    case Kind::DuplicateCertificateNumber:
        return QStringLiteral("same-number");
    case Kind::EmptyCentreField:
        return QStringLiteral("centre");
    case Kind::NothingPrinted:
        return QStringLiteral("nothing");
    case Kind::TextCut:
        return QStringLiteral("cut");
    case Kind::DuplicateIdentityNumber:
        return QStringLiteral("same-tc");
    }
    return {};
}

// "SIRA FIELD kind" for each problem, in the order listed.
QStringList named(const QList<PrintProblem> &problems)
{
    QStringList out;
    for (const PrintProblem &problem : problems)
        out.append(QStringLiteral("%1 %2 %3").arg(problem.number, problem.field, kindName(problem.kind)).trimmed());
    return out;
}

// What the operator never sees: a template object's name or a field's name in the data.
const QRegularExpression internalName(
    QStringLiteral("\\b(Memo|Picture|Rich|Barcode2D)\\d+|\\b(TC|ISIM|RESIM|SERTIFIKANO|VERTARIH|GECTARIH|EGITIMBASTAR|"
                   "EGITIMBITTAR|DOGRULAMAKODU|EK\\d|SEC|KURS_ADI|MESUL_MUDUR|IL_SAG_MUD\\d)\\b|frxDBDataset"));

// Longer than the field it is stored in, so import cuts it, and still too long for the cards' QR
// box at the minimum module width.
const QString longLink = QStringLiteral(
    "https://dogrulama.saglik.gov.tr/ilkyardim/belge?no=2020-34-000042&ad=abdurrahman&k=abcdefghijklmnopqrstuv");

} // namespace

// Checks the delivered layouts against one shared table of eight trainees, one of them unticked,
// each set up with known faults, plus separate tables where a case needs its own.
class TestPrintCheck : public QObject
{
    Q_OBJECT

    TraineeTable m_table;
    // Built on m_table, which is declared first and so exists when this member is constructed.
    TraineeDataset m_trainees {&m_table};
    AccountDataset m_account;
    QMap<Layout, ReportTemplate> m_layouts;

    // A trainee with nothing wrong: a valid identity number, a photo, issued when the training
    // ended.
    static int addTo(TraineeTable &table, int number, const QString &name, bool ticked = true)
    {
        const int row = addTrainee(table, number, ticked, name);
        // Nine digits, 1000000 and the number padded to two, completed by withCheckDigits: trainee
        // 1 gets 10000000146.
        table.setValue(row, Field::TC,
                       PrintCheck::withCheckDigits(QStringLiteral("1000000%1").arg(number, 2, 10, QLatin1Char('0'))));
        table.setValue(row, Field::RESIM, photoJpeg(QSize(150, 190), Qt::darkBlue));
        // Issued the day the training ends, which the order check allows.
        table.setValue(row, Field::VERTARIH, QDate(2020, 11, 7));
        return row;
    }

    int add(int number, const QString &name, bool ticked = true) { return addTo(m_table, number, name, ticked); }

    QList<PrintProblem> check(Layout layout, const ReportDataset *trainees, const ReportDataset *account)
    {
        const ReportDatasets datasets {trainees, account};
        const ReportTemplate &design = m_layouts[layout];
        // The pages are prepared from the layout itself, so the check sees what printing would
        // produce.
        const QList<PrintProblem> problems = PrintCheck::run(design, ReportEngine::prepare(design, datasets), datasets);
        // Whatever is found is named in the operator's words.
        for (const PrintProblem &problem : problems) {
            const QString line = problem.field + QLatin1Char('\t') + problem.message;
            // QVERIFY2 returns from its function on failure; the lambda called on the spot returns
            // void, so the macro can sit in a function that returns a list.
            [&] { QVERIFY2(!line.contains(internalName), qPrintable(line)); }();
        }
        return problems;
    }

    QStringList problemsOf(Layout layout) { return named(check(layout, &m_trainees, &m_account)); }

private Q_SLOTS:
    void initTestCase()
    {
        for (const Layout layout : StandardLayouts::all()) {
            ReportTemplate report;
            // A layout that fails to load fails the whole test case, since every test reads
            // m_layouts.
            QVERIFY(
                TemplateFile::load(report, QStringLiteral(ORVA_PROGRAM_DIR "/") + StandardLayouts::fileName(layout)));
            m_layouts.insert(layout, report);
        }
        AccountRow row;
        // With the centre's name and manager set, the shared table meets no centre problem.
        row.setValue(QStringLiteral("KURS_ADI"), QStringLiteral("ORVA İLKYARDIM EĞİTİM MERKEZİ"));
        row.setValue(QStringLiteral("MESUL_MUDUR"), QStringLiteral("Dr. Mehmet YILMAZ"));
        row.setValue(QStringLiteral("IL_SAG_MUD1"), QStringLiteral("Uzm. Dr. Ayşe KAYA"));
        m_account.setRow(row);

        add(1, QStringLiteral("ŞÜKRÜ GÜNEŞ")); // nothing wrong
        int row2 = add(2, QStringLiteral("AYŞE NUR ÇELİK"));
        // Trainee 2: no photo and a wrong last check digit, since 123456789 completes to
        // 12345678950.
        m_table.setValue(row2, Field::RESIM, QVariant());
        m_table.setValue(row2, Field::TC, QStringLiteral("12345678951")); // 11th digit off
        int row3 = add(3, QStringLiteral("MEHMET ÖZGÜR"));
        // Trainee 3's number has 11 digits but starts with 0.
        m_table.setValue(row3, Field::TC, QStringLiteral("01234567890"));
        m_table.setValue(row3, Field::EGITIMBASTAR, QDate(2020, 11, 9)); // after its end, the 7th
        int row4 = add(4, QString());
        m_table.setValue(row4, Field::ISIM, QString());
        m_table.setValue(row4, Field::VERTARIH, QDate(2020, 11, 6)); // before the training ended
        int row5 = add(5, QStringLiteral("IŞIL DEMİR"));
        m_table.setValue(row5, Field::SERTIFIKANO, QString());
        // Validity on the issue day is flagged, because validity must come strictly after issue.
        m_table.setValue(row5, Field::GECTARIH, QDate(2020, 11, 7)); // the day of issue
        int row6 = add(6, QStringLiteral("ALİ VELİ"));
        m_table.setValue(row6, Field::SERTIFIKANO, QStringLiteral("S-1")); // the first one's
        int row7 = add(7, QStringLiteral("İŞARETSİZ KURSİYER"), false);
        // S-6 also matches trainee 6's number, yet the unticked row prints nothing and so is
        // neither checked nor counted as a duplicate.
        m_table.setValue(row7, Field::SERTIFIKANO, QStringLiteral("S-6")); // not printed: no duplicate
        m_table.setValue(row7, Field::TC, QStringLiteral("123"));
        int row8 = add(8, QStringLiteral("ZEYNEP KAYA"));
        m_table.setValue(row8, Field::DOGRULAMAKODU, longLink);
        // Bytes no image reader recognizes, reported as a bad photo where the template shows the
        // photo.
        m_table.setValue(row8, Field::RESIM, QByteArray("not a picture"));
    }

    void problemsPerLayout_data()
    {
        QTest::addColumn<Layout>("layout");
        // Each expected list is in the check's order: trainees by number, and within one the data
        // problems before the objects' problems, so trainee 8's cut precedes its dense QR code and
        // bad photo.
        QTest::addColumn<QStringList>("problems");
        // The eighth trainee's link is longer than its field: every template prints what was kept.
        QTest::newRow("cards") << Layout::IdentityCards
                               << QStringList {"2 T.C. KİMLİK NO tc",    "2 RESİM no-photo",
                                               "3 T.C. KİMLİK NO tc",    "4 İSİM SOYİSİM no-name",
                                               "4 VERİLİŞ TARİHİ dates", "5 SERTİFİKA NO no-number",
                                               "5 GEÇ. TARİHİ dates",    "6 SERTİFİKA NO same-number",
                                               "8 DOĞRULAMA KODU cut",   "8 DOĞRULAMA KODU dense-qr",
                                               "8 RESİM bad-photo"};
        // The certificates print no identity number, no photo and no QR code, but both
        // training dates and, on two of them, the validity.
        const QStringList certificate = {"3 EĞT. BAŞ. TARİHİ dates", "4 İSİM SOYİSİM no-name",
                                         "4 VERİLİŞ TARİHİ dates",   "5 SERTİFİKA NO no-number",
                                         "5 GEÇ. TARİHİ dates",      "6 SERTİFİKA NO same-number",
                                         "8 DOĞRULAMA KODU cut"};
        QTest::newRow("first-aider") << Layout::FirstAiderCertificate << certificate;
        QTest::newRow("refresher") << Layout::RefresherCertificate << certificate;
        // Per its list, neither date check of trainees 4 and 5 reaches a date this layout prints.
        QTest::newRow("AED") << Layout::AedCertificate
                             << QStringList {"3 EĞT. BAŞ. TARİHİ dates", "4 İSİM SOYİSİM no-name",
                                             "5 SERTİFİKA NO no-number", "6 SERTİFİKA NO same-number",
                                             "8 DOĞRULAMA KODU cut"};
    }

    void problemsPerLayout()
    {
        QFETCH(Layout, layout);
        QFETCH(QStringList, problems);
        QStringList found = problemsOf(layout);
        // The first trainee's number is printed twice as well; both name the other.
        QVERIFY2(found.removeAll(QStringLiteral("1 SERTİFİKA NO same-number")) == 1, qPrintable(found.join(" / ")));
        QVERIFY2(found == problems, qPrintable(found.join(QStringLiteral(" / "))));
    }

    // The centre's fields are the same on every document: named once, before the trainees.
    void centreProblemsOnceForEveryDocument_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QStringList>("problems");
        QTest::newRow("cards") << Layout::IdentityCards << QStringList {"Eğitim Merkezi Adı overflow"};
        QTest::newRow("certificate") << Layout::FirstAiderCertificate << QStringList {"Mesul Müdür centre"};
    }

    void centreProblemsOnceForEveryDocument()
    {
        QFETCH(Layout, layout);
        QFETCH(QStringList, problems);
        AccountRow row;
        // A 100-character centre name and an empty manager. Each layout's list shows which of them
        // it meets, and each appears once however many trainees print.
        row.setValue(QStringLiteral("KURS_ADI"), QString(100, QLatin1Char('W')));
        row.setValue(QStringLiteral("MESUL_MUDUR"), QString());
        AccountDataset account;
        account.setRow(row);
        const QList<PrintProblem> found = check(layout, &m_trainees, &account);
        QStringList everyDocument;
        for (const PrintProblem &problem : found) {
            // Row -1 marks the problems of every document.
            if (problem.row < 0)
                everyDocument.append(problem.field + QLatin1Char(' ') + kindName(problem.kind));
        }
        QVERIFY2(everyDocument == problems, qPrintable(everyDocument.join(" / ")));
        // Every-document problems come first, so the first problem has no trainee number.
        QCOMPARE(found.first().number, QString());
    }

    // Nobody ticked, a text cut at import, one identity number twice: each on a table of its own.
    void findings_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("problems");
        QTest::addColumn<QString>("message"); // part of the first problem's message
        QTest::newRow("nobody ticked, cards")
            << Layout::IdentityCards << "nobody ticked" << QStringList {"SEÇ nothing"}
            << "işaretlenmiş kursiyer yok: yazdırılacak kursiyerlerin SEÇ kutusunu işaretleyin. Önizleme boş bir "
               "sayfa gösterir; böyle yazdırılırsa kâğıt boş çıkar.";
        QTest::newRow("nobody ticked, certificate")
            << Layout::RefresherCertificate << "nobody ticked" << QStringList {"SEÇ nothing"} << "kâğıt boş çıkar";
        QTest::newRow("no trainees") << Layout::IdentityCards << "empty" << QStringList {"SEÇ nothing"}
                                     << "Tabloda kursiyer yok: önce Aktar ile kursiyerleri aktarın.";
        // EK1 was cut too, but no layout prints it.
        QTest::newRow("name cut, cards")
            << Layout::IdentityCards << "long name" << QStringList {"2 İSİM SOYİSİM cut"}
            << "metin 30 karaktere kısaltıldı: \"MUHAMMED ALİ ABDÜLKADİR KARAHA\" basılır.";
        QTest::newRow("name cut, AED") << Layout::AedCertificate << "long name" << QStringList {"2 İSİM SOYİSİM cut"}
                                       << "KARAHA\" basılır.";
        QTest::newRow("unticked row cut")
            << Layout::IdentityCards << "long name unticked" << QStringList {} << QString();
        // The certificates print no identity number: the same person twice all the same.
        for (const Layout layout : {Layout::IdentityCards, Layout::FirstAiderCertificate})
            QTest::addRow("same identity number, %d", int(layout))
                << layout << "same tc" << QStringList {"1 T.C. KİMLİK NO same-tc", "3 T.C. KİMLİK NO same-tc"}
                << "Aynı T.C. Kimlik No (10000000146) şu sıradaki kursiyerde de var: 3.";
    }

    void findings()
    {
        QFETCH(Layout, layout);
        QFETCH(QString, fixture);
        QFETCH(QStringList, problems);
        QFETCH(QString, message);
        TraineeTable table;
        TraineeDataset trainees(&table);
        const QString longName = QStringLiteral("MUHAMMED ALİ ABDÜLKADİR KARAHASANOĞLU");
        if (fixture == QLatin1String("nobody ticked")) {
            // Two unticked trainees: the band prints no row, so the blank-sheet problem is the
            // only one.
            addTo(table, 1, QStringLiteral("ŞÜKRÜ GÜNEŞ"), false);
            addTo(table, 2, QStringLiteral("AYŞE NUR ÇELİK"), false);
        } else if (fixture.startsWith(QLatin1String("long name"))) {
            addTo(table, 1, QStringLiteral("ŞÜKRÜ GÜNEŞ"));
            const int row = addTo(table, 2, longName, !fixture.endsWith(QLatin1String("unticked")));
            // Seventy characters, longer than EK1's field, so import cuts it with the name; the
            // QVERIFY confirms both were marked cut.
            table.setValue(row, Field::EK1, QString(70, QLatin1Char('X')));
            QVERIFY(table.wasCut(row, Field::ISIM) && table.wasCut(row, Field::EK1));
        } else if (fixture == QLatin1String("same tc")) {
            const QString identity = QStringLiteral("10000000146");
            // Four trainees, the fourth unticked. Rows 0 and 2 share the number; row 3 shares it
            // too but prints nowhere, so identityRows never holds it.
            for (int number = 1; number <= 4; ++number)
                addTo(table, number, QStringLiteral("KURSİYER %1").arg(number), number != 4);
            table.setValue(0, Field::TC, identity);
            table.setValue(2, Field::TC, identity);
            table.setValue(3, Field::TC, identity); // not printed: not named
        }
        const QList<PrintProblem> found = check(layout, &trainees, &m_account);
        QVERIFY2(named(found) == problems, qPrintable(named(found).join(QStringLiteral(" / "))));
        if (found.isEmpty())
            return;
        // Only part of the first message is compared, so the test does not rest on its full
        // wording.
        QVERIFY2(found.first().message.contains(message), qPrintable(found.first().message));
        // A trainee's problem carries the row the check window shows; one of every document none.
        if (found.first().number.isEmpty())
            QCOMPARE(found.first().row, -1);
        else
            QCOMPARE(table.value(found.first().row, Field::SIRA).toString(), found.first().number);
    }

    void identityNumbers_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid") << "12345678950" << true;
        QTest::newRow("valid too") << "10000000146" << true;
        // One more than the tenth digit the rule gives for 123456789.
        QTest::newRow("10th digit off") << "12345678960" << false;
        QTest::newRow("11th digit off") << "12345678951" << false;
        QTest::newRow("starts with 0") << "01234567890" << false;
        QTest::newRow("ten digits") << "1234567895" << false;
        QTest::newRow("twelve digits") << "123456789501" << false;
        // The letter O in the last place fails the digit test before length is looked at.
        QTest::newRow("a letter") << "1234567895O" << false;
        QTest::newRow("empty") << "" << false;
    }

    void identityNumbers()
    {
        QFETCH(QString, number);
        QFETCH(bool, valid);
        QCOMPARE(PrintCheck::identityNumberProblem(number).isEmpty(), valid);
        // The digits that complete a number are the ones the rule asks for.
        if (valid)
            QCOMPARE(PrintCheck::withCheckDigits(QStringView(number).left(9)), number);
    }

    void checkDigitsNeedNineDigits()
    {
        // Eight digits, ten digits, and a letter in ninth place each give an empty string.
        QCOMPARE(PrintCheck::withCheckDigits(u"12345678"), QString());
        QCOMPARE(PrintCheck::withCheckDigits(u"1234567890"), QString());
        QCOMPARE(PrintCheck::withCheckDigits(u"12345678O"), QString());
    }

    // The longest code named is the longest that still keeps its modules 0.4 mm wide.
    void longestQrCodeThatFits()
    {
        // 14,2 mm holds at most 35 modules of 0,4 mm; the found prefix must encode within that and
        // one more character must not.
        const int longest = PrintCheck::longestQrText(longLink, 14.2);
        QVERIFY(longest > 20 && longest < longLink.size());
        QVERIFY(encodeQr(longLink.left(longest)).modules * PrintCheck::minimumQrModule <= 14.2);
        QVERIFY(encodeQr(longLink.left(longest + 1)).modules * PrintCheck::minimumQrModule > 14.2);
    }

    void listCopiesAsTabSeparatedLines()
    {
        const QString text = PrintCheck::toText({{Kind::EmptyName, 3, QStringLiteral("4"), QString(),
                                                  QStringLiteral("ISIM"), QStringLiteral("Ad\tsoyad boş.")}});
        // The tab inside the message became a space, and the empty name leaves an empty cell
        // between two tabs.
        QCOMPARE(text, QStringLiteral("Sıra\tAd Soyad\tAlan\tSorun\n4\t\tISIM\tAd soyad boş.\n"));
    }
};

QTEST_MAIN(TestPrintCheck)
#include "tst_printcheck.moc"
