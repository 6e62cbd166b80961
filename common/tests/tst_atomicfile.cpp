/*
 * Tests AtomicFile, which writes beside its target and puts the file in place only on commit. The
 * tests cover whole saves, streaming through it as a device, dropping writes that are never
 * committed, removing what killed writers left behind, and keeping modes and symbolic links. They
 * also cover refusing a read-only file and failing on a full disk or a file-size limit with the
 * old file intact. The full-disk cases need a SmallFileSystem that mounts, and they skip when it
 * cannot.
 */
#include "AtomicFile.h"
#include "FullDisk.h"
#include "OrvaError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void writePlain(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The info starts zeroed, so a path that stat cannot read gives 0; the mask keeps the permission,
// set-id and sticky bits.
mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

} // namespace

class TestAtomicFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savesAndReplaces()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("ColoumSettings.ini"));
        AtomicFile::save(path, "first");
        QCOMPARE(fileBytes(path), QByteArray("first"));
        // Replacing five bytes with 300000 checks that a much longer file takes the place of a
        // shorter one whole.
        AtomicFile::save(path, QByteArray(300000, 'b'));
        QCOMPARE(fileBytes(path), QByteArray(300000, 'b'));
        // Nothing but the file itself is left behind.
        QCOMPARE(folderEntries(folder.path()), QStringList {QStringLiteral("ColoumSettings.ini")});
    }

    void streamsAsADevice()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("out.pdf"));
        AtomicFile file(path);
        file.create();
        QVERIFY(file.isWritable());
        for (int i = 0; i < 1000; ++i)
            QCOMPARE(file.write(QByteArray::number(i) + ','), qint64(QByteArray::number(i).size() + 1));
        QVERIFY(!QFileInfo::exists(path)); // not before commit
        file.commit();
        QVERIFY(fileBytes(path).startsWith("0,1,2,"));
        // written() counts every byte accepted, so it must match the committed file's size.
        QCOMPARE(qint64(fileBytes(path).size()), file.written());
    }

    void dropsWhatIsNotCommitted()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("a.fr3"));
        writePlain(path, "old");
        {
            AtomicFile file(path);
            file.create();
            file.write("new, but never committed");
            QVERIFY(QFileInfo::exists(file.temporaryPath()));
        }
        QCOMPARE(fileBytes(path), QByteArray("old"));
        QCOMPARE(folderEntries(folder.path()), QStringList {QStringLiteral("a.fr3")});
        AtomicFile closed(path);
        closed.create();
        closed.write("closed, not committed");
        // close() without a commit must also discard the write and leave only the old file.
        closed.close();
        QCOMPARE(fileBytes(path), QByteArray("old"));
        QCOMPARE(folderEntries(folder.path()), QStringList {QStringLiteral("a.fr3")});
    }

    // What a killed writer left is found by its name and removed; nothing else is.
    void removesLeftovers()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("OrvaKimlik"));
        writePlain(path, "program");
        writePlain(folder.filePath(QStringLiteral("OrvaKimlik.x1y2.indiriliyor")), "half");
        writePlain(folder.filePath(QStringLiteral("OrvaKimlik.a.kaydediliyor")), "half");
        writePlain(folder.filePath(QStringLiteral("OrvaKimlik.sig")), "other");
        writePlain(folder.filePath(QStringLiteral("Other.b.indiriliyor")), "not ours");
        // With the suffix "indiriliyor" only OrvaKimlik.x1y2.indiriliyor goes; Other.b.indiriliyor
        // has another base name and stays.
        QCOMPARE(AtomicFile::removeLeftovers(path, QStringLiteral("indiriliyor")), 1);
        // Without a suffix the default applies, which the test expects to match
        // OrvaKimlik.a.kaydediliyor alone.
        QCOMPARE(AtomicFile::removeLeftovers(path), 1);
        QCOMPARE(folderEntries(folder.path()),
                 (QStringList {QStringLiteral("OrvaKimlik"), QStringLiteral("OrvaKimlik.sig"),
                               QStringLiteral("Other.b.indiriliyor")}));
        AtomicFile download(path);
        download.setTemporarySuffix(QStringLiteral("indiriliyor"));
        download.create();
        // A suffix set before create() names the new temporary file.
        QVERIFY(download.temporaryPath().endsWith(QStringLiteral(".indiriliyor")));
    }

    void keepsModesAndLinks()
    {
        QTemporaryDir folder;
        const QString shared = folder.filePath(QStringLiteral("shared"));
        writePlain(shared, "x");
        ::chmod(QFile::encodeName(shared).constData(), 0640);
        AtomicFile::save(shared, "y");
        // The save keeps the replaced file's 0640 instead of a default mode.
        QCOMPARE(modeOf(shared), mode_t(0640));

        const QString secret = folder.filePath(QStringLiteral("secret"));
        AtomicFile::save(secret, "password", AtomicFile::Access::Private);
        QCOMPARE(modeOf(secret), mode_t(0600));
        // A private file replacing a readable one does not keep it readable.
        ::chmod(QFile::encodeName(secret).constData(), 0644);
        AtomicFile::save(secret, "password 2", AtomicFile::Access::Private);
        QCOMPARE(modeOf(secret), mode_t(0600));

        const QString program = folder.filePath(QStringLiteral("program"));
        AtomicFile::save(program, "#!/bin/sh\n", AtomicFile::Access::Executable);
        // Only the owner's execute bit is checked.
        QVERIFY(modeOf(program) & 0100);

        const QString link = folder.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(shared, link));
        AtomicFile::save(link, "through the link");
        QVERIFY(QFileInfo(link).isSymLink());
        // The save writes through to the link's target, and the link is not replaced by a regular
        // file.
        QCOMPARE(fileBytes(shared), QByteArray("through the link"));
        // A link to a link (relative, as a user makes it): every link stays one.
        const QString outer = folder.filePath(QStringLiteral("outer"));
        QVERIFY(QFile::link(QStringLiteral("link"), outer));
        AtomicFile::save(outer, "through two links");
        QVERIFY(QFileInfo(outer).isSymLink());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(fileBytes(shared), QByteArray("through two links"));
    }

    // A file made read-only is not replaced behind its owner's back, though the folder would
    // allow the rename. Root may write anything, so the save runs as another user.
    void leavesAReadOnlyFile()
    {
        QTemporaryDir folder;
        QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::Permissions(0x7777)));
        const QString path = folder.filePath(QStringLiteral("Kart.fr3"));
        writePlain(path, "kept");
        ::chmod(QFile::encodeName(path).constData(), 0444);
        const uid_t nobody = 65534;
        // Only when running as root does the save switch to user id 65534, for which the 0444 file
        // is not writable.
        const bool asOther = ::geteuid() == 0;
        if (asOther)
            QVERIFY(::setegid(nobody) == 0 && ::seteuid(nobody) == 0);
        QString message;
        try {
            AtomicFile::save(path, "replaced");
        } catch (const OrvaError &error) {
            message = error.message();
        }
        if (asOther)
            QVERIFY(::seteuid(0) == 0 && ::setegid(0) == 0);
        QVERIFY2(message.contains(path) && message.contains(QStringLiteral("yazma izni yok")), qPrintable(message));
        QCOMPARE(fileBytes(path), QByteArray("kept"));
        QCOMPARE(folderEntries(folder.path()), QStringList {QStringLiteral("Kart.fr3")});
    }

    // A full disk and a file-size limit end the save with an error that names the file and the
    // reason; the old file stays whole and no temporary file is left.
    void failuresLeaveTheOldFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<qint64>("newSize");
        QTest::addColumn<QString>("reason");
        // Each row names the way the save fails, the new file's size in bytes and the word the
        // error must contain.
        QTest::newRow("full disk, small file") << "full" << qint64(100) << "disk dolu";
        // 3 << 20 bytes is three times the 1 << 20 given to the small file system, so this row
        // cannot fit by its size alone.
        QTest::newRow("full disk, large file") << "full" << qint64(3 << 20) << "disk dolu";
        // 200000 bytes against the limit of 100000 set below, while the 5000-byte old file is
        // under that limit.
        QTest::newRow("file-size limit") << "limit" << qint64(200000) << "dosya boyutu";
    }

    void failuresLeaveTheOldFile()
    {
        QFETCH(QString, how);
        QFETCH(qint64, newSize);
        QFETCH(QString, reason);
        SmallFileSystem disk(1 << 20);
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.error()));
        const QString path = disk.filePath(QStringLiteral("ColoumSettings.ini"));
        const QByteArray old(5000, 'o');
        writePlain(path, old);

        QString message;
        {
            // The limit and the failing save stay inside this block, so the limit object is gone
            // before the checks and the last save.
            std::unique_ptr<FileSizeLimit> limit;
            if (how == QLatin1String("full"))
                QVERIFY(disk.fill());
            else
                limit = std::make_unique<FileSizeLimit>(100000);
            try {
                AtomicFile::save(path, QByteArray(newSize, 'n'));
            } catch (const OrvaError &error) {
                message = error.message();
            }
        }
        // Room is given back before the checks, so the closing save can succeed.
        disk.release();
        QVERIFY2(message.contains(path), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Önceki dosya olduğu gibi duruyor")), qPrintable(message));
        QCOMPARE(fileBytes(path), old);
        QCOMPARE(folderEntries(disk.path()), QStringList {QStringLiteral("ColoumSettings.ini")});
        // With room again, the same save succeeds.
        AtomicFile::save(path, "new");
        QCOMPARE(fileBytes(path), QByteArray("new"));
    }

    void writesAfterAFailureAreRefused()
    {
        SmallFileSystem disk(256 << 10);
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.error()));
        const QString path = disk.filePath(QStringLiteral("new.pdf"));
        AtomicFile file(path);
        file.create();
        QVERIFY(disk.fill());
        const QByteArray chunk(64 << 10, 'p');
        qint64 result = 0;
        // Eight 64 KiB chunks make 512 KiB, twice the 256 << 10 of the file system, and the loop
        // stops at the first -1.
        for (int i = 0; i < 8 && result >= 0; ++i)
            result = file.write(chunk);
        QCOMPARE(result, qint64(-1));
        QVERIFY(file.failure().contains(QStringLiteral("disk dolu")));
        // Room again: the device stays failed, the half-written file is never put in place.
        disk.release();
        QCOMPARE(file.write("more"), qint64(-1));
        // commit() on a failed device throws, and the target is never created.
        QVERIFY_THROWS_EXCEPTION(OrvaError, file.commit());
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(folderEntries(disk.path()), QStringList());
    }

    void refusesWhatCannotBeWritten()
    {
        QTemporaryDir folder;
        QString message;
        try {
            // The message for a missing folder must say so, and must also say that no file was
            // made.
            AtomicFile::save(folder.filePath(QStringLiteral("no/such/folder/x.ini")), "x");
        } catch (const OrvaError &error) {
            message = error.message();
        }
        QVERIFY2(message.contains(QStringLiteral("klasör bulunamadı")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Dosya oluşturulmadı")), qPrintable(message));

        QDir(folder.path()).mkdir(QStringLiteral("taken"));
        // A directory at the target path is refused and stays a directory.
        QVERIFY_THROWS_EXCEPTION(OrvaError, AtomicFile::save(folder.filePath(QStringLiteral("taken")), "x"));
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("taken"))).isDir());
    }
};

// No GUI application is made for these tests.
QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
