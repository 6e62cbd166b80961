#include "Expression.h"
#include "OrvaError.h"
#include "PrintFixtures.h"
#include "ReportDataset.h"
#include "TraineeTable.h"

#include <QLocale>
#include <QTest>

using namespace PrintFixtures;

class TestExpression : public QObject
{
    Q_OBJECT

private:
    TraineeTable m_table;
    TraineeDataset m_trainees {&m_table};
    AccountDataset m_account;

    DataContext context() { return DataContext({&m_trainees, &m_account}); }

private Q_SLOTS:
    void initTestCase()
    {
        addTrainee(m_table, 1, true, QStringLiteral("ŞÜKRÜ ĞÜNEŞ"));
        addTrainee(m_table, 2, false);
        m_table.appendRow({{Field::SIRA, 3}}); // SEC never set
        AccountRow row;
        row.setValue(QStringLiteral("KURS_ADI"), QStringLiteral("ORVA İLK YARDIM EĞİTİM MERKEZİ"));
        row.setValue(QStringLiteral("IL_SAG_MUD1"), QStringLiteral("Dr. Ayşe Kaya"));
        row.setValue(QStringLiteral("IL_SAG_MUD2"), QStringLiteral("İl Sağlık Müdürü"));
        m_account.setRow(row);
    }

    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void bracketText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("dateFormat");
        QTest::addColumn<QString>("expected");

