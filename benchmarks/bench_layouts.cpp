// The delivered standard layouts: reading a template file as the chooser does on a double-click,
// and printing a class of certificates or cards from it to PDF.
//   build/benchmarks/bench_layouts

#include "BenchmarkSupport.h"
#include "PdfExport.h"
#include "ReportDataset.h"
#include "ReportEngine.h"
#include "StandardLayouts.h"
#include "TemplateFile.h"
#include "TraineeTable.h"

#include <QDate>
#include <QFile>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

using Field = TraineeTable::Field;
using StandardLayouts::Layout;

// Joins the ORVA_PROGRAM_DIR path, fixed at build time, with the layout's file name. The benchmark
// therefore reads the same template file that the program folder holds.
QString layoutFile(Layout layout)
{
    return QStringLiteral(ORVA_PROGRAM_DIR "/") + StandardLayouts::fileName(layout);
}

// A class of trainees with one account row. It is built once per PrintToPdf run and fed to
// ReportEngine::prepare as the two datasets, trainees first.
struct Course
{
    TraineeTable table;
    // The dataset keeps a pointer to `table`. `table` must therefore stay declared above it, so
    // that it is constructed first.
    TraineeDataset trainees {&table};
    AccountDataset account;

    explicit Course(int count)
    {
        // Every row has SEC set to true and is numbered from 1. For example, i = 7 gives TC
        // "10000000007" and certificate number "34-2020-00007", padded to five digits.
        for (int i = 0; i < count; ++i)
            table.appendRow({{Field::SIRA, i + 1},
                             {Field::SEC, true},
                             {Field::RESIM, traineePhoto(i)},
                             {Field::TC, QString::number(10000000000LL + i)},
                             {Field::ISIM, QStringLiteral("KURSİYER ÖĞRENCİ %1").arg(i)},
                             {Field::SERTIFIKANO, QStringLiteral("34-2020-%1").arg(i, 5, 10, QLatin1Char('0'))},
                             {Field::EGITIMBASTAR, QDate(2020, 11, 5)},
                             {Field::EGITIMBITTAR, QDate(2020, 11, 7)},
                             {Field::VERTARIH, QDate(2020, 11, 5)},
                             {Field::GECTARIH, QDate(2023, 11, 5)},
                             {Field::DOGRULAMAKODU, QStringLiteral("https://dogrulama.example/belge/%1").arg(i)}});
        // The single account row holds the course name, the responsible director and the three
        // lines about the provincial health official.
        AccountRow row;
        row.setValue(QStringLiteral("KURS_ADI"), QStringLiteral("ORVA İLKYARDIM EĞİTİM MERKEZİ"));
        row.setValue(QStringLiteral("MESUL_MUDUR"), QStringLiteral("Dr. Mehmet YILMAZ"));
        row.setValue(QStringLiteral("IL_SAG_MUD1"), QStringLiteral("Uzm. Dr. Ayşe KAYA"));
        row.setValue(QStringLiteral("IL_SAG_MUD2"), QStringLiteral("İl Sağlık Müdürü"));
        row.setValue(QStringLiteral("IL_SAG_MUD3"), QStringLiteral("İSTANBUL"));
        account.setRow(row);
    }
};

// `range(0)` indexes `StandardLayouts::all()`. With DenseRange(0, 3) this needs at least four
// layouts in that list.
void LoadTemplate(benchmark::State &state)
{
    const Layout layout = StandardLayouts::all().at(int(state.range(0)));
    const QString path = layoutFile(layout);
    for (auto _ : state) {
        // A fresh template is made each iteration, so `load` always fills an empty one. Building
        // and destroying it are part of the time.
        ReportTemplate report;
        TemplateFile::load(report, path);
        benchmark::DoNotOptimize(report.pages.size());
    }
    state.SetLabel(StandardLayouts::fileName(layout).toStdString());
    // The file size is read after the timed loop. It is shown in decimal megabytes, for example
    // 2,500,000 bytes gives 2.5.
    state.counters["file_MB"] = QFile(path).size() / 1e6;
}

void PrintToPdf(benchmark::State &state)
{
    const Layout layout = StandardLayouts::all().at(int(state.range(0)));
    // The class and the template are built before the loop. Only preparing and writing the PDF are
    // timed.
    Course course(int(state.range(1)));
    ReportTemplate report;
    TemplateFile::load(report, layoutFile(layout));
    // Every iteration writes over the same file. The file is measured at the end and then removed.
    const QString path = QStringLiteral("/tmp/orva-bench-layouts.pdf");
    size_t pages = 0;
    for (auto _ : state) {
        const PreparedReport prepared = ReportEngine::prepare(report, {&course.trainees, &course.account});
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        PdfExport::write(prepared, file);
        file.close();
        // Kept from the last iteration, so the counter shows that run's page count.
        pages = prepared.pages.size();
    }
    state.SetLabel(StandardLayouts::fileName(layout).toStdString());
    state.counters["pages"] = double(pages);
    state.counters["pdf_MB"] = QFile(path).size() / 1e6;
    state.counters["peak_MB"] = peakMegabytes();
    QFile::remove(path);
}

} // namespace

// Runs layouts 0, 1, 2 and 3 in turn.
BENCHMARK(LoadTemplate)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
// A class of 25: five card sheets, or 25 certificates.
BENCHMARK(PrintToPdf)->Args({0, 25})->Args({1, 25})->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runBenchmarks<QGuiApplication>(argc, argv);
}
