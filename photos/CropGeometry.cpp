/*
 * Computes the 15 : 19 crop selection in whole picture pixels. heightForWidth and widthForHeight
 * convert between the two sides. fromAnchor does the main work: drawn and each handle case of
 * resized turn the mouse into an anchor corner, two growth directions and a wanted width, and
 * fromAnchor cuts that to the picture. moved shifts a selection without resizing it and pushes it
 * back inside.
 */
#include "CropGeometry.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace CropGeometry {

int heightForWidth(int width)
{
    // Integer arithmetic: width × 19/15 never ends in exactly one half, so this is the nearest
    // whole pixel without floating-point doubt.
    return width <= 0 ? 0 : (2 * ratioHeight * width + ratioWidth) / (2 * ratioWidth);
}

int widthForHeight(int height)
{
    if (height <= 0)
        return 0;
    // Starts one pixel above the truncated estimate and steps down until the rounded height fits.
    // For a height of 19: 19 × 15 / 19 + 1 = 16, whose height is 20, too tall, so the loop steps
    // down to 15, whose height is 19.
    int width = height * ratioWidth / ratioHeight + 1;
    while (width > 0 && heightForWidth(width) > height)
        --width;
    return width;
}

namespace {

int sign(double value)
{
    // Zero counts as positive, so a drag with no movement still has a direction; its width is then
    // 0 and fromAnchor returns an empty rectangle.
    return value < 0 ? -1 : 1;
}

int roundedDistance(double from, double to)
{
    return int(std::lround(std::abs(to - from)));
}

QPoint clampedToPicture(QPointF point, QSize picture)
{
    // Clamps to 0..width and 0..height inclusive, because these are pixel edges and the far edge
    // lies one past the last pixel.
    return QPoint(std::clamp(int(std::lround(point.x())), 0, picture.width()),
                  std::clamp(int(std::lround(point.y())), 0, picture.height()));
}

} // namespace

QRect fromAnchor(QPoint anchor, int directionX, int directionY, int wantedWidth, QSize picture)
{
    if (picture.isEmpty())
        return {};
    anchor = QPoint(std::clamp(anchor.x(), 0, picture.width()), std::clamp(anchor.y(), 0, picture.height()));
    // The room is the number of pixels between the anchor and the picture's edge on the side the
    // selection grows towards.
    const int roomX = directionX > 0 ? picture.width() - anchor.x() : anchor.x();
    const int roomY = directionY > 0 ? picture.height() - anchor.y() : anchor.y();
    int width = std::clamp(wantedWidth, 0, roomX);
    // If the width fits but its height would not, the width is narrowed to the widest one whose
    // height fits. The corner stays at the anchor instead of the height being cut, so the ratio is
    // kept.
    if (heightForWidth(width) > roomY)
        width = widthForHeight(roomY);
    const int height = heightForWidth(width);
    if (width == 0)
        return {};
    return QRect(directionX > 0 ? anchor.x() : anchor.x() - width, directionY > 0 ? anchor.y() : anchor.y() - height,
                 width, height);
}

QRect drawn(QPointF start, QPointF end, QSize picture)
{
    const QPoint anchor = clampedToPicture(start, picture);
    const QPoint to = clampedToPicture(end, picture);
    // Only the horizontal distance sets the size. The vertical movement only decides whether the
    // selection grows up or down.
    return fromAnchor(anchor, sign(to.x() - anchor.x()), sign(end.y() - start.y()), std::abs(to.x() - anchor.x()),
                      picture);
}

QRect resized(const QRect &selection, Handle handle, QPointF point, QSize picture)
{
    // Pixel edges of the selection: right and bottom are one past its last pixel.
    const int left = selection.left();
    const int top = selection.top();
    const int right = selection.left() + selection.width();
    const int bottom = selection.top() + selection.height();
    // Turns a vertical distance into the width that would give it. For example, 380 pixels gives
    // 300.
    const auto widthFromHeight = [](double height) { return int(std::lround(height * ratioWidth / ratioHeight)); };

    switch (handle) {
    case Handle::TopLeft:
    case Handle::TopRight:
    case Handle::BottomLeft:
    case Handle::BottomRight: {
        const bool leftSide = handle == Handle::TopLeft || handle == Handle::BottomLeft;
        const bool topSide = handle == Handle::TopLeft || handle == Handle::TopRight;
        // The anchor is the corner opposite the handle, and it stays in place.
        const QPointF anchor(leftSide ? right : left, topSide ? bottom : top);
        const double dx = point.x() - anchor.x();
        const double dy = point.y() - anchor.y();
        // The larger of the two measures wins. With dx = 150 and dy = 380, the height gives 300,
        // so the wanted width is 300.
        const int wanted = std::max(roundedDistance(0, dx), widthFromHeight(std::abs(dy)));
        return fromAnchor(anchor.toPoint(), sign(dx), sign(dy), wanted, picture);
    }
    case Handle::Left:
        // Anchored at the top-right corner. Dragging past the right edge flips the sign, so the
        // selection then grows to the right of that edge, with its top kept.
        return fromAnchor({right, top}, sign(point.x() - right), 1, roundedDistance(right, point.x()), picture);
    case Handle::Right:
        return fromAnchor({left, top}, sign(point.x() - left), 1, roundedDistance(left, point.x()), picture);
    case Handle::Top:
        // Anchored at the bottom-left corner. The selection grows upwards while the point is above
        // the bottom edge.
        return fromAnchor({left, bottom}, 1, sign(point.y() - bottom), widthFromHeight(std::abs(point.y() - bottom)),
                          picture);
    case Handle::Bottom:
        return fromAnchor({left, top}, 1, sign(point.y() - top), widthFromHeight(std::abs(point.y() - top)), picture);
    // Inside and None leave the selection unchanged; dragging the inside is handled by moved.
    case Handle::Inside:
    case Handle::None:
        break;
    }
    return selection;
}

QRect moved(const QRect &selection, QPoint offset, QSize picture)
{
    // An empty selection is returned as it is, not moved.
    if (selection.isEmpty())
        return selection;
    QRect result = selection.translated(offset);
    // The std::max with 0 keeps the clamp range valid when the selection is wider than the
    // picture: it is then pinned at the left edge.
    result.moveLeft(std::clamp(result.left(), 0, std::max(0, picture.width() - result.width())));
    result.moveTop(std::clamp(result.top(), 0, std::max(0, picture.height() - result.height())));
    return result;
}

} // namespace CropGeometry
