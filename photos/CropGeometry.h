#pragma once

#include <QPointF>
#include <QRect>
#include <QSize>

// The geometry of the photo selection, in the picture's own pixels whatever the zoom: a
// rectangle whose height is its width times 19/15 (a 15 : 19 portrait), kept inside the picture.
// Pixel edges are whole numbers: a selection from x = 10 to x = 310 is 300 pixels wide.
namespace CropGeometry {

constexpr int ratioWidth = 15;
constexpr int ratioHeight = 19;
// Height to width, as the selection keeps it.
constexpr double heightToWidth = double(ratioHeight) / ratioWidth;

// The height that belongs to WIDTH: width × 19/15, rounded to the nearest pixel.
int heightForWidth(int width);
// The widest selection whose height fits into HEIGHT.
int widthForHeight(int height);

// Where a drag or a resize grips the selection.
enum class Handle { None, Inside, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

// A selection that grows from ANCHOR to the right (directionX > 0) or left, downwards
// (directionY > 0) or upwards, as near to WANTEDWIDTH as the picture allows: cut to the
// picture's width on the side it grows to, and narrowed, not cut short, where its height would
// run past the picture's top or bottom row.
QRect fromAnchor(QPoint anchor, int directionX, int directionY, int wantedWidth, QSize picture);

// A selection drawn by dragging from START to END (picture coordinates): its width follows
// the mouse, its height follows from the width.
QRect drawn(QPointF start, QPointF end, QSize picture);

// SELECTION resized by one of its handles dragged to POINT. A corner keeps the opposite corner
// in place and follows the mouse in the direction it moved most; a side keeps the opposite
// side in place, and the top (for the left and right sides) or the left side (for the top
// and bottom sides).
QRect resized(const QRect &selection, Handle handle, QPointF point, QSize picture);

// SELECTION moved by OFFSET and kept whole inside the picture.
QRect moved(const QRect &selection, QPoint offset, QSize picture);

} // namespace CropGeometry
