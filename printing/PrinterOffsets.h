#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

// How far each printer's output is moved on the sheet to make up for the printer's own shift,
// remembered per printer name in the user's settings. A printer shifts the sheet as it leaves
// it, whatever the page's orientation, so the offset is read on the sheet held upright
// (portrait), as the calibration page prints: horizontal positive to the right, vertical
// positive downwards; millimetres.
namespace PrinterOffsets {

constexpr double limit = 10.0; // either way
constexpr double step = 0.1;

// Within the limits and on the step.
QPointF normalised(QPointF offset);

// The offset saved for PRINTER; none (0, 0) when nothing was saved.
QPointF load(const QString &printer);
void save(const QString &printer, QPointF offset);

// The sheet's OFFSET in the coordinates of a page of PAGESIZE (millimetres): itself on a
// portrait page. A landscape page is printed turned a quarter anticlockwise onto the upright
// sheet (its top along the sheet's left edge, as printing systems place landscape pages), so
// right on the sheet is down the page and down the sheet is leftwards on it.
QPointF onPage(QPointF offset, QSizeF pageSize);

} // namespace PrinterOffsets
