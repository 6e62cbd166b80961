/*
 * Tests the .xls reader behind openWorkbook: each slot opens a workbook and checks cell types,
 * display texts, numbers, used row counts or the OrvaError it raises. Workbooks come from three
 * places. A Python script run once in initTestCase writes some into a temporary directory. Others
 * sit in the source tree or in a shared fixture directory, and rows that need a missing shared
 * file skip. The rest are streams built in memory with the Biff helpers and written as compound
 * files. The reader's rows and columns start at 1 while the Biff helpers start at 0, so a cell
 * written at (r, c) is read at (r + 1, c + 1).
 */
#include "BiffFixture.h"
#include "OrvaError.h"
#include "Workbook.h"

#include <QFile>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The .xls reader against workbooks written by xlwt (made at test time), by LibreOffice and
// by Excel itself.
static QString s(const char *text)
{
    // Every non-ASCII expected text passes through here, which reads the literal's bytes as UTF-8.
    return QString::fromUtf8(text);
}

class TestXlsWorkbook : public QObject
{
    Q_OBJECT

private:
    // Holds the generated fixtures and every file the slots write; it lives as long as the test
    // object, so files made in initTestCase stay available to all later slots, and names such as
    // hasarli.xls and akis.xls are overwritten run after run.
    QTemporaryDir m_dir;

