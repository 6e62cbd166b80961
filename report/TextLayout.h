#pragma once

#include "PreparedReport.h"

#include <functional>

class QPaintDevice;
class QPainter;
class QTextLayout;

// Laying out a text item, shared by the renderer (which paints the lines) and by preparing
// (which asks whether a text fits its box and shrinks it when it may). Both lay out with the
// same unhinted fonts, so a text that fits when prepared fits on every device.
namespace TextLayout {

// Lays out every paragraph of ITEM at DPI on DEVICE (whose resolution sizes the fonts; null:
// DPI) and calls EACH with each paragraph's layout, lines positioned from the top-left corner
// of the text area (inside the insets), in device units.
void layout(const TextItem &item, double dpi, const QPaintDevice *device,
            const std::function<void(const QTextLayout &)> &each);

// Paints ITEM on PAINTER, whose unit is one pixel at DPI. The text is laid out once, at a fixed
// fine resolution, and drawn scaled: fonts at a few pixels round to whole pixel sizes, which
// would break lines differently on screen, on paper and in PDF, and let a text that fits when
// measured run out of its box when drawn.
void draw(QPainter &painter, const TextItem &item, double dpi);

// How much room the laid-out text takes, in millimetres.
using Extent = TextExtent;
Extent measure(const TextItem &item);

// Where the text's lines lie on the page, in millimetres.
QRectF bounds(const TextItem &item);

// Whether the text stays inside its box: no line wider than the box less its side insets, and
// the last line's baseline inside the box, so that only descenders may reach below it (boxes
// are drawn to the height of the letters). Texts that print nothing always fit. When it does
// not fit and OVERFLOW is given, it receives the room the text takes.
bool fits(const TextItem &item, Extent *overflow = nullptr);

// Shrinking steps are this share of the designed size.
constexpr double shrinkStep = 0.025;

// Shrinks ITEM's fonts step by step (of the designed size) until the text fits, but not below
// MINIMUMSCALE; a text that fits as designed keeps its size. Sets the item's fontScale, fit and
// overflow.
void shrinkToFit(TextItem &item, double minimumScale);

// Records in ITEM whether it fits at its size, and how far it overflows.
void measureFit(TextItem &item);

} // namespace TextLayout
