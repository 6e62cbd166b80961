// The whole import, workbook file to filled trainee table, for course lists of growing size
// and for the shapes real workbooks take: no <dimension>, inline or shared strings, a class
// list on a template bordered far below its last trainee or whose dimension ends at the
// sheet's last row, the largest sheet a spreadsheet holds.
// Run: build/benchmarks/bench_import. The counter peakMB is the process's peak memory during the
// import, without what writing the fixture took; MB is the workbook's size.
//
// build/benchmarks/bench_import --write-files DIR writes every shape into DIR, with a mapping
// file kurs.ini, to time `orvakimlik-batch import` as a whole process against unzipping the same
// sheet (see README, "Benchmarks").

#include "BenchmarkSupport.h"
#include "ColumnMapping.h"
#include "SpreadsheetImport.h"
#include "TraineeGrid.h"
#include "TraineeTable.h"
#include "XlsxFixture.h"
#include "ZipFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir &temporaryFolder()
{
    static QTemporaryDir dir;
    return dir;
}

QString &folderPath()
{
    static QString path = temporaryFolder().path();
    return path;
}

QString filePath(const QString &name)
{
    return QDir(folderPath()).filePath(name);
}

QString mappingPath()
{
    const QString path = filePath(ColumnMapping::fileName());
    if (!QFile::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("[EXCEL_COLOUMS]\nStartLine=2\nColoum1=A\nColoum2=B\nColoum3=C\nColoum4=D\nColoum5=E\n"
                   "Coloum6=F\nColoum7=G\nColoum8=H\nColoum9=I\nColoum10=J\nColoum11=K\nColoum12=L\nColoum13=M\n"
                   "EK1=0\nEK2=0\nEK3=0\nEK4=0\n");
    }
    return path;
}

// One trainee's 13 cells in row ROW, as a centre's workbook has them.
void writeTrainee(XlsxFixture &book, lxw_worksheet *sheet, int row, int i)
{
    XlsxFixture::text(sheet, row, 1, QStringLiteral("Temel İlk Yardım Eğitimi"));
    book.date(sheet, row, 2, 2026, 11, 16);
    book.date(sheet, row, 3, 2026, 11, 18);
    book.identity(sheet, row, 4, 10000000000.0 + i);
    XlsxFixture::text(sheet, row, 5, QStringLiteral("KURSİYER %1 ÖZTÜRK").arg(i));
    XlsxFixture::text(sheet, row, 6, QStringLiteral("2026-06-%1").arg(i));
    book.date(sheet, row, 7, 2026, 11, 20);
    book.date(sheet, row, 8, 2029, 11, 20);
    XlsxFixture::text(sheet, row, 9, QStringLiteral("https://dogrula.example/%1").arg(i));
    for (int column = 10; column <= 13; ++column)
        XlsxFixture::text(sheet, row, column, QStringLiteral("Ek %1-%2").arg(column).arg(i % 50));
}

void writeHeader(lxw_worksheet *sheet)
{
    for (int column = 1; column <= 13; ++column)
        XlsxFixture::text(sheet, 1, column, QStringLiteral("Başlık %1").arg(column));
}

// A course list of ROWS trainees in 13 columns: shared strings unless INLINESTRINGS; without
// its <dimension> element when not DIMENSION, as streaming writers leave it out.
QString xlsxCourse(int rows, bool inlineStrings = false, bool dimension = true)
{
    const QString path = filePath(QStringLiteral("kurs-%1%2%3.xlsx")
                                      .arg(rows)
                                      .arg(inlineStrings ? QStringLiteral("-inline") : QStringLiteral("-shared"))
                                      .arg(dimension ? QString() : QStringLiteral("-boyutsuz")));
    if (QFile::exists(path))
        return path;
    {
        XlsxFixture book(path, inlineStrings);
        lxw_worksheet *sheet = book.sheet("Liste");
        writeHeader(sheet);
        for (int i = 0; i < rows; ++i)
            writeTrainee(book, sheet, i + 2, i);
        book.close();
    }
    if (!dimension && !rewriteZipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml"), [](QByteArray xml) {
            const qsizetype start = xml.indexOf("<dimension ");
            return start < 0 ? xml : xml.remove(start, xml.indexOf("/>", start) + 2 - start);
        }))
        qFatal("could not write %s", qPrintable(path));
    return path;
}

// A class list of 30 trainees on a template whose borders run to row BORDEREDTO in all 13
// columns; with BOTTOMONLY, only the three rows at BORDEREDTO and above it carry them, so the
// sheet's dimension ends there and little else does.
QString classList(int borderedTo, bool bottomOnly)
{
    const QString path = filePath(QStringLiteral("sinif-30-cerceve-%1.xlsx").arg(borderedTo));
    if (QFile::exists(path))
        return path;
    XlsxFixture book(path);
    lxw_worksheet *sheet = book.sheet("Liste");
    lxw_format *border = book.format("General");
    format_set_border(border, LXW_BORDER_THIN);
    for (int row = bottomOnly ? borderedTo - 2 : 32; row <= borderedTo; ++row)
        for (int column = 1; column <= 13; ++column)
            worksheet_write_blank(sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), border);
    writeHeader(sheet);
    for (int i = 0; i < 30; ++i)
        writeTrainee(book, sheet, i + 2, i);
    book.close();
    return path;
}

