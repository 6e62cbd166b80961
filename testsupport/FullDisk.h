#pragma once

#include <QByteArray>
#include <QString>

// What a full disk does to a writer, made on purpose for tests.

// A file system of its own with little room: a tmpfs of BYTES mounted on a temporary folder
// (root only, as CI runs), unmounted again when the object goes.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool isMounted() const { return m_mounted; }
    // Why it could not be mounted.
    QString error() const { return m_error; }
    QString path() const { return m_path; }
    QString filePath(const QString &name) const { return m_path + QLatin1Char('/') + name; }

    // Takes every free byte with a filler file, so that the next write finds the disk full.
    bool fill();
    // Gives the filler's room back.
    void release();

private:
    QString m_path;
    QString m_error;
    bool m_mounted = false;
};

// While it lives, this process may make no file larger than BYTES (RLIMIT_FSIZE), as an
// administrator's quota or limit would; writes past it fail with EFBIG.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    unsigned long long m_soft = 0;
    void (*m_oldHandler)(int) = nullptr;
};

// The bytes of PATH, or "(missing)" when it cannot be read.
QByteArray fileBytes(const QString &path);
// The names in FOLDER other than "." and "..", sorted.
QStringList folderEntries(const QString &folder);
