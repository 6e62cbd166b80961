#pragma once

#include <QPointF>
#include <QString>

// How far each printer's output is moved on the sheet to make up for the printer's own shift,
// remembered per printer name in the user's settings. Horizontal is positive to the right,
// vertical positive downwards, as the page reads; millimetres.
namespace PrinterOffsets {

constexpr double limit = 10.0; // either way
constexpr double step = 0.1;

// Within the limits and on the step.
QPointF normalised(QPointF offset);

// The offset saved for PRINTER; none (0, 0) when nothing was saved.
QPointF load(const QString &printer);
void save(const QString &printer, QPointF offset);

} // namespace PrinterOffsets
