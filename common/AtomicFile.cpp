#include "AtomicFile.h"

#include "OrvaError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// A folder's entries reach the disk only when the folder itself is synced. File systems that
// cannot sync a folder say EINVAL; there is nothing more to wait for on them.
int syncFolder(const QString &folder)
{
    const int descriptor = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    int result = 0;
    if (::fsync(descriptor) != 0 && errno != EINVAL)
        result = errno;
    ::close(descriptor);
    return result;
}

} // namespace

AtomicFile::AtomicFile(const QString &path, Access access, QObject *parent)
    : QIODevice(parent)
    , m_path(path)
    , m_target(path)
    , m_access(access)
{ }

AtomicFile::~AtomicFile()
{
    if (!m_committed)
        removeTemporary();
}

QString AtomicFile::reason(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
        return QStringLiteral("disk dolu");
    case EDQUOT:
        return QStringLiteral("diskteki kullanım kotanız dolu");
    case EFBIG:
        return QStringLiteral("dosya, izin verilen en büyük dosya boyutunu aşıyor");
    case EACCES:
    case EPERM:
        return QStringLiteral("yazma izni yok");
    case EROFS:
        return QStringLiteral("dosya sistemi salt okunur");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("klasör bulunamadı");
    case EIO:
        return QStringLiteral("disk okuma/yazma hatası");
    case EISDIR:
        return QStringLiteral("bu adla bir klasör var");
    default:
        break;
    }
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

QString AtomicFile::message(const QString &what, int errorNumber) const
{
    const bool existed = QFileInfo::exists(m_target);
    return QStringLiteral("Dosya kaydedilemedi: %1\n%2 (%3). %4")
        .arg(QDir::toNativeSeparators(m_path), what, reason(errorNumber),
             existed ? QStringLiteral("Önceki dosya olduğu gibi duruyor.") : QStringLiteral("Dosya oluşturulmadı."));
}

void AtomicFile::fail(const QString &message)
{
    if (m_failure.isEmpty())
        m_failure = message;
    setErrorString(m_failure);
}

void AtomicFile::removeTemporary()
{
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    if (!m_temporaryPath.isEmpty()) {
        ::unlink(encoded(m_temporaryPath).constData());
        m_temporaryPath.clear();
    }
    if (isOpen())
        QIODevice::close();
}

void AtomicFile::throwFailure()
{
    const QString text = m_failure;
    removeTemporary();
    throw OrvaError(text);
}

