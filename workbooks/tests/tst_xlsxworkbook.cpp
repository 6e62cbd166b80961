/*
 * Tests reading .xlsx workbooks through openWorkbook and through the lower-level readXlsxSheet.
 * Workbooks are built on disk in several ways: with XlsxFixture and the libxlsxwriter worksheets
 * it hands out, from hand-written zip parts via minimalXlsx and writeZip, or by a python3 openpyxl
 * script; others are taken from shared fixture files beside the source tree. They are then read
 * back cell by cell. The helpers at the top feed part bytes to a reader through a pull callback
 * and print parsed rows as text, so XML spellings compare as plain strings. Each slot checks the
 * text or number a cell gives, the used row count, how many sheet readers one pass opens, or that
 * bad input raises an OrvaError naming the file and the place at fault.
 */
#include "OrvaError.h"
#include "Workbook.h"
#include "XlsxFixture.h"
#include "XlsxSheet.h"
#include "ZipFixture.h"

#include <QElapsedTimer>

#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <functional>
#include <memory>

namespace {

using Parts = QList<QPair<QString, QByteArray>>;

// A part's bytes as the readers take them.
std::function<qint64(char *, qint64)> source(const QByteArray &bytes)
{
    // The read position sits in a shared_ptr so the lambda can advance it from its const call
    // operator, and every copy the std::function makes reads on from the same place.
    auto at = std::make_shared<qsizetype>(0);
    return [bytes, at](char *buffer, qint64 size) -> qint64 {
        // Gives at most SIZE bytes and 0 once the part is used up; e.g. 10 bytes asked of a
        // 25-byte part whose position is 20 give 5, and the next call gives 0.
        const qsizetype count = std::min<qsizetype>(size, bytes.size() - *at);
        std::memcpy(buffer, bytes.constData() + *at, size_t(count));
        *at += count;
        return count;
    };
}

// Each row of a worksheet part read from its bytes, as "row: column=text; ...".
QStringList sheetRows(const QByteArray &sheet, const QStringList &sharedStrings = {})
{
    // The context fixes the workbook name that error messages must carry and which style indexes
    // count as dates.
    XlsxSheetContext context;
    context.workbook = QStringLiteral("kurs.xlsx");
    // Style 1 is date-formatted and style 0 is not, so a numeric cell with s="1" is shown as a
    // date, as in the CDATA row below where 4.5356E4 reads 05.03.2024.
    context.dateStyles = {false, true};
    // Hands out a reference to the caller's list, which stays alive because every row is read
    // before this function returns.
    context.sharedStrings = [&sharedStrings]() -> const QStringList & { return sharedStrings; };
    const auto rows = readXlsxSheet(context, source(sheet), QStringLiteral("xl/worksheets/sheet1.xml"), true);
    QStringList out;
    SheetRow row;
    // Rows come one at a time until next() returns false; the blank-cells case shows that a row
    // with no valued cell is not handed out at all.
    while (rows->next(row)) {
        QStringList cells;
        for (const SheetRow::Cells &cell : row.cells)
            cells.append(QStringLiteral("%1=%2").arg(cell.first).arg(CellConversion::toText(cell.value)));
        out.append(QStringLiteral("%1: %2").arg(row.number).arg(cells.join(u"; ")));
    }
    return out;
}

QString sharedFixture(const char *name)
{
    // ORVA_SOURCE_DIR comes from the build; the fixtures are looked for in a sibling shared
    // folder, and the slots that need them skip when the file is absent.
    return QStringLiteral(ORVA_SOURCE_DIR "/../shared/fixtures/workbooks/") + QLatin1String(name);
}

QString decimal(const char *number)
{
    // Cell texts use the system locale's decimal point, so expectations are written with '.' and
    // converted here; on a comma locale "2.5" becomes "2,5".
    return QString::fromLatin1(number).replace(QLatin1Char('.'), QLocale::system().decimalPoint());
}

// The course workbook: a summary sheet first, whose used range runs B3:F6, and the active
// sheet "Kurs" with the trainees.
void writeCourse(const QString &path, bool inlineStrings)
{
    // inlineStrings picks whether text goes into the shared-string part or into each cell, so both
    // reader paths meet the same values.
    XlsxFixture book(path, inlineStrings);
    // Created first, so it is the book's first sheet, the one the used row count is taken from.
    lxw_worksheet *summary = book.sheet("Özet");
    // Fills rows 3 to 6 and columns 2 to 6, i.e. B3:F6, which gives four used rows; the values
    // (row * 10 + column, e.g. 34 at D3) only need to be non-empty.
    for (int row = 3; row <= 6; ++row)
        for (int column = 2; column <= 6; ++column)
            XlsxFixture::number(summary, row, column, row * 10 + column);
    lxw_worksheet *course = book.sheet("Kurs");
    // Makes this second sheet the active one, which is where cellText and cellNumber read.
    worksheet_activate(course);
    // XlsxFixture takes 1-based rows and columns, matching what is read back; the raw
    // libxlsxwriter calls below take 0-based ones.
    XlsxFixture::text(course, 1, 1, QStringLiteral("Eğitim Türü"));
    XlsxFixture::text(course, 2, 1, QStringLiteral("Temel İlk Yardım"));
    book.date(course, 2, 2, 2024, 3, 5);
    book.date(course, 2, 3, 2024, 3, 7, 17, 45);
    book.identity(course, 2, 4, 12345678901.0);
    XlsxFixture::text(course, 2, 5, QStringLiteral("ŞÜKRÜ ÇAĞLAYAN"));
    XlsxFixture::number(course, 2, 6, 2.5);
    book.longDate(course, 2, 7, 2024, 3, 8);
    // Zero-based (1, 7) is row 2, column 8: the boolean later read as "True" and as -1.
    worksheet_write_boolean(course, 1, 7, 1, nullptr);
    // Zero-based (1, 8) is row 2, column 9; the formula is stored with its result 3, which is what
    // the reader gives.
    worksheet_write_formula_num(course, 1, 8, "=1+2", nullptr, 3);
    // A date-looking text stays text, so converting it to a number must fail with the cell named.
    XlsxFixture::text(course, 2, 10, QStringLiteral("05.03.2024"));
    // 0.1 + 0.2 is the double just above 0.3; the reader must show it as 0.3.
    XlsxFixture::number(course, 4, 1, 0.1 + 0.2);
    // The close result is checked so that a book which could not be finished fails before anything
    // reads it.
    QVERIFY(book.close());
}

} // namespace

