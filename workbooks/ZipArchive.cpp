/*
 * Reads entries of a zip file through libzip, with one mutex shared by the archive and every entry
 * device it hands out. open() looks an entry up without regard to case and refuses it if it is
 * encrypted or its declared inflated size is over the limits. It then returns a ZipEntryDevice,
 * which counts what it inflates and fails once that passes the declared size. read() drains such a
 * device into one QByteArray, while reader() puts it behind ReadAhead, whose worker thread fills a
 * bounded queue of fixed-size chunks for the caller. Every failure reaches the caller as an
 * OrvaError or an errorString that names the workbook's path.
 */
#include "ZipArchive.h"

#include "OrvaError.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>

#include <zip.h>

namespace {

// Every message built here starts with the path in native separators and then the detail, so a
// caller can always find the file name in it.
QString damaged(const QString &path, const QString &what)
{
    return QStringLiteral("%1 çalışma kitabı okunamadı: %2").arg(QDir::toNativeSeparators(path), what);
}

// Streams one entry; stops with an error once more comes out than the header declared.
class ZipEntryDevice : public QIODevice
{
public:
    // The device keeps its own share of the archive's mutex so that it can lock around each libzip
    // call. It opens itself read-only so that the caller gets a device that is ready to read.
    ZipEntryDevice(zip_file_t *file, std::shared_ptr<std::mutex> lock, qint64 declaredSize, QString path,
                   QString name)
        : m_file(file)
        , m_lock(std::move(lock))
        , m_declared(declaredSize)
        , m_path(std::move(path))
        , m_name(std::move(name))
    {
        QIODevice::open(QIODevice::ReadOnly);
    }
    ~ZipEntryDevice() override
    {
        // Closing the entry is a libzip call too, so it takes the same lock as the archive's own
        // calls.
        const std::lock_guard<std::mutex> hold(*m_lock);
        zip_fclose(m_file);
    }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const std::lock_guard<std::mutex> hold(*m_lock);
        // The lock is held for this one call only, so reads of several entries can interleave
        // between calls.
        const zip_int64_t got = zip_fread(m_file, data, zip_uint64_t(maxSize));
        if (got < 0) {
            setErrorString(damaged(
                m_path,
                QStringLiteral("%1 bölümü bozuk (%2).").arg(m_name, QString::fromUtf8(zip_file_strerror(m_file)))));
            return -1;
        }
        // Example: with 1000 bytes declared, two reads of 600 bring the total to 1200, so the
        // second read returns -1 and sets an error instead of returning the extra bytes.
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
    std::shared_ptr<std::mutex> m_lock;
    qint64 m_declared;
    qint64 m_total = 0;
    QString m_path;
    QString m_name;
};

// An entry inflated ahead of its reader on a thread of its own, into at most `depth` chunks:
// memory stays bounded whatever the entry's size. The reader takes chunks in order; a read error
// reaches it after the chunks before it, in its place. Destroying it stops the thread first.
class ReadAhead
{
public:
    explicit ReadAhead(std::unique_ptr<QIODevice> device)
        : m_device(std::move(device))
        , m_worker([this] { inflate(); })
    { }

