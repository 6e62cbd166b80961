#pragma once

#include "PreparedReport.h"
#include "ReportDataset.h"
#include "ReportTemplate.h"

namespace ReportEngine {

// Merges the datasets' current data into pages. Each data band prints once per row of its
// dataset that passes its filter, bands stacked down the printable area; a band that does not
// fit in the height left starts a new page. A report always has at least one page: an empty
// template gives one blank A4 sheet. Throws OrvaError, naming the object, for an expression
// that does not compile (unknown dataset or field, syntax) or does not evaluate.
PreparedReport prepare(const ReportTemplate &report, const ReportDatasets &datasets);

// The page as the designer shows it: each band once, stacked from the top of the printable
// area; texts and spans as written, expressions included; a QR code of its expression's text;
// fixed pictures; field pictures draw nothing. Reads no data, so it never fails.
PreparedPage designPage(const ReportPage &page);

// Where each band of PAGE starts on the designer's sheet, millimetres from the sheet's top.
std::vector<double> designBandTops(const ReportPage &page);

} // namespace ReportEngine
