// Prepares and renders ticked rows through a card template like the identity cards
// (background JPEG, eight texts, a photo, a QR code; five bands a sheet) to PDF and to the
// preview's page images.

#include "BenchmarkSupport.h"
#include "PageRenderer.h"
#include "PdfExport.h"
#include "ReportDataset.h"
#include "ReportEngine.h"
#include "TraineeTable.h"

#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using Field = TraineeTable::Field;

// A 2543 × 740 picture with two framed panels side by side and a gradient strip in each. It stands
// in for the card background, drawn behind each band as Picture1.
QImage background()
{
    QImage image(2543, 740, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(30, 80, 160), 8));
    painter.drawRoundedRect(QRectF(10, 10, 1130, 715), 40, 40);
    painter.drawRoundedRect(QRectF(1280, 10, 1130, 715), 40, 40);
    QLinearGradient gradient(0, 0, 2543, 740);
    gradient.setColorAt(0, QColor(230, 240, 255));
    gradient.setColorAt(1, QColor(255, 240, 230));
    painter.fillRect(QRectF(30, 100, 1090, 40), gradient);
    painter.fillRect(QRectF(1300, 100, 1090, 40), gradient);
    return image;
}

// Holds a template built in code and the trainee and account data it reads. It is shared through
// `fixture()`, and its table is rebuilt only when the row count changes.
struct Fixture
{
    TraineeTable table;
    TraineeDataset trainees {&table};
    AccountDataset account;
    ReportTemplate report;
    // -1 matches no count, so the first `ensure` always fills the table.
    int rows = -1;

    void ensure(int count)
    {
        // PrepareOnly and the two output benchmarks use 1000 and 200 rows. Any change of count
        // rebuilds the table.
        if (rows == count)
            return;
        rows = count;
        table.reset();
        for (int i = 0; i < count; ++i) {
            // Every row has SEC set to true, so the band filter keeps each one. For example, i = 3
            // gives TC "10000000003" and certificate number "2020-34-00003".
            table.appendRow({{Field::SIRA, i + 1},
                             {Field::SEC, true},
                             {Field::RESIM, traineePhoto(i)},
                             {Field::TC, QStringLiteral("%1").arg(10000000000LL + i)},
                             {Field::ISIM, QStringLiteral("KURSİYER ÖĞRENCİ %1").arg(i)},
                             {Field::SERTIFIKANO, QStringLiteral("2020-34-%1").arg(i, 5, 10, QLatin1Char('0'))},
                             {Field::VERTARIH, QDate(2020, 11, 5)},
                             {Field::GECTARIH, QDate(2023, 11, 5)},
                             {Field::DOGRULAMAKODU, QStringLiteral("https://dogrulama.example/belge/%1").arg(i)}});
        }
        // The account row carries the course name printed by Memo7 and the three lines Memo8
        // prints.
        AccountRow row;
        row.setValue(QStringLiteral("KURS_ADI"), QStringLiteral("ORVA İLK YARDIM EĞİTİM MERKEZİ"));
        row.setValue(QStringLiteral("IL_SAG_MUD1"), QStringLiteral("Dr. Ayşe Kaya"));
        row.setValue(QStringLiteral("IL_SAG_MUD2"), QStringLiteral("İl Sağlık"));
        row.setValue(QStringLiteral("IL_SAG_MUD3"), QStringLiteral("Müdürü"));
        account.setRow(row);
    }

