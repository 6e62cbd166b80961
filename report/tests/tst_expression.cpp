/*
 * Qt Test cases for BracketText and Expression, run against a table of three trainee rows and one
 * account row that initTestCase fills once. The data-driven tests check how bracketed expressions
 * in text expand, how dates format under several default locales, how filters judge each row, and
 * which Turkish error messages compile and evaluate raise. Further tests check the nesting limit,
 * long chains of one operator, how numbers print, and an account whose row comes from a provider.
 * Each test builds its own DataContext through context(), and cleanup puts the default locale back
 * after each run.
 */
#include "Expression.h"
#include "OrvaError.h"
#include "PrintFixtures.h"
#include "ReportDataset.h"
#include "TraineeTable.h"

#include <QLocale>
#include <QTest>

using namespace PrintFixtures;

// The rows are fixed: row 1 is ticked with a Turkish name, row 2 is not ticked, and row 3 has only
// SIRA set.
class TestExpression : public QObject
{
    Q_OBJECT

private:
    TraineeTable m_table;
    // The dataset reads m_table through a pointer, so rows appended later in initTestCase are
    // visible through it.
    TraineeDataset m_trainees {&m_table};
    AccountDataset m_account;

    // Returns a new context over both datasets on each call; tests that move the current row do it
    // on their own copy.
    DataContext context() { return DataContext({&m_trainees, &m_account}); }

private Q_SLOTS:
    void initTestCase()
    {
        addTrainee(m_table, 1, true, QStringLiteral("ŞÜKRÜ ĞÜNEŞ"));
        addTrainee(m_table, 2, false);
        // Row 3 leaves SEC, the dates and every text empty; the filter, empty-date and chain tests
        // rely on that.
        m_table.appendRow({{Field::SIRA, 3}}); // SEC never set
        AccountRow row;
        // IL_SAG_MUD3 is never set, so any expression that reads it prints nothing.
        row.setValue(QStringLiteral("KURS_ADI"), QStringLiteral("ORVA İLK YARDIM EĞİTİM MERKEZİ"));
        row.setValue(QStringLiteral("IL_SAG_MUD1"), QStringLiteral("Dr. Ayşe Kaya"));
        row.setValue(QStringLiteral("IL_SAG_MUD2"), QStringLiteral("İl Sağlık Müdürü"));
        m_account.setRow(row);
    }

    // Runs after each test, so a locale set by one bracketText row cannot affect the next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void bracketText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("dateFormat");
        QTest::addColumn<QString>("expected");

        const QString start = QStringLiteral("<frxDBDataset1.\"EGITIMBASTAR\">");
        // addTrainee writes TC as "1000000" followed by the number padded to four digits, so row 1
        // gives 10000000001.
        QTest::newRow("field") << "tr_TR"
                               << "[frxDBDataset1.\"TC\"]"
                               << ""
                               << "10000000001";
        QTest::newRow("Turkish letters") << "tr_TR"
                                         << "[frxDBDataset1.\"ISIM\"]"
                                         << ""
                                         << "ŞÜKRÜ ĞÜNEŞ";
        // Both the dataset name and the field name match whatever their case.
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
        // The third line's field is empty, so the result ends right after the second newline.
        QTest::newRow("one per line") << "tr_TR"
                                      << "[frxDBDataset2.\"IL_SAG_MUD1\"]\n[frxDBDataset2.\"IL_SAG_MUD2\"]\n"
                                         "[frxDBDataset2.\"IL_SAG_MUD3\"]"
                                      << ""
                                      << "Dr. Ayşe Kaya\nİl Sağlık Müdürü\n";
        // The expected text is the same in all four locales, so neither a quoted nor a bare slash
        // takes on any locale's date separator.
        for (const char *locale : {"tr_TR", "en_US", "de_DE", "ja_JP"}) {
            QTest::addRow("slashes in %s", locale)
                << locale << QStringLiteral("[FormatDateTime('dd\"/\"mm\"/\"yyyy', %1)]").arg(start) << ""
                << "05/11/2020";
            QTest::addRow("dots in %s", locale) << locale << "[frxDBDataset1.\"VERTARIH\"]"
                                                << "dd.mm.yyyy"
                                                << "05.11.2020";
            // The date field holds no time of day, so hours and minutes print as 00:00.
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
        // With no format given, a date prints day first with dots, even under en_US.
        QTest::newRow("date without format") << "en_US"
                                             << "[frxDBDataset1.\"GECTARIH\"]"
                                             << ""
                                             << "05.11.2023";
        // Single specifiers drop zero padding, and yy keeps only the last two digits of the year.
        QTest::newRow("short specifiers") << "en_US"
                                          << "[frxDBDataset1.\"VERTARIH\"]"
                                          << "d/m/yy"
                                          << "5/11/20";
        // The names of days and months come out in Turkish although the default locale is en_US.
        QTest::newRow("names of day and month")
            << "en_US" << QStringLiteral("[FormatDateTime('dddd d mmmm yyyy, ddd mmm', %1)]").arg(start) << ""
            << "Perşembe 5 Kasım 2020, Per Kas";
        // mm just after hh means minutes, while a lone m elsewhere means the month, here 11.
        QTest::newRow("minutes after hours, months elsewhere")
            << "en_US" << QStringLiteral("[FormatDateTime('hh:mm m', %1)]").arg(start) << ""
            << "00:00 11";
        // A ] inside a quoted literal does not close the bracket; only the second ] ends the
        // expression.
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
        // The expected output is empty.
        QTest::newRow("picture field prints nothing") << "tr_TR"
                                                      << "[frxDBDataset1.\"RESIM\"]"
                                                      << ""
                                                      << "";
        QTest::newRow("number") << "tr_TR"
                                << "No [frxDBDataset1.\"SIRA\"]"
                                << ""
                                << "No 1";
        // + joins the texts, and a field inside brackets may be written without angle brackets.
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
        // Evaluation is never moved off the first row, so every expected value here is row 1's; an
        // empty dateFormat column passes an empty format.
        QCOMPARE(BracketText::compile(text, data).evaluate(data, dateFormat), expected);
    }

