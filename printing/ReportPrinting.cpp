#include "ReportPrinting.h"

#include "OrvaError.h"
#include "PageRenderer.h"
#include "PdfExport.h"
#include "PrinterOffsets.h"

#include <QPainter>
#include <QPrinter>

namespace ReportPrinting {

void print(QPrinter &printer, const PreparedReport &report, QPointF offset)
{
    const int count = int(report.pages.size());
    int first = 1;
    int last = count;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(count, printer.toPage() > 0 ? printer.toPage() : count);
    } else if (printer.printRange() == QPrinter::CurrentPage && printer.fromPage() > 0) {
        first = last = std::min(count, printer.fromPage());
    }
    if (first > last)
        return;

    // The pages carry their margins: the painter's origin is the sheet's corner.
    printer.setFullPage(true);
    PageRenderer renderer;
    QPainter painter;
    for (int index = first - 1; index < last; ++index) {
        const PreparedPage &page = report.pages[index];
        printer.setPageLayout(PdfExport::pageLayout(page));
        if (index == first - 1) {
            if (!painter.begin(&printer))
                throw OrvaError(QStringLiteral("Yazıcı başlatılamadı: %1.").arg(printer.printerName()));
        } else if (!printer.newPage()) {
            throw OrvaError(QStringLiteral("Yazıcıya yeni sayfa gönderilemedi: %1.").arg(printer.printerName()));
        }
        painter.save();
        painter.translate(PrinterOffsets::onPage(offset, page.size) * printer.resolution() / 25.4);
        renderer.paint(painter, page, printer.resolution());
        painter.restore();
    }
    if (!painter.end())
        throw OrvaError(QStringLiteral("Yazdırma tamamlanamadı: %1.").arg(printer.printerName()));
}

} // namespace ReportPrinting
