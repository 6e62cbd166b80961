// The preview's page view over long reports: going to a page and drawing the view, as paging
// through a report of thousands of certificates does. The cost of one step must not grow with
// the number of pages.
//   build/benchmarks/bench_preview

#include "BenchmarkSupport.h"
#include "ReportPreview.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

void GoToPage(benchmark::State &state)
{
    const int count = int(state.range(0));
    PreparedReport report;
    for (int i = 0; i < count; ++i)
        report.pages.push_back({i % 2 ? QSizeF(297, 210) : QSizeF(210, 297), {}});
    ReportPageView view;
    view.resize(900, 700);
    view.setZoom(0.25); // small pages: the drawing costs little beside finding them
    view.setReport(&report);
    QImage screen(view.viewport()->size(), QImage::Format_RGB32);
    int page = 0;
    for (auto _ : state) {
        view.showPage(page);
        view.viewport()->render(&screen);
        benchmark::DoNotOptimize(view.currentPage());
        page = (page + 7919) % count;
    }
    state.SetComplexityN(count);
}
BENCHMARK(GoToPage)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMicrosecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
