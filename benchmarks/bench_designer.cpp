// What one step of editing costs in the designer on a card sheet with a full-size background
// (2543 × 740 px JPEG): the command on the undo stack, the panel following it, and the sheet
// drawn again by the shared renderer at 100 % and 200 % zoom. A mouse drag pays this per move.

#include "BenchmarkSupport.h"
#include "DesignerCanvas.h"
#include "DesignerFixtures.h"
#include "TemplateDesigner.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

ReportTemplate fullSizeCard()
{
    ReportTemplate report = DesignerFixtures::cardLayout();
    QImage image(2543, 740, QImage::Format_RGB32);
    image.fill(QColor(236, 242, 250));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(40, 90, 160), 8));
    painter.drawRoundedRect(QRectF(10, 10, 1130, 715), 40, 40);
    painter.drawRoundedRect(QRectF(1280, 10, 1130, 715), 40, 40);
    painter.end();
    auto &picture = std::get<PictureObject>(report.pages[0].bands[0].objects[0].content);
    picture.data = DesignerFixtures::encode(image, "JPEG");
    picture.image = QImage::fromData(picture.data);
    return report;
}

void MoveAndRedraw(benchmark::State &state)
{
    TemplateDesigner designer(fullSizeCard(), QString(), {});
    DesignerCanvas *canvas = designer.canvas();
    canvas->setZoom(state.range(0) / 100.0);
    canvas->setSelection({0, 0, 1});
    QPixmap target(canvas->size());
    int step = 0;
    for (auto _ : state) {
        canvas->moveSelection(QPointF((step++ % 2) ? -1.0 : 1.0, 0.0));
        canvas->render(&target);
    }
    state.counters["undo_steps"] = designer.document()->undoStack()->count();
}

} // namespace

BENCHMARK(MoveAndRedraw)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
