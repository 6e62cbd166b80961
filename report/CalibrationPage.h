#pragma once

#include "PreparedReport.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

// A sheet that shows how a printer shifts its output: rulers along the four edges, numbered in
// millimetres from the sheet's edges, and crosshairs at known positions. The operator measures
// where a crosshair landed and enters the difference as the printer's offset.
namespace CalibrationPage {

// Where the crosshairs stand on a sheet of SIZE, millimetres from its left and top edges.
QList<QPointF> crosshairs(QSizeF size);

// The page for a sheet of SIZE (millimetres), naming PRINTER and the OFFSET it is printed with.
PreparedPage build(QSizeF size, const QString &printer, QPointF offset);

} // namespace CalibrationPage
