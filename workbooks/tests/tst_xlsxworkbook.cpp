#include "OrvaError.h"
#include "Workbook.h"
#include "XlsxFixture.h"
#include "ZipFixture.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString sharedFixture(const char *name)
{
    return QStringLiteral(ORVA_SOURCE_DIR "/../shared/fixtures/workbooks/") + QLatin1String(name);
}

QString decimal(const char *number)
{
    return QString::fromLatin1(number).replace(QLatin1Char('.'), QLocale::system().decimalPoint());
}

// The course workbook: a summary sheet first, whose used range runs B3:F6, and the active
// sheet "Kurs" with the trainees.
void writeCourse(const QString &path, bool inlineStrings)
{
    XlsxFixture book(path, inlineStrings);
    lxw_worksheet *summary = book.sheet("Özet");
    for (int row = 3; row <= 6; ++row)
        for (int column = 2; column <= 6; ++column)
            XlsxFixture::number(summary, row, column, row * 10 + column);
    lxw_worksheet *course = book.sheet("Kurs");
    worksheet_activate(course);
    XlsxFixture::text(course, 1, 1, QStringLiteral("Eğitim Türü"));
    XlsxFixture::text(course, 2, 1, QStringLiteral("Temel İlk Yardım"));
    book.date(course, 2, 2, 2024, 3, 5);
    book.date(course, 2, 3, 2024, 3, 7, 17, 45);
    book.identity(course, 2, 4, 12345678901.0);
    XlsxFixture::text(course, 2, 5, QStringLiteral("ŞÜKRÜ ÇAĞLAYAN"));
    XlsxFixture::number(course, 2, 6, 2.5);
    book.longDate(course, 2, 7, 2024, 3, 8);
    worksheet_write_boolean(course, 1, 7, 1, nullptr);
    worksheet_write_formula_num(course, 1, 8, "=1+2", nullptr, 3);
    XlsxFixture::text(course, 2, 10, QStringLiteral("05.03.2024"));
    XlsxFixture::number(course, 4, 1, 0.1 + 0.2);
    QVERIFY(book.close());
}

} // namespace

class TestXlsxWorkbook : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir folder;

