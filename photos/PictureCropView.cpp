/*
 * A QGraphicsView that shows one picture as a PictureItem and keeps a crop selection in picture
 * pixels, drawn over the picture in drawForeground. A mouse press chooses a mode: drawing, moving
 * or resizing from handleAt, or panning with the middle button. Moves go through follow, which
 * asks CropGeometry for the new selection, and the matching release returns to idle. While a
 * selection drag is outside the viewport, a 30 ms timer scrolls and calls follow again. setPicture
 * resets the picture, selection, mode and zoom together.
 */
#include "PictureCropView.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using CropGeometry::Handle;

// Draws the picture: at 100 % pixel for pixel; enlarged, smoothly interpolated; reduced, from
// a copy scaled down once per zoom by area averaging, so fine detail neither shimmers nor
// turns to noise the way point sampling would.
class PictureItem : public QGraphicsItem
{
public:
    explicit PictureItem(const QImage &picture)
        : m_picture(picture)
    {
        // The extended style option fills option->exposedRect, which paint uses to draw only the
        // exposed part. Qt's item cache is off because the item keeps its own reduced copy.
        setFlag(ItemUsesExtendedStyleOption);
        setCacheMode(NoCache);
    }

    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), m_picture.size()); }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *) override
    {
        const QTransform transform = painter->worldTransform();
        // The view only ever scales uniformly (setZoom uses fromScale(zoom, zoom)), so m11 alone
        // gives the zoom.
        const double scale = transform.m11();
        const QRect exposed = option->exposedRect.toAlignedRect().intersected(m_picture.rect());
        if (exposed.isEmpty())
            return;
        if (std::abs(scale - 1.0) < 1e-9) {
            painter->drawImage(exposed.topLeft(), m_picture, exposed);
            return;
        }
        if (scale > 1.0) {
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(QRectF(exposed), m_picture, QRectF(exposed));
            return;
        }
        // For example, a 4000×3000 picture at zoom 0.2 reduces to 800×600. The max(1, …) guard
        // keeps tiny zooms from giving an empty size. The copy is rebuilt only when this size
        // changes, so scrolling at one zoom reuses it.
        const QSize reduced(std::max(1, int(std::lround(m_picture.width() * scale))),
                            std::max(1, int(std::lround(m_picture.height() * scale))));
        if (m_reduced.size() != reduced)
            m_reduced = m_picture.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QPointF origin = transform.map(QPointF(0, 0));
        painter->save();
        // Drawing with only a translation to a whole device pixel maps the reduced copy pixel for
        // pixel, with no second resampling.
        painter->setWorldTransform(QTransform::fromTranslate(std::round(origin.x()), std::round(origin.y())));
        painter->drawImage(QPoint(0, 0), m_reduced);
        painter->restore();
    }

private:
    QImage m_picture;
    // Mutable because the reduced copy is refreshed from the const paint.
    mutable QImage m_reduced;
};

PictureCropView::PictureCropView(QWidget *parent)
    : QGraphicsView(parent)
    , m_autoScroll(new QTimer(this))
{
    m_autoScroll->setInterval(30);
    connect(m_autoScroll, &QTimer::timeout, this, &PictureCropView::autoScroll);
    setScene(new QGraphicsScene(this));
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With no anchor, the transform change in setZoom does not move the view on its own; setZoom
    // recentres it explicitly.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    // The selection's shade and handles are drawn over the whole view on every change.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setDragMode(QGraphicsView::NoDrag);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    scene()->setSceneRect(QRectF());
}

PictureCropView::~PictureCropView() = default;

QColor PictureCropView::backgroundColour() const
{
    // Also used by the crop dialog to fill the parts of a selection that lie beyond the picture.
    return palette().color(QPalette::Button);
}

void PictureCropView::setPicture(const QImage &picture)
{
    // Ends any drag in progress. scene()->clear() deletes the old item, so m_item must be
    // forgotten.
    m_mode = Mode::Idle;
    m_autoScroll->stop();
    scene()->clear();
    m_item = nullptr;
    m_picture = picture;
    m_selection = QRect();
    m_zoom = 1.0;
    resetTransform();
    if (!m_picture.isNull()) {
        m_item = new PictureItem(m_picture);
        scene()->addItem(m_item);
    }
    // A null picture leaves an empty scene rect and no item.
    scene()->setSceneRect(QRectF(QPointF(0, 0), m_picture.size()));
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    viewport()->update();
    // Both signals are sent even when nothing changed, so listeners always see the fresh state.
    Q_EMIT selectionChanged(m_selection);
    Q_EMIT zoomChanged(m_zoom);
}

