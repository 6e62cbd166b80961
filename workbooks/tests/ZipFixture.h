/*
 * Writes small zip packages with libzip for tests of damaged workbooks. writeZip builds a fresh
 * archive from name and content pairs. minimalXlsx supplies the four parts a one-sheet xlsx
 * package needs around a given sheet XML. rewriteZipEntry reads one entry of an existing zip
 * whole, passes it through a function and stores the result under the same name. Each helper
 * returns false on any libzip failure and drops the unwritten archive with zip_discard.
 */
#pragma once

// Hand-made zip packages for tests of damaged and hostile workbooks.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <zip.h>

#include <memory>
#include <vector>

// Writes PATH as a zip holding ENTRIES (name, content), deflated.
inline bool writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &entries)
{
    int error = 0;
    // ZIP_TRUNCATE replaces any existing file at the path.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    // libzip reads the buffers when the archive is closed: keep them alive until then.
    std::vector<QByteArray> keep;
    keep.reserve(size_t(entries.size()));
    for (const auto &[name, content] : entries) {
        keep.push_back(content);
        // A free flag of 0 means libzip does not take ownership of the buffer, which stays owned
        // by keep until zip_close has read it.
        zip_source_t *source = zip_source_buffer(archive, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE) < 0) {
            // A source that was never added still belongs to the caller, so it is freed here
            // before the archive is discarded.
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    // Nothing is compressed or written until this call, which reports failure as false.
    return zip_close(archive) == 0;
}

// The parts of a one-sheet xlsx package around SHEETXML.
inline QList<QPair<QString, QByteArray>> minimalXlsx(const QByteArray &sheetXml)
{
    // The workbook names one sheet, "S", whose relationship rId1 points to
    // xl/worksheets/sheet1.xml.
    return {
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
        {QStringLiteral("xl/workbook.xml"),
         "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml},
    };
}

// Replaces the entry NAME of the zip at PATH, through FUNCTION applied to its content.
template<typename Function> bool rewriteZipEntry(const QString &path, const QString &name, Function function)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), 0, &error);
    if (!archive)
        return false;
    const QByteArray entry = name.toUtf8();
    zip_stat_t stat;
    if (zip_stat(archive, entry.constData(), 0, &stat) != 0) {
        zip_discard(archive);
        return false;
    }
    // The whole entry is read into memory at its size from stat. The read counts only when exactly
    // that many bytes come back.
    QByteArray content(qsizetype(stat.size), Qt::Uninitialized);
    zip_file_t *file = zip_fopen(archive, entry.constData(), 0);
    const bool read = file && zip_fread(file, content.data(), stat.size) == zip_int64_t(stat.size);
    if (file)
        zip_fclose(file);
    if (!read) {
        zip_discard(archive);
        return false;
    }
    const QByteArray replaced = function(content);
    // replaced stays alive until zip_close at the end of this function, which is when libzip reads
    // it.
    zip_source_t *source = zip_source_buffer(archive, replaced.constData(), zip_uint64_t(replaced.size()), 0);
    // ZIP_FL_OVERWRITE replaces the existing entry of the same name instead of failing on the
    // duplicate.
    if (!source || zip_file_add(archive, entry.constData(), source, ZIP_FL_OVERWRITE) < 0) {
        zip_discard(archive);
        return false;
    }
    return zip_close(archive) == 0;
}
