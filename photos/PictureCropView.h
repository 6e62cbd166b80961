#pragma once

#include "CropGeometry.h"

#include <QGraphicsView>
#include <QImage>
#include <QRect>

class QTimer;

class PictureItem;

// The crop dialog's picture view ImageEnView1: the picture at 100 % to begin with, centred
// when smaller than the view, scroll bars when larger; each wheel step zooms by 8 % about the
// view's centre; drawn smoothly at any zoom. With the selection enabled, a left-button drag
// draws the 15 : 19 selection, which its handles resize and a drag inside it moves. The
// middle button pans. A selection dragged past the view's edge scrolls the picture along. Selection and zoom are kept
// in the picture's own pixels.
class PictureCropView : public QGraphicsView
{
    Q_OBJECT

public:
    static constexpr double wheelStep = 1.08;
    static constexpr double minimumZoom = 0.01;
    static constexpr double maximumZoom = 32.0;
    // Side of a selection handle, in screen pixels.
    static constexpr int handleSize = 8;

    explicit PictureCropView(QWidget *parent = nullptr);
    ~PictureCropView() override;

    // Shows PICTURE at 100 %, its top left corner in view; clears the selection.
    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }

    void setSelectionEnabled(bool enabled);
    bool selectionEnabled() const { return m_selectionEnabled; }

    // The selection in picture pixels; empty when there is none.
    QRect selection() const { return m_selection; }
    void setSelection(const QRect &selection);
    void clearSelection() { setSelection({}); }

    double zoom() const { return m_zoom; }
    // Sets the zoom (1.0 is 100 %) keeping the picture point at the view's centre in place.
    void setZoom(double zoom);

    // The picture point under a viewport position, and back; exact, without rounding.
    QPointF pictureAt(QPointF viewportPosition) const;
    QPointF viewportAt(QPointF picturePoint) const;
    // The selection's rectangle on the viewport.
    QRectF selectionOnViewport() const;

    // What a press at a viewport position would grip.
    CropGeometry::Handle handleAt(QPointF viewportPosition) const;

    // The colour around the picture; the crop fills pixels outside the picture with it.
    QColor backgroundColour() const;

Q_SIGNALS:
    void selectionChanged(const QRect &selection);
    void zoomChanged(double zoom);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    enum class Mode { Idle, Drawing, Moving, Resizing, Panning };

    void updateCursor(QPointF viewportPosition);
    // Applies a drag's mouse position to the selection.
    void follow(QPointF viewportPosition);
    void autoScroll();
    void changeSelection(const QRect &selection);

    QImage m_picture;
    PictureItem *m_item = nullptr;
    QRect m_selection;
    bool m_selectionEnabled = false;
    double m_zoom = 1.0;
    int m_wheelRemainder = 0;

    Mode m_mode = Mode::Idle;
    CropGeometry::Handle m_handle = CropGeometry::Handle::None;
    QPointF m_pressPoint; // picture coordinates
    QPoint m_pressViewport;
    QRect m_pressSelection;
    QPoint m_pressScroll;
    QPointF m_lastPosition; // viewport
    QTimer *m_autoScroll;
};