void PictureCropView::setSelectionEnabled(bool enabled)
{
    m_selectionEnabled = enabled;
    if (!enabled)
        clearSelection();
    viewport()->unsetCursor();
}

void PictureCropView::setSelection(const QRect &selection)
{
    // Clipped to the picture: (-20, -20, 100×100) on an 800×600 picture becomes (0, 0, 80×80). On
    // a null picture, every selection becomes empty.
    changeSelection(selection.intersected(QRect(QPoint(0, 0), m_picture.size())));
}

void PictureCropView::changeSelection(const QRect &selection)
{
    // Every empty rect collapses to a null QRect, so the equality test and the emitted value are
    // uniform; the signal fires only on a real change.
    const QRect normal = selection.isEmpty() ? QRect() : selection;
    if (normal == m_selection)
        return;
    m_selection = normal;
    viewport()->update();
    Q_EMIT selectionChanged(m_selection);
}

void PictureCropView::setZoom(double zoom)
{
    zoom = std::clamp(zoom, minimumZoom, maximumZoom);
    if (zoom == m_zoom)
        return;
    // The picture point at the viewport's centre is taken before the transform changes and
    // recentred after, so zooming keeps it in place.
    const QPointF centre = pictureAt(QRectF(viewport()->rect()).center());
    m_zoom = zoom;
    setTransform(QTransform::fromScale(zoom, zoom));
    centerOn(centre);
    viewport()->update();
    Q_EMIT zoomChanged(m_zoom);
}

QPointF PictureCropView::pictureAt(QPointF viewportPosition) const
{
    // Includes the scroll offset, so this maps a viewport pixel to a picture pixel at the current
    // zoom and scroll.
    return viewportTransform().inverted().map(viewportPosition);
}

QPointF PictureCropView::viewportAt(QPointF picturePoint) const
{
    return viewportTransform().map(picturePoint);
}

QRectF PictureCropView::selectionOnViewport() const
{
    return viewportTransform().mapRect(QRectF(m_selection));
}

Handle PictureCropView::handleAt(QPointF position) const
{
    if (!m_selectionEnabled || m_picture.isNull())
        return Handle::None;
    if (!m_selection.isEmpty()) {
        const QRectF shown = selectionOnViewport();
        // The hit area is a square reaching two pixels beyond half a drawn handle on each axis.
        // Corners are tested before mid-edges, and Inside only after all handles. On a tiny
        // selection, overlapping handles therefore resolve to the earliest in the list.
        const double reach = handleSize / 2.0 + 2;
        const auto near = [&](QPointF point) {
            return std::abs(position.x() - point.x()) <= reach && std::abs(position.y() - point.y()) <= reach;
        };
        const QPointF middle = shown.center();
        const std::pair<QPointF, Handle> handles[] = {
            {shown.topLeft(), Handle::TopLeft},
            {shown.topRight(), Handle::TopRight},
            {shown.bottomRight(), Handle::BottomRight},
            {shown.bottomLeft(), Handle::BottomLeft},
            {{middle.x(), shown.top()}, Handle::Top},
            {{shown.right(), middle.y()}, Handle::Right},
            {{middle.x(), shown.bottom()}, Handle::Bottom},
            {{shown.left(), middle.y()}, Handle::Left},
        };
        for (const auto &[point, handle] : handles) {
            if (near(point))
                return handle;
        }
        if (shown.contains(position))
            return Handle::Inside;
    }
    return Handle::None;
}

void PictureCropView::updateCursor(QPointF position)
{
    if (!m_selectionEnabled || m_picture.isNull()) {
        viewport()->unsetCursor();
        return;
    }
    switch (handleAt(position)) {
    case Handle::TopLeft:
    case Handle::BottomRight:
        viewport()->setCursor(Qt::SizeFDiagCursor);
        break;
    case Handle::TopRight:
    case Handle::BottomLeft:
        viewport()->setCursor(Qt::SizeBDiagCursor);
        break;
    case Handle::Top:
    case Handle::Bottom:
        viewport()->setCursor(Qt::SizeVerCursor);
        break;
    case Handle::Left:
    case Handle::Right:
        viewport()->setCursor(Qt::SizeHorCursor);
        break;
    case Handle::Inside:
        viewport()->setCursor(Qt::SizeAllCursor);
        break;
    case Handle::None:
        viewport()->setCursor(Qt::CrossCursor);
        break;
    }
}

