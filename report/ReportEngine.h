#pragma once

#include "PreparedReport.h"
#include "ReportDataset.h"
#include "ReportTemplate.h"

namespace ReportEngine {

struct PrepareOptions
{
    // The slot of the first sheet where printing starts, 1 being the top one: on a sheet of
    // repeating bands (five cards) the slots above stay empty, so a part-used sheet can be fed
    // again. Only the first page's first band over a dataset counts slots.
    int startSlot = 1;
};

// How many times the first page's first band over a dataset fits on a sheet (below the bands
// printed once above it); 1 for a template without one.
int slotsPerPage(const ReportTemplate &report);

// Merges the datasets' current data into pages. Each data band prints once per row of its
// dataset that passes its filter, bands stacked down the printable area; a band that does not
// fit in the height left starts a new page. A report always has at least one page: an empty
// template gives one blank A4 sheet. Every text is measured, as it prints, and those that may
// shrink are fitted into their boxes: fonts need a QGuiApplication. Throws
// OrvaError, naming the object, for an expression that does not compile (unknown dataset or
// field, syntax) or does not evaluate, and for a start slot the sheet does not have.
PreparedReport prepare(const ReportTemplate &report, const ReportDatasets &datasets,
                       const PrepareOptions &options = {});

// The page as the designer shows it: each band once, stacked from the top of the printable
// area; texts and spans as written, expressions included; a QR code of its expression's text;
// fixed pictures; field pictures draw nothing. Reads no data, so it never fails.
PreparedPage designPage(const ReportPage &page);

// Where each band of PAGE starts on the designer's sheet, millimetres from the sheet's top.
std::vector<double> designBandTops(const ReportPage &page);

} // namespace ReportEngine
