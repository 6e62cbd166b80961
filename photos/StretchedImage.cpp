/*
 * Draws the kept image stretched over the widget, rescaling a cached copy only when the image or
 * the widget's device-pixel size changes.
 */
#include "StretchedImage.h"

#include <QPainter>

StretchedImage::StretchedImage(QWidget *parent)
    : QWidget(parent)
{ }

void StretchedImage::setImage(const QImage &image)
{
    m_image = image;
    m_shown = QImage();
    update();
}

void StretchedImage::resizeEvent(QResizeEvent *)
{
    m_shown = QImage();
}

void StretchedImage::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize target = (QSizeF(size()) * ratio).toSize();
    // Sized in device pixels: a 100 × 50 widget at ratio 2 gets a 200 × 100 copy.
    if (m_shown.size() != target) {
        m_shown = m_image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_shown.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_shown);
}