void PictureCropView::mousePressEvent(QMouseEvent *event)
{
    const QPointF position = event->position();
    // Panning works even with selection disabled; the press position and scroll values are kept as
    // the base for follow.
    if (event->button() == Qt::MiddleButton) {
        m_mode = Mode::Panning;
        m_pressViewport = position.toPoint();
        m_pressScroll = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
        viewport()->setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton || !m_selectionEnabled || m_picture.isNull()) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    m_pressPoint = pictureAt(position);
    // Moves and resizes are computed from the selection as it was at the press, not added up move
    // by move.
    m_pressSelection = m_selection;
    m_handle = handleAt(position);
    switch (m_handle) {
    case Handle::None:
        m_mode = Mode::Drawing;
        // A press outside the selection and its handles starts a new one and clears the old at
        // once.
        changeSelection({});
        break;
    case Handle::Inside:
        m_mode = Mode::Moving;
        break;
    default:
        m_mode = Mode::Resizing;
        break;
    }
    event->accept();
}

void PictureCropView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF position = event->position();
    if (m_mode == Mode::Idle) {
        updateCursor(position);
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    follow(position);
    if (m_mode != Mode::Panning) {
        // Auto-scrolling is only for selection drags: it starts when the mouse leaves the viewport
        // and stops when it returns.
        if (viewport()->rect().contains(position.toPoint()))
            m_autoScroll->stop();
        else if (!m_autoScroll->isActive())
            m_autoScroll->start();
    }
    event->accept();
}

void PictureCropView::follow(QPointF position)
{
    m_lastPosition = position;
    const QPointF point = pictureAt(position);
    switch (m_mode) {
    case Mode::Idle:
        break;
    case Mode::Drawing:
        changeSelection(CropGeometry::drawn(m_pressPoint, point, m_picture.size()));
        break;
    case Mode::Moving: {
        const QPointF offset = point - m_pressPoint;
        changeSelection(CropGeometry::moved(
            m_pressSelection, QPoint(int(std::lround(offset.x())), int(std::lround(offset.y()))), m_picture.size()));
        break;
    }
    case Mode::Resizing:
        changeSelection(CropGeometry::resized(m_pressSelection, m_handle, point, m_picture.size()));
        break;
    case Mode::Panning: {
        const QPoint moved = position.toPoint() - m_pressViewport;
        // Dragging 50 pixels to the right lowers the horizontal scroll value by 50 from its value
        // at the press, moving the picture with the mouse.
        horizontalScrollBar()->setValue(m_pressScroll.x() - moved.x());
        verticalScrollBar()->setValue(m_pressScroll.y() - moved.y());
        break;
    }
    }
}

void PictureCropView::autoScroll()
{
    if (m_mode == Mode::Idle || m_mode == Mode::Panning) {
        // The timer can still fire after the drag ended, so it stops itself.
        m_autoScroll->stop();
        return;
    }
    // The further past the edge the mouse is, the faster the picture scrolls.
    const QRect area = viewport()->rect();
    const auto speed = [](double outside) { return int(std::clamp(outside / 2.0, -40.0, 40.0)); };
    const double x = m_lastPosition.x();
    const double y = m_lastPosition.y();
    // The extra pixel makes any position outside scroll. Thirty pixels left of the viewport gives
    // speed(-30) - 1 = -16 per tick; beyond 80 pixels the clamp holds it at -41.
    const int dx = x < area.left() ? speed(x - area.left()) - 1 : x > area.right() ? speed(x - area.right()) + 1 : 0;
    const int dy = y < area.top() ? speed(y - area.top()) - 1 : y > area.bottom() ? speed(y - area.bottom()) + 1 : 0;
    const QPoint before(horizontalScrollBar()->value(), verticalScrollBar()->value());
    horizontalScrollBar()->setValue(before.x() + dx);
    verticalScrollBar()->setValue(before.y() + dy);
    if (before == QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()))
        return;
    // The mouse stands still over a moving picture: it now points at another picture point.
    follow(m_lastPosition);
}

