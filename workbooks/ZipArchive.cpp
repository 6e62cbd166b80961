#include "ZipArchive.h"

#include "OrvaError.h"

#include <QDir>
#include <QFile>

#include <zip.h>

namespace {

QString damaged(const QString &path, const QString &what)
{
    return QStringLiteral("%1 çalışma kitabı okunamadı: %2").arg(QDir::toNativeSeparators(path), what);
}

// Streams one entry; stops with an error once more comes out than the header declared.
class ZipEntryDevice : public QIODevice
{
public:
    ZipEntryDevice(zip_file_t *file, qint64 declaredSize, QString path, QString name)
        : m_file(file)
        , m_declared(declaredSize)
        , m_path(std::move(path))
        , m_name(std::move(name))
    {
        QIODevice::open(QIODevice::ReadOnly);
    }
    ~ZipEntryDevice() override { zip_fclose(m_file); }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const zip_int64_t got = zip_fread(m_file, data, zip_uint64_t(maxSize));
        if (got < 0) {
            setErrorString(damaged(
                m_path,
                QStringLiteral("%1 bölümü bozuk (%2).").arg(m_name, QString::fromUtf8(zip_file_strerror(m_file)))));
            return -1;
        }
        m_total += got;
        if (m_total > m_declared) {
            setErrorString(damaged(m_path, QStringLiteral("%1 bölümü bildirdiğinden büyük açılıyor.").arg(m_name)));
            return -1;
        }
        return got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file_t *m_file;
    qint64 m_declared;
    qint64 m_total = 0;
    QString m_path;
    QString m_name;
};

} // namespace

ZipArchive::ZipArchive(const QString &path)
    : m_path(path)
{
    int error = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!m_zip) {
        zip_error_t detail;
        zip_error_init_with_code(&detail, error);
        const QString reason = QString::fromUtf8(zip_error_strerror(&detail));
        zip_error_fini(&detail);
        throw OrvaError(damaged(path, QStringLiteral("dosya bozuk ya da eksik (%1).").arg(reason)));
    }
}

ZipArchive::~ZipArchive()
{
    if (m_zip)
        zip_discard(m_zip);
}

bool ZipArchive::contains(const QString &name) const
{
    return zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

std::unique_ptr<QIODevice> ZipArchive::open(const QString &name) const
{
    const QByteArray entry = name.toUtf8();
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(m_zip, entry.constData(), ZIP_FL_NOCASE, &stat) != 0)
        throw OrvaError(damaged(m_path, QStringLiteral("%1 bölümü yok.").arg(name)));
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        throw OrvaError(damaged(m_path, QStringLiteral("dosya parola ile korunuyor.")));
    const qint64 size = qint64(stat.size);
    const qint64 packed = qint64(stat.comp_size);
    if (size > maxEntrySize || (size > (qint64(50) << 20) && size > packed * maxRatio))
        throw OrvaError(
            damaged(m_path, QStringLiteral("%1 bölümü açıldığında aşırı büyüyor (%2 bayt).").arg(name).arg(size)));
    zip_file_t *file = zip_fopen_index(m_zip, stat.index, 0);
    if (!file)
        throw OrvaError(damaged(
            m_path, QStringLiteral("%1 bölümü açılamadı (%2).").arg(name, QString::fromUtf8(zip_strerror(m_zip)))));
    return std::make_unique<ZipEntryDevice>(file, size, m_path, name);
}

QByteArray ZipArchive::read(const QString &name) const
{
    const auto device = open(name);
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 got = device->read(buffer, sizeof buffer);
        if (got < 0)
            throw OrvaError(device->errorString());
        if (got == 0)
            return bytes;
        bytes.append(buffer, got);
    }
}

std::function<qint64(char *, qint64)> ZipArchive::reader(const QString &name) const
{
    std::shared_ptr<QIODevice> device = open(name);
    return [device](char *buffer, qint64 size) {
        const qint64 got = device->read(buffer, size);
        if (got < 0)
            throw OrvaError(device->errorString());
        return got;
    };
}
