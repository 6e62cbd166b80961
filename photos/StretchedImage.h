#pragma once

#include <QImage>
#include <QWidget>

// A picture stretched to fill the widget, as the crop dialog's preview Image2 shows the
// cropped photo. The full-resolution image is kept; only a copy at the widget's size is drawn.
class StretchedImage : public QWidget
{
    Q_OBJECT

public:
    explicit StretchedImage(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage m_image;
    QImage m_shown;
};
