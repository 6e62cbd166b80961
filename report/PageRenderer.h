#pragma once

#include "PreparedReport.h"

#include <QHash>
#include <QImage>

class QPainter;

// The one renderer: paints a prepared page on any painter. The painter's origin is the sheet's
// top-left corner and its unit one device pixel at DPI dots per inch. Screen, printer, PDF and
// PNG differ only in the device and the DPI.
class PageRenderer
{
public:
    // Pictures are resampled to the device's resolution, but never above this one: a photo of
    // 1500 × 1900 px on a 15.7 mm box would otherwise travel at 2400 dpi into a PDF.
    static constexpr double maximumPictureDpi = 300.0;

    void paint(QPainter &painter, const PreparedPage &page, double dpi);

    // The page as an image at DPI, white paper; for the preview and for tests.
    QImage renderImage(const PreparedPage &page, double dpi);

    // Where the object's text lies on the page, in millimetres, for find-text highlights.
    static QRectF textBounds(const TextItem &item);

    // How many resampled pictures the renderer keeps for reuse.
    int cachedPictureCount() const { return int(m_resampled.size()); }

private:
    void paintText(QPainter &painter, const TextItem &item, double pixelsPerMm);
    void paintImage(QPainter &painter, const ImageItem &item, double pixelsPerMm, double dpi);
    void paintQr(QPainter &painter, const QrItem &item, double pixelsPerMm);
    void paintLine(QPainter &painter, const LineItem &item, double pixelsPerMm);
    QImage resampled(const QImage &image, QSize size, bool smooth, bool cache);

    // Fixed pictures are shared by every band that shows them: they are resampled once per
    // size, and the PDF writer, which keys images by their cache key, stores them once. Only
    // the sizes of the resolution painted last are kept: a preview zoomed from level to level
    // would otherwise keep a copy of every picture at every zoom it passed through.
    QHash<QPair<qint64, quint64>, QImage> m_resampled;
    double m_resampledDpi = 0.0;
};
