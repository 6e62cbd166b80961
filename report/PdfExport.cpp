#include "PdfExport.h"

#include "OrvaError.h"
#include "PageRenderer.h"

#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw OrvaError(QStringLiteral("PDF dosyası açılamadı: %1 (%2).").arg(path, file.errorString()));
    write(report, file, title, progress);
    if (!file.commit())
        throw OrvaError(QStringLiteral("PDF dosyası yazılamadı: %1 (%2).").arg(path, file.errorString()));
}

} // namespace PdfExport
