#include "ReportPrinting.h"

#include "AtomicFile.h"
#include "OrvaError.h"
#include "PageRenderer.h"
#include "PdfExport.h"
#include "PrinterOffsets.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

namespace ReportPrinting {

namespace {

// Paints pages FIRST to LAST (counted from 1) onto DEVICE, each on a sheet of its own size.
void paintPages(QPagedPaintDevice &device, int resolution, const PreparedReport &report, int first, int last,
                QPointF offset, const QString &name)
{
    PageRenderer renderer;
    QPainter painter;
    for (int index = first - 1; index < last; ++index) {
        const PreparedPage &page = report.pages[index];
        device.setPageLayout(PdfExport::pageLayout(page));
        if (index == first - 1) {
            if (!painter.begin(&device))
                throw OrvaError(QStringLiteral("Yazıcı başlatılamadı: %1.").arg(name));
        } else if (!device.newPage()) {
            throw OrvaError(QStringLiteral("Yazıcıya yeni sayfa gönderilemedi: %1.").arg(name));
        }
        painter.save();
        painter.translate(PrinterOffsets::onPage(offset, page.size) * resolution / 25.4);
        renderer.paint(painter, page, resolution);
        painter.restore();
    }
    if (!painter.end())
        throw OrvaError(QStringLiteral("Yazdırma tamamlanamadı: %1.").arg(name));
}

} // namespace

bool printerInstalled()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

QString noPrinterMessage()
{
    return QStringLiteral("Yüklü yazıcı yok. Yazdırabilmek için bilgisayarın yazıcı ayarlarından bir yazıcı "
                          "ekleyin; belgeyi yine de PDF olarak kaydedebilirsiniz.");
}

int print(QPrinter &printer, const PreparedReport &report, QPointF offset)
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
        return 0;

    // The pages carry their margins: the painter's origin is the sheet's corner.
    printer.setFullPage(true);
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) {
        if (printer.printerName().isEmpty())
            throw OrvaError(noPrinterMessage());
        paintPages(printer, printer.resolution(), report, first, last, offset, printer.printerName());
        return last - first + 1;
    }
    // "Print to file": Qt's own PDF printer writes the file in place and misses a full disk.
    // The same pages go through the one atomic save instead, as the PDF export's do.
    const QString path = printer.outputFileName();
    AtomicFile file(path);
    file.create();
    QPdfWriter writer(&file);
    writer.setResolution(printer.resolution());
    writer.setTitle(printer.docName());
    writer.setCreator(QStringLiteral("OrvaKimlik"));
    try {
        paintPages(writer, writer.resolution(), report, first, last, offset, QDir::toNativeSeparators(path));
    } catch (const OrvaError &) {
        if (!file.failure().isEmpty())
            throw OrvaError(file.failure());
        throw;
    }
    file.commit();
    return last - first + 1;
}

} // namespace ReportPrinting
