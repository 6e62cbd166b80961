// The command line of orvakimlik-batch, run for real: help, version, and every mistake a user
// can make on it, each with exit code 2, a message saying what is wrong, and nothing on stdout.

#include "BatchTool.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace BatchTool;

// Every test runs the built tool through run() and checks its exit code, standard output and
// standard error. Only the workbook and mapping written in initTestCase exist in m_dir unless a
// test adds a file.
class TestBatchCli : public QObject
{
    Q_OBJECT

private:
    // Holds kurs.xlsx and ayarlar.ini for the whole run.
    QTemporaryDir m_dir;

    static QString s(const char *text) { return QString::fromUtf8(text); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(writeCourseXlsx(m_dir.filePath(s("kurs.xlsx")), courseTrainees(2)));
        QVERIFY(writeFile(m_dir.filePath(s("ayarlar.ini")), courseMapping()));
    }

    // Only the first line of standard output is compared. Help wins wherever it appears: -h after
    // an unknown --bogus still prints render's usage, and a command's help comes from both "help
    // import" and "import --help".
    void helpAndVersion_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("--help") << QStringList {s("--help")} << s("Kullanım: orvakimlik-batch KOMUT [SEÇENEKLER]");
        QTest::newRow("help import") << QStringList {s("help"), s("import")}
                                     << s("Kullanım: orvakimlik-batch import ÇALIŞMA_KİTABI [--mapping DOSYA]");
        QTest::newRow("import --help") << QStringList {s("import"), s("--help")}
                                       << s("Kullanım: orvakimlik-batch import ÇALIŞMA_KİTABI [--mapping DOSYA]");
        QTest::newRow("help among other arguments")
            << QStringList {s("render"), s("a.fr3"), s("--bogus"), s("-h")}
            << s("Kullanım: orvakimlik-batch render ŞABLON ÇALIŞMA_KİTABI --out DOSYA.pdf");
        // ORVA_VERSION is a string literal joined to the expected text by the compiler.
        QTest::newRow("--version") << QStringList {s("--version")} << s("orvakimlik-batch " ORVA_VERSION);
    }

    // Help and version must exit 0 and leave standard error empty.
    void helpAndVersion()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstLine);
        const Run result = run(arguments);
        QVERIFY2(result.exitCode == 0, qPrintable(describe(result)));
        QCOMPARE(QString::fromUtf8(result.out).section(QLatin1Char('\n'), 0, 0), firstLine);
        QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
    }

    // Each row must exit 2 with MESSAGE and HINT on standard error. The general hint is expected
    // when no command was recognised, otherwise the hint of the command given. MESSAGE is matched
    // as a part, so several rows give only the start of a longer text.
    void badArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("hint");

        const QString book = m_dir.filePath(s("kurs.xlsx"));
        const QString renderHint = s("Yardım için: orvakimlik-batch render --help");
        const QString importHint = s("Yardım için: orvakimlik-batch import --help");
        // A render call that lacks only --out; rows extend it to produce one mistake at a time.
        const QStringList render = {s("render"), s("kart.fr3"), book, s("--account"), s("merkez.json")};
        QTest::newRow("nothing") << QStringList() << s("Komut verilmedi.") << s("Yardım için: orvakimlik-batch --help");
        QTest::newRow("unknown command") << QStringList {s("print"), book} << s("Bilinmeyen komut: print")
                                         << s("Yardım için: orvakimlik-batch --help");
        QTest::newRow("option before the command")
            << QStringList {s("--mapping"), s("a.ini"), s("import"), book} << s("Önce bir komut verilmeli")
            << s("Yardım için: orvakimlik-batch --help");
        QTest::newRow("import without a workbook")
            << QStringList {s("import")} << s("import komutu için ÇALIŞMA_KİTABI verilmedi.") << importHint;
        QTest::newRow("import with two workbooks") << QStringList {s("import"), book, s("b.xlsx")}
                                                   << s("import komutu için fazla argüman: b.xlsx") << importHint;
        QTest::newRow("option of the other command")
            << QStringList {s("import"), book, s("--out"), s("a.pdf")}
            << s("import komutunun böyle bir seçeneği yok: --out") << importHint;
        QTest::newRow("option without its value") << QStringList {s("import"), book, s("--mapping")}
                                                  << s("--mapping seçeneği bir değer ister.") << importHint;
        // A following argument that starts with -- is not taken as a value, so --out before
        // --select fails on --out.
        QTest::newRow("option followed by another option")
            << QStringList(render) + QStringList {s("--out"), s("--select"), s("1")}
            << s("--out seçeneği bir değer ister.") << renderHint;
        // --mapping= is an empty value, reported apart from a missing one.
        QTest::newRow("empty value") << QStringList {s("import"), book, s("--mapping=")}
                                     << s("--mapping seçeneğinin değeri boş olamaz.") << importHint;
        QTest::newRow("missing mapping file") << QStringList {s("import"), book, s("--mapping"), s("/yok/ayar.ini")}
                                              << s("Sütun ayar dosyası bulunamadı: /yok/ayar.ini") << importHint;
        QTest::newRow("render without --out")
            << render << s("render komutu için --out DOSYA.pdf verilmedi.") << renderHint;
        QTest::newRow("render without an account")
            << QStringList {s("render"), s("kart.fr3"), book, s("--out"), s("a.pdf")}
            << s("render komutu için merkezin hesabı verilmedi: --account DOSYA.json") << renderHint;
        // --account and --user exclude each other even when everything else is complete.
        QTest::newRow("account from a file and from the database")
            << QStringList(render) + QStringList {s("--out"), s("a.pdf"), s("--user"), s("merkez")}
            << s("--account ile --user birlikte verilemez") << renderHint;
        QTest::newRow("render without a workbook")
            << QStringList {s("render"), s("kart.fr3"), s("--out"), s("a.pdf"), s("--account"), s("m.json")}
            << s("render komutu için ÇALIŞMA_KİTABI verilmedi.") << renderHint;
        QTest::newRow("an option given twice")
            << QStringList(render) + QStringList {s("--out"), s("a.pdf"), s("--out=b.pdf")}
            << s("--out seçeneği bir kez verilebilir.") << renderHint;
        // --out is checked on the path itself (a folder) and on its parent folder (/yok).
        QTest::newRow("--out is a folder")
            << QStringList(render) + QStringList {s("--out"), m_dir.path()} << s("--out bir klasör") << renderHint;
        QTest::newRow("--out in a missing folder") << QStringList(render) + QStringList {s("--out"), s("/yok/a.pdf")}
                                                   << s("--out dosyasının klasörü yok: /yok") << renderHint;
        // Builds a complete render call with --select VALUE, so only the selection is wrong: a
        // word, numbering from 0, a backward range and an empty item.
        const auto select = [&render](const char *value) {
            return QStringList(render) + QStringList {s("--out"), s("a.pdf"), s("--select"), s(value)};
        };
        QTest::newRow("selection with a word")
            << select("1,iki") << s("--select değeri geçersiz: \"1,iki\" (\"iki\"") << renderHint;
        QTest::newRow("selection from 0") << select("0-3") << s("SIRA numaraları 1'den başlar") << renderHint;
        QTest::newRow("selection range backwards") << select("5-3") << s("aralığın sonu başından küçük") << renderHint;
        QTest::newRow("selection with an empty item") << select("1,,2") << s("--select değeri geçersiz") << renderHint;
    }

    void badArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QFETCH(QString, hint);
        const Run result = run(arguments);
        // Standard output must stay empty in every row.
        QVERIFY2(result.exitCode == 2, qPrintable(describe(result)));
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QVERIFY2(result.err.contains(hint), qPrintable(result.err));
        QVERIFY(result.out.isEmpty());
    }

    // A workbook that cannot be opened exits 1, not the usage code 2. Standard output still holds
    // a JSON array, empty, and the error starts with the program's name and gives the path.
    void importOfAMissingWorkbook()
    {
        const QString missing = m_dir.filePath(s("yok.xlsx"));
        const Run result = run({s("import"), missing, s("--mapping"), m_dir.filePath(s("ayarlar.ini"))});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QByteArray("[]\n"));
        QVERIFY2(result.err.startsWith(s("orvakimlik-batch: ")) && result.err.contains(missing),
                 qPrintable(result.err));
    }

    // -reverse is also one of Qt's own application options. The test runs from m_dir with the
    // relative name after --, and SIRA 2 in the output shows the second trainee was read. The
    // working-folder change stays for the tests after it.
    void workbookNamedLikeAnOption()
    {
        // After "--" every argument is a file, and Qt takes none of them for its own options.
        const QString book = m_dir.filePath(s("-reverse"));
        QVERIFY(QFile::copy(m_dir.filePath(s("kurs.xlsx")), book));
        QDir::setCurrent(m_dir.path());
        const Run result = run({s("import"), s("--mapping"), m_dir.filePath(s("ayarlar.ini")), s("--"), s("-reverse")});
        QVERIFY2(result.exitCode == 0, qPrintable(describe(result)));
        QVERIFY(result.out.contains("\"SIRA\": 2"));
    }

    // readelf --dynamic lists the libraries the binary needs. Qt Core must be there and none of
    // the heavy ones. The match is on a name prefix, so any version suffix of these libraries also
    // fails.
    void importingLoadsNoPaintStack()
    {
        // Only render paints; the import, the help and the version start without Qt's paint
        // stack, the report engine or the face detector, whose loading would be most of a
        // class list's import. The libraries the program names show it.
        QProcess readelf;
        readelf.start(s("readelf"), {s("--dynamic"), program()});
        QVERIFY(readelf.waitForFinished(30000));
        QCOMPARE(readelf.exitCode(), 0);
        const QByteArray dynamic = readelf.readAllStandardOutput();
        QVERIFY2(dynamic.contains("[libQt6Core.so"), dynamic.constData());
        for (const char *heavy : {"libQt6Gui", "libQt6Widgets", "libQt6PrintSupport", "libQt6Sql", "libQt6Svg",
                                  "libopencv", "libqrencode", "libsodium", "libfontconfig"})
            QVERIFY2(!dynamic.contains(heavy), heavy);
    }

    // A lone copy of the tool in a fresh folder. Render must exit 1 with the path where it looked
    // for orvakimlik-render, print nothing and create no PDF; the same copy must still import with
    // exit 0.
    void renderWithoutItsPrintingHalf()
    {
        // A program folder that lost orvakimlik-render: render says what is missing and where,
        // writes nothing; the import still works.
        QTemporaryDir folder;
        const QString alone = folder.filePath(s("orvakimlik-batch"));
        QVERIFY(QFile::copy(program(), alone));
        const QString out = m_dir.filePath(s("kartlar.pdf"));
        const Run render = run({s("render"), m_dir.filePath(s("kart.fr3")), m_dir.filePath(s("kurs.xlsx")),
                                s("--out"), out, s("--account"), m_dir.filePath(s("merkez.json"))},
                               alone);
        QVERIFY2(render.exitCode == 1, qPrintable(describe(render)));
        QVERIFY2(render.err.contains(s("Yazdırma bölümü başlatılamadı: %1").arg(folder.filePath(s("orvakimlik-render")))),
                 qPrintable(render.err));
        QVERIFY(render.out.isEmpty());
        QVERIFY(!QFile::exists(out));
        const Run import = run({s("import"), m_dir.filePath(s("kurs.xlsx")), s("--mapping"),
                                m_dir.filePath(s("ayarlar.ini"))},
                               alone);
        QVERIFY2(import.exitCode == 0, qPrintable(describe(import)));
        QVERIFY(import.out.contains("\"SIRA\": 2"));
    }
};

QTEST_MAIN(TestBatchCli)
#include "tst_batch_cli.moc"
