/*
 * Tests for SpreadsheetImport::run, which reads a workbook through a column mapping file into the
 * TraineeTable, one table row per sheet row. Helpers build xlsx files with XlsxFixture and an ods
 * file with writeZip, and write the mapping as raw bytes. import records the path passed to the
 * callback and returns any OrvaError message. The expected results show two things: the rows read
 * run from StartLine to the row count of the first sheet's used range, and a failure leaves the
 * table filled up to the failing cell.
 */
#include "ColumnMapping.h"
#include "OrvaError.h"
#include "SpreadsheetImport.h"
#include "TraineeTable.h"
#include "Workbook.h"
#include "XlsxFixture.h"
#include "ZipFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Field = TraineeTable::Field;

namespace {

// Sheet "Liste": a header row, then trainees in columns A to J. A first sheet "Özet" before it
// gives the used range: rows 1 to 5 unless a test says otherwise.
void writeCourse(const QString &path, int summaryFirstRow = 1, int summaryLastRow = 5)
{
    XlsxFixture book(path);
    lxw_worksheet *summary = book.sheet("Özet");
    // Özet gets a number in column A for each row from first to last, so its used range, and with
    // it the number of rows imported, follows the two parameters.
    for (int row = summaryFirstRow; row <= summaryLastRow; ++row)
        XlsxFixture::number(summary, row, 1, row);
    lxw_worksheet *list = book.sheet("Liste");
    // Liste becomes the active sheet although Özet comes first, so in this workbook the active
    // sheet and the first sheet differ.
    worksheet_activate(list);
    const QStringList headers = {QStringLiteral("Eğitim"),  QStringLiteral("Başlangıç"),  QStringLiteral("Bitiş"),
                                 QStringLiteral("TC"),      QStringLiteral("Ad Soyad"),   QStringLiteral("Sertifika"),
                                 QStringLiteral("Veriliş"), QStringLiteral("Geçerlilik"), QStringLiteral("Kod"),
                                 QStringLiteral("Şube")};
    // Row 1 holds headers in columns A to J, so a start row of 2 skips them.
    for (int column = 1; column <= headers.size(); ++column)
        XlsxFixture::text(list, 1, column, headers[column - 1]);
    const QStringList names = {QStringLiteral("AYŞE YILMAZ"), QStringLiteral("MEHMET ÖZTÜRK"),
                               QStringLiteral("GÜLŞEN ÇAKIR"), QStringLiteral("İSMAİL KOÇ")};
    for (int i = 0; i < names.size(); ++i) {
        // Trainee i goes to sheet row 2 + i, so the four trainees fill rows 2 to 5.
        const int row = 2 + i;
        XlsxFixture::text(list, row, 1, QStringLiteral("Temel İlk Yardım Eğitimi Programı 2026 Kasım"));
        book.date(list, row, 2, 2026, 11, 16);
        book.date(list, row, 3, 2026, 11, 18, 17, 30); // a time of day, dropped
        // TC numbers run from 12345678900 to 12345678903 and are checked back as the text
        // "1234567890" plus the row index.
        book.identity(list, row, 4, 12345678900.0 + i);
        XlsxFixture::text(list, row, 5, names[i]);
        XlsxFixture::text(list, row, 6, QStringLiteral("2026-06-%1").arg(101 + i));
        book.date(list, row, 7, 2026, 11, 20);
        if (i != 2)
            book.date(list, row, 8, 2029, 11, 20); // the third trainee's cell stays empty
        XlsxFixture::text(list, row, 9, QStringLiteral("https://dogrula.example/%1").arg(7731 + i));
        XlsxFixture::text(list, row, 10, QStringLiteral("Kadıköy"));
    }
    // Row 6 holds only this text in column G. It is among the rows read only when Özet runs to row
    // 6, as in failuresStopWhereTheyHappen.
    XlsxFixture::text(list, 6, 7, QStringLiteral("20.11.2026")); // a date typed as text
    // close writes the file; a failure is recorded before any import uses it.
    QVERIFY(book.close());
}

// Coloum1 to Coloum9 name columns A to I. Coloum10 is the fixed text "Merkez Şubesi" because
// EK1=1, and Coloum11 names column J because EK2=0. Coloum12 and Coloum13 are fixed empty texts
// through EK3=1 and EK4=1.
QByteArray standardMapping(int startLine)
{
    return "[EXCEL_COLOUMS]\nStartLine=" + QByteArray::number(startLine)
        + "\nColoum1=A\nColoum2=B\nColoum3=C\nColoum4=D\nColoum5=E\nColoum6=F\nColoum7=G\nColoum8=H\nColoum9=I\n"
          "Coloum10=Merkez Şubesi\nColoum11=J\nColoum12=\nColoum13=\nEK1=1\nEK2=0\nEK3=1\nEK4=1\n";
}

} // namespace

