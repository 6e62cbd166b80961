/*
 * Tests ReportEngine::prepare on its own, checking prepared pages without writing any PDF. init
 * empties the trainee table before each test function, and each test adds its own rows. Each test
 * builds a card template with one or a few objects and compares page counts, page sizes, item
 * texts, item boxes or error messages. init does not reset the account row, so the test that sets
 * one clears it itself. The texts and tops helpers pick one object's text items from a page, in
 * item order.
 */
#include "OrvaError.h"
#include "PrintFixtures.h"
#include "ReportDataset.h"
#include "ReportEngine.h"

#include <QTest>

using namespace PrintFixtures;

namespace {

// The texts of one object on a page, in drawing order.
QStringList texts(const PreparedPage &page, const QString &object)
{
    QStringList out;
    for (const PageItem &item : page.items) {
        if (const auto *text = std::get_if<TextItem>(&item); text && text->objectName == object)
            out.append(text->plainText());
    }
    return out;
}

// Top edges of one object's text items, in the same order as texts returns their texts.
QList<double> tops(const PreparedPage &page, const QString &object)
{
    QList<double> out;
    for (const PageItem &item : page.items) {
        if (const auto *text = std::get_if<TextItem>(&item); text && text->objectName == object)
            out.append(text->box.top());
    }
    return out;
}

} // namespace

class TestReportEngine : public QObject
{
    Q_OBJECT

private:
    TraineeTable m_table;
    TraineeDataset m_trainees {&m_table};
    AccountDataset m_account;
    // Both datasets the templates refer to, trainees and account, passed to every prepare call.
    ReportDatasets datasets() const { return {&m_trainees, &m_account}; }

private Q_SLOTS:
    // Rows left over from a previous test would shift the expected TC numbers.
    void init() { m_table.reset(); }

    void paging_data()
    {
        QTest::addColumn<QList<bool>>("ticks");
        QTest::addColumn<QList<QStringList>>("pages"); // TC numbers of the printed bands, page by page

        // tc(n) pads n to four digits after 1000000: tc(12) gives 10000000012.
        auto tc = [](int n) { return QStringLiteral("1000000%1").arg(n, 4, 10, QLatin1Char('0')); };
        QTest::newRow("six ticked: five and one")
            << QList<bool>(6, true) << QList<QStringList> {{tc(1), tc(2), tc(3), tc(4), tc(5)}, {tc(6)}};
        QTest::newRow("five fill one sheet exactly")
            << QList<bool>(5, true) << QList<QStringList> {{tc(1), tc(2), tc(3), tc(4), tc(5)}};
        // Only rows 2, 4, 5 and 8 are ticked, and they print in that order on one sheet.
        QTest::newRow("only ticked, in table order") << QList<bool> {false, true, false, true, true, false, false, true}
                                                     << QList<QStringList> {{tc(2), tc(4), tc(5), tc(8)}};
        // Even with nothing to print the report has one page, with no texts on it.
        QTest::newRow("none ticked: one empty sheet") << QList<bool>(4, false) << QList<QStringList> {{}};
        QTest::newRow("no rows: one empty sheet") << QList<bool>() << QList<QStringList> {{}};
        QTest::newRow("eleven") << QList<bool>(11, true)
                                << QList<QStringList> {{tc(1), tc(2), tc(3), tc(4), tc(5)},
                                                       {tc(6), tc(7), tc(8), tc(9), tc(10)},
                                                       {tc(11)}};
    }

    void paging()
    {
        QFETCH(QList<bool>, ticks);
        QFETCH(QList<QStringList>, pages);
        for (int i = 0; i < ticks.size(); ++i)
            addTrainee(m_table, i + 1, ticks.at(i));
        const ReportTemplate report = cardTemplate(
            {text(QStringLiteral("Memo1"), QRectF(33, 24, 25, 4), QStringLiteral("[frxDBDataset1.\"TC\"]"))});
        const PreparedReport prepared = ReportEngine::prepare(report, datasets());
        QCOMPARE(int(prepared.pages.size()), pages.size());
        for (int p = 0; p < pages.size(); ++p) {
            const PreparedPage &page = prepared.pages[p];
            // Every sheet is A4 portrait, 210 × 297 mm.
            QCOMPARE(page.size, QSizeF(210, 297));
            QCOMPARE(texts(page, QStringLiteral("Memo1")), pages.at(p));
            // Bands stack from the top margin, each 57.4 mm under the one before.
            const QList<double> y = tops(page, QStringLiteral("Memo1"));
            for (int b = 0; b < y.size(); ++b)
                QVERIFY(qAbs(y.at(b) - (5 + 24 + b * 57.4)) < 1e-9);
        }
    }