    ~ReadAhead()
    {
        {
            const std::lock_guard<std::mutex> hold(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_worker.join();
    }

    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    qint64 read(char *buffer, qint64 size)
    {
        if (m_offset == m_current.size()) {
            std::unique_lock<std::mutex> hold(m_mutex);
            // Waits until the worker has queued a chunk or has finished.
            m_changed.wait(hold, [this] { return !m_ready.empty() || m_finished; });
            // An error is thrown only once the queue is empty, so every chunk inflated before the
            // failure is handed out first. Without an error, 0 marks the end of the entry.
            if (m_ready.empty()) {
                if (!m_error.isEmpty())
                    throw OrvaError(m_error);
                return 0;
            }
            m_current = std::move(m_ready.front());
            m_ready.pop_front();
            m_offset = 0;
            // The lock is dropped before notifying. The notification wakes the worker, because the
            // queue now has room below depth.
            hold.unlock();
            m_changed.notify_all();
        }
        // Copies only what is left of the current chunk, so a large request may get fewer bytes
        // than it asked for.
        const qint64 count = std::min(size, qint64(m_current.size()) - m_offset);
        std::memcpy(buffer, m_current.constData() + m_offset, size_t(count));
        m_offset += count;
        return count;
    }

private:
    // At most four chunks of 256 KiB wait in the queue, besides the one the reader holds and the
    // one the worker is filling.
    static constexpr qint64 chunkSize = 256 * 1024;
    static constexpr size_t depth = 4;

    void inflate()
    {
        QString error;
        try {
            for (;;) {
                {
                    std::unique_lock<std::mutex> hold(m_mutex);
                    // The worker blocks while the queue is full. It checks m_stop only between
                    // chunks, so the destructor waits at most for one chunk's reads.
                    m_changed.wait(hold, [this] { return m_stop || m_ready.size() < depth; });
                    if (m_stop)
                        break;
                }
                QByteArray chunk(chunkSize, Qt::Uninitialized);
                qint64 filled = 0;
                while (filled < chunkSize) {
                    const qint64 got = m_device->read(chunk.data() + filled, chunkSize - filled);
                    if (got < 0) {
                        error = m_device->errorString();
                        break;
                    }
                    if (got == 0)
                        break;
                    filled += got;
                }
                // A short chunk means the device reported its end or an error, so this chunk is
                // the last. An empty chunk is never queued.
                const bool last = filled < chunkSize;
                chunk.truncate(filled);
                {
                    const std::lock_guard<std::mutex> hold(m_mutex);
                    if (filled > 0)
                        m_ready.push_back(std::move(chunk));
                }
                m_changed.notify_all();
                if (last)
                    break;
            }
        } catch (const std::exception &e) {
            // Exceptions become error text so that none leaves the thread function, which would
            // end the process.
            error = QString::fromUtf8(e.what());
        }
        {
            const std::lock_guard<std::mutex> hold(m_mutex);
            m_error = error;
            // This is set under the lock after the last push, so the reader sees every chunk
            // before it sees the end.
            m_finished = true;
        }
        m_changed.notify_all();
    }

    std::unique_ptr<QIODevice> m_device; // used by the worker only, until it ends
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_ready;
    bool m_finished = false;
    bool m_stop = false;
    QString m_error;
    QByteArray m_current; // the reader's own
    qint64 m_offset = 0;
    std::thread m_worker; // last: it starts once everything above exists
};

} // namespace

ZipArchive::ZipArchive(const QString &path)
    : m_path(path)
{
    int error = 0;
    // ZIP_CHECKCONS asks libzip for its extra consistency checks on the archive while opening it.
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!m_zip) {
        zip_error_t detail;
        // Turns libzip's integer error code into readable text for the message.
        zip_error_init_with_code(&detail, error);
        const QString reason = QString::fromUtf8(zip_error_strerror(&detail));
        zip_error_fini(&detail);
        throw OrvaError(damaged(path, QStringLiteral("dosya bozuk ya da eksik (%1).").arg(reason)));
    }
}

ZipArchive::~ZipArchive()
{
    // zip_discard closes the archive without writing anything. Taking the lock means no entry
    // device is inside a libzip call meanwhile.
    const std::lock_guard<std::mutex> hold(*m_lock);
    if (m_zip)
        zip_discard(m_zip);
}

bool ZipArchive::contains(const QString &name) const
{
    const std::lock_guard<std::mutex> hold(*m_lock);
    // ZIP_FL_NOCASE makes the lookup ignore case, for example "XL/Workbook.xml" matches
    // "xl/workbook.xml".
    return zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

std::unique_ptr<QIODevice> ZipArchive::open(const QString &name) const
{
    const QByteArray entry = name.toUtf8();
    // A unique_lock is used so that the lock can be released before the device is built.
    std::unique_lock<std::mutex> hold(*m_lock);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(m_zip, entry.constData(), ZIP_FL_NOCASE, &stat) != 0)
        throw OrvaError(damaged(m_path, QStringLiteral("%1 bölümü yok.").arg(name)));
    // The encryption method is trusted only when stat marks that field as valid.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        throw OrvaError(damaged(m_path, QStringLiteral("dosya parola ile korunuyor.")));
    const qint64 size = qint64(stat.size);
    const qint64 packed = qint64(stat.comp_size);
    // Entries over 2 GiB are always refused, and entries over 50 MiB are refused past a ratio of
    // 1000. Example: 60 MiB (62,914,560 bytes) packed into 40 KiB gives 40960 * 1000 = 40,960,000,
    // which is less, so the entry is refused; packed into 100 KiB it gives 102,400,000 and is
    // accepted.
    if (size > maxEntrySize || (size > (qint64(50) << 20) && size > packed * maxRatio))
        throw OrvaError(
            damaged(m_path, QStringLiteral("%1 bölümü açıldığında aşırı büyüyor (%2 bayt).").arg(name).arg(size)));
    // Opens by the index stat found, so the case-insensitive match is the entry that gets opened.
    zip_file_t *file = zip_fopen_index(m_zip, stat.index, 0);
    if (!file)
        throw OrvaError(damaged(
            m_path, QStringLiteral("%1 bölümü açılamadı (%2).").arg(name, QString::fromUtf8(zip_strerror(m_zip)))));
    hold.unlock();
    return std::make_unique<ZipEntryDevice>(file, m_lock, size, m_path, name);
}

QByteArray ZipArchive::read(const QString &name) const
{
    const auto device = open(name);
    QByteArray bytes;
    // Copies through a 64 KiB stack buffer. The device's error text already names the path and the
    // entry.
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
    // A shared_ptr is used because std::function must be copyable and ReadAhead is not. Copies of
    // the function share one read position, and the thread is joined when the last copy goes.
    auto ahead = std::make_shared<ReadAhead>(open(name));
    return [ahead](char *buffer, qint64 size) { return ahead->read(buffer, size); };
}