void PictureCropView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_mode == Mode::Idle) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    // Only the matching release ends a mode: the middle button ends panning, and any other button
    // ends a selection drag. For example, a middle release while drawing is swallowed.
    if ((m_mode == Mode::Panning) != (event->button() == Qt::MiddleButton)) {
        event->accept();
        return;
    }
    m_mode = Mode::Idle;
    m_handle = Handle::None;
    m_autoScroll->stop();
    updateCursor(event->position());
    event->accept();
}

void PictureCropView::wheelEvent(QWheelEvent *event)
{
    if (m_picture.isNull()) {
        event->ignore();
        return;
    }
    // Fine-grained wheels and touch pads send parts of a step; whole steps of 120 zoom.
    m_wheelRemainder += event->angleDelta().y();
    const int steps = m_wheelRemainder / QWheelEvent::DefaultDeltasPerStep;
    // Partial deltas accumulate: three events of 40 make one step of 120. Integer division
    // truncates toward zero, so -130 gives one step out with -10 kept.
    m_wheelRemainder -= steps * QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0)
        setZoom(m_zoom * std::pow(wheelStep, steps));
    event->accept();
}

void PictureCropView::drawBackground(QPainter *painter, const QRectF &rect)
{
    painter->fillRect(rect, backgroundColour());
}

void PictureCropView::drawForeground(QPainter *painter, const QRectF &)
{
    // Without a selection no shading is drawn, and the whole picture shows plainly.
    if (m_selection.isEmpty() || m_picture.isNull())
        return;
    painter->save();
    // Drawn in viewport pixels, so the lines stay one pixel wide and the handles keep handleSize
    // at any zoom.
    painter->resetTransform();
    const QRectF picture = viewportTransform().mapRect(QRectF(QPointF(0, 0), m_picture.size()));
    const QRectF shown = selectionOnViewport();

    // Shade what the photo leaves out.
    QPainterPath outside;
    outside.addRect(picture);
    QPainterPath inside;
    inside.addRect(shown);
    // Only the picture's area outside the selection is shaded; the background around the picture
    // stays plain.
    painter->fillPath(outside.subtracted(inside), QColor(20, 30, 40, 110));

    // The frame: a light line under a dark dashed one, visible on any picture.
    const QRectF frame = shown.adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setPen(QPen(QColor(255, 255, 255), 1));
    painter->drawRect(frame);
    QPen dashes(QColor(20, 30, 40), 1, Qt::CustomDashLine);
    dashes.setDashPattern({4, 4});
    painter->setPen(dashes);
    painter->drawRect(frame);

    // Rule-of-thirds guides help place the face.
    painter->setPen(QPen(QColor(255, 255, 255, 90), 1));
    for (int i = 1; i < 3; ++i) {
        // For a shown selection 300 wide starting at x 10, the guides fall at 110.5 and 210.5.
        const double x = std::round(shown.left() + shown.width() * i / 3) + 0.5;
        const double y = std::round(shown.top() + shown.height() * i / 3) + 0.5;
        painter->drawLine(QPointF(x, shown.top() + 1), QPointF(x, shown.bottom() - 1));
        painter->drawLine(QPointF(shown.left() + 1, y), QPointF(shown.right() - 1, y));
    }

    painter->setPen(QPen(QColor(20, 30, 40), 1));
    painter->setBrush(QColor(255, 255, 255));
    const QPointF middle = shown.center();
    const QPointF points[] = {shown.topLeft(),
                              shown.topRight(),
                              shown.bottomRight(),
                              shown.bottomLeft(),
                              {middle.x(), shown.top()},
                              {shown.right(), middle.y()},
                              {middle.x(), shown.bottom()},
                              {shown.left(), middle.y()}};
    for (const QPointF &point : points) {
        // Each handle square is centred on its point and snapped to a pixel. Its side of
        // handleSize - 1 plus the one-pixel pen makes the outline about handleSize pixels across.
        const QPointF corner(std::round(point.x() - handleSize / 2.0) + 0.5,
                             std::round(point.y() - handleSize / 2.0) + 0.5);
        painter->drawRect(QRectF(corner, QSizeF(handleSize - 1, handleSize - 1)));
    }
    painter->restore();
}
