/*
 * Creates a full disk and a per-process file size limit for tests. SmallFileSystem mounts a
 * size-capped tmpfs on a new temporary folder. fill() takes its free space with a filler file,
 * release() deletes that file, and the destructor unmounts the tmpfs and removes the folder.
 * FileSizeLimit lowers the soft RLIMIT_FSIZE and ignores SIGXFSZ until it is destroyed.
 */
#include "FullDisk.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

SmallFileSystem::SmallFileSystem(qint64 bytes)
{
    // mkdtemp rewrites the X's in place, so the pattern must be a writable array, and m_path is
    // read from it afterwards.
    char pattern[] = "/tmp/orva-fulldisk.XXXXXX";
    if (!::mkdtemp(pattern)) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_path = QString::fromLocal8Bit(pattern);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
    // size= caps the tmpfs at BYTES, and mode=0777 lets any user write to its root folder.
    if (::mount("tmpfs", pattern, "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        m_error = QStringLiteral("tmpfs could not be mounted on %1: %2")
                      .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

SmallFileSystem::~SmallFileSystem()
{
    // MNT_DETACH unmounts even while files on it are still open. If mkdtemp worked but the mount
    // failed, only the empty folder is removed.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    if (!m_path.isEmpty())
        ::rmdir(QFile::encodeName(m_path).constData());
}

bool SmallFileSystem::fill()
{
    if (!m_mounted)
        return false;
    const QByteArray filler = QFile::encodeName(filePath(QStringLiteral(".filler")));
    const int descriptor = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    const QByteArray block(4096, 'x');
    // Page by page, then byte by byte, until not one more byte fits.
    for (qsizetype size : {qsizetype(4096), qsizetype(1)}) {
        while (::write(descriptor, block.constData(), size_t(size)) == size) { }
    }
    // Returns true only when the last, failing write set errno to ENOSPC.
    const bool full = errno == ENOSPC;
    ::close(descriptor);
    return full;
}

void SmallFileSystem::release()
{
    if (m_mounted)
        ::unlink(QFile::encodeName(filePath(QStringLiteral(".filler"))).constData());
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    // Past the limit the kernel sends SIGXFSZ, which would end the test instead of failing the
    // write; the programs ignore it too (AtomicFile).
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is saved and changed; the hard limit stays as it was.
    m_soft = limit.rlim_cur;
    limit.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(m_soft);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // If signal() failed in the constructor, the default action is put back instead.
    std::signal(SIGXFSZ, m_oldHandler == SIG_ERR ? SIG_DFL : m_oldHandler);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
