#pragma once

#include "PreparedReport.h"

#include <QPointF>
#include <QString>

class QPrinter;

namespace ReportPrinting {

// Prints the pages the printer's range selects (all of them unless the user chose a range),
// each on a sheet of its own size, through the same renderer as the preview and the PDF,
// moved by OFFSET to make up for the printer's shift: millimetres right and down on the sheet
// held upright, turned with a landscape page (PrinterOffsets::onPage). Throws OrvaError naming
// the printer when it cannot start. A printer that prints to a PDF file (the print dialog's
// "print to file") gets the file in one atomic save (AtomicFile): on a full disk OrvaError
// names the file and why, and an earlier file of that name stays as it was. A printer without a
// name (none is installed) gets noPrinterMessage() as the error.
// Returns how many pages were printed.
int print(QPrinter &printer, const PreparedReport &report, QPointF offset = {});

// Whether the system has a printer installed to print on.
bool printerInstalled();
// What the user is told when it has none.
QString noPrinterMessage();

} // namespace ReportPrinting
