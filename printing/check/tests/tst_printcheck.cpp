// The check before printing, against the four delivered layouts: which trainees and fields it
// names, and the rules behind them.

#include "PrintCheck.h"
#include "PrintFixtures.h"
#include "QrEncoder.h"
#include "ReportEngine.h"
#include "StandardLayouts.h"
#include "TemplateFile.h"

#include <QGuiApplication>
#include <QTest>

using namespace PrintFixtures;
using Layout = StandardLayouts::Layout;
using Kind = PrintProblem::Kind;

namespace {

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
    }
    return {};
}

const QString longLink = QStringLiteral(
    "https://dogrulama.saglik.gov.tr/ilkyardim/belge?no=2020-34-000042&ad=abdurrahman&k=abcdefghijklmnopqrstuv");

} // namespace

class TestPrintCheck : public QObject
{
    Q_OBJECT

    TraineeTable m_table;
    TraineeDataset m_trainees {&m_table};
    AccountDataset m_account;
    QMap<Layout, ReportTemplate> m_layouts;

    int add(int number, const QString &name, bool ticked = true)
    {
        const int row = addTrainee(m_table, number, ticked, name);
        m_table.setValue(row, Field::TC,
                         PrintCheck::withCheckDigits(QStringLiteral("1000000%1").arg(number, 2, 10, QLatin1Char('0'))));
        m_table.setValue(row, Field::RESIM, photoJpeg(QSize(150, 190), Qt::darkBlue));
        m_table.setValue(row, Field::VERTARIH, QDate(2020, 11, 7)); // the day the training ended
        return row;
    }

    // "SIRA FIELD kind" for each problem, in the order listed.
    QStringList problemsOf(Layout layout)
    {
        const ReportDatasets datasets {&m_trainees, &m_account};
        const QList<PrintProblem> problems =
            PrintCheck::run(ReportEngine::prepare(m_layouts.value(layout), datasets), datasets);
        QStringList out;
        for (const PrintProblem &problem : problems)
            out.append(QStringLiteral("%1 %2 %3").arg(problem.number, problem.field, kindName(problem.kind)).trimmed());
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (const Layout layout : StandardLayouts::all()) {
            ReportTemplate report;
            QVERIFY(
                TemplateFile::load(report, QStringLiteral(ORVA_PROGRAM_DIR "/") + StandardLayouts::fileName(layout)));
            m_layouts.insert(layout, report);
        }
        AccountRow row;
        row.setValue(QStringLiteral("KURS_ADI"), QStringLiteral("ORVA İLKYARDIM EĞİTİM MERKEZİ"));
        row.setValue(QStringLiteral("MESUL_MUDUR"), QStringLiteral("Dr. Mehmet YILMAZ"));
        row.setValue(QStringLiteral("IL_SAG_MUD1"), QStringLiteral("Uzm. Dr. Ayşe KAYA"));
        m_account.setRow(row);

        add(1, QStringLiteral("ŞÜKRÜ GÜNEŞ")); // nothing wrong
        int row2 = add(2, QStringLiteral("AYŞE NUR ÇELİK"));
        m_table.setValue(row2, Field::RESIM, QVariant());
        m_table.setValue(row2, Field::TC, QStringLiteral("12345678951")); // 11th digit off
        int row3 = add(3, QStringLiteral("MEHMET ÖZGÜR"));
        m_table.setValue(row3, Field::TC, QStringLiteral("01234567890"));
        m_table.setValue(row3, Field::EGITIMBASTAR, QDate(2020, 11, 9)); // after its end, the 7th
        int row4 = add(4, QString());
        m_table.setValue(row4, Field::ISIM, QString());
        m_table.setValue(row4, Field::VERTARIH, QDate(2020, 11, 6)); // before the training ended
        int row5 = add(5, QStringLiteral("IŞIL DEMİR"));
        m_table.setValue(row5, Field::SERTIFIKANO, QString());
        m_table.setValue(row5, Field::GECTARIH, QDate(2020, 11, 7)); // the day of issue
        int row6 = add(6, QStringLiteral("ALİ VELİ"));
        m_table.setValue(row6, Field::SERTIFIKANO, QStringLiteral("S-1")); // the first one's
        int row7 = add(7, QStringLiteral("İŞARETSİZ KURSİYER"), false);
        m_table.setValue(row7, Field::SERTIFIKANO, QStringLiteral("S-6")); // not printed: no duplicate
        m_table.setValue(row7, Field::TC, QStringLiteral("123"));
        int row8 = add(8, QStringLiteral("ZEYNEP KAYA"));
        m_table.setValue(row8, Field::DOGRULAMAKODU, longLink);
        m_table.setValue(row8, Field::RESIM, QByteArray("not a picture"));
    }

