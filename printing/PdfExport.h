#pragma once

#include "PreparedReport.h"

#include <QPageLayout>
#include <QString>

class QIODevice;

namespace PdfExport {

// The sheet of a prepared page as a page layout without margins: the pages carry their own.
QPageLayout pageLayout(const PreparedPage &page);

// Writes every page, each on a sheet of its own size. Text stays text, pictures shared by many
// bands are stored once.
void write(const PreparedReport &report, QIODevice &device, const QString &title = {});

// Writes PATH atomically; throws OrvaError naming the file when it cannot be written.
void save(const PreparedReport &report, const QString &path, const QString &title = {});

} // namespace PdfExport
