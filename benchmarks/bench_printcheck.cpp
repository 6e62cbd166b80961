// What the check before printing adds to preparing a class's cards: 1,000 trainees through the
// delivered card layout, prepared alone and prepared then checked, side by side.

#include "BenchmarkSupport.h"
#include "PrintCheck.h"
#include "ReportDataset.h"
#include "ReportEngine.h"
#include "TemplateFile.h"
#include "TraineeTable.h"

#include <QDate>
#include <QGuiApplication>

namespace {

using Field = TraineeTable::Field;

// Shared by the three benchmarks through `fixture()`. The card template is loaded once and the
// trainee table is rebuilt only when the row count changes.
struct Fixture
{
    TraineeTable table;
    // Holds a pointer to `table`, which is declared above it and so constructed first.
    TraineeDataset trainees {&table};
    AccountDataset account;
    ReportTemplate cards;
    // -1 matches no count, so the first `ensure` always fills the table.
    int rows = -1;

    Fixture()
    {
        // Loads the delivered card layout from the program folder. This happens inside the first
        // `fixture()` call, before any timed loop.
        TemplateFile::load(cards, QStringLiteral(ORVA_PROGRAM_DIR "/Kimlik Kartı.fr3"));
        AccountRow row;
        row.setValue(QStringLiteral("KURS_ADI"), QStringLiteral("ORVA İLK YARDIM EĞİTİM MERKEZİ"));
        row.setValue(QStringLiteral("IL_SAG_MUD1"), QStringLiteral("Dr. Ayşe Kaya"));
        row.setValue(QStringLiteral("IL_SAG_MUD2"), QStringLiteral("İl Sağlık"));
        row.setValue(QStringLiteral("IL_SAG_MUD3"), QStringLiteral("Müdürü"));
        account.setRow(row);
    }

    // Every tenth trainee has a long name and link that shrink, every fiftieth no photo.
    void ensure(int count)
    {
        // A benchmark asking for the same count as the previous one reuses the table. Check at
        // 4000 rebuilds it.
        if (rows == count)
            return;
        rows = count;
        // Empties the table so the new rows replace the old ones rather than adding to them.
        table.reset();
        // Three photos reused in turn by i % 3. Trainees 0, 50, 100 and so on get none.
        const QList<QByteArray> photos = {traineePhoto(1), traineePhoto(2), traineePhoto(3)};
        for (int i = 0; i < count; ++i) {
            // True for i = 0, 10, 20 and so on. Trainee 0 is both long-named and without a photo.
            const bool longOne = i % 10 == 0;
            table.appendRow(
                {{Field::SIRA, i + 1},
                 {Field::SEC, true},
                 {Field::RESIM, i % 50 == 0 ? QVariant() : QVariant(photos[i % 3])},
                 {Field::TC, PrintCheck::withCheckDigits(QString::number(100000000 + i))},
                 {Field::ISIM,
                  longOne ? QStringLiteral("ABDURRAHMANOĞLU KARAKOYUNLU %1").arg(i % 100)
                          : QStringLiteral("KURSİYER ÖĞRENCİ %1").arg(i)},
                 {Field::SERTIFIKANO, QStringLiteral("2020-34-%1").arg(i, 5, 10, QLatin1Char('0'))},
                 {Field::EGITIMBASTAR, QDate(2020, 11, 3)},
                 {Field::EGITIMBITTAR, QDate(2020, 11, 5)},
                 {Field::VERTARIH, QDate(2020, 11, 5)},
                 {Field::GECTARIH, QDate(2023, 11, 5)},
                 {Field::DOGRULAMAKODU,
                  longOne ? QStringLiteral("https://dogrulama.saglik.gov.tr/ilkyardim/belge?no=2020-34-%1&k=ABCDEFGH")
                                .arg(i, 6, 10, QLatin1Char('0'))
                          : QStringLiteral("https://dogrulama.example/belge/%1").arg(i)}});
        }
    }
};

// Constructed on first use and kept for the whole program, so all the benchmarks share one table
// and template.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

void Prepare(benchmark::State &state)
{
    Fixture &f = fixture();
    f.ensure(int(state.range(0)));
    for (auto _ : state) {
        // Each iteration prepares the cards anew, and the result is dropped at the end of the
        // iteration.
        PreparedReport prepared = ReportEngine::prepare(f.cards, {&f.trainees, &f.account});
        benchmark::DoNotOptimize(prepared);
    }
}

void PrepareAndCheck(benchmark::State &state)
{
    Fixture &f = fixture();
    f.ensure(int(state.range(0)));
    qsizetype problems = 0;
    for (auto _ : state) {
        PreparedReport prepared = ReportEngine::prepare(f.cards, {&f.trainees, &f.account});
        // Counts the problems the check reports. Only the last iteration's count reaches the
        // counter.
        problems = PrintCheck::run(prepared, {&f.trainees, &f.account}).size();
        benchmark::DoNotOptimize(prepared);
    }
    state.counters["problems"] = double(problems);
}

// The check alone, over pages prepared once.
void Check(benchmark::State &state)
{
    Fixture &f = fixture();
    f.ensure(int(state.range(0)));
    // Prepared once before the loop. Each iteration only repeats the check over the same pages.
    const PreparedReport prepared = ReportEngine::prepare(f.cards, {&f.trainees, &f.account});
    for (auto _ : state)
        benchmark::DoNotOptimize(PrintCheck::run(prepared, {&f.trainees, &f.account}));
}

} // namespace

BENCHMARK(Prepare)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(PrepareAndCheck)->Arg(1000)->Unit(benchmark::kMillisecond);
// Checking 1000 and 4000 rows shows how the check's cost grows with the class.
BENCHMARK(Check)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runBenchmarks<QGuiApplication>(argc, argv);
}