    QString file(const QString &name) const { return m_dir.filePath(name); }
    // The macro is pasted into the literal, so the path is fixed at build time; tests that use
    // these files skip when one is missing.
    static QString shared(const QString &name)
    {
        return QStringLiteral(ORVA_SOURCE_DIR "/../shared/fixtures/workbooks/") + name;
    }
    // Expected texts of fractional numbers follow the system locale: with a comma as decimal
    // point, 1234.5 becomes 1234,5.
    static QString decimal(const QString &text)
    {
        return QString(text).replace(u'.', QLocale::system().decimalPoint());
    }

private Q_SLOTS:
    // Runs the fixture script with the temporary directory as its argument; a run over 60 seconds
    // or a nonzero exit fails initialisation, the latter with the script's standard error as
    // message.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(ORVA_SOURCE_DIR "/workbooks/tests/fixtures/make_xls_fixtures.py"), m_dir.path()});
        QVERIFY(python.waitForFinished(60000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    }

    void cells_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        // The expected type is kept as an int and compared as an int; the number column is checked
        // only for types other than Text and Error, and an Empty cell's text is the empty string.
        const int empty = int(CellValue::Type::Empty), number = int(CellValue::Type::Number),
                  text = int(CellValue::Type::Text), boolean = int(CellValue::Type::Boolean),
                  error = int(CellValue::Type::Error);
        const QString k = QStringLiteral("kursiyerler.xls");
        // The active sheet is the second one, "Kursiyerler".
        QTest::newRow("header of the active sheet") << k << 1 << 1 << text << s("Ad Soyad") << 0.0;
        QTest::newRow("Turkish letters") << k << 2 << 1 << text << s("ÇAĞRI ÖZTÜRK ığüşöç İĞÜŞÖÇ") << 0.0;
        QTest::newRow("identity number as number") << k << 2 << 2 << number << s("12345678901") << 12345678901.0;
        QTest::newRow("date") << k << 2 << 3 << number << s("05.03.2024") << 45356.0;
        // Dates are serial day numbers shown as dd.mm.yyyy with any time after them: 14:30 is 14.5
        // / 24 of a day, so 07.03.2024 14:30:00 is about 45358.6042.
        QTest::newRow("date with time") << k << 2 << 4 << number << s("07.03.2024 14:30:00") << 45358 + 14.5 / 24;
        QTest::newRow("custom date format") << k << 2 << 5 << number << s("29.02.2024") << 45351.0;
        // A time without a date is a fraction of day zero, shown as 30.12.1899: 9:15:30 is 33330 /
        // 86400, about 0.38576.
        QTest::newRow("time") << k << 2 << 6 << number << s("30.12.1899 09:15:30")
                              << (9 * 3600 + 15 * 60 + 30) / 86400.0;
        QTest::newRow("currency format is no date") << k << 2 << 7 << number << decimal(s("1234.5")) << 1234.5;
        // A boolean reads as -1 for true and 0 for false, while its text is True or False.
        QTest::newRow("true") << k << 2 << 8 << boolean << s("True") << -1.0;
        QTest::newRow("error value") << k << 2 << 11 << error << s("#DIV/0!") << 0.0;
        QTest::newRow("line break in text") << k << 3 << 1 << text << s("Ayşe\nYılmaz") << 0.0;
        QTest::newRow("negative whole number") << k << 3 << 2 << number << s("-42") << -42.0;
        QTest::newRow("fraction") << k << 3 << 3 << number << decimal(s("0.25")) << 0.25;
        QTest::newRow("small number without exponent") << k << 3 << 4 << number << decimal(s("0.0000001")) << 1e-7;
        QTest::newRow("false") << k << 3 << 8 << boolean << s("False") << 0.0;
        QTest::newRow("row without cells") << k << 5 << 1 << empty << s("") << 0.0;
        QTest::newRow("row after a gap") << k << 6 << 1 << text << s("son satır") << 0.0;
        // Cells beyond the sheet read as Empty rather than failing, here at row 70000 and at
        // column 200.
        QTest::newRow("below the last row") << k << 70000 << 1 << empty << s("") << 0.0;
        QTest::newRow("right of the last column") << k << 2 << 200 << empty << s("") << 0.0;
        const QString t = QStringLiteral("tarih1904.xls");
        // In the 1904 file 05.03.2024 still gives 45356, so its serials come out in the 1900
        // system: that system's first day at noon is 1462.5.
        QTest::newRow("1904 system date") << t << 1 << 1 << number << s("05.03.2024") << 45356.0;
        QTest::newRow("1904 system first day") << t << 2 << 1 << number << s("01.01.1904 12:00:00") << 1462.5;
        QTest::newRow("1904 system plain number") << t << 3 << 1 << number << s("100") << 100.0;
        // Written by LibreOffice: formulas with their results.
        const QString f = s(ORVA_SOURCE_DIR "/workbooks/tests/fixtures/formul.xls");
        QTest::newRow("formula number result") << f << 1 << 1 << number << s("5") << 5.0;
        QTest::newRow("formula error result") << f << 1 << 3 << error << s("#DIV/0!") << 0.0;
        QTest::newRow("formula date result") << f << 1 << 5 << number << s("05.03.2024") << 45356.0;
        // A formula whose result is an empty text reads as Empty, not as Text.
        QTest::newRow("formula empty text result") << f << 1 << 6 << empty << s("") << 0.0;
        QTest::newRow("cell after formulas") << f << 1 << 7 << number << s("7") << 7.0;
        // Written by Excel.
        QTest::newRow("Excel: date") << shared(s("xlrd-Formate.xls")) << 1 << 2 << number << s("03.07.1907") << 2741.0;
        QTest::newRow("Excel: German letters") << shared(s("xlrd-Formate.xls")) << 2 << 1 << text << s("Äcker") << 0.0;
        QTest::newRow("Excel: time") << shared(s("xlrd-Formate.xls")) << 4 << 2 << number << s("30.12.1899 06:34:00")
                                     << (6 * 60 + 34) / 1440.0;
        QTest::newRow("Excel: decimals") << shared(s("xlrd-profiles.xls")) << 2 << 3 << number
                                         << decimal(s("265.21206")) << 265.21206;
        const QString n = shared(s("xlrd-namesdemo.xls")); // its active sheet is the third
        QTest::newRow("Excel: formula true") << n << 17 << 1 << boolean << s("True") << -1.0;
        QTest::newRow("Excel: formula false") << n << 18 << 1 << boolean << s("False") << 0.0;
        QTest::newRow("Excel: formula text") << n << 23 << 1 << text << s("ascii") << 0.0;
        QTest::newRow("Excel: formula digits as text") << n << 23 << 3 << text << s("123456") << 0.0;
        QTest::newRow("Excel: formula empty text") << n << 24 << 1 << empty << s("") << 0.0;
        QTest::newRow("Excel: formula Greek text") << n << 25 << 1 << text << s("αβγδε") << 0.0;
        QTest::newRow("Excel: formula date") << n << 26 << 1 << number << s("07.12.2006") << 39058.0;
        QTest::newRow("Excel: numbers of one record") << n << 10 << 6 << number << s("512") << 512.0;
        // A cell past a short row's end is Empty, and a gap inside a row leaves the cells after it
        // in their columns.
        QTest::newRow("Excel: ragged short row") << shared(s("xlrd-ragged.xls")) << 3 << 2 << empty << s("") << 0.0;
        QTest::newRow("Excel: ragged long row") << shared(s("xlrd-ragged.xls")) << 4 << 4 << text << s("j") << 0.0;
        QTest::newRow("Excel: gap in a row") << shared(s("xlrd-ragged.xls")) << 5 << 4 << text << s("l") << 0.0;
    }