    void problemsPerLayout_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QStringList>("problems");
        QTest::newRow("cards") << Layout::IdentityCards
                               << QStringList {
                                      "2 TC tc",          "2 RESIM no-photo",          "3 TC tc",
                                      "4 ISIM no-name",   "4 VERTARIH dates",          "5 SERTIFIKANO no-number",
                                      "5 GECTARIH dates", "6 SERTIFIKANO same-number", "8 DOGRULAMAKODU dense-qr",
                                      "8 RESIM bad-photo"};
        // The certificates print no identity number, no photo and no QR code, but both
        // training dates and, on two of them, the validity.
        const QStringList certificate = {"3 EGITIMBASTAR dates",    "4 ISIM no-name",   "4 VERTARIH dates",
                                         "5 SERTIFIKANO no-number", "5 GECTARIH dates", "6 SERTIFIKANO same-number"};
        QTest::newRow("first-aider") << Layout::FirstAiderCertificate << certificate;
        QTest::newRow("refresher") << Layout::RefresherCertificate << certificate;
        QTest::newRow("AED") << Layout::AedCertificate
                             << QStringList {"3 EGITIMBASTAR dates", "4 ISIM no-name", "5 SERTIFIKANO no-number",
                                             "6 SERTIFIKANO same-number"};
    }

    void problemsPerLayout()
    {
        QFETCH(Layout, layout);
        QFETCH(QStringList, problems);
        QStringList found = problemsOf(layout);
        // The first trainee's number is printed twice as well; both name the other.
        QVERIFY2(found.removeAll(QStringLiteral("1 SERTIFIKANO same-number")) == 1, qPrintable(found.join(" / ")));
        QVERIFY2(found == problems, qPrintable(found.join(QStringLiteral(" / "))));
    }

    // The centre's fields are the same on every document: named once, before the trainees.
    void centreProblemsOnceForEveryDocument_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QStringList>("problems");
        QTest::newRow("cards") << Layout::IdentityCards << QStringList {"KURS_ADI overflow"};
        QTest::newRow("certificate") << Layout::FirstAiderCertificate << QStringList {"MESUL_MUDUR centre"};
    }

    void centreProblemsOnceForEveryDocument()
    {
        QFETCH(Layout, layout);
        QFETCH(QStringList, problems);
        AccountRow row;
        row.setValue(QStringLiteral("KURS_ADI"), QString(100, QLatin1Char('W')));
        row.setValue(QStringLiteral("MESUL_MUDUR"), QString());
        AccountDataset account;
        account.setRow(row);
        const ReportDatasets datasets {&m_trainees, &account};
        const QList<PrintProblem> found =
            PrintCheck::run(ReportEngine::prepare(m_layouts.value(layout), datasets), datasets);
        QStringList everyDocument;
        for (const PrintProblem &problem : found) {
            if (problem.row < 0)
                everyDocument.append(problem.field + QLatin1Char(' ') + kindName(problem.kind));
        }
        QVERIFY2(everyDocument == problems, qPrintable(everyDocument.join(" / ")));
        QCOMPARE(found.first().number, QString());
    }

    void identityNumbers_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid") << "12345678950" << true;
        QTest::newRow("valid too") << "10000000146" << true;
        QTest::newRow("10th digit off") << "12345678960" << false;
        QTest::newRow("11th digit off") << "12345678951" << false;
        QTest::newRow("starts with 0") << "01234567890" << false;
        QTest::newRow("ten digits") << "1234567895" << false;
        QTest::newRow("twelve digits") << "123456789501" << false;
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
        QCOMPARE(PrintCheck::withCheckDigits(u"12345678"), QString());
        QCOMPARE(PrintCheck::withCheckDigits(u"1234567890"), QString());
        QCOMPARE(PrintCheck::withCheckDigits(u"12345678O"), QString());
    }

    // The longest code named is the longest that still keeps its modules 0.4 mm wide.
    void longestQrCodeThatFits()
    {
        const int longest = PrintCheck::longestQrText(longLink, 14.2);
        QVERIFY(longest > 20 && longest < longLink.size());
        QVERIFY(encodeQr(longLink.left(longest)).modules * PrintCheck::minimumQrModule <= 14.2);
        QVERIFY(encodeQr(longLink.left(longest + 1)).modules * PrintCheck::minimumQrModule > 14.2);
    }

    void listCopiesAsTabSeparatedLines()
    {
        const QString text = PrintCheck::toText({{Kind::EmptyName, 3, QStringLiteral("4"), QString(),
                                                  QStringLiteral("ISIM"), QStringLiteral("Ad\tsoyad boş.")}});
        QCOMPARE(text, QStringLiteral("Sıra\tAd Soyad\tAlan\tSorun\n4\t\tISIM\tAd soyad boş.\n"));
    }
};

QTEST_MAIN(TestPrintCheck)
#include "tst_printcheck.moc"