    void bandThatDoesNotFitStartsAPage_data()
    {
        QTest::addColumn<double>("bandHeight");
        QTest::addColumn<QList<int>>("perPage");
        // 287 mm printable: a band fits when the height left is at least its height.
        QTest::newRow("exactly three") << 287.0 / 3 << QList<int> {3, 1};
        // After two bands 287 − 2 × 95.668 ≈ 95.665 mm are left, less than one band, so the third
        // band starts page two and the pages hold two and two.
        QTest::newRow("a hair too tall for three") << 287.0 / 3 + 0.001 << QList<int> {2, 2};
        // A band taller than the page still prints, one per page.
        QTest::newRow("taller than the page prints alone") << 300.0 << QList<int> {1, 1, 1, 1};
    }

    void bandThatDoesNotFitStartsAPage()
    {
        QFETCH(double, bandHeight);
        QFETCH(QList<int>, perPage);
        for (int i = 0; i < 4; ++i)
            addTrainee(m_table, i + 1, true);
        ReportTemplate report = cardTemplate(
            {text(QStringLiteral("Memo1"), QRectF(0, 0, 25, 4), QStringLiteral("[frxDBDataset1.\"TC\"]"))});
        report.pages[0].bands[0].height = bandHeight;
        const PreparedReport prepared = ReportEngine::prepare(report, datasets());
        QList<int> counts;
        // Each band holds one text item, so the item count equals the number of bands on the page.
        for (const PreparedPage &page : prepared.pages)
            counts.append(int(page.items.size()));
        QCOMPARE(counts, perPage);
    }

