#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// A file written so that, whatever happens, PATH holds either its old content or the whole new
// one: the bytes go to a temporary file beside it, and commit() checks every write, the flush,
// the fsync and the size before one rename puts it in place and the folder's entry is synced.
// A full disk, a file-size limit, a kill or a power cut at any moment leaves the old file whole.
// "Saved" may be said only once commit() has returned.
//
// It is a write-only QIODevice, so a writer that streams (a PDF, a download) writes into it
// directly. A failed write is remembered; write() returns -1 from then on and commit() throws.
class AtomicFile : public QIODevice
{
    Q_OBJECT

public:
    // Who may read the new file. A file that is replaced keeps its own mode whatever is asked
    // here, except that Private never widens: a private file stays private.
    enum class Access {
        Shared, // read by everyone, as the umask allows (mappings, templates, PDFs)
        Private, // its owner alone: 0600 (what holds passwords or trainees' data)
        Executable, // a program: 0755 as the umask allows
    };

    explicit AtomicFile(const QString &path, Access access = Access::Shared, QObject *parent = nullptr);
    // Removes the temporary file when commit() has not run or failed.
    ~AtomicFile() override;

    // The file to be replaced, as given.
    QString path() const { return m_path; }
    // The temporary file the bytes go to until commit(); empty before create().
    QString temporaryPath() const { return m_temporaryPath; }

    // The temporary file is "<name>.<random>.<suffix>" beside PATH: "kaydediliyor" unless another
    // suffix is set before create() (a download says "indiriliyor").
    void setTemporarySuffix(const QString &suffix) { m_suffix = suffix; }
    static QString defaultSuffix() { return QStringLiteral("kaydediliyor"); }
    // Removes what a killed writer left beside PATH: the files "<name>.*.<suffix>". Returns how
    // many were removed.
    static int removeLeftovers(const QString &path, const QString &suffix = defaultSuffix());

    // Makes the temporary file in PATH's folder and opens this device for writing. Throws
    // OrvaError naming the file and the reason (such as "yazma izni yok").
    void create();
    // Puts the written bytes in place of PATH: checks that every write succeeded, syncs the file,
    // checks its size, renames it over PATH and syncs the folder. Throws OrvaError naming the
    // file and the reason ("disk dolu"); PATH is then as it was, and the temporary file is gone.
    void commit();
    // Drops what was written; PATH stays as it was.
    void discard();

    // The bytes written so far.
    qint64 written() const { return m_written; }
    // The first failure, as the message commit() would throw; empty while none.
    QString failure() const { return m_failure; }

    bool isSequential() const override { return true; }
    // Closing without commit() drops what was written, as discard() does.
    void close() override { discard(); }

    // Writes BYTES to PATH in one go, as above. Throws OrvaError.
    static void save(const QString &path, const QByteArray &bytes, Access access = Access::Shared);

    // The reason for the system error ERRORNUMBER in Turkish, for messages: "disk dolu" and the
    // like for the failures a user can mend; the system's own text otherwise.
    static QString reason(int errorNumber);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    void fail(const QString &message);
    [[noreturn]] void throwFailure();
    void removeTemporary();
    QString message(const QString &what, int errorNumber) const;

    QString m_path;
    QString m_target; // where the rename lands: PATH, or the file a symbolic link PATH names
    QString m_temporaryPath;
    QString m_suffix = defaultSuffix();
    Access m_access;
    int m_descriptor = -1;
    qint64 m_written = 0;
    QString m_failure;
    bool m_committed = false;
};
