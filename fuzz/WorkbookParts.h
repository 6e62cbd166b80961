#pragma once

// The text form of a zip package that the workbook harness and its seed writer share, so that
// the fuzzer changes the XML of an xlsx or ods itself rather than deflated bytes: each part
// starts with a line "@@ NAME" and holds what follows up to the next such line.
//
//   @@ mimetype
//   application/vnd.oasis.opendocument.spreadsheet
//   @@ content.xml
//   <office:document-content …

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <zip.h>

#include <vector>

namespace WorkbookParts {

inline const QByteArray &marker()
{
    static const QByteArray text = QByteArrayLiteral("@@ ");
    return text;
}

inline bool isParts(const QByteArray &input)
{
    return input.startsWith(marker());
}

inline QByteArray join(const QList<QPair<QString, QByteArray>> &parts)
{
    QByteArray text;
    for (const auto &[name, content] : parts)
        text += marker() + name.toUtf8() + '\n' + content + '\n';
    return text;
}

inline QList<QPair<QString, QByteArray>> split(const QByteArray &input)
{
    QList<QPair<QString, QByteArray>> parts;
    qsizetype start = 0;
    while (start < input.size()) {
        const qsizetype nameEnd = input.indexOf('\n', start);
        const qsizetype afterName = nameEnd < 0 ? input.size() : nameEnd + 1;
        const QByteArray name = input.mid(start + marker().size(), afterName - start - marker().size()).trimmed();
        qsizetype next = input.indexOf('\n' + marker(), afterName);
        const qsizetype end = next < 0 ? input.size() : next;
        parts.append({QString::fromUtf8(name), input.mid(afterName, end - afterName)});
        start = next < 0 ? input.size() : next + 1;
    }
    return parts;
}

// Writes PATH as a zip of PARTS, stored; false when libzip refuses (an empty or repeated name).
inline bool writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &parts)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    // libzip reads the buffers when the archive is closed.
    std::vector<QByteArray> keep;
    keep.reserve(size_t(parts.size()));
    for (const auto &[name, content] : parts) {
        keep.push_back(content);
        zip_source_t *source = zip_source_buffer(archive, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        const zip_int64_t index = source ? zip_file_add(archive, name.toUtf8().constData(), source, 0) : -1;
        if (index < 0 || zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0) < 0) {
            if (index < 0)
                zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

} // namespace WorkbookParts
