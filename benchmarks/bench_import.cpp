// The whole import, workbook file to filled trainee table, for course lists of growing size.
// Run: build/benchmarks/bench_import. The counter peakMB is the process's peak memory during the
// import, without what writing the fixture took; MB is the workbook's size.

#include "BenchmarkSupport.h"
#include "ColumnMapping.h"
#include "SpreadsheetImport.h"
#include "TraineeGrid.h"
#include "TraineeTable.h"
#include "XlsxFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>


namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString mappingPath()
{
    const QString path = folder().filePath(ColumnMapping::fileName());
    if (!QFile::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("[EXCEL_COLOUMS]\nStartLine=2\nColoum1=A\nColoum2=B\nColoum3=C\nColoum4=D\nColoum5=E\n"
                   "Coloum6=F\nColoum7=G\nColoum8=H\nColoum9=I\nColoum10=J\nColoum11=K\nColoum12=L\nColoum13=M\n"
                   "EK1=0\nEK2=0\nEK3=0\nEK4=0\n");
    }
    return path;
}

// A course list of ROWS trainees in 13 columns, as a centre's workbook has them.
QString xlsxCourse(int rows)
{
    const QString path = folder().filePath(QStringLiteral("kurs-%1.xlsx").arg(rows));
    if (QFile::exists(path))
        return path;
    XlsxFixture book(path);
    lxw_worksheet *sheet = book.sheet("Liste");
    for (int column = 1; column <= 13; ++column)
        XlsxFixture::text(sheet, 1, column, QStringLiteral("Başlık %1").arg(column));
    for (int i = 0; i < rows; ++i) {
        const int row = i + 2;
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
    book.close();
    return path;
}

// The same course list written by a real writer of the older formats: xlwt for .xls, odfpy
// for .ods (benchmarks/make_course.py, run with the system Python that has both).
QString writtenCourse(const QString &extension, int rows)
{
    const QString path = folder().filePath(QStringLiteral("kurs-%1.%2").arg(rows).arg(extension));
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

void importRows(benchmark::State &state, const QString &workbook)
{
    const QString mapping = mappingPath();
    resetPeakMemory();
    TraineeTable table;
    for (auto _ : state) {
        SpreadsheetImport::run(table, workbook, mapping, {});
        benchmark::DoNotOptimize(table.rowCount());
    }
    if (table.rowCount() != state.range(0))
        state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["MB"] = double(QFile(workbook).size()) / 1e6;
    state.counters["peakMB"] = peakMegabytes();
}

void Xlsx(benchmark::State &state)
{
    importRows(state, xlsxCourse(int(state.range(0))));
}
BENCHMARK(Xlsx)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void Xls(benchmark::State &state)
{
    importRows(state, writtenCourse(QStringLiteral("xls"), int(state.range(0))));
}
BENCHMARK(Xls)->Arg(10000)->Unit(benchmark::kMillisecond);

void Ods(benchmark::State &state)
{
    importRows(state, writtenCourse(QStringLiteral("ods"), int(state.range(0))));
}
BENCHMARK(Ods)->Arg(10000)->Unit(benchmark::kMillisecond);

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

// The reading alone: every cell of every row as the import asks for it, no table.
void XlsxCellsOnly(benchmark::State &state)
{
    const QString path = xlsxCourse(int(state.range(0)));
    for (auto _ : state) {
        const auto book = openWorkbook(path);
        const int rows = book->usedRowCount();
        for (int row = 2; row <= rows; ++row)
            for (int column = 1; column <= 13; ++column)
                benchmark::DoNotOptimize(column == 2 || column == 3 || column == 7 || column == 8
                                             ? QString::number(book->cellNumber(row, column))
                                             : book->cellText(row, column));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(XlsxCellsOnly)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