    void filter_data()
    {
        QTest::addColumn<QString>("filter");
        // Index i of passes is the expected result for trainee row i + 1.
        QTest::addColumn<QList<bool>>("passes"); // rows 1 (ticked), 2 (not ticked), 3 (never set)

        QTest::newRow("ticked") << "<frxDBDataset1.\"SEC\">='True'" << QList<bool> {true, false, false};
        QTest::newRow("spaced") << "< frxDBDataset1.\"SEC\" > = 'True'" << QList<bool> {true, false, false};
        QTest::newRow("not ticked") << "<frxDBDataset1.\"SEC\">='False'" << QList<bool> {false, true, false};
        // Row 3, with SEC unset, is unequal to 'True' but is also not equal to 'False', so it
        // passes here and fails the "not ticked" row.
        QTest::newRow("unequal") << "<frxDBDataset1.\"SEC\"><>'True'" << QList<bool> {false, true, true};
        QTest::newRow("numbers") << "frxDBDataset1.\"SIRA\" >= 2" << QList<bool> {false, true, true};
        QTest::newRow("and") << "<frxDBDataset1.\"SEC\">='False' and frxDBDataset1.\"SIRA\" < 3"
                             << QList<bool> {false, true, false};
        // not (SIRA = 2) holds for rows 1 and 3, and row 2 has SEC 'False', so every row passes.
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
            // Rows are 0-based here; the failure message counts from 1.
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
        // A column the account row could hold, yet it is reported just like an unknown field.
        QTest::newRow("account column outside the alias list")
            << "[frxDBDataset2.\"SIFRE\"]"
            << "\"frxDBDataset2\" veri kümesinde \"SIFRE\" alanı yok";
        QTest::newRow("unknown function") << "[Tarih(<frxDBDataset1.\"VERTARIH\">)]"
                                          << "bilinmeyen işlev \"Tarih\"";
        QTest::newRow("bracket left open") << "Ad: [frxDBDataset1.\"ISIM\""
                                           << "\"[\" kapanmamış";
        QTest::newRow("angle left open") << "[<frxDBDataset1.\"ISIM\"]"
                                         << "\">\" bekleniyor";
        // The open quote swallows the closing bracket, so the error names the unclosed bracket
        // rather than the quote.
        QTest::newRow("quote left open") << "[FormatDateTime('dd, <frxDBDataset1.\"VERTARIH\">)]"
                                         << "\"[\" kapanmamış";
        QTest::newRow("empty") << "[ ]"
                               << "ifade eksik";
        QTest::newRow("trailing") << "[frxDBDataset1.\"TC\" 'x']"
                                  << "beklenmeyen \"x\"";
        QTest::newRow("stray character") << "[frxDBDataset1.\"TC\" # 1]"
                                         << "tanınmayan karakter \"#\"";
        // A number that reads as none, or as none a double holds, is no silent 0.
        QTest::newRow("number with two points") << "[frxDBDataset1.\"SIRA\" = 1.2.3]"
                                                << "\"1.2.3\" bir sayı değil";
        // Four hundred nines overflow a double; compiling must fail rather than yield infinity or
        // 0.
        QTest::newRow("number beyond any double")
            << QStringLiteral("[%1]").arg(QStringLiteral("9").repeated(400)) << "bir sayı değil";
    }