    void withoutFilterEveryRowPrints()
    {
        for (int i = 0; i < 3; ++i)
            addTrainee(m_table, i + 1, i == 1);
        ReportTemplate report = cardTemplate(
            {text(QStringLiteral("Memo1"), QRectF(0, 0, 25, 4), QStringLiteral("[frxDBDataset1.\"SIRA\"]"))});
        // Without the filter the unticked rows print too, in table order, as SIRA 1 to 3.
        report.pages[0].bands[0].filter.clear();
        const PreparedReport prepared = ReportEngine::prepare(report, datasets());
        QCOMPARE(texts(prepared.pages[0], QStringLiteral("Memo1")),
                 (QStringList {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    }

    void everyPageCarriesTheAccountRow()
    {
        for (int i = 0; i < 3; ++i)
            addTrainee(m_table, i + 1, true);
        AccountRow row;
        row.setValue(QStringLiteral("KURS_ADI"), QStringLiteral("ORVA EĞİTİM"));
        row.setValue(QStringLiteral("MESUL_MUDUR"), QStringLiteral("Dr. Can Er"));
        m_account.setRow(row);
        ReportTemplate report =
            cardTemplate({text(QStringLiteral("Memo1"), QRectF(0, 0, 100, 10),
                               QStringLiteral("[frxDBDataset1.\"ISIM\"] / [<frxDBDataset2.\"KURS_ADI\">] / "
                                              "[frxDBDataset2.\"MESUL_MUDUR\"]"))});
        // Landscape turns the sheet to 297 × 210 mm; one 185 mm band fits per page, so three rows
        // give three pages.
        report.pages[0].settings.orientation = PageOrientation::Landscape;
        report.pages[0].bands[0].height = 185;
        const PreparedReport prepared = ReportEngine::prepare(report, datasets());
        QCOMPARE(int(prepared.pages.size()), 3);
        for (int p = 0; p < 3; ++p) {
            QCOMPARE(prepared.pages[p].size, QSizeF(297, 210));
            // Account fields, written with or without angle brackets, repeat unchanged on each
            // page next to that page's trainee.
            QCOMPARE(texts(prepared.pages[p], QStringLiteral("Memo1")),
                     QStringList {QStringLiteral("KURSİYER %1 / ORVA EĞİTİM / Dr. Can Er").arg(p + 1)});
        }
        // init only empties the trainee table, so the account row is cleared here for the tests
        // that follow.
        m_account.setRow(AccountRow());
    }

    void objectsKeepTemplateOrderAndPlace()
    {
        addTrainee(m_table, 1, true);
        m_table.setValue(0, Field::RESIM, photoJpeg(QSize(15, 19), Qt::red));
        PictureObject background;
        // A blank 20 × 10 image with no encoded bytes.
        background.image = QImage(20, 10, QImage::Format_RGB32);
        PictureObject photo;
        photo.dataset = QStringLiteral("frxDBDataset1");
        photo.field = QStringLiteral("RESIM");
        const ReportTemplate report =
            cardTemplate({{QStringLiteral("Picture1"), QRectF(0, 0, 190, 88), background},
                          text(QStringLiteral("Memo1"), QRectF(33, 24, 25, 4), QStringLiteral("a")),
                          qr(QStringLiteral("Barcode2D2"), QRectF(106, 35, 14.2, 14.2),
                             QStringLiteral("<frxDBDataset1.\"DOGRULAMAKODU\">")),
                          {QStringLiteral("Picture2"), QRectF(67, 2.5, 15.7, 19.5), photo}});
        const PreparedPage page = ReportEngine::prepare(report, datasets()).pages.at(0);
        QCOMPARE(int(page.items.size()), 4);
        QCOMPARE(std::get<ImageItem>(page.items[0]).objectName, QStringLiteral("Picture1"));
        // The template box is shifted by the 10 mm left and 5 mm top margins.
        QCOMPARE(std::get<ImageItem>(page.items[0]).box, QRectF(10, 5, 190, 88));
        QCOMPARE(std::get<TextItem>(page.items[1]).box, QRectF(43, 29, 25, 4));
        const QrItem &code = std::get<QrItem>(page.items[2]);
        QCOMPARE(code.text, QStringLiteral("https://dogrula.example/1"));
        // A QR symbol is at least 21 modules on a side, and dark holds one entry per module.
        QVERIFY(code.modules >= 21 && code.dark.size() == code.modules * code.modules);
        // The photo item keeps the row's encoded bytes unchanged.
        QCOMPARE(std::get<ImageItem>(page.items[3]).encoded, m_table.value(0, Field::RESIM).toByteArray());
    }

    void errorsNameTheObject_data()
    {
        QTest::addColumn<QString>("dataset");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("qrExpression");
        QTest::addColumn<QString>("message");

        const QString ok = QStringLiteral("[frxDBDataset1.\"TC\"]");
        const QString qrOk = QStringLiteral("<frxDBDataset1.\"TC\">");
        // Each row breaks one name, and the message must start with the path of the object that
        // holds it: the band name alone, or band name and object name.
        QTest::newRow("band over an unknown dataset")
            << "frxDBDataset3"
            << "" << ok << qrOk << "MasterData1: Bilinmeyen veri kümesi \"frxDBDataset3\"";
        QTest::newRow("filter on an unknown field")
            << "frxDBDataset1"
            << "<frxDBDataset1.\"SECILI\">='True'" << ok << qrOk
            << "MasterData1: \"frxDBDataset1\" veri kümesinde \"SECILI\" alanı yok";
        QTest::newRow("text with an unknown field")
            << "frxDBDataset1"
            << ""
            << "[frxDBDataset1.\"AD\"]" << qrOk << "MasterData1.Memo1: \"frxDBDataset1\" veri kümesinde \"AD\"";
        // The text expression is valid, but the QR expression names a dataset that is not among
        // the datasets.
        QTest::newRow("QR code of an unknown dataset") << "frxDBDataset1"
                                                       << "" << ok << "<frxDataset1.\"TC\">"
                                                       << "MasterData1.Barcode2D2: Bilinmeyen veri kümesi";
    }

    void errorsNameTheObject()
    {
        QFETCH(QString, dataset);
        QFETCH(QString, filter);
        QFETCH(QString, memo);
        QFETCH(QString, qrExpression);
        QFETCH(QString, message);
        // No row at all: names are checked before any row is read.
        ReportTemplate report = cardTemplate({text(QStringLiteral("Memo1"), QRectF(0, 0, 25, 4), memo),
                                              qr(QStringLiteral("Barcode2D2"), QRectF(0, 0, 14, 14), qrExpression)});
        report.pages[0].bands[0].dataset = dataset;
        report.pages[0].bands[0].filter = filter;
        try {
            ReportEngine::prepare(report, datasets());
            QFAIL("no error");
        } catch (const OrvaError &error) {
            QVERIFY2(error.message().startsWith(message), qPrintable(error.message()));
        }
    }

    void emptyTemplateGivesOneBlankSheet()
    {
        // A default template gives one empty A4 portrait sheet.
        const PreparedReport prepared = ReportEngine::prepare(ReportTemplate(), datasets());
        QCOMPARE(int(prepared.pages.size()), 1);
        QVERIFY(prepared.pages[0].items.empty());
        QCOMPARE(prepared.pages[0].size, QSizeF(210, 297));
    }
};

QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
