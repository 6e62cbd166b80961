#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

struct zip;

// A zip file read through libzip, for the XML-based workbook formats. Entries are read as
// streams; an entry that would inflate beyond a sane size, or beyond the size its header
// declares, is refused instead of filling memory or disk.
class ZipArchive
{
public:
    // The largest inflated entry accepted, and the largest inflate ratio for a big entry.
    static constexpr qint64 maxEntrySize = qint64(2) << 30;
    static constexpr qint64 maxRatio = 1000;

    // Throws OrvaError naming the file when it is no zip file or cannot be read.
    explicit ZipArchive(const QString &path);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    static bool looksLikeZip(const QByteArray &head) { return head.startsWith("PK\x03\x04"); }

    const QString &path() const { return m_path; }
    // Entry names compare without regard to case, as packages define them.
    bool contains(const QString &name) const;

    // A whole entry; for small parts such as the workbook's own XML. Throws OrvaError.
    QByteArray read(const QString &name) const;
    // A sequential device over an entry, for streaming XML. Throws OrvaError; a read error
    // while streaming shows as the device's errorString().
    std::unique_ptr<QIODevice> open(const QString &name) const;
    // The same entry as a function that fills a buffer with the next bytes and returns how many,
    // 0 at the end; a read error is thrown as OrvaError. The entry is inflated ahead on a thread
    // of its own, a few chunks at most, so that on a machine with two cores inflating a large
    // sheet and parsing it overlap. The archive must outlive the function.
    std::function<qint64(char *, qint64)> reader(const QString &name) const;

private:
    QString m_path;
    zip *m_zip = nullptr;
    // libzip's archive is not safe to use from two threads at once: every call into it, from
    // this object or from an entry being read ahead, holds this lock.
    std::shared_ptr<std::mutex> m_lock = std::make_shared<std::mutex>();
};