    // Builds a one-page template holding a single data band. The band is repeated once for each
    // kept trainee row.
    Fixture()
    {
        ReportPage page;
        // Margins, in order: left 10, top 5, right 10, bottom 5.
        page.settings.margins = QMarginsF(10, 5, 10, 5);
        DataBand band;
        band.name = QStringLiteral("MasterData1");
        // Expressions name the trainee fields under frxDBDataset1 and the account fields under
        // frxDBDataset2. The band runs over the trainee rows.
        band.dataset = QStringLiteral("frxDBDataset1");
        band.height = 57.4;
        // Keeps only rows whose SEC field equals 'True'.
        band.filter = QStringLiteral("<frxDBDataset1.\"SEC\">='True'");
        PictureObject picture1;
        // `data` holds the background's encoded JPEG bytes, and `image` is decoded from those same
        // bytes.
        picture1.data = jpeg(background());
        picture1.image = QImage::fromData(picture1.data);
        picture1.smooth = true;
        band.objects.push_back({QStringLiteral("Picture1"), QRectF(0, 0, 190, 88), picture1});
        // Makes a bold text object at the given point size. The date format stays empty unless a
        // format is passed, as Memo4 and Memo5 do.
        auto text = [](const char *name, QRectF box, const char *content, double points, const char *format = "") {
            TextObject text;
            text.text = QString::fromUtf8(content);
            text.font.points = points;
            text.font.bold = true;
            text.dateFormat = QString::fromUtf8(format);
            return ReportObject {QLatin1String(name), box, text};
        };
        // A field name in square brackets inside the text is replaced by that row's value.
        band.objects.push_back(text("Memo1", QRectF(33, 24, 25, 4), "[frxDBDataset1.\"TC\"]", 7));
        band.objects.push_back(text("Memo2", QRectF(33, 29.5, 47, 5), "[frxDBDataset1.\"ISIM\"]", 7));
        // The QR code takes its content from the row's verification link, given in angle brackets
        // as the filter is.
        band.objects.push_back({QStringLiteral("Barcode2D2"), QRectF(106, 35, 14.2, 14.2),
                                QrCodeObject {QStringLiteral("<frxDBDataset1.\"DOGRULAMAKODU\">")}});
        band.objects.push_back(text("Memo3", QRectF(33, 35, 44, 5), "[frxDBDataset1.\"SERTIFIKANO\"]", 7));
        band.objects.push_back(text("Memo4", QRectF(33, 40.5, 45, 5), "[frxDBDataset1.\"VERTARIH\"]", 7, "dd.mm.yyyy"));
        band.objects.push_back(
            text("Memo5", QRectF(137, 26.9, 34, 5), "[frxDBDataset1.\"GECTARIH\"]", 6, "dd.mm.yyyy"));
        // Takes no fixed image. Each row's photo comes from its RESIM field.
        PictureObject picture2;
        picture2.dataset = QStringLiteral("frxDBDataset1");
        picture2.field = QStringLiteral("RESIM");
        picture2.smooth = true;
        band.objects.push_back({QStringLiteral("Picture2"), QRectF(67, 2.5, 15.7, 19.5), picture2});
        // Three lines, one for each official field of the account row.
        band.objects.push_back(text("Memo8", QRectF(148, 46.7, 25, 8),
                                    "[frxDBDataset2.\"IL_SAG_MUD1\"]\n[frxDBDataset2.\"IL_SAG_MUD2\"]\n"
                                    "[frxDBDataset2.\"IL_SAG_MUD3\"]",
                                    5));
        band.objects.push_back(text("Memo7", QRectF(33, 46, 50, 5), "[frxDBDataset2.\"KURS_ADI\"]", 6));
        band.objects.push_back(text("Memo9", QRectF(105, 53, 84, 5), "[frxDBDataset1.\"DOGRULAMAKODU\"]", 5));
        // The band is copied into the page and the page into the template, since both are local
        // values.
        page.bands.push_back(band);
        report.pages.push_back(page);
    }
};

// Made on first use and kept for the whole program, so every benchmark shares the one template.
Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

void PrepareAndPdf(benchmark::State &state)
{
    Fixture &f = fixture();
    f.ensure(int(state.range(0)));
    // Every iteration writes over the same file. The file is measured at the end and then removed.
    const QString path = QStringLiteral("/tmp/orva-bench-report.pdf");
    size_t pages = 0;
    for (auto _ : state) {
        const PreparedReport prepared = ReportEngine::prepare(f.report, {&f.trainees, &f.account});
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        PdfExport::write(prepared, file);
        file.close();
        // Kept from the last iteration, so the counter shows that run's page count.
        pages = prepared.pages.size();
    }
    state.counters["pages"] = double(pages);
    // Read before the removal below, from the last iteration's file.
    state.counters["pdf_MB"] = QFile(path).size() / 1e6;
    state.counters["peak_MB"] = peakMegabytes();
    QFile::remove(path);
}

void PrepareAndPreviewImages(benchmark::State &state)
{
    Fixture &f = fixture();
    f.ensure(int(state.range(0)));
    size_t pages = 0;
    for (auto _ : state) {
        const PreparedReport prepared = ReportEngine::prepare(f.report, {&f.trainees, &f.account});
        // A new renderer for each iteration, so nothing carries over between runs.
        PageRenderer renderer;
        for (const PreparedPage &page : prepared.pages)
            benchmark::DoNotOptimize(renderer.renderImage(page, 96).constBits());
        pages = prepared.pages.size();
    }
    state.counters["pages"] = double(pages);
    state.counters["peak_MB"] = peakMegabytes();
}

// Preparation alone, the baseline to set against the PDF and image runs.
void PrepareOnly(benchmark::State &state)
{
    Fixture &f = fixture();
    f.ensure(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReportEngine::prepare(f.report, {&f.trainees, &f.account}).pages.size());
}

} // namespace

BENCHMARK(PrepareOnly)->Arg(1000)->Unit(benchmark::kMillisecond);
// Iterations(1) runs each size once, so a whole class is timed in a single pass.
BENCHMARK(PrepareAndPdf)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PrepareAndPreviewImages)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    return runBenchmarks<QGuiApplication>(argc, argv);
}
