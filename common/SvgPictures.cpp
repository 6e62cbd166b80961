/*
 * Renders SVG files with QSvgRenderer onto transparent pixmaps of a given logical size and pixel
 * ratio. pixmap, icon and applicationIcon each open the file once and call draw at the ratios and
 * sizes they need.
 */
#include "SvgPictures.h"

#include <QPainter>
#include <QSvgRenderer>

namespace SvgPictures {

namespace {

QPixmap draw(QSvgRenderer &renderer, QSize size, qreal ratio, Qt::AspectRatioMode mode)
{
    QPixmap result(size * ratio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    QSizeF drawn = result.size();
    // When proportions are ignored or the drawing has no default size, the picture fills the
    // pixmap. Otherwise a 100×50 drawing in an 80×80 pixmap becomes 80×40, drawn at y = 20.
    if (mode != Qt::IgnoreAspectRatio && !renderer.defaultSize().isEmpty())
        drawn = QSizeF(renderer.defaultSize()).scaled(result.size(), mode);
    renderer.render(&painter, QRectF(QPointF((result.width() - drawn.width()) / 2,
                                             (result.height() - drawn.height()) / 2),
                                     drawn));
    painter.end();
    // Set after painting, so the drawing was done in device pixels.
    result.setDevicePixelRatio(ratio);
    return result;
}

} // namespace

QPixmap pixmap(const QString &path, QSize size, Qt::AspectRatioMode mode)
{
    QSvgRenderer renderer(path);
    return draw(renderer, size, 2, mode);
}

QIcon icon(const QString &path, int side)
{
    QSvgRenderer renderer(path);
    QIcon result;
    for (const qreal ratio : {1.0, 2.0})
        result.addPixmap(draw(renderer, QSize(side, side), ratio, Qt::IgnoreAspectRatio));
    return result;
}

QIcon applicationIcon(const QString &path)
{
    QSvgRenderer renderer(path);
    QIcon result;
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256})
        result.addPixmap(draw(renderer, QSize(side, side), 1.0, Qt::KeepAspectRatio));
    return result;
}

} // namespace SvgPictures