    void cells()
    {
        QFETCH(QString, name);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(double, number);
        // A name with a slash is a full path into the source tree or the shared fixtures; any
        // other is a generated file in the temporary directory.
        const QString path = name.contains(u'/') ? name : file(name);
        if (!QFile::exists(path))
            QSKIP(qPrintable(
                QStringLiteral("%1 yok: paylaşılan örnek çalışma kitapları bu makinede bulunmuyor.").arg(path)));
        auto workbook = openWorkbook(path);
        const CellValue value = workbook->cell(row, column);
        QCOMPARE(int(value.type), type);
        QCOMPARE(workbook->cellText(row, column), text);
        // Text and Error cells carry no number to check; for the others a difference under 1e-9
        // passes, and a failure prints the read number with 17 significant digits.
        if (value.type != CellValue::Type::Text && value.type != CellValue::Type::Error) {
            QVERIFY2(qAbs(workbook->cellNumber(row, column) - number) < 1e-9,
                     qPrintable(QString::number(workbook->cellNumber(row, column), 'g', 17)));
        }
    }

    void usedRowCount_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rows");
        // The count comes from the first sheet even when another is active: values from row 3 to
        // row 7 give 5, and a sheet without cells still counts 1.
        QTest::newRow("first sheet from row 3 to 7, not the active one") << s("kursiyerler.xls") << 5;
        QTest::newRow("sheet without cells") << s("bos.xls") << 1;
        QTest::newRow("1904 system") << s("tarih1904.xls") << 3;
        QTest::newRow("many rows") << s("metinler.xls") << 3000;
        QTest::newRow("Excel: formats") << shared(s("xlrd-Formate.xls")) << 10;
        QTest::newRow("Excel: ragged") << shared(s("xlrd-ragged.xls")) << 5;
        QTest::newRow("Excel: several sheets") << shared(s("xlrd-profiles.xls")) << 15;
    }

    void usedRowCount()
    {
        QFETCH(QString, name);
        QFETCH(int, rows);
        const QString path = name.contains(u'/') ? name : file(name);
        if (!QFile::exists(path))
            QSKIP(qPrintable(
                QStringLiteral("%1 yok: paylaşılan örnek çalışma kitapları bu makinede bulunmuyor.").arg(path)));
        // Each row opens its own workbook, so no earlier read can touch the count.
        QCOMPARE(openWorkbook(path)->usedRowCount(), rows);
    }

    // Shared strings that continue over several records, some breaking between records in the
    // middle of their characters, in both the one-byte and the two-byte form.
    void sharedStringsAcrossRecords()
    {
        auto workbook = openWorkbook(file(QStringLiteral("metinler.xls")));
        // Row r holds "Kursiyer r " and a six-letter group repeated 1 + r % 7 times, Turkish
        // letters when r % 3 == 0: row 3 ends with ğüşıöç four times, row 4 with abcdef five
        // times; column 2 holds r.
        for (int row = 0; row < 3000; ++row) {
            const QString expected = QStringLiteral("Kursiyer %1 ").arg(row)
                + QString(row % 3 == 0 ? QStringLiteral("ğüşıöç") : QStringLiteral("abcdef")).repeated(1 + row % 7);
            QCOMPARE(workbook->cellText(row + 1, 1), expected);
            QCOMPARE(workbook->cellNumber(row + 1, 2), double(row));
        }
    }

    // A large shared string table split over records at string boundaries, cells that ask for
    // its strings in any order and many times, and a string whose characters begin in the
    // record after its header, behind a flags byte of their own (two-byte form).
    void sharedStringsInAnyOrder()
    {
        using namespace Biff;
        const int count = 10000;
        const auto text = [](int i) { return "m" + QByteArray::number(i); };
        // The first record opens with two 32-bit counts, the second being count + 1 for the split
        // string added below; each string is a 16-bit length, a zero flags byte for the one-byte
        // form and its characters, the first 5000 in the first record and the rest in the second.
        QByteArray first = u32(3 * 12000) + u32(count + 1), second;
        for (int i = 0; i < count; ++i)
            (i < count / 2 ? first : second) += u16(int(text(i).size())) + u8(0) + text(i);
        const QString split = QStringLiteral("ğüş");
        // The split string's header, 3 characters with flags 1 for the two-byte form, ends the
        // second record; its characters open the third record behind a flags byte of their own, as
        // 16-bit units.
        second += u16(int(split.size())) + u8(1);
        QByteArray wide = u8(1);
        for (const QChar c : split)
            wide += u16(c.unicode());
        const QByteArray globals = record(0x00FC, first) + record(0x003C, second) + record(0x003C, wide);
        QByteArray cells;
        // Column 0 asks for row * 7 % count, which jumps about (row 1 gives 7, row 1429 gives 3),
        // column 1 for index 0 every time, column 2 for 1 and 4097 in turn, both in the first
        // record, and column 3 for index count, the split string.
        for (int row = 0; row < 12000; ++row)
            cells += labelSst(row, 0, quint32(row * 7 % count)) + labelSst(row, 1, 0)
                + labelSst(row, 2, quint32(row % 2 * 4096 + 1)) + labelSst(row, 3, count);
        const QString path = file(QStringLiteral("paylasilan.xls"));
        QVERIFY(writeCompound(path, {{"Workbook", workbook(0x0600, globals, cells)}}));
        const auto book = openWorkbook(path);
        for (int row = 0; row < 12000; ++row) {
            QCOMPARE(book->cellText(row + 1, 1), QString::fromLatin1(text(row * 7 % count)));
            QCOMPARE(book->cellText(row + 1, 2), QStringLiteral("m0"));
            QCOMPARE(book->cellText(row + 1, 3), QString::fromLatin1(text(row % 2 * 4096 + 1)));
            QCOMPARE(book->cellText(row + 1, 4), split);
        }
    }

    // Reading out of order, and counting rows between cell reads, must not lose the place.
    void readsInAnyOrder()
    {
        // The row count comes from the first sheet and the cell reads from the active one, so
        // counting between reads switches sheets before the reads go back to earlier rows and to
        // row 6 again.
        auto workbook = openWorkbook(file(QStringLiteral("kursiyerler.xls")));
        QCOMPARE(workbook->cellText(6, 1), QStringLiteral("son satır"));
        QCOMPARE(workbook->cellText(2, 2), QStringLiteral("12345678901"));
        QCOMPARE(workbook->usedRowCount(), 5);
        QCOMPARE(workbook->cellText(3, 2), QStringLiteral("-42"));
        QCOMPARE(workbook->cellText(1, 1), QStringLiteral("Ad Soyad"));
        QCOMPARE(workbook->cellText(6, 1), QStringLiteral("son satır"));
    }

    // Damage to the records themselves (the compound file stays sound): every damaged byte
    // gives a clear error or a readable sheet, never a crash, a hang or a foreign exception.
    void damagedRecords()
    {
        // Each run damages one byte, every 11th from byte 512, past the compound file's header, up
        // to 3000 bytes further: at most 273 damaged copies, each opened, counted and read.
        QFile good(file(s("kursiyerler.xls")));
        QVERIFY(good.open(QIODevice::ReadOnly));
        const QByteArray xls = good.readAll();
        int errors = 0;
        for (int position = 512; position < 512 + 3000 && position < xls.size(); position += 11) {
            QByteArray damaged = xls;
            damaged[position] = char(0xFF);
            const QString path = file(s("hasarli.xls"));
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(damaged);
            out.close();
            try {
                auto workbook = openWorkbook(path);
                const int rows = workbook->usedRowCount();
                // At most 100 rows of 12 columns are read, which keeps a run short even when
                // damage inflates the row count.
                for (int row = 1; row <= qMin(rows, 100); ++row) {
                    for (int column = 1; column <= 12; ++column)
                        workbook->cellText(row, column);
                }
            } catch (const OrvaError &error) {
                // An error must name the damaged file; any other exception type fails at once with
                // the byte's position.
                QVERIFY2(error.message().contains(s("hasarli.xls")), qPrintable(error.message()));
                ++errors;
            } catch (...) {
                QFAIL(qPrintable(QStringLiteral("byte %1: an exception that is no OrvaError").arg(position)));
            }
        }
        QVERIFY(errors > 0); // the damage did reach the records
    }

    void activeSheetOfExcelWorkbook()
    {
        const QString path = shared(QStringLiteral("xlrd-namesdemo.xls"));
        if (!QFile::exists(path))
            QSKIP("paylaşılan örnek çalışma kitapları bu makinede bulunmuyor.");
        auto workbook = openWorkbook(path);
        QCOMPARE(workbook->usedRowCount(), 1); // the first sheet holds one row
        QCOMPARE(workbook->cellText(1, 2), QStringLiteral("Jan")); // the active sheet is another
        QCOMPARE(workbook->cellText(3, 1), QStringLiteral("Expenses"));
    }

    void rejects_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // empty: an existing file named NAME
        QTest::addColumn<QString>("message");
        // initTestCase runs before any data function, so the generated kursiyerler.xls can be read
        // here.
        QFile good(file(QStringLiteral("kursiyerler.xls")));
        QVERIFY(good.open(QIODevice::ReadOnly));
        const QByteArray xls = good.readAll();
        QByteArray corrupt = xls;
        // Every 7th byte past the 512-byte header gets a value made from its position, damaging
        // far more than the records alone.
        for (int i = 512; i < corrupt.size(); i += 7)
            corrupt[i] = char(0xA5 ^ i);
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            // A real 8 by 8 PNG, so the reader meets a valid file of another kind.
            QImage(8, 8, QImage::Format_RGB32).save(&buffer, "PNG");
        }
        // Each written file's expected message is its own name; the last row expects a phrase
        // instead.
        QTest::newRow("truncated") << s("kesik.xls") << xls.left(2000) << s("kesik.xls");
        QTest::newRow("half the stream") << s("yarim.xls") << xls.left(xls.size() / 2 + 100) << s("yarim.xls");
        QTest::newRow("corrupt compound file") << s("bozuk.xls") << corrupt << s("bozuk.xls");
        QTest::newRow("only the signature") << s("imza.xls") << xls.left(8) << s("imza.xls");
        QTest::newRow("text file") << s("metin.xls") << QByteArray("Ad;Soyad\nAli;Veli\n") << s("metin.xls");
        QTest::newRow("PNG picture") << s("resim.xls") << png << s("resim.xls");
        QTest::newRow("empty file") << s("bos-dosya.xls") << QByteArray() << s("bos-dosya.xls");
        QTest::newRow("password-protected xlsx")
            << shared(s("excelize-encryptSHA1.xlsx")) << QByteArray() << s("parola ile korunuyor");
    }

    void rejects()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QString path = name;
        if (!name.contains(u'/')) {
            path = file(name);
            // out is destroyed at the end of this block, which closes and flushes the file before
            // openWorkbook reads it; empty content gives an empty file.
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        } else if (!QFile::exists(path)) {
            QSKIP("paylaşılan örnek çalışma kitapları bu makinede bulunmuyor.");
        }
        try {
            // Opening, counting and reading every row: an error may come at any of them.
            auto workbook = openWorkbook(path);
            const int rows = workbook->usedRowCount();
            for (int row = 1; row <= qMin(rows, 100); ++row) {
                for (int column = 1; column <= 12; ++column)
                    workbook->cellText(row, column);
            }
            // Reaching here means no step raised, which fails the row; exceptions of other types
            // leave the slot as they are.
            QFAIL("no error");
        } catch (const OrvaError &error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
    }

    // Workbooks Excel opens that are no Excel 97 stream of the usual name: Excel 5.0/95 files
    // (strings in the workbook's code page, LABEL and RSTRING, their BOUNDSHEET and FORMAT
    // forms), stream names in other letter cases, a newer stream beside an older one, and
    // shared string tables whose header count disagrees with the strings that follow.
    void streamsExcelOpens_data()
    {
        using namespace Biff;
        using Streams = QList<QPair<QByteArray, QByteArray>>;
        QTest::addColumn<Streams>("streams");
        QTest::addColumn<QStringList>("texts"); // column A of rows 1, 2, …
        // "ŞİĞ çalış" and "Öğr" in Windows-1254; 05.03.2024 in a custom date format.
        const QByteArray turkish = "\xDE\xDD\xD0 \xE7"
                                   "al\xFD\xFE";
        // Code page 1254 comes first; then a format numbered 164 with the text dd.mm.yyyy, and two
        // records of which the second names format 164, so a cell using the second reads as a
        // date.
        const QByteArray globals95 = record(0x0042, u16(1254)) + record(0x041E, u16(164) + u8(10) + "dd.mm.yyyy")
            + record(0x00E0, u16(0) + u16(0) + QByteArray(12, '\0'))
            + record(0x00E0, u16(0) + u16(164) + QByteArray(12, '\0'));
        // The third argument of number picks one of those two records: 45356 with 1 reads as
        // 05.03.2024, 2.5 with 0 as a plain number.
        const QByteArray cells95 =
            label5(0, 0, 0, turkish) + rstring5(1, 0, "\xD6\xF0r") + number(2, 0, 1, 45356) + number(3, 0, 0, 2.5);
        const QByteArray book95 = workbook(0x0500, globals95, cells95);
        const QStringList texts95 = {QStringLiteral("ŞİĞ çalış"), QStringLiteral("Öğr"), QStringLiteral("05.03.2024"),
                                     decimal(QStringLiteral("2.5"))};
        QTest::newRow("Excel 95, code page 1254") << Streams {{"Book", book95}} << texts95;
        // The same bytes under BOOK: the stream name is matched whatever its letter case.
        QTest::newRow("BOOK in capitals") << Streams {{"BOOK", book95}} << texts95;
        // Without a code page record the byte 0xE9 still has to come out as é.
        QTest::newRow("Excel 95 without a code page")
            << Streams {{"Book", workbook(0x0500, {}, label5(0, 0, 0, "caf\xE9"))}}
            << QStringList {QStringLiteral("café")};
        const QByteArray book97 = workbook(0x0600, sst(1, {"yeni"}), labelSst(0, 0, 0));
        QTest::newRow("WORKBOOK in capitals") << Streams {{"WORKBOOK", book97}} << QStringList {QStringLiteral("yeni")};
        // With both streams present the Workbook stream wins: the cell reads yeni from it, not
        // eski from Book.
        QTest::newRow("Workbook beside Book")
            << Streams {{"Book", workbook(0x0500, {}, label5(0, 0, 0, "eski"))}, {"Workbook", book97}}
            << QStringList {QStringLiteral("yeni")};
        // The header counts 5 but two strings follow, and in the next row counts 1 with two
        // following; both read as the strings actually present.
        QTest::newRow("shared strings fewer than counted")
            << Streams {{"Workbook", workbook(0x0600, sst(5, {"bir", "iki"}), labelSst(0, 0, 0) + labelSst(1, 0, 1))}}
            << QStringList {QStringLiteral("bir"), QStringLiteral("iki")};
        QTest::newRow("shared strings more than counted")
            << Streams {{"Workbook", workbook(0x0600, sst(1, {"bir", "iki"}), labelSst(0, 0, 0) + labelSst(1, 0, 1))}}
            << QStringList {QStringLiteral("bir"), QStringLiteral("iki")};
    }
    void streamsExcelOpens()
    {
        using Streams = QList<QPair<QByteArray, QByteArray>>;
        QFETCH(Streams, streams);
        QFETCH(QStringList, texts);
        const QString path = file(QStringLiteral("akis.xls"));
        // Each row overwrites akis.xls with its own streams.
        QVERIFY(Biff::writeCompound(path, streams));
        const auto workbook = openWorkbook(path);
        // The used row count must match the expected texts exactly, so extra or missing rows fail.
        QCOMPARE(workbook->usedRowCount(), texts.size());
        for (int row = 1; row <= texts.size(); ++row)
            QCOMPARE(workbook->cellText(row, 1), texts[row - 1]);
    }

    // Excel 4.0 and older remain refused, with the way out.
    void olderThanExcel5IsRefused()
    {
        const QString path = file(QStringLiteral("eski.xls"));
        // A Book stream of one leading record and the end record; opening alone must throw, naming
        // Excel 4.0 and the file.
        QVERIFY(
            Biff::writeCompound(path, {{"Book", Biff::record(0x0409, Biff::u16(0) + Biff::u16(0x10)) + Biff::eof()}}));
        try {
            openWorkbook(path);
            QFAIL("opened");
        } catch (const OrvaError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("Excel 4.0"))
                         && error.message().contains(QLatin1String("eski.xls")),
                     qPrintable(error.message()));
        }
    }

    // Trainees each followed by a formatted blank row, and formatting down to row 5,000: the
    // used range ends at the last value, and reading every cell of every row opens the sheet
    // once.
    void blankAndFormattedRowsAreReadInOnePass()
    {
        using namespace Biff;
        QByteArray cells;
        for (int i = 0; i < 30; ++i) {
            // Values sit on 0-based rows 0, 2, … 58, each followed by 12 formatted blanks, and
            // blanks alone fill rows 60 to 4999; the last value, 0-based row 58, is 1-based row
            // 59, the expected count.
            cells += labelSst(2 * i, 0, 0) + number(2 * i, 1, 0, i);
            cells += mulBlank(2 * i + 1, 0, 12);
        }
        for (int row = 60; row < 5000; ++row)
            cells += mulBlank(row, 0, 12);
        const QString path = file(QStringLiteral("cerceveli.xls"));
        QVERIFY(writeCompound(path, {{"Workbook", workbook(0x0600, sst(1, {"Ad"}), cells)}}));
        const auto workbook = openWorkbook(path);
        QCOMPARE(workbook->usedRowCount(), 59);
        // The counter is read after usedRowCount, so only the 65000 cell reads below count; a
        // difference of 1 means they all shared one sheet reader, even past the formatting at
        // column 13 and row 5000.
        const int opened = Workbook::sheetReadersOpened();
        for (int row = 1; row <= 5000; ++row)
            for (int column = 1; column <= 13; ++column)
                workbook->cellText(row, column);
        QCOMPARE(Workbook::sheetReadersOpened() - opened, 1);
        // Row 59 holds trainee 29, written on 0-based row 58 with the number 29.
        QCOMPARE(workbook->cellNumber(59, 2), 29.0);
    }
};

// QtTest runs initTestCase before every other slot and data function, which the generated fixtures
// rely on.
QTEST_GUILESS_MAIN(TestXlsWorkbook)
#include "tst_xlsworkbook.moc"