class TestSpreadsheetImport : public QObject
{
    Q_OBJECT

private:
    // One temporary folder serves every test in the class. The course workbook from initTestCase
    // and the single mapping file are shared, so each test writes its mapping before importing.
    QTemporaryDir folder;
    // The table every import fills. init() resets it, so no rows carry over between tests.
    TraineeTable table;
    // Receives the path the import hands to its callback.
    QString shownPath;

    QString mappingPath() const { return folder.filePath(ColumnMapping::fileName()); }
    QString coursePath() const { return folder.filePath(QStringLiteral("kurs.xlsx")); }

    // Truncates and rewrites the mapping file with raw bytes, so tests can also store incomplete
    // or malformed mappings.
    void writeMapping(const QByteArray &text)
    {
        QFile file(mappingPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Runs an import; returns the error text, empty when it succeeded.
    QString import(const QString &workbook)
    {
        // Cleared first, so a path left by an earlier import cannot satisfy the shownPath checks.
        shownPath.clear();
        try {
            SpreadsheetImport::run(table, workbook, mappingPath(), [this](const QString &path) { shownPath = path; });
        } catch (const OrvaError &e) {
            return e.message();
        }
        return {};
    }

    QVariant value(int row, Field field) const { return table.value(row, field); }

private Q_SLOTS:
    void initTestCase() { writeCourse(coursePath()); }
    void init() { table.reset(); }

    void importsEveryRowFromTheStartRow()
    {
        writeMapping(standardMapping(2));
        QCOMPARE(import(coursePath()), QString());
        QVERIFY(!EXCELDOSYASI); // closed again
        // Liste itself has a value down to row 6, so the 5 here follows Özet's used range of rows
        // 1 to 5.
        QCOMPARE(KACSATIR, 5);
        QCOMPARE(shownPath, coursePath());
        QCOMPARE(table.rowCount(), 4); // sheet rows 2 to 5
        for (int row = 0; row < 4; ++row) {
            // SIRA numbers table rows from 1, and SEC is false rather than null. RESIM and
            // EGITIMCI, which no mapping key feeds, stay null.
            QCOMPARE(value(row, Field::SIRA).toInt(), row + 1);
            QCOMPARE(value(row, Field::SEC).toBool(), false);
            QVERIFY(!table.isNull(row, Field::SEC));
            QVERIFY(table.isNull(row, Field::RESIM));
            QVERIFY(table.isNull(row, Field::EGITIMCI));
            QCOMPARE(value(row, Field::TC).toString(), QStringLiteral("1234567890%1").arg(row));
            QCOMPARE(value(row, Field::EGITIMBASTAR).toDate(), QDate(2026, 11, 16));
            QCOMPARE(value(row, Field::EGITIMBITTAR).toDate(), QDate(2026, 11, 18)); // time dropped
            QCOMPARE(value(row, Field::EK1).toString(), QStringLiteral("Merkez Şubesi")); // fixed text
            QCOMPARE(value(row, Field::EK2).toString(), QStringLiteral("Kadıköy")); // column J
            QCOMPARE(value(row, Field::EK3).toString(), QString()); // fixed, empty
        }
        QCOMPARE(value(1, Field::ISIM).toString(), QStringLiteral("MEHMET ÖZTÜRK"));
        // 44 characters into a 30-character field: cut.
        QCOMPARE(value(0, Field::EGITIMTURU).toString(), QStringLiteral("Temel İlk Yardım Eğitimi Progr"));
        // An empty date cell gives the day 0.
        QCOMPARE(value(2, Field::GECTARIH).toDate(), QDate(1899, 12, 30));
        // After the import, the current row is the last one filled, index 3.
        QCOMPARE(table.currentRow(), 3);
    }

    // The rows read run from StartLine up to the row count of Özet's used range. With start 3 and
    // range 1 to 5, sheet rows 3 to 5 are read: three rows, starting with MEHMET ÖZTÜRK. Start 6
    // reads none.
    void startRowsAndUsedRanges_data()
    {
        QTest::addColumn<int>("startLine");
        QTest::addColumn<int>("summaryFirst");
        QTest::addColumn<int>("summaryLast");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("firstName");
        QTest::newRow("start row 3 numbers from 1") << 3 << 1 << 5 << 3 << QStringLiteral("MEHMET ÖZTÜRK");
        QTest::newRow("start row past the end") << 6 << 1 << 5 << 0 << QString();
        // The first sheet's used range runs 3 to 5: three rows, so sheet rows 2 and 3 only.
        QTest::newRow("used range not from row 1") << 2 << 3 << 5 << 2 << QStringLiteral("AYŞE YILMAZ");
    }
    void startRowsAndUsedRanges()
    {
        QFETCH(int, startLine);
        QFETCH(int, summaryFirst);
        QFETCH(int, summaryLast);
        QFETCH(int, rows);
        QFETCH(QString, firstName);
        // Each range gets its own workbook, named from both ends, so the shared kurs.xlsx stays as
        // initTestCase wrote it.
        const QString path = folder.filePath(QStringLiteral("aralik-%1-%2.xlsx").arg(summaryFirst).arg(summaryLast));
        writeCourse(path, summaryFirst, summaryLast);
        writeMapping(standardMapping(startLine));
        QCOMPARE(import(path), QString());
        QCOMPARE(table.rowCount(), rows);
        if (rows > 0) {
            QCOMPARE(value(0, Field::SIRA).toInt(), 1);
            QCOMPARE(value(0, Field::ISIM).toString(), firstName);
        }
    }

    void missingExtraKeysGiveTheirSourceText()
    {
        writeMapping("[EXCEL_COLOUMS]\nStartLine=2\nColoum1=A\nColoum2=B\nColoum3=C\nColoum4=D\nColoum5=E\n"
                     "Coloum6=F\nColoum7=G\nColoum8=B\nColoum9=I\nColoum10=Sabit\n");
        QCOMPARE(import(coursePath()), QString());
        QCOMPARE(value(0, Field::EK1).toString(), QStringLiteral("Sabit"));
        QCOMPARE(value(0, Field::EK2).toString(), QStringLiteral("Boş Geldi"));
        QCOMPARE(value(0, Field::EK4).toString(), QStringLiteral("Boş Geldi"));
    }

    void aSecondImportStartsAfresh()
    {
        writeMapping(standardMapping(2));
        QCOMPARE(import(coursePath()), QString());
        // Marks row 1 selected, makes it current and gives it a photo; the next import must clear
        // all of this.
        table.setValue(1, Field::SEC, true);
        table.setCurrentRow(1);
        table.storePhoto(QByteArray("\xff\xd8\xff", 3));
        // Start row 4 reads sheet rows 4 and 5, so GÜLŞEN ÇAKIR becomes row 0 and numbering
        // restarts at 1.
        writeMapping(standardMapping(4));
        QCOMPARE(import(coursePath()), QString());
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(value(0, Field::SIRA).toInt(), 1);
        QCOMPARE(value(0, Field::ISIM).toString(), QStringLiteral("GÜLŞEN ÇAKIR"));
        for (int row = 0; row < 2; ++row) {
            QVERIFY(table.isNull(row, Field::RESIM));
            QCOMPARE(value(row, Field::SEC).toBool(), false);
        }
    }

    // A null mapping removes the mapping file. failing is -1 when no row was added.
    void failuresStopWhereTheyHappen_data()
    {
        QTest::addColumn<QByteArray>("mapping");
        QTest::addColumn<bool>("openable");
        QTest::addColumn<int>("rows"); // rows left in the table
        QTest::addColumn<int>("failing"); // the field of the last row where it stopped
        QTest::addColumn<QString>("message"); // part of the error text
        const QByteArray good = standardMapping(2);
        // An unopenable workbook, a missing StartLine and a missing mapping file all fail before
        // any row is added, so the table stays empty.
        QTest::newRow("workbook cannot be opened") << good << false << 0 << -1 << QStringLiteral("açılamadı");
        // Mapping faults name the field as the settings tab shows it and what it holds.
        QTest::newRow("start row missing")
            << QByteArray(good).replace("StartLine=2\n", "") << true << 0 << -1
            << QStringLiteral("\"Vari Başlangıç Satırı\" kullanılamıyor: hiç kaydedilmemiş");
        QTest::newRow("no mapping file") << QByteArray() << true << 0 << -1
                                         << QStringLiteral("Sütun ayarları henüz kaydedilmemiş");
        // A missing column key stops inside the first row. The row is added, and EGITIMTURU and
        // EGITIMBASTAR are filled before EGITIMBITTAR fails.
        QTest::newRow("column key missing")
            << QByteArray(good).replace("Coloum3=C\n", "") << true << 1 << int(Field::EGITIMBITTAR)
            << QStringLiteral("\"Eğitim Bit. Tarihi\" kullanılamıyor: hiç kaydedilmemiş");
        QTest::newRow("letter outside A to Z")
            << QByteArray(good).replace("Coloum5=E", "Coloum5=Ş") << true << 1 << int(Field::ISIM)
            << QStringLiteral("\"Adı Soyadı\" kullanılamıyor: \"Ş\" bir sütun harfi değil");
        QTest::newRow("asterisk") << QByteArray(good).replace("Coloum9=I", "Coloum9=*") << true << 1
                                  << int(Field::DOGRULAMAKODU)
                                  << QStringLiteral("\"Doğrulama Kodu\" kullanılamıyor: \"*\" bir sütun harfi değil");
        QTest::newRow("empty extra in column mode")
            << QByteArray(good).replace("EK3=1", "EK3=0") << true << 1 << int(Field::EK3)
            << QStringLiteral("\"Ek Bilgi 3\" kullanılamıyor: boş");
        // "0" passes wholeNumber, so the fault is reported against the sheet as column 0.
        QTest::newRow("column 0") << QByteArray(good).replace("Coloum6=F", "Coloum6=0") << true << 1
                                  << int(Field::SERTIFIKANO) << QStringLiteral("sütun 0");
        // A row number no integer holds once one is added to it.
        QTest::newRow("start row -2147483648")
            << QByteArray(good).replace("StartLine=2", "StartLine=-2147483648") << true << 1 << int(Field::EGITIMTURU)
            << QStringLiteral("satır -2147483648");
        // The mapping accepts any letters; the sheet ends at column XFD (16,384).
        QTest::newRow("column past XFD") << QByteArray(good).replace("Coloum5=E", "Coloum5=BBBBB") << true << 1
                                         << int(Field::ISIM) << QStringLiteral("sütun 22222 (AFVR)");
        // Sheet row 6 holds a date typed as text: rows 2 to 5 complete, the sixth stops there.
        QTest::newRow("text in a date cell")
            << good << true << 5 << int(Field::VERTARIH) << QStringLiteral("20.11.2026");
    }
    void failuresStopWhereTheyHappen()
    {
        QFETCH(QByteArray, mapping);
        QFETCH(bool, openable);
        QFETCH(int, rows);
        QFETCH(int, failing);
        QFETCH(QString, message);
        const QString path = folder.filePath(QStringLiteral("alti.xlsx"));
        // Özet runs to row 6 here, so sheet row 6 and its text date are among the rows read.
        writeCourse(path, 1, 6);
        if (mapping.isNull())
            QFile::remove(mappingPath());
        else
            writeMapping(mapping);
        // yok.xlsx is never written, so the unopenable case names a file that does not exist.
        const QString workbook = openable ? path : folder.filePath(QStringLiteral("yok.xlsx"));
        const QString error = import(workbook);
        QVERIFY2(error.contains(message), qPrintable(error));
        // Where to mend a mapping fault, never a number made of the default text's letters.
        if (message.contains(QLatin1String("kullanılamıyor")) || mapping.isNull())
            QVERIFY2(error.contains(QStringLiteral("Ayarlar → \"Satır / Sütun Ayarları\"")), qPrintable(error));
        // "215ş" is what kodlandir makes of the missing-value text "Boş Geldi". A missing key must
        // be reported as missing, never as a failed column number.
        QVERIFY2(!error.contains(QStringLiteral("215ş")), qPrintable(error));
        // The workbook is closed again after a failure too.
        QVERIFY(!EXCELDOSYASI);
        QCOMPARE(shownPath, workbook); // the path box shows the chosen file also after a failure
        QCOMPARE(table.rowCount(), rows);
        if (rows == 0)
            return;
        // The last table row is where the import stopped. Every row before it finished, with SEC
        // set to false.
        const int last = rows - 1;
        for (int row = 0; row < last; ++row)
            QCOMPARE(value(row, Field::SEC).toBool(), false);
        // SIRA is set on the stopped row as well, before any mapped field.
        QCOMPARE(value(last, Field::SIRA).toInt(), rows);
        // The fields before the failing one are filled; that one and the rest are not.
        static const Field order[] = {
            Field::EGITIMTURU, Field::EGITIMBASTAR, Field::EGITIMBITTAR,  Field::TC,  Field::ISIM, Field::SERTIFIKANO,
            Field::VERTARIH,   Field::GECTARIH,     Field::DOGRULAMAKODU, Field::EK1, Field::EK2,  Field::EK3,
            Field::EK4};
        // ColoumN feeds the Nth field of order: a missing Coloum3 stops at EGITIMBITTAR, Coloum5
        // at ISIM and Coloum9 at DOGRULAMAKODU. before stays true until the failing field, so each
        // field must be non-null exactly while before is true.
        bool before = true;
        for (const Field field : order) {
            before = before && field != failing;
            QVERIFY2(table.isNull(last, field) != before, TraineeTable::fieldInfo(field).name);
        }
        // SEC is still null on the stopped row, so it is set only after every mapped field.
        QVERIFY(table.isNull(last, Field::SEC));
    }

    // A class list on a template whose borders run far below the last trainee: only the rows
    // holding a value are imported, and the sheet, which is the active and the first one, is
    // read once.
    void aBorderedTemplateImportsItsTraineesOnly()
    {
        const QString path = folder.filePath(QStringLiteral("cerceveli.xlsx"));
        {
            XlsxFixture book(path);
            lxw_worksheet *sheet = book.sheet("Liste");
            // Fills 1000 rows by 13 columns with blank cells that carry a thin border, so the
            // formatted area reaches far below the data.
            lxw_format *border = book.format("General");
            format_set_border(border, LXW_BORDER_THIN);
            for (int row = 1; row <= 1000; ++row)
                for (int column = 1; column <= 13; ++column)
                    worksheet_write_blank(sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), border);
            // 30 trainees in rows 2 to 31 plus a header in row 1. KACSATIR 31 and 30 table rows
            // show that the blank bordered cells are not counted.
            for (int i = 0; i < 30; ++i) {
                XlsxFixture::text(sheet, 2 + i, 1, QStringLiteral("Temel İlk Yardım"));
                book.date(sheet, 2 + i, 2, 2026, 11, 16);
                XlsxFixture::text(sheet, 2 + i, 5, QStringLiteral("KURSİYER %1").arg(i + 1));
            }
            XlsxFixture::text(sheet, 1, 1, QStringLiteral("Eğitim"));
            QVERIFY(book.close());
        }
        writeMapping(standardMapping(2));
        // sheetReadersOpened is a running count, so the difference across the import gives the
        // readers this import opened: exactly one.
        const int opened = Workbook::sheetReadersOpened();
        QCOMPARE(import(path), QString());
        QCOMPARE(Workbook::sheetReadersOpened() - opened, 1);
        QCOMPARE(table.rowCount(), 30);
        QCOMPARE(KACSATIR, 31);
        QCOMPARE(value(29, Field::ISIM).toString(), QStringLiteral("KURSİYER 30"));
    }

    // When the active sheet is the first one, its own used range counts the rows, also when it
    // does not begin at row 1: values in rows 3 to 8 make six rows, so sheet rows 2 to 6.
    void theActiveSheetsOwnUsedRange()
    {
        const QString path = folder.filePath(QStringLiteral("tek.xlsx"));
        {
            XlsxFixture book(path);
            lxw_worksheet *sheet = book.sheet("Liste");
            for (int row = 3; row <= 8; ++row)
                XlsxFixture::text(sheet, row, 5, QStringLiteral("SATIR %1").arg(row));
            QVERIFY(book.close());
        }
        writeMapping(standardMapping(2));
        QCOMPARE(import(path), QString());
        QCOMPARE(KACSATIR, 6);
        QCOMPARE(table.rowCount(), 5);
        // Sheet row 2 is empty, so table row 0 has an empty name and the day-0 date.
        QCOMPARE(value(0, Field::ISIM).toString(), QString());
        QCOMPARE(value(0, Field::EGITIMBASTAR).toDate(), QDate(1899, 12, 30));
        QCOMPARE(value(1, Field::ISIM).toString(), QStringLiteral("SATIR 3"));
        QCOMPARE(value(4, Field::ISIM).toString(), QStringLiteral("SATIR 6"));
    }

    // A date-formatted number no date holds stops the import at its cell, in a date field and
    // in a text field alike.
    void datesNoCalendarHoldsStopAtTheirCell_data()
    {
        // Under the standard mapping, columns 2 and 3 feed EGITIMBASTAR and EGITIMBITTAR, and
        // column 5 feeds ISIM.
        QTest::addColumn<int>("column");
        QTest::addColumn<double>("number");
        QTest::newRow("date field, 1e300") << 2 << 1e300;
        QTest::newRow("date field, below year 1") << 3 << -1e9;
        QTest::newRow("text field, 1e300") << 5 << 1e300;
    }
    void datesNoCalendarHoldsStopAtTheirCell()
    {
        QFETCH(int, column);
        QFETCH(double, number);
        const QString path = folder.filePath(QStringLiteral("tarih.xlsx"));
        {
            XlsxFixture book(path);
            lxw_worksheet *sheet = book.sheet("Liste");
            XlsxFixture::text(sheet, 1, 1, QStringLiteral("Eğitim"));
            // The dd.mm.yyyy format makes the cell a date cell, which is what sends the number
            // through date conversion even in the text field.
            XlsxFixture::number(sheet, 2, column, number, book.format("dd.mm.yyyy"));
            QVERIFY(book.close());
        }
        writeMapping(standardMapping(2));
        const QString error = import(path);
        // The error names the sheet row and column. The row is already in the table when the
        // import stops.
        QVERIFY2(error.contains(QStringLiteral("satır 2, sütun %1").arg(column)), qPrintable(error));
        QCOMPARE(table.rowCount(), 1);
    }

    // A text reaches every field and every row it stands for: two fields mapped to one column,
    // a row repeated three times, a cell repeated over two columns; shared or inline strings.
    void aTextReachesEveryFieldAndRowItStandsFor_data()
    {
        QTest::addColumn<QString>("workbook");
        // One ODS row: A holds "Temel", one empty cell repeated three times covers B to D, "AYŞE
        // YILMAZ" is repeated over E and F, and G holds "2026-06-101".
        const QByteArray row = "<table:table-cell office:value-type=\"string\"><text:p>Temel</text:p>"
                               "</table:table-cell><table:table-cell table:number-columns-repeated=\"3\"/>"
                               "<table:table-cell office:value-type=\"string\" table:number-columns-repeated=\"2\">"
                               "<text:p>AYŞE YILMAZ</text:p></table:table-cell><table:table-cell "
                               "office:value-type=\"string\"><text:p>2026-06-101</text:p></table:table-cell>";
        const QString ods = folder.filePath(QStringLiteral("tekrar.ods"));
        // The row appears once and then in a row repeated three times, making four sheet rows.
        QVERIFY(
            writeZip(ods,
                     {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                      {QStringLiteral("content.xml"),
                       "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                       "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                       "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
                       "<table:table table:name=\"Liste\"><table:table-row>"
                           + row + "</table:table-row><table:table-row table:number-rows-repeated=\"3\">" + row
                           + "</table:table-row></table:table></office:spreadsheet></office:body>"
                             "</office:document-content>"}}));
        QTest::newRow("ods, repeated rows and columns") << ods;
        // The same four rows as xlsx, once with shared strings and once with inline strings.
        for (const bool inlineStrings : {false, true}) {
            const QString xlsx = folder.filePath(QStringLiteral("tekrar-%1.xlsx").arg(inlineStrings));
            XlsxFixture book(xlsx, inlineStrings);
            lxw_worksheet *sheet = book.sheet("Liste");
            for (int r = 1; r <= 4; ++r) {
                XlsxFixture::text(sheet, r, 1, QStringLiteral("Temel"));
                XlsxFixture::text(sheet, r, 5, QStringLiteral("AYŞE YILMAZ"));
                XlsxFixture::text(sheet, r, 6, QStringLiteral("AYŞE YILMAZ"));
                XlsxFixture::text(sheet, r, 7, QStringLiteral("2026-06-101"));
            }
            QVERIFY(book.close());
            QTest::newRow(inlineStrings ? "xlsx, inline strings" : "xlsx, shared strings") << xlsx;
        }
    }
    void aTextReachesEveryFieldAndRowItStandsFor()
    {
        QFETCH(QString, workbook);
        // Column G feeds the certificate number and the first extra; A, E and F one field each.
        writeMapping("[EXCEL_COLOUMS]\nStartLine=1\nColoum1=A\nColoum2=B\nColoum3=C\nColoum4=D\nColoum5=E\n"
                     "Coloum6=G\nColoum7=B\nColoum8=B\nColoum9=F\nColoum10=G\nColoum11=Sabit\nColoum12=\nColoum13=\n"
                     "EK1=0\nEK2=1\nEK3=1\nEK4=1\n");
        // StartLine=1 makes row 1 data. EK1=0 makes Coloum10=G a column, and EK2=1 makes Coloum11
        // the fixed text "Sabit".
        QCOMPARE(import(workbook), QString());
        QCOMPARE(table.rowCount(), 4);
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(value(row, Field::EGITIMTURU).toString(), QStringLiteral("Temel"));
            QCOMPARE(value(row, Field::ISIM).toString(), QStringLiteral("AYŞE YILMAZ"));
            QCOMPARE(value(row, Field::DOGRULAMAKODU).toString(), QStringLiteral("AYŞE YILMAZ"));
            QCOMPARE(value(row, Field::SERTIFIKANO).toString(), QStringLiteral("2026-06-101"));
            QCOMPARE(value(row, Field::EK1).toString(), QStringLiteral("2026-06-101"));
            QCOMPARE(value(row, Field::EK2).toString(), QStringLiteral("Sabit"));
        }
    }

    // The conversion error names the mapping file that was read, whatever its name.
    void errorsNameTheMappingFileUsed()
    {
        // The mapping is stored under a name other than fileName().
        const QString mapping = folder.filePath(QStringLiteral("ozel-ayar.ini"));
        QFile file(mapping);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // kodlandir leaves the asterisk as it is, so wholeNumber throws while reading StartLine.
        file.write(QByteArray(standardMapping(2)).replace("StartLine=2", "StartLine=*"));
        file.close();
        try {
            // Passes the mapping path directly and no path callback.
            SpreadsheetImport::run(table, coursePath(), mapping, {});
            QFAIL("imported");
        } catch (const OrvaError &e) {
            // The message must name the file that was read, ozel-ayar.ini, and not
            // ColoumSettings.ini.
            QVERIFY2(e.message().contains(QLatin1String("ozel-ayar.ini"))
                         && !e.message().contains(QLatin1String("ColoumSettings.ini")),
                     qPrintable(e.message()));
        }
    }
};

// Runs each private slot without a GUI application. The .moc include supplies the meta-object code
// for the Q_OBJECT class defined here.
QTEST_GUILESS_MAIN(TestSpreadsheetImport)
#include "tst_spreadsheetimport.moc"