void AtomicFile::create()
{
    if (m_descriptor >= 0)
        return;
    // A file-size limit set for the session must end the write with an error the user reads,
    // not kill the program with its signal.
    static const bool ignoringSizeSignal = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
    Q_UNUSED(ignoringSizeSignal)

    m_failure.clear();
    m_written = 0;
    m_committed = false;
    // A link keeps linking: the file at the end of a chain of links is the one replaced, not a
    // link on the way to it.
    m_target = m_path;
    for (int hops = 0; hops < 40 && QFileInfo(m_target).isSymLink(); ++hops)
        m_target = QFileInfo(m_target).symLinkTarget();
    const QFileInfo target(m_target);

    struct stat old
    {
    };
    const bool replacing = ::stat(encoded(m_target).constData(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) {
        fail(message(QStringLiteral("Geçici dosya açılamadı"), EISDIR));
        throwFailure();
    }
    // The rename would replace a file whatever its own mode says: one made read-only is left
    // alone, as an editor leaves it.
    if (replacing && ::faccessat(AT_FDCWD, encoded(m_target).constData(), W_OK, AT_EACCESS) != 0 && errno == EACCES) {
        fail(message(QStringLiteral("Dosya salt okunur"), EACCES));
        throwFailure();
    }
    mode_t mode = m_access == Access::Private ? 0600 : m_access == Access::Executable ? 0777 : 0666;

    const QString stem = target.absolutePath() + QLatin1Char('/') + target.fileName() + QLatin1Char('.');
    for (int attempt = 0; attempt < 100 && m_descriptor < 0; ++attempt) {
        const QString candidate =
            stem + QString::number(QRandomGenerator::global()->generate() % 0xFFFFFF, 36) + QLatin1Char('.') + m_suffix;
        m_descriptor = ::open(encoded(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (m_descriptor >= 0) {
            m_temporaryPath = candidate;
        } else if (errno != EEXIST) {
            fail(message(QStringLiteral("\"%1\" klasörüne geçici dosya yazılamıyor")
                             .arg(QDir::toNativeSeparators(target.absolutePath())),
                         errno));
            throwFailure();
        }
    }
    if (m_descriptor < 0) {
        fail(message(QStringLiteral("Geçici dosya açılamadı"), EEXIST));
        throwFailure();
    }
    if (replacing) {
        // The new file takes the old one's place, and its owner and mode with it (a private
        // file is never made readable by others).
        mode_t keep = old.st_mode & 07777;
        if (m_access == Access::Private)
            keep &= 0700;
        if (::geteuid() == 0)
            (void)::fchown(m_descriptor, old.st_uid, old.st_gid);
        (void)::fchmod(m_descriptor, keep);
    }
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 AtomicFile::readData(char *, qint64)
{
    return -1;
}

qint64 AtomicFile::writeData(const char *data, qint64 size)
{
    if (m_descriptor < 0 || !m_failure.isEmpty())
        return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t result = ::write(m_descriptor, data + done, size_t(size - done));
        if (result < 0) {
            if (errno == EINTR)
                continue;
            fail(message(QStringLiteral("Yazılamadı"), errno));
            return -1;
        }
        if (result == 0) {
            fail(message(QStringLiteral("Yazılamadı"), ENOSPC));
            return -1;
        }
        done += result;
    }
    m_written += done;
    return done;
}

void AtomicFile::commit()
{
    if (m_descriptor < 0) {
        if (m_failure.isEmpty())
            fail(message(QStringLiteral("Dosya yazılmak üzere açılmamıştı"), EBADF));
        throwFailure();
    }
    if (!m_failure.isEmpty())
        throwFailure();
    // The bytes on the disk: many file systems report a full disk only here.
    while (::fsync(m_descriptor) != 0) {
        if (errno != EINTR) {
            fail(message(QStringLiteral("Diske yazılamadı"), errno));
            throwFailure();
        }
    }
    struct stat written
    {
    };
    if (::fstat(m_descriptor, &written) != 0) {
        fail(message(QStringLiteral("Yazılan dosya denetlenemedi"), errno));
        throwFailure();
    }
    if (qint64(written.st_size) != m_written) {
        fail(message(QStringLiteral("Yazılan dosya %1 bayt yerine %2 bayt").arg(m_written).arg(qint64(written.st_size)),
                     EIO));
        throwFailure();
    }
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    if (::close(descriptor) != 0 && errno != EINTR) {
        fail(message(QStringLiteral("Dosya kapatılamadı"), errno));
        throwFailure();
    }
    const QString folder = QFileInfo(m_target).absolutePath();
    if (std::rename(encoded(m_temporaryPath).constData(), encoded(m_target).constData()) != 0) {
        fail(message(QStringLiteral("Yeni dosya eskisinin yerine konamadı"), errno));
        throwFailure();
    }
    m_temporaryPath.clear();
    m_committed = true;
    QIODevice::close();
    // The rename is done: the new content is what PATH holds now. Until the folder is synced a
    // power cut could still bring the old one back, and the user must know that.
    if (const int error = syncFolder(folder)) {
        throw OrvaError(QStringLiteral("Dosya kaydedildi ama diske yazıldığı doğrulanamadı: %1 (%2). Bir elektrik "
                                       "kesintisinde önceki hâline dönebilir.")
                            .arg(QDir::toNativeSeparators(m_path), reason(error)));
    }
}

int AtomicFile::removeLeftovers(const QString &path, const QString &suffix)
{
    const QFileInfo target(path);
    QDir folder = target.absoluteDir();
    int removed = 0;
    const QStringList names = folder.entryList({target.fileName() + QStringLiteral(".*.") + suffix},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        removed += folder.remove(name) ? 1 : 0;
    return removed;
}

void AtomicFile::discard()
{
    removeTemporary();
}

void AtomicFile::save(const QString &path, const QByteArray &bytes, Access access)
{
    AtomicFile file(path, access);
    file.create();
    file.write(bytes);
    file.commit();
}
