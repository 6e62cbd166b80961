/*
 * Tests how DataFiles decides where the program's data files are read from and written to,
 * depending on whether the program folder is writable. Each test gets a new temporary program
 * folder and a new temporary home, and XDG_DATA_HOME points at that home so the user's folder
 * lands inside it. Tests force writability through setProgramFolderWritableForTests. The last test
 * instead clears the override and changes real folder permissions. cleanup undoes the override,
 * the program folder and the environment variable so that no test sees another's state.
 */
#include "DataFiles.h"
#include "OrvaApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Opens with WriteOnly, which truncates, so rewriting a path replaces its whole content rather
// than appending.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An unreadable or absent file yields "(missing)" rather than an empty array, so a comparison
// against expected content fails visibly.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

class TestDataFiles : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that init can replace both folders before every test; the folder being
    // replaced is deleted along with its files.
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<QTemporaryDir> m_home;

    QString program(const QString &name) const { return m_program->filePath(name); }
    // The path NAME would have in the user's folder, which is not created by this call.
    QString own(const QString &name) const { return QDir(DataFiles::userFolder()).filePath(name); }

private Q_SLOTS:
    void init()
    {
        // Fresh folders for every test function, and for every data row, so files written by one
        // case never satisfy another.
        m_program = std::make_unique<QTemporaryDir>();
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->path()));
        OrvaApp::setProgramFolder(m_program->path());
    }

    void cleanup()
    {
        // nullopt returns DataFiles to asking the file system, which readOnlyFolderIsNotWritable
        // depends on.
        DataFiles::setProgramFolderWritableForTests(std::nullopt);
        OrvaApp::setProgramFolder(QString());
        qunsetenv("XDG_DATA_HOME");
    }

    void userFolderIsTheProgramsDataLocation()
    {
        // The same folder whichever program asks: the batch tool carries another name.
        QCOMPARE(DataFiles::userFolder(), m_home->path() + QStringLiteral("/Orva Zidizi/OrvaKimlik"));
    }

    // A writable program folder keeps every file there, whatever the user's folder holds.
    void writableProgramFolderIsUsedAlone()
    {
        // A user copy is written on purpose to show it is ignored once the program folder can be
        // written.
        DataFiles::setProgramFolderWritableForTests(true);
        QVERIFY(QDir().mkpath(DataFiles::userFolder()));
        writeFile(own(QStringLiteral("ColoumSettings.ini")), "user");
        QCOMPARE(DataFiles::readPath(QStringLiteral("ColoumSettings.ini")),
                 program(QStringLiteral("ColoumSettings.ini")));
        QCOMPARE(DataFiles::writableCopy(QStringLiteral("ColoumSettings.ini")),
                 program(QStringLiteral("ColoumSettings.ini")));
        // writableCopy only names the path here; with no program-folder file it creates nothing.
        QVERIFY(!QFile::exists(program(QStringLiteral("ColoumSettings.ini"))));
        QCOMPARE(DataFiles::savePath(program(QStringLiteral("Kart.fr3"))), program(QStringLiteral("Kart.fr3")));
        QCOMPARE(DataFiles::folders(), QStringList {m_program->path()});
        QCOMPARE(DataFiles::writeFolder(), m_program->path());
    }

    void readOnlyProgramFolderReadsTheUsersCopyFirst_data()
    {
        QTest::addColumn<bool>("inProgramFolder");
        QTest::addColumn<bool>("inUserFolder");
        QTest::addColumn<QString>("expected");
        QTest::newRow("neither: where it will be written") << false << false << "user";
        QTest::newRow("the administrator's copy") << true << false << "program";
        QTest::newRow("the user's own copy") << false << true << "user";
        QTest::newRow("both: the user's wins") << true << true << "user";
    }

    void readOnlyProgramFolderReadsTheUsersCopyFirst()
    {
        QFETCH(bool, inProgramFolder);
        QFETCH(bool, inUserFolder);
        QFETCH(QString, expected);
        DataFiles::setProgramFolderWritableForTests(false);
        const QString name = QStringLiteral("ColoumSettings.ini");
        if (inProgramFolder)
            writeFile(program(name), "program");
        if (inUserFolder) {
            QVERIFY(QDir().mkpath(DataFiles::userFolder()));
            writeFile(own(name), "user");
        }
        QCOMPARE(DataFiles::readPath(name), expected == QLatin1String("user") ? own(name) : program(name));
        QCOMPARE(DataFiles::writeFolder(), DataFiles::userFolder());
        QCOMPARE(DataFiles::folders(), (QStringList {DataFiles::userFolder(), m_program->path()}));
    }

    // The first write starts from the administrator's file, as a copy the user may write.
    void writableCopyStartsFromTheProgramFoldersFile()
    {
        DataFiles::setProgramFolderWritableForTests(false);
        const QString name = QStringLiteral("OrvaKimlik.sqlite");
        writeFile(program(name), "the administrator's accounts");
        // Making the source read-only shows that the copy gets its own write permission rather
        // than the source's mode.
        QVERIFY(QFile::setPermissions(program(name), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

        const QString path = DataFiles::writableCopy(name);
        QCOMPARE(path, own(name));
        QCOMPARE(readFile(path), QByteArray("the administrator's accounts"));
        QVERIFY(QFile::permissions(path) & QFile::WriteOwner);
        // The user's own: a database copy holds the centre's password hashes.
        QCOMPARE(QFile::permissions(path)
                     & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        // Hidden entries are included so that a leftover temporary or lock file would also fail
        // the test.
        QCOMPARE(QDir(DataFiles::userFolder()).entryList(QDir::Files | QDir::Hidden), QStringList {name});
        QCOMPARE(DataFiles::readPath(name), own(name));

        // Once the user has a copy it is theirs: neither replaced nor refreshed.
        writeFile(path, "the user's accounts");
        // Write access is restored only so the test can change the administrator's file
        // afterwards.
        QVERIFY(QFile::setPermissions(program(name), QFile::ReadOwner | QFile::WriteOwner));
        writeFile(program(name), "changed later");
        // A second call with an existing user copy must leave its content untouched, even though
        // the program folder's file changed.
        QCOMPARE(DataFiles::writableCopy(name), own(name));
        QCOMPARE(readFile(path), QByteArray("the user's accounts"));
    }

    void writableCopyWithoutAProgramFolderFileMakesNone()
    {
        DataFiles::setProgramFolderWritableForTests(false);
        const QString path = DataFiles::writableCopy(QStringLiteral("ColoumSettings.ini"));
        QCOMPARE(path, own(QStringLiteral("ColoumSettings.ini")));
        QVERIFY(QFileInfo(DataFiles::userFolder()).isDir());
        // The folder exists afterwards, but no empty file is made when there is nothing to copy.
        QVERIFY(!QFile::exists(path));
    }

    void savePathMovesOnlyTheProgramFoldersFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // PROGRAM, USER and HOME are placeholders because the temporary paths are only known at
        // run time.
        QTest::newRow("a standard layout") << "PROGRAM/Kimlik Kartı.fr3"
                                           << "USER/Kimlik Kartı.fr3";
        QTest::newRow("the folder spelt with a dot") << "PROGRAM/./Kart.fr3"
                                                     << "USER/Kart.fr3";
        QTest::newRow("a file the user chose elsewhere") << "HOME/belgeler/Kart.fr3"
                                                         << "HOME/belgeler/Kart.fr3";
        QTest::newRow("a sub-folder of the program folder") << "PROGRAM/alt/Kart.fr3"
                                                            << "PROGRAM/alt/Kart.fr3";
        QTest::newRow("no file yet") << ""
                                     << "";
    }

    void savePathMovesOnlyTheProgramFoldersFiles()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        DataFiles::setProgramFolderWritableForTests(false);
        QVERIFY(QDir(m_program->path()).mkpath(QStringLiteral("alt")));
        QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("belgeler")));
        // The parameter is taken by value, so replace edits a copy and the data row is left
        // unchanged.
        const auto resolve = [this](QString text) {
            return text.replace(QLatin1String("PROGRAM"), m_program->path())
                .replace(QLatin1String("USER"), DataFiles::userFolder())
                .replace(QLatin1String("HOME"), m_home->path());
        };
        QCOMPARE(DataFiles::savePath(resolve(path)), resolve(expected));
    }

    // What the file system says, for a user whom permissions bind (root writes anywhere).
    void readOnlyFolderIsNotWritable()
    {
        if (geteuid() == 0)
            QSKIP("root may write into any folder; the package test runs the program as an ordinary user");
        // With no override this reads real permissions, and the fresh temporary folder starts out
        // writable.
        QVERIFY(DataFiles::programFolderWritable());
        QVERIFY(QFile::setPermissions(m_program->path(), QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(!DataFiles::programFolderWritable());
        QCOMPARE(DataFiles::writeFolder(), DataFiles::userFolder());
        // Write permission is restored so that the temporary folder and its entries can be removed
        // when the test ends.
        QVERIFY(QFile::setPermissions(m_program->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
};

QTEST_GUILESS_MAIN(TestDataFiles)
#include "tst_datafiles.moc"