        const QString start = QStringLiteral("<frxDBDataset1.\"EGITIMBASTAR\">");
        QTest::newRow("field") << "tr_TR"
                               << "[frxDBDataset1.\"TC\"]"
                               << ""
                               << "10000000001";
        QTest::newRow("Turkish letters") << "tr_TR"
                                         << "[frxDBDataset1.\"ISIM\"]"
                                         << ""
                                         << "ŞÜKRÜ ĞÜNEŞ";
        QTest::newRow("names in any case") << "tr_TR"
                                           << "[FRXDBDATASET1.\"isim\"]"
                                           << ""
                                           << "ŞÜKRÜ ĞÜNEŞ";
        QTest::newRow("angle-bracket field") << "tr_TR"
                                             << "[<frxDBDataset2.\"KURS_ADI\">]"
                                             << ""
                                             << "ORVA İLK YARDIM EĞİTİM MERKEZİ";
        QTest::newRow("literal around") << "tr_TR"
                                        << "Belge No :  [frxDBDataset1.\"SERTIFIKANO\"]"
                                        << ""
                                        << "Belge No :  S-1";
        QTest::newRow("one per line") << "tr_TR"
                                      << "[frxDBDataset2.\"IL_SAG_MUD1\"]\n[frxDBDataset2.\"IL_SAG_MUD2\"]\n"
                                         "[frxDBDataset2.\"IL_SAG_MUD3\"]"
                                      << ""
                                      << "Dr. Ayşe Kaya\nİl Sağlık Müdürü\n";
        for (const char *locale : {"tr_TR", "en_US", "de_DE", "ja_JP"}) {
            QTest::addRow("slashes in %s", locale)
                << locale << QStringLiteral("[FormatDateTime('dd\"/\"mm\"/\"yyyy', %1)]").arg(start) << ""
                << "05/11/2020";
            QTest::addRow("dots in %s", locale) << locale << "[frxDBDataset1.\"VERTARIH\"]"
                                                << "dd.mm.yyyy"
                                                << "05.11.2020";
            QTest::addRow("bare slash in %s", locale)
                << locale << QStringLiteral("[FormatDateTime('dd/mm/yyyy hh:nn', %1)]").arg(start) << ""
                << "05/11/2020 00:00";
        }
        QTest::newRow("space before the call")
            << "tr_TR"
            << QStringLiteral("[FormatDateTime ('dd\"/\"mm\"/\"yyyy', %1)] - [FormatDateTime ('dd\"/\"mm\"/\"yyyy', "
                              "<frxDBDataset1.\"EGITIMBITTAR\">)]  ")
                   .arg(start)
            << ""
            << "05/11/2020 - 07/11/2020  ";
        QTest::newRow("date without format") << "en_US"
                                             << "[frxDBDataset1.\"GECTARIH\"]"
                                             << ""
                                             << "05.11.2023";
        QTest::newRow("short specifiers") << "en_US"
                                          << "[frxDBDataset1.\"VERTARIH\"]"
                                          << "d/m/yy"
                                          << "5/11/20";
        QTest::newRow("names of day and month")
            << "en_US" << QStringLiteral("[FormatDateTime('dddd d mmmm yyyy, ddd mmm', %1)]").arg(start) << ""
            << "Perşembe 5 Kasım 2020, Per Kas";
        QTest::newRow("minutes after hours, months elsewhere")
            << "en_US" << QStringLiteral("[FormatDateTime('hh:mm m', %1)]").arg(start) << ""
            << "00:00 11";
        QTest::newRow("bracket inside a quoted literal")
            << "tr_TR" << QStringLiteral("[FormatDateTime('\"]\"dd', %1)]").arg(start) << ""
            << "]05";
        QTest::newRow("boolean") << "tr_TR"
                                 << "[frxDBDataset1.\"SEC\"]"
                                 << ""
                                 << "True";
        QTest::newRow("empty field") << "tr_TR"
                                     << "a[frxDBDataset1.\"EK1\"]b"
                                     << ""
                                     << "ab";
        QTest::newRow("picture field prints nothing") << "tr_TR"
                                                      << "[frxDBDataset1.\"RESIM\"]"
                                                      << ""
                                                      << "";
        QTest::newRow("number") << "tr_TR"
                                << "No [frxDBDataset1.\"SIRA\"]"
                                << ""
                                << "No 1";
        QTest::newRow("joined") << "tr_TR"
                                << "[frxDBDataset1.\"TC\" + '-' + <frxDBDataset1.\"SERTIFIKANO\">]"
                                << ""
                                << "10000000001-S-1";
        QTest::newRow("no expression") << "tr_TR"
                                       << "İLKYARDIMCI BELGESİ"
                                       << ""
                                       << "İLKYARDIMCI BELGESİ";
    }

    void bracketText()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QString, dateFormat);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(locale));
        const DataContext data = context();
        QCOMPARE(BracketText::compile(text, data).evaluate(data, dateFormat), expected);
    }

    void filter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<bool>>("passes"); // rows 1 (ticked), 2 (not ticked), 3 (never set)

        QTest::newRow("ticked") << "<frxDBDataset1.\"SEC\">='True'" << QList<bool> {true, false, false};
        QTest::newRow("spaced") << "< frxDBDataset1.\"SEC\" > = 'True'" << QList<bool> {true, false, false};
        QTest::newRow("not ticked") << "<frxDBDataset1.\"SEC\">='False'" << QList<bool> {false, true, false};
        QTest::newRow("unequal") << "<frxDBDataset1.\"SEC\"><>'True'" << QList<bool> {false, true, true};
        QTest::newRow("numbers") << "frxDBDataset1.\"SIRA\" >= 2" << QList<bool> {false, true, true};
        QTest::newRow("and") << "<frxDBDataset1.\"SEC\">='False' and frxDBDataset1.\"SIRA\" < 3"
                             << QList<bool> {false, true, false};
        QTest::newRow("or, not") << "not (frxDBDataset1.\"SIRA\" = 2) or frxDBDataset1.\"SEC\" = 'False'"
                                 << QList<bool> {true, true, true};
        QTest::newRow("bare boolean") << "frxDBDataset1.\"SEC\"" << QList<bool> {true, false, false};
    }

    void filter()
    {
        QFETCH(QString, filter);
        QFETCH(QList<bool>, passes);
        DataContext data = context();
        const Expression expression = Expression::compile(filter, data);
        for (int row = 0; row < passes.size(); ++row) {
            data.setRow(&m_trainees, row);
            QVERIFY2(expression.isTrue(data) == passes.at(row), qPrintable(QStringLiteral("row %1").arg(row + 1)));
        }
    }

    void errors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");

        QTest::newRow("unknown dataset") << "[frxDBDataset9.\"TC\"]"
                                         << "Bilinmeyen veri kümesi \"frxDBDataset9\"";
        QTest::newRow("unknown field") << "x [frxDBDataset1.\"TCNO\"]"
                                       << "\"frxDBDataset1\" veri kümesinde \"TCNO\" alanı yok";
        QTest::newRow("account column outside the alias list")
            << "[frxDBDataset2.\"SIFRE\"]"
            << "\"frxDBDataset2\" veri kümesinde \"SIFRE\" alanı yok";
        QTest::newRow("unknown function") << "[Tarih(<frxDBDataset1.\"VERTARIH\">)]"
                                          << "bilinmeyen işlev \"Tarih\"";
        QTest::newRow("bracket left open") << "Ad: [frxDBDataset1.\"ISIM\""
                                           << "\"[\" kapanmamış";
        QTest::newRow("angle left open") << "[<frxDBDataset1.\"ISIM\"]"
                                         << "\">\" bekleniyor";
        QTest::newRow("quote left open") << "[FormatDateTime('dd, <frxDBDataset1.\"VERTARIH\">)]"
                                         << "\"[\" kapanmamış";
        QTest::newRow("empty") << "[ ]"
                               << "ifade eksik";
        QTest::newRow("trailing") << "[frxDBDataset1.\"TC\" 'x']"
                                  << "beklenmeyen \"x\"";
        QTest::newRow("stray character") << "[frxDBDataset1.\"TC\" # 1]"
                                         << "tanınmayan karakter \"#\"";
    }

    void errors()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        const DataContext data = context();
        try {
            BracketText::compile(text, data);
            QFAIL("no error");
        } catch (const OrvaError &error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
    }

    void formatDateTimeOfNonDateIsAnError()
    {
        const DataContext data = context();
        const BracketText text =
            BracketText::compile(QStringLiteral("[FormatDateTime('dd', <frxDBDataset1.\"ISIM\">)]"), data);
        QVERIFY_THROWS_EXCEPTION(OrvaError, text.evaluate(data));
        // An empty date is no error: it prints as nothing.
        const BracketText empty =
            BracketText::compile(QStringLiteral("[FormatDateTime('dd', <frxDBDataset1.\"EGITIMBASTAR\">)]"), data);
        DataContext third = data;
        third.setRow(&m_trainees, 2);
        QCOMPARE(empty.evaluate(third), QString());
    }

    void accountWithoutRowPrintsEmptyText()
    {
        AccountDataset account;
        TraineeTable table;
        TraineeDataset trainees(&table);
        const DataContext data({&trainees, &account});
        QCOMPARE(BracketText::compile(QStringLiteral("<[frxDBDataset2.\"KURS_ADI\"]|[frxDBDataset1.\"TC\"]>"), data)
                     .evaluate(data),
                 QStringLiteral("<|>"));
        // The row is read when the report is prepared, not when the dataset was set up.
        AccountRow row;
        row.setValue(QStringLiteral("MESUL_MUDUR"), QStringLiteral("Mehmet Öz"));
        account.setProvider([&row] { return row; });
        const BracketText manager = BracketText::compile(QStringLiteral("[frxDBDataset2.\"MESUL_MUDUR\"]"), data);
        QCOMPARE(manager.evaluate(data), QStringLiteral("Mehmet Öz"));
        row.setValue(QStringLiteral("MESUL_MUDUR"), QStringLiteral("Zeynep Ak"));
        QCOMPARE(manager.evaluate(data), QStringLiteral("Zeynep Ak"));
    }
};

QTEST_GUILESS_MAIN(TestExpression)
#include "tst_expression.moc"
