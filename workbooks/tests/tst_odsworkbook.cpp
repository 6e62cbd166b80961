/*
 * Tests the .ods reader reached through openWorkbook. Data-driven cases compare the type, text and
 * number of single cells in fixture files from the source tree, and count used rows. Other cases
 * write damaged or made-up packages into a temporary directory, through writeZip or a python3
 * zipfile script. They then expect an OrvaError whose message names the file and its cause, or
 * check that huge repeat counts stay within 1,048,576 rows and 16,384 columns. Still others check
 * that a sheet is read in one pass and that spaces are capped.
 */
#include "OrvaError.h"
#include "Workbook.h"
#include "ZipFixture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The .ods reader against spreadsheets written by LibreOffice.
static QString s(const char *text)
{
    return QString::fromUtf8(text);
}

static QString fixture(const QString &name)
{
    // ORVA_SOURCE_DIR is joined to the literal at compile time, so fixtures are read in place from
    // the source tree.
    return s(ORVA_SOURCE_DIR "/workbooks/tests/fixtures/") + name;
}

class TestOdsWorkbook : public QObject
{
    Q_OBJECT

private:
    // Holds every file the tests write and is removed with the test object.
    QTemporaryDir m_dir;

    static QString decimal(const QString &text)
    {
        // Expected text for percentages and currency follows the system locale's decimal point.
        // For example, "0.25" becomes "0,25" where the locale uses a comma.
        return QString(text).replace(u'.', QLocale::system().decimalPoint());
    }

private Q_SLOTS:
    void cells_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        // Types are stored as int because the QTest columns are declared as int.
        const int empty = int(CellValue::Type::Empty), number = int(CellValue::Type::Number),
                  text = int(CellValue::Type::Text), boolean = int(CellValue::Type::Boolean),
                  error = int(CellValue::Type::Error);
        // ornek.ods: the active table is the second, "Kursiyerler".
        const QString o = s("ornek.ods");
        QTest::newRow("header of the active table") << o << 1 << 1 << text << s("Ad Soyad") << 0.0;
        QTest::newRow("Turkish letters") << o << 2 << 1 << text << s("ÇAĞRI ÖZTÜRK ığüşöç İĞÜŞÖÇ") << 0.0;
        QTest::newRow("identity number as number") << o << 2 << 2 << number << s("12345678901") << 12345678901.0;
        // Dates are serial day numbers: 45356 is 05.03.2024, and 45358 + 14.5/24 is 07.03.2024
        // 14:30.
        QTest::newRow("date") << o << 2 << 3 << number << s("05.03.2024") << 45356.0;
        QTest::newRow("date with time") << o << 2 << 4 << number << s("07.03.2024 14:30:00") << 45358 + 14.5 / 24;
        // A time alone has day 0, so its text carries 30.12.1899. 9:15:30 is 33330 seconds, and
        // 33330 / 86400 ≈ 0.38576.
        QTest::newRow("time") << o << 2 << 5 << number << s("30.12.1899 09:15:30")
                              << (9 * 3600 + 15 * 60 + 30) / 86400.0;
        QTest::newRow("percentage") << o << 2 << 6 << number << decimal(s("0.25")) << 0.25;
        QTest::newRow("currency") << o << 2 << 7 << number << decimal(s("1234.5")) << 1234.5;
        // True reads as the number -1.
        QTest::newRow("true") << o << 2 << 8 << boolean << s("True") << -1.0;
        QTest::newRow("formula number result") << o << 2 << 9 << number << s("5") << 5.0;
        QTest::newRow("formula text result") << o << 2 << 10 << text << s("ab") << 0.0;
        QTest::newRow("formula error result") << o << 2 << 11 << error << s("#DIV/0!") << 0.0;
        QTest::newRow("paragraphs") << o << 3 << 1 << text << s("Ayşe\nYılmaz") << 0.0;
        QTest::newRow("negative number") << o << 3 << 2 << number << s("-42") << -42.0;
        QTest::newRow("spaces and spans") << o << 3 << 3 << text << s("a   bcd kalın") << 0.0;
        QTest::newRow("repeated column, first") << o << 3 << 4 << number << s("7") << 7.0;
        QTest::newRow("repeated column, second") << o << 3 << 5 << number << s("7") << 7.0;
        QTest::newRow("repeated empty column") << o << 3 << 6 << empty << s("") << 0.0;
        QTest::newRow("false") << o << 3 << 8 << boolean << s("False") << 0.0;
        QTest::newRow("comment left out") << o << 3 << 9 << text << s("not") << 0.0;
        QTest::newRow("repeated row, first") << o << 4 << 1 << text << s("aynı") << 0.0;
        QTest::newRow("repeated row, second") << o << 5 << 1 << text << s("aynı") << 0.0;
        QTest::newRow("row after repeated rows") << o << 6 << 1 << text << s("son satır") << 0.0;
        QTest::newRow("below the last row") << o << 7 << 1 << empty << s("") << 0.0;
        // The last row of the sheet returns an empty cell rather than an error.
        QTest::newRow("far below the last row") << o << 1048576 << 1 << empty << s("") << 0.0;
        QTest::newRow("right of the last column") << o << 2 << 500 << empty << s("") << 0.0;
        // Written by LibreOffice from workbooks of xlwt, without view settings.
        QTest::newRow("first table when no active one is saved")
            << s("ikisayfa.ods") << 3 << 2 << text << s("başlık") << 0.0;
        // Values from the 1904 date system come back on the same serial scale as the other files,
        // so 05.03.2024 is 45356 here too. 01.01.1904 at noon is 1462.5, and a plain number keeps
        // its value.
        QTest::newRow("1904 system date") << s("tarih1904.ods") << 1 << 1 << number << s("05.03.2024") << 45356.0;
        QTest::newRow("1904 system first day")
            << s("tarih1904.ods") << 2 << 1 << number << s("01.01.1904 12:00:00") << 1462.5;
        QTest::newRow("1904 system plain number") << s("tarih1904.ods") << 3 << 1 << number << s("100") << 100.0;
    }

    void cells()
    {
        QFETCH(QString, name);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(double, number);
        auto workbook = openWorkbook(fixture(name));
        const CellValue value = workbook->cell(row, column);
        QCOMPARE(int(value.type), type);
        QCOMPARE(workbook->cellText(row, column), text);
        // Only non-text, non-error cells are compared as numbers, within 1e-9. On failure the
        // actual value is printed with 17 significant digits.
        if (value.type != CellValue::Type::Text && value.type != CellValue::Type::Error) {
            QVERIFY2(qAbs(workbook->cellNumber(row, column) - number) < 1e-9,
                     qPrintable(QString::number(workbook->cellNumber(row, column), 'g', 17)));
        }
    }

    void usedRowCount_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rows");
        // Rows 3 to 7 hold values; a styled tail of 1048568 repeated rows follows.
        QTest::newRow("first table, from row 3, styled tail") << s("ornek.ods") << 5;
        QTest::newRow("table without values") << s("bos.ods") << 1;
        QTest::newRow("1904 system") << s("tarih1904.ods") << 3;
        QTest::newRow("two tables") << s("ikisayfa.ods") << 5;
    }

    void usedRowCount()
    {
        QFETCH(QString, name);
        QFETCH(int, rows);
        QCOMPARE(openWorkbook(fixture(name))->usedRowCount(), rows);
    }

    // Reading out of order, and counting rows between cell reads, must not lose the place.
    void readsInAnyOrder()
    {
        // Reading backwards after a later row, and reading row 900000, must give the same texts as
        // reading in order.
        auto workbook = openWorkbook(fixture(s("ornek.ods")));
        QCOMPARE(workbook->cellText(6, 1), s("son satır"));
        QCOMPARE(workbook->cellText(2, 2), s("12345678901"));
        QCOMPARE(workbook->usedRowCount(), 5);
        QCOMPARE(workbook->cellText(5, 1), s("aynı"));
        QCOMPARE(workbook->cellText(4, 1), s("aynı"));
        QCOMPARE(workbook->cellText(1, 1), s("Ad Soyad"));
        QCOMPARE(workbook->cellText(900000, 1), QString());
        QCOMPARE(workbook->cellText(3, 2), s("-42"));
    }

    void rejects_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QVERIFY(m_dir.isValid());
        QFile good(fixture(s("ornek.ods")));
        QVERIFY(good.open(QIODevice::ReadOnly));
        const QByteArray ods = good.readAll();
        QByteArray corrupt = ods;
        // Every fifth byte from offset 200 up to 200 bytes before the end is changed, while the
        // first and last 200 bytes stay as they were.
        for (int i = 200; i < corrupt.size() - 200; i += 5)
            corrupt[i] = char(0x5A ^ i);
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            // An 8x8 image saved as PNG gives a valid non-zip file.
            QImage(8, 8, QImage::Format_RGB32).save(&buffer, "PNG");
        }
        // Keeps only the first half of the good file.
        QTest::newRow("truncated") << s("kesik.ods") << ods.left(ods.size() / 2) << s("kesik.ods");
        QTest::newRow("corrupt entries") << s("bozuk.ods") << corrupt << s("bozuk.ods");
        QTest::newRow("text file") << s("metin.ods") << QByteArray("Ad;Soyad\nAli;Veli\n") << s("metin.ods");
        QTest::newRow("PNG picture") << s("resim.ods") << png << s("resim.ods");
        QTest::newRow("empty file") << s("bos-dosya.ods") << QByteArray() << s("bos-dosya.ods");
    }

    void rejects()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString path = m_dir.filePath(name);
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
        out.close();
        try {
            auto workbook = openWorkbook(path);
            const int rows = workbook->usedRowCount();
            // Reads up to 100 rows of 12 columns, because some damage shows only while the sheet
            // is streamed. Getting past the loop without an exception fails the test.
            for (int row = 1; row <= qMin(rows, 100); ++row) {
                for (int column = 1; column <= 12; ++column)
                    workbook->cellText(row, column);
            }
            QFAIL("no error");
        } catch (const OrvaError &error) {
            // The message must contain the file name.
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
    }

    // Zip files, written by Python's zipfile, whose parts are not a sound spreadsheet.
    void rejectsBadParts_data()
    {
        QTest::addColumn<QString>("mimetype");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("message");
        const QString spreadsheet = s("application/vnd.oasis.opendocument.spreadsheet");
        const QString head =
            s("<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
              "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
              "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
              "<office:body><office:spreadsheet>");
        const QString tail = s("</office:spreadsheet></office:body></office:document-content>");
        QTest::newRow("text document") << s("application/vnd.oasis.opendocument.text") << head + tail
                                       << s("OpenDocument hesap tablosu değil");
        QTest::newRow("no table") << spreadsheet << head + tail << s("tablo yok");
        QTest::newRow("broken before the table")
            << spreadsheet << s("<office:document-content><office:body>") << s("content.xml bölümü bozuk");
        QTest::newRow("broken inside a row")
            << spreadsheet
            << head + s("<table:table table:name=\"A\"><table:table-row><table:table-cell office:value-type=")
            << s("content.xml bölümü bozuk");
    }

    void rejectsBadParts()
    {
        QFETCH(QString, mimetype);
        QFETCH(QString, content);
        QFETCH(QString, message);
        QVERIFY(m_dir.isValid());
        const QString path = m_dir.filePath(s("parcalar.ods"));
        QProcess python;
        // The script writes only mimetype and content.xml, taking the path, the mimetype and the
        // content as its arguments.
        python.start(s("/usr/bin/python3"),
                     {s("-c"),
                      s("import sys, zipfile\n"
                        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                        "    z.writestr('mimetype', sys.argv[2])\n"
                        "    z.writestr('content.xml', sys.argv[3])\n"),
                      path, mimetype, content});
        // Waits up to 30 seconds for python3 and requires it to exit with 0.
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        try {
            auto workbook = openWorkbook(path);
            workbook->usedRowCount();
            workbook->cellText(1, 1);
            QFAIL("no error");
        } catch (const OrvaError &error) {
            // The message must name the file and the expected cause together.
            QVERIFY2(error.message().contains(s("parcalar.ods")) && error.message().contains(message),
                     qPrintable(error.message()));
        }
    }

    // Writes an .ods whose first table holds ROWS (table:table-row elements).
    QString writeTable(const QString &name, const QByteArray &rows, const QByteArray &manifest = {})
    {
        const QString path = m_dir.filePath(name);
        // The table declares three repeated columns. The manifest part is added only when it is
        // not empty.
        QList<QPair<QString, QByteArray>> parts = {
            {s("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
            {s("content.xml"),
             "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
             "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
             "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
             "<table:table table:name=\"A\"><table:table-column table:number-columns-repeated=\"3\"/>"
                 + rows + "</table:table></office:spreadsheet></office:body></office:document-content>"}};
        if (!manifest.isEmpty())
            parts.append({s("META-INF/manifest.xml"), manifest});
        // Returns an empty path when the zip could not be written.
        return writeZip(path, parts) ? path : QString();
    }

    // Repeat counts are numbers from the file: near the largest integer they neither wrap nor
    // expand, and a sheet ends where the spreadsheet application's ends.
    void repeatCountsStayWithinTheSheet_data()
    {
        const QByteArray one = "<table:table-cell office:value-type=\"float\" office:value=\"1\"/>";
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<int>("usedRows");
        QTest::addColumn<QString>("lastRowText"); // column A of row 1,048,576
        // 9223372036854775807 is the largest 64-bit value. The value cell lies past the last
        // column, so only 1 used row is expected and column A of the last row is empty.
        QTest::newRow("cells past the last column")
            << "<table:table-row table:number-rows-repeated=\"9223372036854775807\"><table:table-cell "
               "table:number-columns-repeated=\"9223372036854775807\"/>"
                + one + "</table:table-row>"
            << 1 << QString();
        // 2^31 repeats are cut at row 1,048,576, and every row up to it holds "1".
        QTest::newRow("2^31 rows") << "<table:table-row table:number-rows-repeated=\"2147483648\">" + one
                + "</table:table-row>"
                                   << 1048576 << s("1");
        // A count too large for any integer type still fills the sheet to its last row.
        QTest::newRow("a count past every integer") << "<table:table-row>" + one
                + "</table:table-row><table:table-row table:number-rows-repeated=\""
                  "99999999999999999999999\">"
                + one
                + "</table:table-row>" << 1048576 << s("1");
        // 1,048,576 empty rows fill the sheet, so the following row falls outside it and 1 used
        // row is expected, as for the table without values.
        QTest::newRow("rows after the sheet's end")
            << "<table:table-row table:number-rows-repeated=\"1048576\"/><table:table-row>" + one + "</table:table-row>"
            << 1 << QString();
    }
    void repeatCountsStayWithinTheSheet()
    {
        QFETCH(QByteArray, rows);
        QFETCH(int, usedRows);
        QFETCH(QString, lastRowText);
        const QString path = writeTable(s("tekrar.ods"), rows);
        QVERIFY(!path.isEmpty());
        auto workbook = openWorkbook(path);
        QCOMPARE(workbook->usedRowCount(), usedRows);
        QCOMPARE(workbook->cellText(1048576, 1), lastRowText);
        // Row 1,048,577 and column 16,385 are one past the sheet's end and must throw.
        QVERIFY_THROWS_EXCEPTION(OrvaError, workbook->cell(1048577, 1));
        QVERIFY_THROWS_EXCEPTION(OrvaError, workbook->cell(1, 16385));
    }

    // Thousands of formatted rows without values between trainees: read in one pass.
    void formattedRowsAreReadInOnePass()
    {
        QByteArray rows;
        for (int i = 0; i < 30; ++i)
            rows += "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>K" + QByteArray::number(i)
                + "</text:p></table:table-cell></table:table-row><table:table-row table:style-name=\"ro1\" "
                  "table:number-rows-repeated=\"3\"><table:table-cell table:style-name=\"ce1\" "
                  "table:number-columns-repeated=\"13\"/></table:table-row>";
        // 30 blocks of one text row and three styled rows make 120 rows. The last text row is 4 *
        // 29 + 1 = 117, which is the expected used row count, since the styled rows and the styled
        // tail hold no values.
        rows += "<table:table-row table:number-rows-repeated=\"1048000\"><table:table-cell table:style-name=\"ce1\"/>"
                "</table:table-row>";
        const QString path = writeTable(s("bicimli.ods"), rows);
        auto workbook = openWorkbook(path);
        QCOMPARE(workbook->usedRowCount(), 117);
        // Counts sheet readers from here on: reading 5000 rows by 13 columns in row order must
        // open exactly one more.
        const int opened = Workbook::sheetReadersOpened();
        for (int row = 1; row <= 5000; ++row)
            for (int column = 1; column <= 13; ++column)
                workbook->cellText(row, column);
        QCOMPARE(Workbook::sheetReadersOpened() - opened, 1);
        QCOMPARE(workbook->cellText(117, 1), s("K29"));
    }

    // The spaces a text:s stands for are capped per cell, however many such elements it holds.
    void spacesAreCappedPerCell()
    {
        QByteArray cell = "<table:table-cell office:value-type=\"string\"><text:p>a";
        for (int i = 0; i < 500; ++i)
            cell += "<text:s text:c=\"10000\"/>";
        cell += "b</text:p></table:table-cell>";
        const QString path = writeTable(s("bosluk.ods"), "<table:table-row>" + cell + "</table:table-row>");
        const QString text = openWorkbook(path)->cellText(1, 1);
        // 500 elements of 10000 spaces would be 5,000,000. The cap leaves 10000 spaces, plus "a"
        // and "b", which makes 10002 characters.
        QCOMPARE(text.size(), 10002);
        QVERIFY(text.startsWith(u'a') && text.endsWith(u'b'));
    }

    // A password-protected file keeps its parts' names, but their content is no XML.
    void passwordProtected()
    {
        // Only the manifest marks content.xml as encrypted, and opening alone must already throw,
        // with a message that names the file.
        const QString path =
            writeTable(s("parolali.ods"), "",
                       "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                       "<manifest:file-entry manifest:full-path=\"content.xml\"><manifest:encryption-data "
                       "manifest:checksum-type=\"SHA1/1K\"/></manifest:file-entry></manifest:manifest>");
        try {
            openWorkbook(path);
            QFAIL("opened");
        } catch (const OrvaError &error) {
            QVERIFY2(error.message().contains(s("parola ile korunuyor")) && error.message().contains(s("parolali.ods")),
                     qPrintable(error.message()));
        }
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication.
QTEST_GUILESS_MAIN(TestOdsWorkbook)
#include "tst_odsworkbook.moc"