// An OpenDocument sheet whose one trainee row stands for ROWS rows (number-rows-repeated).
QString repeatedOds(int rows)
{
    const QString path = filePath(QStringLiteral("kurs-%1-tekrar.ods").arg(rows));
    if (QFile::exists(path))
        return path;
    QByteArray cells;
    for (int column = 1; column <= 13; ++column) {
        if (column == 2 || column == 3 || column == 7 || column == 8)
            cells += "<table:table-cell office:value-type=\"date\" office:date-value=\"2026-11-16\"><text:p>16.11.2026"
                     "</text:p></table:table-cell>";
        else if (column == 4)
            cells += "<table:table-cell office:value-type=\"float\" office:value=\"10000000000\"><text:p>10000000000"
                     "</text:p></table:table-cell>";
        else
            cells += "<table:table-cell office:value-type=\"string\"><text:p>Sütun " + QByteArray::number(column)
                + "</text:p></table:table-cell>";
    }
    const QByteArray content =
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
        "<table:table table:name=\"Liste\"><table:table-row table:number-rows-repeated=\""
        + QByteArray::number(rows) + "\">" + cells
        + "</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>";
    if (!writeZip(path,
                  {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                   {QStringLiteral("content.xml"), content}}))
        qFatal("could not write %s", qPrintable(path));
    return path;
}

// The same course list written by a real writer of the older formats: xlwt for .xls, odfpy
// for .ods (benchmarks/make_course.py, run with the system Python that has both).
QString writtenCourse(const QString &extension, int rows)
{
    const QString path = filePath(QStringLiteral("kurs-%1.%2").arg(rows).arg(extension));
    if (QFile::exists(path))
        return path;
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    writer.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(ORVA_BENCHMARK_DIR "/make_course.py"), path, QString::number(rows)});
    if (!writer.waitForFinished(-1) || writer.exitCode() != 0)
        qFatal("benchmarks/make_course.py could not write %s", qPrintable(path));
    return path;
}

void importRows(benchmark::State &state, const QString &workbook, int expectedRows)
{
    const QString mapping = mappingPath();
    resetPeakMemory();
    TraineeTable table;
    for (auto _ : state) {
        SpreadsheetImport::run(table, workbook, mapping, {});
        benchmark::DoNotOptimize(table.rowCount());
    }
    if (table.rowCount() != expectedRows)
        state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * expectedRows);
    state.counters["MB"] = double(QFile(workbook).size()) / 1e6;
    state.counters["peakMB"] = peakMegabytes();
}

void Xlsx(benchmark::State &state)
{
    importRows(state, xlsxCourse(int(state.range(0))), int(state.range(0)));
}
BENCHMARK(Xlsx)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// 100,000 trainees: shared (0) or inline (1) strings, with (1) or without (0) a dimension.
void XlsxShapes(benchmark::State &state)
{
    importRows(state, xlsxCourse(100000, state.range(0) != 0, state.range(1) != 0), 100000);
}
BENCHMARK(XlsxShapes)->Args({0, 0})->Args({1, 1})->Args({1, 0})->Unit(benchmark::kMillisecond);

// 30 trainees on a template bordered to row 5,000, and one whose dimension ends at the last row.
void ClassList(benchmark::State &state)
{
    importRows(state, classList(int(state.range(0)), state.range(0) > 5000), 30);
}
BENCHMARK(ClassList)->Arg(5000)->Arg(1048576)->Unit(benchmark::kMillisecond);

void Xls(benchmark::State &state)
{
    importRows(state, writtenCourse(QStringLiteral("xls"), int(state.range(0))), int(state.range(0)));
}
BENCHMARK(Xls)->Arg(10000)->Arg(65534)->Unit(benchmark::kMillisecond);

void Ods(benchmark::State &state)
{
    importRows(state, writtenCourse(QStringLiteral("ods"), int(state.range(0))), int(state.range(0)));
}
BENCHMARK(Ods)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The import as the window runs it: the grid shows every row as it arrives.
void XlsxIntoGrid(benchmark::State &state)
{
    const QString path = xlsxCourse(int(state.range(0)));
    TraineeTable table;
    TraineeGrid grid(&table);
    grid.resize(1000, 500);
    grid.show();
    for (auto _ : state) {
        SpreadsheetImport::run(table, path, mappingPath(), {});
        QCoreApplication::processEvents(); // the repaint after the import
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(XlsxIntoGrid)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The reading alone: the sheet's rows, each cell converted as the import converts it, no table.
void XlsxCellsOnly(benchmark::State &state)
{
    const QString path = xlsxCourse(int(state.range(0)));
    for (auto _ : state) {
        const auto book = openWorkbook(path);
        const auto rows = book->rows(Workbook::Sheet::Active);
        SheetRow row;
        while (rows->next(row))
            for (int column = 1; column <= 13; ++column)
                benchmark::DoNotOptimize(CellConversion::toText(row.cell(column)));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(XlsxCellsOnly)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every shape as a file in DIR, for timing the batch tool as a whole process.
void writeFiles(const QString &dir)
{
    QDir().mkpath(dir);
    folderPath() = dir;
    xlsxCourse(100000, false, true);
    xlsxCourse(100000, false, false);
    xlsxCourse(100000, true, true);
    xlsxCourse(100000, true, false);
    classList(5000, false);
    classList(1048576, true);
    writtenCourse(QStringLiteral("xls"), 65534);
    writtenCourse(QStringLiteral("ods"), 100000);
    xlsxCourse(1048575, true, true);
    repeatedOds(1048576);
    QFile::copy(mappingPath(), QDir(dir).filePath(QStringLiteral("kurs.ini")));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--write-files") == 0) {
        QCoreApplication app(argc, argv);
        writeFiles(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    return runBenchmarks<QApplication>(argc, argv);
}
