#include "PdfExport.h"

#include "AtomicFile.h"
#include "OrvaError.h"
#include "PageRenderer.h"

#include <QPainter>
#include <QPdfWriter>

namespace PdfExport {

QPageLayout pageLayout(const PreparedPage &page)
{
    const bool landscape = page.size.width() > page.size.height();
    const QSizeF portrait = landscape ? page.size.transposed() : page.size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

void write(const PreparedReport &report, QIODevice &device, const QString &title, const Progress &progress)
{
    QPdfWriter writer(&device);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("OrvaKimlik"));
    writer.setResolution(1200);
    PageRenderer renderer;
    QPainter painter;
    bool first = true;
    int written = 0;
    for (const PreparedPage &page : report.pages) {
        writer.setPageLayout(pageLayout(page));
        if (first) {
            if (!painter.begin(&writer))
                throw OrvaError(QStringLiteral("PDF yazılamadı."));
            first = false;
        } else if (!writer.newPage()) {
            // The pages so far went nowhere (a full disk): going on would report a PDF that
            // lacks them as written.
            throw OrvaError(QStringLiteral("PDF yazılamadı: %1. sayfa başlatılamadı (%2).")
                                .arg(written + 1)
                                .arg(device.errorString()));
        }
        renderer.paint(painter, page, writer.resolution());
        ++written;
        if (progress)
            progress(written, int(report.pages.size()));
    }
    if (!painter.end())
        throw OrvaError(QStringLiteral("PDF yazılamadı (%1).").arg(device.errorString()));
}

void save(const PreparedReport &report, const QString &path, const QString &title, const Progress &progress)
{
    // Shared as the umask allows, though the pages hold identity numbers and photos: the
    // operator chose where the document goes and may hand it on, as a printout; a file
    // replaced keeps the mode it had.
    AtomicFile file(path);
    file.create();
    try {
        write(report, file, title, progress);
    } catch (const OrvaError &) {
        // A write that failed first (a full disk) is the cause; say it with the file's name.
        if (!file.failure().isEmpty())
            throw OrvaError(file.failure());
        throw;
    }
    file.commit();
}

} // namespace PdfExport