    void errors()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        const DataContext data = context();
        // compile must throw; if it returns, QFAIL ends the test. Only OrvaError is caught, so any
        // other exception still fails the test.
        try {
            BracketText::compile(text, data);
            QFAIL("no error");
        } catch (const OrvaError &error) {
            // Messages are matched by containment, so the expected text can be just the meaningful
            // part.
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
    }

    void formatDateTimeOfNonDateIsAnError()
    {
        const DataContext data = context();
        const BracketText text =
            BracketText::compile(QStringLiteral("[FormatDateTime('dd', <frxDBDataset1.\"ISIM\">)]"), data);
        // Compiling accepts a text field inside FormatDateTime; the type is checked only on
        // evaluate, which throws.
        QVERIFY_THROWS_EXCEPTION(OrvaError, text.evaluate(data));
        // An empty date is no error: it prints as nothing.
        const BracketText empty =
            BracketText::compile(QStringLiteral("[FormatDateTime('dd', <frxDBDataset1.\"EGITIMBASTAR\">)]"), data);
        // Index 2 is row 3, whose start date is empty; the copy keeps data on the first row.
        DataContext third = data;
        third.setRow(&m_trainees, 2);
        QCOMPARE(empty.evaluate(third), QString());
    }

    // Nesting is limited where it costs stack depth: brackets, "not", function arguments. A
    // text machine-made to nest thousands of levels is an error, never a crash.
    void nestingDeeperThanTheLimitIsAnError_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("close");
        QTest::addColumn<int>("levels");
        QTest::addColumn<bool>("accepted");

