#pragma once

#include "PreparedReport.h"

#include <QPageLayout>
#include <QString>

#include <functional>

class QIODevice;

namespace PdfExport {

// The sheet of a prepared page as a page layout without margins: the pages carry their own.
QPageLayout pageLayout(const PreparedPage &page);

// Hears after each page how many pages are written and how many there are; an OrvaError it
// throws ends the export.
using Progress = std::function<void(int written, int total)>;

// Writes every page, each on a sheet of its own size. Text stays text, pictures shared by many
// bands are stored once.
void write(const PreparedReport &report, QIODevice &device, const QString &title = {}, const Progress &progress = {});

// Writes PATH atomically (AtomicFile): on any failure, the progress hook's too, PATH is left as
// it was. Throws OrvaError naming the file and why ("disk dolu") when it cannot be written.
void save(const PreparedReport &report, const QString &path, const QString &title = {}, const Progress &progress = {});

} // namespace PdfExport
