#pragma once

#include "PreparedReport.h"

class QPrinter;

namespace ReportPrinting {

// Prints the pages the printer's range selects (all of them unless the user chose a range),
// each on a sheet of its own size, through the same renderer as the preview and the PDF.
// Throws OrvaError naming the printer when it cannot start.
void print(QPrinter &printer, const PreparedReport &report);

} // namespace ReportPrinting