        // The limit itself must be accepted and one level more refused, which checks the exact
        // boundary.
        const int limit = Expression::maximumNesting;
        QTest::newRow("brackets at the limit") << "("
                                               << ")" << limit << true;
        QTest::newRow("brackets past the limit") << "("
                                                 << ")" << limit + 1 << false;
        QTest::newRow("ten thousand brackets") << "("
                                               << ")" << 10000 << false;
        QTest::newRow("not at the limit") << "not "
                                          << "" << limit << true;
        QTest::newRow("fifty thousand not") << "not "
                                            << "" << 50000 << false;
        // Each call's inner argument is a date field, because FormatDateTime needs a date.
        QTest::newRow("calls past the limit") << "FormatDateTime('yyyy', "
                                              << ")" << limit + 1 << false;
    }

    void nestingDeeperThanTheLimitIsAnError()
    {
        QFETCH(QString, open);
        QFETCH(QString, close);
        QFETCH(int, levels);
        QFETCH(bool, accepted);
        const QString inner = open.startsWith(QLatin1String("Format")) ? QStringLiteral("<frxDBDataset1.\"VERTARIH\">")
                                                                       : QStringLiteral("1");
        // For example, two levels of brackets build "((1))", and two levels of not build "not not
        // 1".
        const QString source = open.repeated(levels) + inner + close.repeated(levels);
        const DataContext data = context();
        if (!accepted) {
            try {
                Expression::compile(source, data);
                QFAIL("no error");
            } catch (const OrvaError &error) {
                // The message names the limit itself, whether the source goes one level past it or
                // tens of thousands.
                QVERIFY2(error.message().contains(
                             QStringLiteral("iç içe en çok %1 düzey olabilir").arg(Expression::maximumNesting)),
                         qPrintable(error.message()));
                // The source is quoted by its beginning only.
                QVERIFY(error.message().size() < 400);
            }
            return;
        }
        const QVariant value = Expression::compile(source, data).evaluate(data);
        // not applied an even number of times to 1 gives true, and an odd number gives false.
        if (open == QLatin1String("not "))
            QCOMPARE(value.toBool(), levels % 2 == 0);
        else
            QCOMPARE(displayText(value), QStringLiteral("1"));
    }

    // A chain of one operator nests nothing, however long: it evaluates, left to right.
    void longChainsEvaluate()
    {
        DataContext data = context();
        const QString sira = QStringLiteral("<frxDBDataset1.\"SIRA\">");
        QStringList terms;
        for (int i = 0; i < 50000; ++i)
            terms.append(sira);
        // The expected result is the digit 1 written 50000 times, so + here joins SIRA's values as
        // text rather than adding them.
        QCOMPARE(BracketText::compile(QLatin1Char('[') + terms.join(QLatin1Char('+')) + QLatin1Char(']'), data)
                     .evaluate(data),
                 QStringLiteral("1").repeated(50000));
        // On row 1, where SIRA is 1, every comparison in all holds and none in any does; on row 3,
        // where SIRA is 3, it is the other way round.
        const Expression all =
            Expression::compile(terms.join(QStringLiteral(" = 1 and ")) + QStringLiteral(" = 1"), data);
        const Expression any =
            Expression::compile(terms.join(QStringLiteral(" = 3 or ")) + QStringLiteral(" = 3"), data);
        QCOMPARE(all.isTrue(data), true);
        QCOMPARE(any.isTrue(data), false);
        // Index 2 is the third row.
        data.setRow(&m_trainees, 2);
        QCOMPARE(all.isTrue(data), false);
        QCOMPARE(any.isTrue(data), true);
    }

    // Whole numbers print without a decimal part; one beyond a 64-bit integer's range (or no
    // number at all) prints as a number still, never as what an overflowed conversion gives.
    void numbersPrint_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << "[42]"
                               << "42";
        QTest::newRow("fraction") << "[2.50]"
                                  << "2.5";
        // 2^53 is the largest integer beyond which doubles skip integers; it still prints in full.
        QTest::newRow("largest exact double") << "[9007199254740992]"
                                              << "9007199254740992";
        // The largest double below 2^63 fits in a 64-bit integer, so it prints with every digit.
        QTest::newRow("just below 2^63") << "[9223372036854774784]"
                                         << "9223372036854774784";
        // 2^63 is beyond the 64-bit integer range, so it prints in exponent form with fifteen
        // significant digits instead of an overflowed integer.
        QTest::newRow("2^63") << "[9223372036854775808]"
                              << "9.22337203685478e+18";
        QTest::newRow("twenty digits") << "[99999999999999999999]"
                                       << "1e+20";
    }

    void numbersPrint()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const DataContext data = context();
        QCOMPARE(BracketText::compile(text, data).evaluate(data), expected);
        // These two go straight to displayText, since no bracket text yields NaN or infinity.
        QCOMPARE(displayText(qQNaN()), QStringLiteral("nan"));
        QCOMPARE(displayText(-qInf()), QStringLiteral("-inf"));
    }

    void noDatePrintsNothing()
    {
        // An invalid QDateTime prints as an empty string.
        QCOMPARE(formatDateTime(QStringLiteral("dddd d mmmm yyyy"), QDateTime()), QString());
        // A valid date with a null time still gives the day and month names.
        QCOMPARE(formatDateTime(QStringLiteral("ddd mmm"), QDateTime(QDate(2020, 11, 5), QTime())),
                 QStringLiteral("Per Kas"));
    }

    void accountWithoutRowPrintsEmptyText()
    {
        AccountDataset account;
        TraineeTable table;
        TraineeDataset trainees(&table);
        const DataContext data({&trainees, &account});
        // With no account row and no trainee rows, both fields print empty, while the literal <, |
        // and > around them stay.
        QCOMPARE(BracketText::compile(QStringLiteral("<[frxDBDataset2.\"KURS_ADI\"]|[frxDBDataset1.\"TC\"]>"), data)
                     .evaluate(data),
                 QStringLiteral("<|>"));
        // The row is read when the report is prepared, not when the dataset was set up.
        AccountRow row;
        row.setValue(QStringLiteral("MESUL_MUDUR"), QStringLiteral("Mehmet Öz"));
        // The lambda captures row by reference, so row must outlive every evaluate; changing row
        // after compile changes the next result.
        account.setProvider([&row] { return row; });
        const BracketText manager = BracketText::compile(QStringLiteral("[frxDBDataset2.\"MESUL_MUDUR\"]"), data);
        QCOMPARE(manager.evaluate(data), QStringLiteral("Mehmet Öz"));
        row.setValue(QStringLiteral("MESUL_MUDUR"), QStringLiteral("Zeynep Ak"));
        QCOMPARE(manager.evaluate(data), QStringLiteral("Zeynep Ak"));
    }
};

// Runs the test class under QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TestExpression)
#include "tst_expression.moc"
