#include "DataFiles.h"

#include "AtomicFile.h"
#include "OrvaApp.h"
#include "OrvaError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

std::optional<bool> g_writableForTests;

QString folderOrDefault(const QString &programFolder)
{
    return programFolder.isEmpty() ? OrvaApp::programFolder() : programFolder;
}

// Copies FROM to TO in one atomic save, or throws and makes no file: a copy cut short would
// be taken for the user's own file, and a save over it would drop what the administrator's
// held. The copy is its user's alone (an account database holds password hashes).
void copyWhole(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw OrvaError(QStringLiteral("Dosya kopyalanamadı: %1 okunamıyor (%2).")
                            .arg(QDir::toNativeSeparators(from), source.errorString()));
    AtomicFile copy(to, AtomicFile::Access::Private);
    copy.create();
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = source.read(chunk.data(), chunk.size());
        if (read < 0)
            throw OrvaError(QStringLiteral("Dosya kopyalanamadı: %1 okunamıyor (%2).")
                                .arg(QDir::toNativeSeparators(from), source.errorString()));
        if (read == 0)
            break;
        if (copy.write(chunk.constData(), read) != read)
            break; // the reason is kept; commit() says it
    }
    copy.commit();
}

} // namespace

namespace DataFiles {

QString userFolder()
{
    // Not the running program's own AppDataLocation: the batch tool has another name.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Orva Zidizi/OrvaKimlik");
}

bool programFolderWritable(const QString &programFolder)
{
    if (g_writableForTests)
        return *g_writableForTests;
    // access(2) for this user: a read-only mount or a root-owned folder both answer no.
    return QFileInfo(folderOrDefault(programFolder)).isWritable();
}

QString writeFolder(const QString &programFolder)
{
    return programFolderWritable(programFolder) ? folderOrDefault(programFolder) : userFolder();
}

QString readPath(const QString &name, const QString &programFolder)
{
    const QString shared = QDir(folderOrDefault(programFolder)).filePath(name);
    if (programFolderWritable(programFolder))
        return shared;
    const QString own = QDir(userFolder()).filePath(name);
    if (QFileInfo::exists(own) || !QFileInfo::exists(shared))
        return own;
    return shared;
}

QString writableCopy(const QString &name, const QString &programFolder)
{
    const QString folder = writeFolder(programFolder);
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    if (programFolderWritable(programFolder) || QFileInfo::exists(path))
        return path;
    const QString shared = QDir(folderOrDefault(programFolder)).filePath(name);
    if (QFileInfo(shared).isFile())
        copyWhole(shared, path);
    return path;
}

QString savePath(const QString &path, const QString &programFolder)
{
    const QFileInfo file(path);
    const QString folder = folderOrDefault(programFolder);
    if (path.isEmpty() || programFolderWritable(programFolder)
        || QFileInfo(file.absolutePath()).canonicalFilePath() != QFileInfo(folder).canonicalFilePath())
        return path;
    QDir().mkpath(userFolder());
    return QDir(userFolder()).filePath(file.fileName());
}

QStringList folders(const QString &programFolder)
{
    const QString folder = folderOrDefault(programFolder);
    if (programFolderWritable(programFolder))
        return {folder};
    return {userFolder(), folder};
}

void setProgramFolderWritableForTests(std::optional<bool> writable)
{
    g_writableForTests = writable;
}

} // namespace DataFiles
