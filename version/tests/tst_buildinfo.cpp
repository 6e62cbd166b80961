/*
 * Checks that the version read from a built program comes out as the dotted string that program
 * should carry. It also checks that a patched copy reports whatever numbers were written into it,
 * and that files with no readable version report 0.0.0.0. Every file the tests make lives in one
 * temporary folder created for the whole run. Rows reuse the same scratch names, so each row must
 * overwrite or remove the file before it reads it.
 */
#include "BuildInfo.h"
#include "VersionBlockFile.h"

#include <QTemporaryDir>
#include <QTest>

class TestBuildInfo : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;

    // Joins the directory given by the ORVA_PROGRAM_DIR macro with NAME, so "OrvaKimlik" becomes
    // "<dir>/OrvaKimlik".
    static QString program(const char *name) { return QStringLiteral(ORVA_PROGRAM_DIR "/") + QLatin1String(name); }
    // Scratch paths inside the temporary folder; QTemporaryDir deletes the folder and everything
    // in it when the test object goes away.
    QString scratch(const char *name) const { return folder.filePath(QLatin1String(name)); }

    static QString buildVersion(const QString &file)
    {
        quint16 v1 = 99, v2 = 99, v3 = 99, v4 = 99;
        GetBuildInfo(file, v1, v2, v3, v4);
        return formatBuildVersion(v1, v2, v3, v4);
    }

private Q_SLOTS:
    // Every scratch path depends on the folder, so the run stops here if it could not be created.
    void initTestCase() { QVERIFY(folder.isValid()); }

    void programsCarryTheirVersion_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("version");
        QTest::newRow("OrvaKimlik") << program("OrvaKimlik") << QStringLiteral("1.1.0.0");
        QTest::newRow("OrvaUpGrade") << program("OrvaUpGrade") << QStringLiteral("1.0.0.0");
    }
    void programsCarryTheirVersion()
    {
        QFETCH(QString, file);
        QFETCH(QString, version);
        // The message names the path, so a missing build output fails here rather than showing up
        // as a wrong version.
        QVERIFY2(QFile::exists(file), qPrintable(file));
        QCOMPARE(buildVersion(file), version);
    }

    // The numbers come from the file on disk, whatever they are, and print without leading zeros.
    void readsTheFileNotAConstant_data()
    {
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QString>("version");
        QTest::newRow("two-digit part") << QList<int> {1, 10, 0, 0} << QStringLiteral("1.10.0.0");
        QTest::newRow("largest numbers") << QList<int> {65535, 65535, 65535, 65535}
                                         << QStringLiteral("65535.65535.65535.65535");
        QTest::newRow("zeros") << QList<int> {0, 0, 0, 7} << QStringLiteral("0.0.0.7");
        QTest::newRow("high and low halves apart") << QList<int> {2, 300, 4, 5} << QStringLiteral("2.300.4.5");
    }
    void readsTheFileNotAConstant()
    {
        QFETCH(QList<int>, numbers);
        QFETCH(QString, version);
        const QString copy = scratch("patched");
        QVERIFY(copyWithFileVersion(program("OrvaUpGrade"), copy, quint16(numbers[0]), quint16(numbers[1]),
                                    quint16(numbers[2]), quint16(numbers[3])));
        QCOMPARE(buildVersion(copy), version);
    }

    void filesWithoutAVersionGiveZeros_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing file") << QStringLiteral("missing");
        QTest::newRow("empty file") << QStringLiteral("empty");
        QTest::newRow("text file") << QStringLiteral("text");
        QTest::newRow("cut after the ELF header") << QStringLiteral("head");
        QTest::newRow("program without a block") << QStringLiteral("foreign");
    }
    void filesWithoutAVersionGiveZeros()
    {
        QFETCH(QString, kind);
        const QString file = scratch("file");
        // Removing the file first gives the "missing" row no file at all, and gives the other rows
        // a fresh start after the previous row's file.
        QFile::remove(file);
        if (kind == QLatin1String("empty") || kind == QLatin1String("text")) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("text"))
                out.write("OrvaVersionInfo 1.1.0.0\n");
        } else if (kind == QLatin1String("head")) {
            // Keeps only the first 64 bytes of a real program.
            QVERIFY(copyHead(program("OrvaKimlik"), file, 64));
        } else if (kind == QLatin1String("foreign")) {
            // A real program that holds no version block; the path assumes a Unix system.
            QVERIFY(QFile::copy(QStringLiteral("/bin/sh"), file));
        }
        QCOMPARE(buildVersion(file), QStringLiteral("0.0.0.0"));
    }
};

QTEST_GUILESS_MAIN(TestBuildInfo)
#include "tst_buildinfo.moc"