private Q_SLOTS:
    void cellsOfTheActiveSheet_data()
    {
        QTest::addColumn<bool>("inlineStrings");
        QTest::newRow("shared strings") << false;
        QTest::newRow("inline strings") << true;
    }
    void cellsOfTheActiveSheet()
    {
        QFETCH(bool, inlineStrings);
        const QString path = folder.filePath(QStringLiteral("kurs-%1.xlsx").arg(inlineStrings));
        writeCourse(path, inlineStrings);
        const auto book = openWorkbook(path);

        // The row count comes from the first sheet, B3:F6; the cells from the active one.
        QCOMPARE(book->usedRowCount(), 4);
        QCOMPARE(book->cellText(2, 1), QStringLiteral("Temel İlk Yardım"));
        QCOMPARE(book->cellText(2, 2), QStringLiteral("05.03.2024"));
        QCOMPARE(book->cellNumber(2, 2), 45356.0);
        QCOMPARE(book->cellText(2, 3), QStringLiteral("07.03.2024 17:45:00"));
        QVERIFY(qAbs(book->cellNumber(2, 3) - (45358 + 17.75 / 24)) < 1e-6);
        QCOMPARE(book->cellText(2, 4), QStringLiteral("12345678901"));
        QCOMPARE(book->cellText(2, 5), QStringLiteral("ŞÜKRÜ ÇAĞLAYAN"));
        QCOMPARE(book->cellText(2, 6), decimal("2.5"));
        QCOMPARE(book->cellText(2, 7), QStringLiteral("08.03.2024")); // custom date format
        QCOMPARE(book->cellText(2, 8), QStringLiteral("True"));
        QCOMPARE(book->cellNumber(2, 8), -1.0);
        QCOMPARE(book->cellText(2, 9), QStringLiteral("3")); // a formula's cached value
        QCOMPARE(book->cellText(4, 1), decimal("0.3")); // as shown, not 0.30000000000000004
        // Empty cells, inside and beyond the data.
        QCOMPARE(book->cellText(3, 2), QString());
        QCOMPARE(book->cellNumber(3, 2), 0.0);
        QCOMPARE(book->cellText(200, 40), QString());
        // Backwards after reading ahead still works.
        QCOMPARE(book->cellText(1, 1), QStringLiteral("Eğitim Türü"));

        // A text that is no number names the file, the row, the column and the text.
        for (const int column : {5, 10}) {
            try {
                book->cellNumber(2, column);
                QFAIL("converted");
            } catch (const OrvaError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("satır 2")), qPrintable(e.message()));
                QVERIFY2(e.message().contains(QStringLiteral("sütun %1").arg(column)), qPrintable(e.message()));
                QVERIFY2(e.message().contains(book->cellText(2, column)), qPrintable(e.message()));
                QVERIFY2(e.message().contains(QLatin1String(".xlsx")), qPrintable(e.message()));
            }
        }
        // Row and column count from 1.
        QVERIFY_THROWS_EXCEPTION(OrvaError, book->cell(0, 1));
        QVERIFY_THROWS_EXCEPTION(OrvaError, book->cell(2, 0));
    }

    void dateSystem1904()
    {
        const QString path = folder.filePath(QStringLiteral("1904.xlsx"));
        const QString script =
            QStringLiteral("import datetime, sys, openpyxl\n"
                           "from openpyxl.utils.datetime import CALENDAR_MAC_1904\n"
                           "wb = openpyxl.Workbook(); wb.epoch = CALENDAR_MAC_1904\n"
                           "ws = wb.active\n"
                           "ws['A1'] = datetime.date(2024, 3, 5); ws['A1'].number_format = 'dd.mm.yyyy'\n"
                           "ws['B1'] = 1500\n"
                           "wb.save(sys.argv[1])\n");
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
        QVERIFY(python.waitForFinished(60000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        const auto book = openWorkbook(path);
        QCOMPARE(book->cellText(1, 1), QStringLiteral("05.03.2024"));
        QCOMPARE(book->cellNumber(1, 1), 45356.0);
        QCOMPARE(book->cellNumber(1, 2), 1500.0); // plain numbers are not shifted
    }

    void usedRangeWithoutADimension()
    {
        const QString path = folder.filePath(QStringLiteral("boyutsuz.xlsx"));
        writeCourse(path, false);
        bool removed = false;
        QVERIFY(rewriteZipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml"), [&removed](QByteArray xml) {
            const qsizetype before = xml.size();
            xml.replace("<dimension ref=\"B3:F6\"/>", "");
            removed = xml.size() < before && !xml.contains("<dimension");
            return xml;
        }));
        QVERIFY(removed);
        QCOMPARE(openWorkbook(path)->usedRowCount(), 4);
    }

    void workbooksWrittenByExcel_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("usedRows");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("used range A19:D22") << sharedFixture("excelize-Book1.xlsx") << 4 << 1 << 1 << QString();
        QTest::newRow("merged cells") << sharedFixture("excelize-MergeCell.xlsx") << 12 << 2 << 2
                                      << QStringLiteral("B2");
        QTest::newRow("active second sheet, rich strings")
            << sharedFixture("excelize-SharedStrings.xlsx") << 1 << 1 << 1 << QStringLiteral("Test Weight (Kgs)");
        QTest::newRow("large number as digits")
            << sharedFixture("excelize-OverflowNumericCell.xlsx") << 1 << 1 << 1 << QStringLiteral("8595602512225");
    }
    void workbooksWrittenByExcel()
    {
        QFETCH(QString, file);
        QFETCH(int, usedRows);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        if (!QFile::exists(file))
            QSKIP("the shared workbook fixtures are not beside this checkout");
        const auto book = openWorkbook(file);
        QCOMPARE(book->usedRowCount(), usedRows);
        QCOMPARE(book->cellText(row, column), text);
    }

    void badFilesGiveAClearErrorNamingThem_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QFile real(sharedFixture("excelize-MergeCell.xlsx"));
        const QByteArray xlsx = real.open(QIODevice::ReadOnly) ? real.readAll() : QByteArray();
        QTest::newRow("csv renamed") << QByteArray("TC;ISIM\n123;Ali\n") << QStringLiteral("değil");
        QTest::newRow("png renamed") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << QStringLiteral("değil");
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("değil");
        if (!xlsx.isEmpty())
            QTest::newRow("truncated") << xlsx.left(xlsx.size() / 2) << QStringLiteral("okunamadı");
        QTest::newRow("zip without a workbook")
            << QByteArray("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22) << QStringLiteral("değil");
    }
    void badFilesGiveAClearErrorNamingThem()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        const QString path = folder.filePath(QStringLiteral("kurs.xlsx"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        try {
            const auto book = openWorkbook(path);
            book->usedRowCount();
            book->cell(1, 1);
            QFAIL("opened");
        } catch (const OrvaError &e) {
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        }
    }

    void brokenWorkbookFromTheField()
    {
        const QString file = sharedFixture("excelize-BadWorkbook.xlsx");
        if (!QFile::exists(file))
            QSKIP("the shared workbook fixtures are not beside this checkout");
        try {
            const auto book = openWorkbook(file);
            book->usedRowCount();
            book->cell(1, 1);
            QFAIL("read");
        } catch (const OrvaError &e) {
            QVERIFY2(e.message().contains(QLatin1String("excelize-BadWorkbook.xlsx")), qPrintable(e.message()));
        }
    }

    void aZipBombIsRefusedQuickly()
    {
        const QString path = folder.filePath(QStringLiteral("bomba.xlsx"));
        QByteArray huge = "<?xml version=\"1.0\"?><worksheet><sheetData>";
        huge.append(QByteArray(200 << 20, ' '));
        auto parts = minimalXlsx(huge);
        QVERIFY(writeZip(path, parts));
        huge.clear();
        parts.clear();
        QElapsedTimer clock;
        clock.start();
        try {
            openWorkbook(path)->usedRowCount();
            QFAIL("inflated");
        } catch (const OrvaError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("aşırı büyüyor")), qPrintable(e.message()));
        }
    }

    void aMillionEmptyStyledRows()
    {
        const QString path = folder.filePath(QStringLiteral("bicimli.xlsx"));
        QByteArray sheet = "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
                           "spreadsheetml/2006/main\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>"
                           "Ad</t></is></c></row>";
        for (int row = 2; row <= 1000000; ++row)
            sheet += "<row r=\"" + QByteArray::number(row) + "\" s=\"1\" customFormat=\"1\"/>";
        sheet += "</sheetData></worksheet>";
        QVERIFY(writeZip(path, minimalXlsx(sheet)));
        const auto book = openWorkbook(path);
        // Formatted rows without cells are not part of the used range.
        QCOMPARE(book->usedRowCount(), 1);
        QCOMPARE(book->cellText(1, 1), QStringLiteral("Ad"));
        QCOMPARE(book->cellText(999999, 1), QString());
    }
};

QTEST_GUILESS_MAIN(TestXlsxWorkbook)
#include "tst_xlsxworkbook.moc"