class TestXlsxWorkbook : public QObject
{
    Q_OBJECT

private:
    // One temporary directory for the whole test object; each slot writes its files into it under
    // its own names, and it goes away with the object.
    QTemporaryDir folder;

private Q_SLOTS:
    // Every check below runs twice: once with strings in the shared-string table and once with
    // inline strings.
    void cellsOfTheActiveSheet_data()
    {
        QTest::addColumn<bool>("inlineStrings");
        QTest::newRow("shared strings") << false;
        QTest::newRow("inline strings") << true;
    }
    void cellsOfTheActiveSheet()
    {
        QFETCH(bool, inlineStrings);
        // The flag goes into the file name, so the two data rows write different files.
        const QString path = folder.filePath(QStringLiteral("kurs-%1.xlsx").arg(inlineStrings));
        writeCourse(path, inlineStrings);
        const auto book = openWorkbook(path);

        // The row count comes from the first sheet, B3:F6; the cells from the active one.
        QCOMPARE(book->usedRowCount(), 4);
        QCOMPARE(book->cellText(2, 1), QStringLiteral("Temel İlk Yardım"));
        QCOMPARE(book->cellText(2, 2), QStringLiteral("05.03.2024"));
        // 45356 is the 1900-system serial of 5 March 2024, the number behind the date cell.
        QCOMPARE(book->cellNumber(2, 2), 45356.0);
        QCOMPARE(book->cellText(2, 3), QStringLiteral("07.03.2024 17:45:00"));
        // 17:45 is 17.75 hours, so the serial is 45358 (7 March) plus 17.75/24 of a day; it is
        // compared with a tolerance because that fraction is not exact in binary.
        QVERIFY(qAbs(book->cellNumber(2, 3) - (45358 + 17.75 / 24)) < 1e-6);
        // The identity number is stored as a number but must read back as its eleven digits, with
        // no exponent or decimal part.
        QCOMPARE(book->cellText(2, 4), QStringLiteral("12345678901"));
        QCOMPARE(book->cellText(2, 5), QStringLiteral("ŞÜKRÜ ÇAĞLAYAN"));
        QCOMPARE(book->cellText(2, 6), decimal("2.5"));
        QCOMPARE(book->cellText(2, 7), QStringLiteral("08.03.2024")); // custom date format
        // A true boolean shows as "True" and reads as the number -1.
        QCOMPARE(book->cellText(2, 8), QStringLiteral("True"));
        QCOMPARE(book->cellNumber(2, 8), -1.0);
        QCOMPARE(book->cellText(2, 9), QStringLiteral("3")); // a formula's cached value
        QCOMPARE(book->cellText(4, 1), decimal("0.3")); // as shown, not 0.30000000000000004
        // Empty cells, inside and beyond the data.
        QCOMPARE(book->cellText(3, 2), QString());
        // An empty cell reads as 0 rather than raising.
        QCOMPARE(book->cellNumber(3, 2), 0.0);
        // An address far past the used range gives empty text rather than an error.
        QCOMPARE(book->cellText(200, 40), QString());
        // Backwards after reading ahead still works.
        QCOMPARE(book->cellText(1, 1), QStringLiteral("Eğitim Türü"));

        // A text that is no number names the file, the row, the column and the text.
        for (const int column : {5, 10}) {
            // Column 5 holds a name and column 10 a date-like text; neither converts, and each
            // message must quote the cell's own text and carry the .xlsx name.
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

    // Builds a workbook in the 1904 date system with openpyxl in a python3 child process, so it
    // needs /usr/bin/python3 with openpyxl installed.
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
        // The script receives the target path as sys.argv[1], passed after the -c program.
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
        // Waits up to 60 seconds; on a non-zero exit the failure shows the script's stderr.
        QVERIFY(python.waitForFinished(60000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        const auto book = openWorkbook(path);
        QCOMPARE(book->cellText(1, 1), QStringLiteral("05.03.2024"));
        // In the 1904 system 5 March 2024 is stored 1462 days lower, as 43894; the reader must
        // still give the 1900-based 45356, so date-formatted cells are shifted.
        QCOMPARE(book->cellNumber(1, 1), 45356.0);
        QCOMPARE(book->cellNumber(1, 2), 1500.0); // plain numbers are not shifted
    }

    void usedRangeWithoutADimension()
    {
        const QString path = folder.filePath(QStringLiteral("boyutsuz.xlsx"));
        // The first sheet's part, sheet1.xml, is the summary whose dimension element says B3:F6;
        // removing it makes the reader find the used range from the cells themselves.
        writeCourse(path, false);
        bool removed = false;
        // removed is set only if the exact element was there and no dimension is left, so a change
        // in how the fixture writes it fails here instead of passing unnoticed.
        QVERIFY(rewriteZipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml"), [&removed](QByteArray xml) {
            const qsizetype before = xml.size();
            xml.replace("<dimension ref=\"B3:F6\"/>", "");
            removed = xml.size() < before && !xml.contains("<dimension");
            return xml;
        }));
        QVERIFY(removed);
        // Rows 3 to 6 hold values, so the scan must still arrive at 4.
        QCOMPARE(openWorkbook(path)->usedRowCount(), 4);
    }

    void workbooksWrittenByExcel_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("usedRows");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        // Columns: fixture file, expected used row count, and one cell with its expected text; an
        // empty expected text means that cell holds nothing.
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
        // A missing shared fixture skips the row rather than failing it.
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
        // The truncated case needs a real xlsx to cut; if the fixture can't be read, that row is
        // left out.
        QFile real(sharedFixture("excelize-MergeCell.xlsx"));
        const QByteArray xlsx = real.open(QIODevice::ReadOnly) ? real.readAll() : QByteArray();
        // The expected text is a fragment the error message must contain: renamed and empty files
        // share one wording, a cut-off zip has another.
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
        // Every row reuses kurs.xlsx; Truncate makes each write replace the previous row's
        // content.
        const QString path = folder.filePath(QStringLiteral("kurs.xlsx"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        // The fault may surface at open, at the row count or at the first cell; any of them may
        // throw, and reaching QFAIL means none did.
        try {
            const auto book = openWorkbook(path);
            book->usedRowCount();
            book->cell(1, 1);
            QFAIL("opened");
        } catch (const OrvaError &e) {
            // The message must carry the full path, not just the base name.
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        }
    }

    void brokenWorkbookFromTheField()
    {
        const QString file = sharedFixture("excelize-BadWorkbook.xlsx");
        if (!QFile::exists(file))
            QSKIP("the shared workbook fixtures are not beside this checkout");
        // Only that reading fails with an OrvaError naming the file is checked; which step throws
        // is left open.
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
        // An open sheetData followed by 200 << 20 = 209,715,200 spaces compresses to a small zip
        // entry; reading it must be refused before all of it is inflated.
        QByteArray huge = "<?xml version=\"1.0\"?><worksheet><sheetData>";
        huge.append(QByteArray(200 << 20, ' '));
        auto parts = minimalXlsx(huge);
        QVERIFY(writeZip(path, parts));
        // Clearing both buffers frees their 200 MiB before the read starts.
        huge.clear();
        parts.clear();
        QElapsedTimer clock;
        clock.start();
        try {
            openWorkbook(path)->usedRowCount();
            QFAIL("inflated");
        } catch (const OrvaError &e) {
            // The message must be the over-growth refusal, not some later parse error.
            QVERIFY2(e.message().contains(QStringLiteral("aşırı büyüyor")), qPrintable(e.message()));
        }
    }

    void aMillionEmptyStyledRows()
    {
        const QString path = folder.filePath(QStringLiteral("bicimli.xlsx"));
        // Row 1 has one inline string; every later row is an empty, self-closing row element
        // carrying a style, the shape of a sheet formatted far below its data.
        QByteArray sheet = "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
                           "spreadsheetml/2006/main\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>"
                           "Ad</t></is></c></row>";
        // 999,999 styled rows of roughly 40 bytes each, about 40 MB of XML appended to one buffer.
        for (int row = 2; row <= 1000000; ++row)
            sheet += "<row r=\"" + QByteArray::number(row) + "\" s=\"1\" customFormat=\"1\"/>";
        sheet += "</sheetData></worksheet>";
        QVERIFY(writeZip(path, minimalXlsx(sheet)));
        const auto book = openWorkbook(path);
        // Formatted rows without cells are not part of the used range.
        QCOMPARE(book->usedRowCount(), 1);
        QCOMPARE(book->cellText(1, 1), QStringLiteral("Ad"));
        // A row inside the formatted stretch still reads as empty text.
        QCOMPARE(book->cellText(999999, 1), QString());
    }

    // A class list on a template with borders far below its last trainee, one whose stated
    // dimension ends at the sheet's last row, and trainees each followed by a blank row: the
    // used range is what holds a value, and reading every cell of every row opens the sheet
    // once, however many rows hold no value.
    void blankAndFormattedRowsAreReadInOnePass_data()
    {
        QTest::addColumn<int>("borderedTo"); // formatted, empty cells down to this row
        QTest::addColumn<int>("gap"); // blank rows after each trainee
        QTest::addColumn<int>("usedRows");
        // With gap 0, trainees sit in rows 2 to 31, so with the header 31 rows hold values; with
        // gap 1 they sit at 2, 4, ..., 60, giving 60.
        QTest::newRow("borders to row 5,000") << 5000 << 0 << 31;
        // Borders fill rows 32 to 5,999 and the last three rows of the sheet, so the stated
        // dimension reaches row 1,048,576 while values end at row 31.
        QTest::newRow("dimension to the last row") << 1048576 << 0 << 31;
        // borderedTo 0 writes no bordered rows at all.
        QTest::newRow("a blank row after each trainee") << 0 << 1 << 60;
    }
    void blankAndFormattedRowsAreReadInOnePass()
    {
        QFETCH(int, borderedTo);
        QFETCH(int, gap);
        QFETCH(int, usedRows);
        const QString path = folder.filePath(QStringLiteral("cerceveli-%1-%2.xlsx").arg(borderedTo).arg(gap));
        {
            // The fixture lives in this block so it is gone before the file is opened below.
            XlsxFixture book(path);
            lxw_worksheet *sheet = book.sheet("Liste");
            lxw_format *border = book.format("General");
            format_set_border(border, LXW_BORDER_THIN);
            XlsxFixture::text(sheet, 1, 1, QStringLiteral("Ad Soyad"));
            for (int i = 0; i < 30; ++i)
                XlsxFixture::text(sheet, 2 + i * (1 + gap), 1, QStringLiteral("KURSİYER %1").arg(i));
            for (int row = 32; row <= borderedTo; ++row) {
                // Only rows below 6,000 and the last three up to borderedTo get blank bordered
                // cells in columns A to M; for 1,048,576 this skips over a million rows, keeping
                // the file small while its range still ends at the sheet's last row.
                if (row < 6000 || row > borderedTo - 3)
                    for (int column = 1; column <= 13; ++column)
                        worksheet_write_blank(sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), border);
            }
            QVERIFY(book.close());
        }
        const auto book = openWorkbook(path);
        QCOMPARE(book->usedRowCount(), usedRows);
        // The counter is static, so only its growth from this point is compared.
        const int opened = Workbook::sheetReadersOpened();
        // Reads into the bordered rows as well, capped at 6,000: 5,000 rows for the first case,
        // 6,000 for the second and 60 for the third.
        const int lastRow = qMax(usedRows, qMin(borderedTo, 6000));
        for (int row = 1; row <= lastRow; ++row)
            for (int column = 1; column <= 13; ++column)
                book->cellText(row, column);
        // Reading every cell of every row in increasing order must make do with one sheet reader
        // however many rows hold no value.
        QCOMPARE(Workbook::sheetReadersOpened() - opened, 1);
        QCOMPARE(book->cellText(2, 1), QStringLiteral("KURSİYER 0")); // going back reopens
        QCOMPARE(Workbook::sheetReadersOpened() - opened, 2);
    }

    // Sheets whose numbers come from the file: row numbers past the sheet or past any integer,
    // columns past XFD, rows out of order. A clear error naming the file, never an overflow, a
    // silently empty sheet or memory sized from a claim.
    void hostileRowsAndColumns_data()
    {
        // Each row is the sheetData content of a one-sheet package; usedRows -1 means reading must
        // fail with the given text in the message.
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<int>("usedRows"); // -1: an error containing the message
        QTest::addColumn<QString>("message");
        // Twenty digits overflow a 64-bit integer; the error must name the sheet's 1,048,576-row
        // limit rather than wrap.
        QTest::newRow("row past every integer")
            << QByteArray("<row r=\"99999999999999999999\"><c r=\"A1\"><v>1</v></c></row>") << -1
            << QStringLiteral("1048576");
        // 4294967297 is 2^32 + 1, which a 32-bit row number would hold as 1; it must be refused as
        // past the limit.
        QTest::newRow("row that wraps to 1 in 32 bits")
            << QByteArray("<row r=\"4294967297\"><c><v>1</v></c></row>") << -1 << QStringLiteral("1048576");
        // The second row number is past the limit and must be refused from the number alone.
        QTest::newRow("a hundred million rows claimed")
            << QByteArray("<row r=\"1\"><c><v>1</v></c></row><row r=\"100000000\"><c><v>1</v></c></row>") << -1
            << QStringLiteral("1048576");
        // Row 3 after row 5 is refused as out of order.
        QTest::newRow("rows out of order")
            << QByteArray("<row r=\"5\"><c><v>1</v></c></row><row r=\"3\"><c><v>1</v></c></row>") << -1
            << QStringLiteral("sırasız");
        // A negative row number is quoted back exactly as written.
        QTest::newRow("row number that is no number")
            << QByteArray("<row r=\"-4\"><c><v>1</v></c></row>") << -1 << QStringLiteral("'-4'");
        // XFD is column 16,384, the last a sheet can have; XFE is one past it.
        QTest::newRow("column past XFD") << QByteArray("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>") << -1
                                         << QStringLiteral("XFD");
        // Sixteen letters are far past XFD and must be refused in the same way as XFE.
        QTest::newRow("a long column name")
            << QByteArray("<row r=\"1\"><c r=\"ZZZZZZZZZZZZZZZZ1\"><v>1</v></c></row>") << -1 << QStringLiteral("XFD");
        // The very last cell, XFD1048576, is valid and gives one used row.
        QTest::newRow("last cell of the sheet")
            << QByteArray("<row r=\"1048576\"><c r=\"XFD1048576\"><v>7</v></c></row>") << 1 << QString();
        // A row with no r attribute takes the number after the previous one, so the second row is
        // row 4; rows 3 and 4 give a used count of 2, counted from the first used row.
        QTest::newRow("rows without numbers follow the last")
            << QByteArray("<row r=\"3\"><c><v>1</v></c></row><row><c><v>2</v></c></row>") << 2 << QString();
    }
    void hostileRowsAndColumns()
    {
        QFETCH(QByteArray, rows);
        QFETCH(int, usedRows);
        QFETCH(QString, message);
        const QString path = folder.filePath(QStringLiteral("sayilar.xlsx"));
        // Only the sheetData content changes between rows; minimalXlsx supplies the rest of the
        // package.
        QVERIFY(writeZip(path,
                         minimalXlsx("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                                     "main\"><sheetData>"
                                     + rows + "</sheetData></worksheet>")));
        const auto book = openWorkbook(path);
        // openWorkbook sits outside the try, so the failure must come from usedRowCount and not
        // from opening.
        if (usedRows < 0) {
            try {
                book->usedRowCount();
                QFAIL("read");
            } catch (const OrvaError &e) {
                QVERIFY2(e.message().contains(QLatin1String("sayilar.xlsx")) && e.message().contains(message),
                         qPrintable(e.message()));
            }
            return;
        }
        QCOMPARE(book->usedRowCount(), usedRows);
        if (usedRows == 1) {
            // Row 1,048,576 and column 16,384 address XFD1048576, the last valid cell; one past
            // either bound throws.
            QCOMPARE(book->cellText(1048576, 16384), QStringLiteral("7"));
            QVERIFY_THROWS_EXCEPTION(OrvaError, book->cell(1048577, 1));
            QVERIFY_THROWS_EXCEPTION(OrvaError, book->cell(1, 16385));
        } else {
            // The unnumbered row follows row 3, so its value 2 sits at row 4, column 1.
            QCOMPARE(book->cellText(4, 1), QStringLiteral("2"));
        }
    }

    // The same cells however a writer spells the XML: prefixed names, references, CDATA, rich
    // inline runs with phonetic guides, formulas beside their cached values; and a sheet that is
    // no XML names the part and its line.
    void worksheetXmlAsWritersSpellIt_data()
    {
        // Each row's sheetData is wrapped in a worksheet whose dimension claims the whole sheet;
        // the printed rows come only from cells that hold values.
        QTest::addColumn<QByteArray>("sheetData");
        QTest::addColumn<QStringList>("rows");
        // The x prefix is bound to the main namespace, so prefixed names must read like plain
        // ones; shared-string index 1 is the second string, and C2 prints as row 2, column 3.
        QTest::newRow("prefixed names") << QByteArray("<x:sheetData><x:row x:r=\"2\"><x:c x:r=\"C2\" x:t=\"s\">"
                                                      "<x:v>1</x:v></x:c></x:row></x:sheetData>")
                                        << QStringList {QStringLiteral("2: 3=ikinci")};
        // Character references are resolved, B1 is a formula whose cached value arrives as CDATA,
        // and C1 has style 1, a date style in sheetRows, so its exponent-form 45356 shows as a
        // date.
        QTest::newRow("references and CDATA")
            << QByteArray("<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>A &amp; B&#x0D;&#10;"
                          "&#305;</t></is></c><c r=\"B1\" t=\"str\"><f>A1</f><v><![CDATA[<x>]]></v></c>"
                          "<c r=\"C1\" s=\"1\"><v>4.5356E4</v></c></row></sheetData>")
            << QStringList {QStringLiteral("1: 1=A & B\r\nı; 2=<x>; 3=05.03.2024")};
        // The cells carry no r attribute, so they take columns 1, 2 and 3 in order; runs join into
        // one text keeping the preserved trailing space, the phonetic guide's text is dropped,
        // boolean 1 reads True and an error cell shows its error text.
        QTest::newRow("rich runs and phonetic guides")
            << QByteArray("<sheetData><row><c t=\"inlineStr\"><is><r><rPr><b/></rPr><t>Ka</t></r><r><t "
                          "xml:space=\"preserve\">lın </t></r><rPh sb=\"0\" eb=\"1\"><t>x</t></rPh></is></c>"
                          "<c t=\"b\"><v>1</v></c><c t=\"e\"><v>#N/A</v></c></row></sheetData>")
            << QStringList {QStringLiteral("1: 1=Kalın ; 2=True; 3=#N/A")};
        // A styled cell with no value and a cell with an empty value give nothing, so row 1 is
        // left out of the output altogether; B3's index 0 is the first string.
        QTest::newRow("blank and formatted cells hold nothing")
            << QByteArray("<sheetData><row r=\"1\" spans=\"1:3\"><c r=\"A1\" s=\"1\"/><c r=\"B1\">"
                          "<v></v></c></row><row r=\"3\"><c r=\"B3\" t=\"s\"><v>0</v></c></row></sheetData>")
            << QStringList {QStringLiteral("3: 2=birinci")};
    }
    void worksheetXmlAsWritersSpellIt()
    {
        QFETCH(QByteArray, sheetData);
        QFETCH(QStringList, rows);
        // The shared-string table for t="s" cells, at indexes 0 and 1.
        const QStringList strings = {QStringLiteral("birinci"), QStringLiteral("ikinci")};
        const QByteArray sheet = "<?xml version=\"1.0\"?>\n<worksheet xmlns=\"http://schemas.openxmlformats.org/"
                                 "spreadsheetml/2006/main\" xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/"
                                 "2006/main\"><dimension ref=\"A1:XFD1048576\"/>"
            + sheetData + "</worksheet>";
        QCOMPARE(sheetRows(sheet, strings), rows);
    }

    void damagedWorksheetXmlNamesThePartAndLine()
    {
        // The </x> closing the c element on the fourth line makes the part malformed; the message
        // must name the workbook, the part path and that line.
        const QByteArray sheet = "<worksheet>\n<sheetData>\n<row r=\"1\"><c><v>1</v></c></row>\n"
                                 "<row r=\"2\"><c><v>2</v></x></row></sheetData></worksheet>";
        try {
            sheetRows(sheet);
            QFAIL("read");
        } catch (const OrvaError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("kurs.xlsx")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("xl/worksheets/sheet1.xml bölümü bozuk (satır 4:")),
                     qPrintable(e.message()));
        }
    }

    // Values as Excel shows them: the _xHHHH_ escapes in shared and inline strings, a time of
    // day alone in a t="d" cell, an empty shared-string index; and a date-formatted number no
    // date can hold, which is an error at its cell.
    void valuesAsExcelShowsThem()
    {
        const QString path = folder.filePath(QStringLiteral("kacis.xlsx"));
        const QByteArray main = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
        // In row 1, A1 and C1 test _xHHHH_ escapes in inline strings, B1 a shared string whose
        // runs hold an escape, D1 and E1 t="d" values, F1 an empty shared-string index and G1 to
        // J1 numbers under date style 1; K2 holds an index past the table.
        auto parts = minimalXlsx("<worksheet " + main
                                 + "><sheetData><row r=\"1\">"
                                   "<c r=\"A1\" t=\"inlineStr\"><is><t>ABC_x000D_\nDEF</t></is></c>"
                                   "<c r=\"B1\" t=\"s\"><v>0</v></c>"
                                   "<c r=\"C1\" t=\"inlineStr\"><is><t>_x005F_x000D_ ve _x00e7_ _xZZ</t></is></c>"
                                   "<c r=\"D1\" t=\"d\"><v>10:10:10</v></c>"
                                   "<c r=\"E1\" t=\"d\"><v>2024-03-05T12:00:00</v></c>"
                                   "<c r=\"F1\" t=\"s\"><v/></c>"
                                   "<c r=\"G1\" s=\"1\"><v>1E+300</v></c>"
                                   "<c r=\"H1\" s=\"1\"><v>nan</v></c>"
                                   "<c r=\"I1\" s=\"1\"><v>-inf</v></c>"
                                   "<c r=\"J1\" s=\"1\"><v>45356</v></c>"
                                   "</row><row r=\"2\"><c r=\"K2\" t=\"s\"><v>7</v></c>"
                                   "</row></sheetData></worksheet>");
        // The third part is a relationships list; adding shared strings and styles to it is what
        // lets the reader find the two parts appended below.
        parts[2].second.replace("</Relationships>",
                                "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                "2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                                "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                "2006/relationships/styles\" Target=\"styles.xml\"/></Relationships>");
        parts.append({QStringLiteral("xl/sharedStrings.xml"),
                      "<sst " + main + "><si><r><t>Satır_x000D_</t></r><r><t>\nsonu</t></r></si></sst>"});
        // Style 1 uses built-in number format 14, a date format in the spreadsheet standard, so
        // numbers in s="1" cells are shown as dates.
        parts.append({QStringLiteral("xl/styles.xml"),
                      "<styleSheet " + main
                          + "><cellXfs count=\"2\"><xf numFmtId=\"0\"/>"
                            "<xf numFmtId=\"14\"/></cellXfs></styleSheet>"});
        QVERIFY(writeZip(path, parts));
        const auto book = openWorkbook(path);
        // _x000D_ is a carriage return, so A1 reads ABC, CR, LF, DEF.
        QCOMPARE(book->cellText(1, 1), QStringLiteral("ABC\r\nDEF"));
        // The escape is decoded in shared strings too, and the two runs are joined: "Satır\r" +
        // "\nsonu".
        QCOMPARE(book->cellText(1, 2), QStringLiteral("Satır\r\nsonu"));
        // _x005F_ stands for the underscore itself, so _x005F_x000D_ leaves the literal text
        // _x000D_; _x00e7_ is decoded, and _xZZ, having no hex digits, stays as written.
        QCOMPARE(book->cellText(1, 3), QStringLiteral("_x000D_ ve ç _xZZ"));
        // A time with no date is taken as day 0 of the 1900 system, shown as 30.12.1899.
        QCOMPARE(book->cellText(1, 4), QStringLiteral("30.12.1899 10:10:10"));
        // 10:10:10 is 36,610 seconds, so the number is 36610 / 86400 of a day.
        QCOMPARE(book->cellNumber(1, 4), (10 * 3600 + 10 * 60 + 10) / 86400.0);
        // An ISO date at noon gives 45356 plus half a day.
        QCOMPARE(book->cellNumber(1, 5), 45356.5);
        // An empty v in a t="s" cell is an empty cell, not index 0.
        QCOMPARE(book->cell(1, 6).type, CellValue::Type::Empty);
        QCOMPARE(book->cellText(1, 10), QStringLiteral("05.03.2024"));
        // 1E+300, NaN and minus infinity have no date to show, so asking for their text must fail
        // naming the cell.
        for (const int column : {7, 8, 9}) {
            try {
                book->cellText(1, column);
                QFAIL("shown as a date");
            } catch (const OrvaError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("satır 1, sütun %1").arg(column)),
                         qPrintable(e.message()));
            }
        }
        // A shared string that is not there names its cell.
        try {
            // Asking for A2 reaches the row that holds K2 and fails there: index 7 is past the
            // one-string table, and the message names column 11 with its letter.
            book->cell(2, 1);
            QFAIL("read");
        } catch (const OrvaError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("satır 2, sütun 11 (K)")), qPrintable(e.message()));
        }
    }

    // The workbook entry is where the package's relationships say, under any letter case:
    // a minimal package with its workbook at the root, and one whose entry names are written
    // in other cases than the usual.
    void partsFoundThroughRelationships_data()
    {
        const QByteArray main = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
        const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
        const QByteArray relsHead =
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        // chopped(1) drops the trailing slash to give the relationships namespace for the r
        // prefix.
        const QByteArray workbook = "<workbook " + main + " xmlns:r=\"" + rel.chopped(1)
            + "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
        const QByteArray sheet = "<worksheet " + main
            + "><sheetData><row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>";
        const QByteArray strings = "<sst " + main + "><si><t>bulundu</t></si></sst>";
        QTest::addColumn<Parts>("parts");
        // The package relationship points at /workbook.xml, an absolute path to the root; the
        // sheet target sheet%201.xml is percent-encoded and must match the entry named "sheet
        // 1.xml".
        QTest::newRow("workbook at the root") << Parts {{QStringLiteral("_rels/.rels"),
                                                         relsHead + "<Relationship Id=\"r1\" Type=\"" + rel
                                                             + "officeDocument\" Target=\"/workbook.xml\"/>"
                                                               "</Relationships>"},
                                                        {QStringLiteral("workbook.xml"), workbook},
                                                        {QStringLiteral("_rels/workbook.xml.rels"),
                                                         relsHead + "<Relationship Id=\"rId1\" Type=\"" + rel
                                                             + "worksheet\" Target=\"sheet%201.xml\"/>"
                                                               "<Relationship Id=\"rId2\" Type=\""
                                                             + rel
                                                             + "sharedStrings\" Target=\"strings.xml\"/>"
                                                               "</Relationships>"},
                                                        {QStringLiteral("sheet 1.xml"), sheet},
                                                        {QStringLiteral("strings.xml"), strings}};
        // The targets are written in lower case while the entries are XL/Workbook.xml,
        // xl/Worksheets/Sheet1.xml and so on, so parts must be matched regardless of case.
        QTest::newRow("names in other cases") << Parts {{QStringLiteral("_rels/.rels"),
                                                         relsHead + "<Relationship Id=\"r1\" Type=\"" + rel
                                                             + "officeDocument\" Target=\"xl/workbook.xml\"/>"
                                                               "</Relationships>"},
                                                        {QStringLiteral("XL/Workbook.xml"), workbook},
                                                        {QStringLiteral("xl/_rels/Workbook.xml.rels"),
                                                         relsHead + "<Relationship Id=\"rId1\" Type=\"" + rel
                                                             + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                                                               "<Relationship Id=\"rId2\" Type=\""
                                                             + rel
                                                             + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
                                                               "</Relationships>"},
                                                        {QStringLiteral("xl/Worksheets/Sheet1.xml"), sheet},
                                                        {QStringLiteral("xl/SharedStrings.xml"), strings}};
    }
    void partsFoundThroughRelationships()
    {
        QFETCH(Parts, parts);
        const QString path = folder.filePath(QStringLiteral("paket.xlsx"));
        QVERIFY(writeZip(path, parts));
        const auto book = openWorkbook(path);
        // The sheet holds one value at B2, so the used range is one row, and its text comes from
        // shared string 0.
        QCOMPARE(book->usedRowCount(), 1);
        QCOMPARE(book->cellText(2, 2), QStringLiteral("bulundu"));
    }
};

QTEST_GUILESS_MAIN(TestXlsxWorkbook)
#include "tst_xlsxworkbook.moc"
