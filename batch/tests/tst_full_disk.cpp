// Every file the programs write, on a full disk (a small tmpfs filled to its last byte) and under
// a file-size limit: the writer says which file and why, the file it would have replaced stays
// byte for byte, no temporary file is left, and nothing says "saved". One row per writer: the
// windows are driven through their widgets, the batch tool runs as its own process.

#include "BatchTool.h"
#include "ColumnMapping.h"
#include "DataFiles.h"
#include "DesignerCanvas.h"
#include "Fonts.h"
#include "Frm_Ayarlar_Form.h"
#include "FullDisk.h"
#include "MessageBoxSpy.h"
#include "ModalWindows.h"
#include "OrvaApp.h"
#include "OrvaError.h"
#include "PrintFixtures.h"
#include "PrinterOffsets.h"
#include "PrinterSettingsDialog.h"
#include "ReportDataset.h"
#include "ReportEngine.h"
#include "ReportPreview.h"
#include "ReportPrinting.h"
#include "TemplateDesigner.h"
#include "TemplateFile.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <csignal>
#include <memory>

#include <sys/resource.h>

using namespace PrintFixtures;

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// The files under FOLDER, as paths relative to it, sorted; the filler of a full disk is not one.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.removeAll(s(".filler"));
    files.sort();
    return files;
}

// A full disk or a file-size limit, begun at the moment the writer is about to write.
struct Conditions
{
    SmallFileSystem &disk;
    QString how; // "full" or "limit"
    qint64 limitBytes;
    QString file; // the file written, relative to the disk
    QByteArray before; // its bytes when the condition began
    std::unique_ptr<FileSizeLimit> limit;

    QString path() const { return disk.filePath(file); }

    // In this process; a child process gets the limit of its own (childLimit).
    void begin(bool limitHere = true)
    {
        before = fileBytes(path());
        if (how == QLatin1String("full"))
            QVERIFY(disk.fill());
        else if (limitHere)
            limit = std::make_unique<FileSizeLimit>(limitBytes);
    }

    void end()
    {
        limit.reset();
        disk.release();
    }

    // Run in the child between fork and exec: only calls that are safe there.
    std::function<void()> childLimit() const
    {
        if (how != QLatin1String("limit"))
            return {};
        const rlim_t bytes = rlim_t(limitBytes);
        return [bytes] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = bytes;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        };
    }
};

// What the user read.
struct Attempt
{
    QString error; // the failure as shown: error boxes, or standard error
    QString success; // whatever said the file was saved; empty when nothing did
};

QString critical(const MessageBoxSpy &spy)
{
    QStringList texts;
    for (const MessageBoxSpy::Box &box : spy.boxes())
        if (box.icon == QMessageBox::Critical)
            texts.append(box.text);
    return texts.join(QLatin1Char('\n'));
}

QString otherBoxes(const MessageBoxSpy &spy)
{
    QStringList texts;
    for (const MessageBoxSpy::Box &box : spy.boxes())
        if (box.icon != QMessageBox::Critical)
            texts.append(box.text);
    return texts.join(QLatin1Char('\n'));
}

BatchTool::Run runBatch(const QStringList &arguments, const std::function<void()> &childSetup = {},
                        const QString &standardOutput = {})
{
    return BatchTool::run(arguments, BatchTool::program(), {childSetup, standardOutput});
}

ReportTemplate cardDesign()
{
    return cardTemplate({text(s("Memo1"), QRectF(33, 24, 25, 4), s("[frxDBDataset1.\"TC\"]")),
                         text(s("Memo2"), QRectF(33, 29.5, 47, 5), s("[frxDBDataset1.\"ISIM\"]")),
                         qr(s("Barcode2D2"), QRectF(106, 35, 14.2, 14.2), s("<frxDBDataset1.\"DOGRULAMAKODU\">"))});
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

private:
    TraineeTable m_table;
    TraineeDataset m_trainees {&m_table};
    AccountDataset m_account;
    QTemporaryDir m_inputs; // what the writers read; never on the small disk
    QTemporaryDir m_settings;
    QTemporaryDir m_home;

    QString input(const QString &name) const { return m_inputs.filePath(name); }

    QStringList renderArguments(const QString &out) const
    {
        return {s("render"),
                input(s("kart.fr3")),
                input(s("kurs.xlsx")),
                s("--out"),
                out,
                s("--mapping"),
                input(s("ayarlar.ini")),
                s("--account"),
                input(s("merkez.json"))};
    }

    // "Kaydet" on the first tab of "Ayarlar", the program folder on the disk.
    void mappingTab(Conditions &c, Attempt &attempt)
    {
        OrvaApp::setProgramFolder(c.disk.path());
        DataFiles::setProgramFolderWritableForTests(true);
        QVERIFY(BatchTool::writeFile(c.path(), BatchTool::courseMapping()));
        auto *dialog = new TAyarlar_Form;
        const QPointer<TAyarlar_Form> guard(dialog);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *extra = dialog->findChild<QLineEdit *>(s("EditEk4"));
        extra->setFocus();
        QTest::keyClicks(extra, s("Yeni sube adi, dosyayi buyuten bir metin"));
        MessageBoxSpy spy;
        c.begin();
        QTest::mouseClick(dialog->findChild<QPushButton *>(s("Button3")), Qt::LeftButton);
        c.end();
        attempt.error = critical(spy);
        attempt.success = otherBoxes(spy);
        QVERIFY(dialog->isVisible());
        dialog->close();
        QTRY_VERIFY(!guard);
    }

    // The user's first save with a read-only program folder copies the administrator's
    // mapping into the user's folder on the disk first.
    void firstCopy(Conditions &c, Attempt &attempt)
    {
        QTemporaryDir program;
        QVERIFY(BatchTool::writeFile(program.filePath(ColumnMapping::fileName()),
                                     "; the administrator's\n" + BatchTool::courseMapping()));
        OrvaApp::setProgramFolder(program.path());
        DataFiles::setProgramFolderWritableForTests(false);
        qputenv("XDG_DATA_HOME", QFile::encodeName(c.disk.path()));
        QVERIFY(QDir().mkpath(DataFiles::userFolder()));
        auto *dialog = new TAyarlar_Form;
        const QPointer<TAyarlar_Form> guard(dialog);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        MessageBoxSpy spy;
        c.begin();
        QTest::mouseClick(dialog->findChild<QPushButton *>(s("Button3")), Qt::LeftButton);
        c.end();
        attempt.error = critical(spy);
        attempt.success = otherBoxes(spy);
        dialog->close();
        QTRY_VERIFY(!guard);
    }

    // The designer's "Kaydet" after an edit; the edit stays unsaved.
    void designer(Conditions &c, Attempt &attempt)
    {
        TemplateFile::save(cardDesign(), c.path());
        ReportTemplate loaded;
        TemplateFile::load(loaded, c.path());
        TemplateDesigner window(loaded, c.path(), {&m_trainees, &m_account});
        window.resize(1280, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.canvas()->setFocus();
        QTest::keyClick(window.canvas(), Qt::Key_Tab);
        QTest::keyClick(window.canvas(), Qt::Key_Right);
        QVERIFY(window.isWindowModified());
        const int steps = window.document()->undoStack()->count();
        MessageBoxSpy spy;
        c.begin();
        window.findChild<QAction *>(s("actionSave"))->trigger();
        c.end();
        attempt.error = critical(spy);
        attempt.success = otherBoxes(spy);
        if (!window.isWindowModified() || window.wasSaved() || window.document()->undoStack()->isClean())
            attempt.success += s("the designer counts the template as saved");
        QCOMPARE(window.document()->undoStack()->count(), steps);
        QVERIFY(window.document()->undoStack()->canUndo());
    }

    // "PDF olarak kaydet" in the preview, the name typed into its file dialog.
    void previewExport(Conditions &c, Attempt &attempt)
    {
        QVERIFY(BatchTool::writeFile(c.path(), "%PDF-1.4 an earlier export\n" + QByteArray(3000, 'x')));
        ReportPreview preview(cardDesign(), {&m_trainees, &m_account});
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        MessageBoxSpy spy;
        auto answered = std::make_shared<bool>(false);
        whenModal<QFileDialog>(
            [&c](QFileDialog *dialog) {
                auto *name = dialog->findChild<QLineEdit *>(s("fileNameEdit"));
                QVERIFY(name);
                name->setText(c.path());
                c.begin();
                // done() rather than accept(): no wait for the dialog's folder listing.
                static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
            },
            answered);
        preview.findChild<QAction *>(s("actionExportPdf"))->trigger();
        c.end();
        QVERIFY(*answered);
        attempt.error = critical(spy);
        attempt.success = otherBoxes(spy);
    }

    // The print dialog's "print to file": a printer whose output is a PDF file.
    void printToFile(Conditions &c, Attempt &attempt)
    {
        QVERIFY(BatchTool::writeFile(c.path(), "%PDF-1.4 printed earlier\n" + QByteArray(3000, 'y')));
        const PreparedReport prepared = ReportEngine::prepare(cardDesign(), {&m_trainees, &m_account});
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(c.path());
        c.begin();
        try {
            ReportPrinting::print(printer, prepared);
            attempt.success = s("printed without an error");
        } catch (const OrvaError &error) {
            attempt.error = error.message();
        }
        c.end();
    }

    // "Tamam" in the preview's printer settings, the settings file on the disk.
    void printerOffsets(Conditions &c, Attempt &attempt)
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, c.disk.path());
        PrinterOffsets::save(s("Kart Yazıcısı"), QPointF(1.0, 2.0));
        PrinterSettingsDialog dialog(QSizeF(210, 297));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.printerBox->setCurrentText(s("Başka Bir Yazıcı"));
        dialog.horizontalOffset->setValue(-1.5);
        dialog.verticalOffset->setValue(0.7);
        MessageBoxSpy spy;
        c.begin();
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        c.end();
        attempt.error = critical(spy);
        attempt.success = otherBoxes(spy);
        if (dialog.result() == QDialog::Accepted || !dialog.isVisible())
            attempt.success += s("the settings window closed as if saved");
        QCOMPARE(PrinterOffsets::load(s("Kart Yazıcısı")), QPointF(1.0, 2.0));
        QCOMPARE(PrinterOffsets::load(s("Başka Bir Yazıcı")), QPointF());
    }

    // orvakimlik-batch render --out on the disk.
    void batchRender(Conditions &c, Attempt &attempt)
    {
        QVERIFY(BatchTool::writeFile(c.path(), "%PDF-1.4 a good earlier PDF\n" + QByteArray(3000, 'z')));
        c.begin(false);
        const BatchTool::Run run = runBatch(renderArguments(c.path()), c.childLimit());
        c.end();
        attempt.error = run.err;
        if (run.exitCode != 1)
            attempt.success = BatchTool::describe(run);
    }

    // orvakimlik-batch render --photos-report on the disk; the PDF would go elsewhere.
    void batchPhotosReport(Conditions &c, Attempt &attempt)
    {
        QVERIFY(BatchTool::writeFile(c.path(), "{\"an\": \"earlier report\"}\n"));
        const QString pdf = m_inputs.filePath(s("fotografli.pdf"));
        c.begin(false);
        const BatchTool::Run run = runBatch(renderArguments(pdf) << s("--photos") << input(s("fotograflar"))
                                                                 << s("--photos-report") << c.path(),
                                            c.childLimit());
        c.end();
        attempt.error = run.err;
        if (run.exitCode != 1)
            attempt.success = BatchTool::describe(run);
        QVERIFY2(!QFileInfo::exists(pdf), "a PDF was written though the photo report failed");
    }

private Q_SLOTS:
    void initTestCase()
    {
        Fonts::registerWindowFonts();
        // The printer offsets and Qt's own settings (the file dialog's) go to a folder of the
        // test's own.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        for (int i = 1; i <= 7; ++i)
            addTrainee(m_table, i, true);

        const QList<BatchTool::Trainee> trainees = BatchTool::courseTrainees(3);
        QVERIFY(BatchTool::writeCourseXlsx(input(s("kurs.xlsx")), trainees));
        QVERIFY(BatchTool::writeFile(input(s("ayarlar.ini")), BatchTool::courseMapping()));
        QVERIFY(BatchTool::writeFile(input(s("merkez.json")),
                                     "{\"KURS_ADI\": \"ORVA MERKEZ\", \"MESUL_MUDUR\": \"Dr. Ali Veli\"}\n"));
        TemplateFile::save(cardDesign(), input(s("kart.fr3")));
        QVERIFY(QDir(input(s("fotograflar"))).mkpath(s(".")));
        QImage photo(150, 190, QImage::Format_RGB32);
        photo.fill(QColor(30, 60, 200));
        QVERIFY(photo.save(input(s("fotograflar/10000000001.jpg")), "JPEG", 90));
    }

    void cleanup()
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        OrvaApp::setProgramFolder(QString());
        DataFiles::setProgramFolderWritableForTests(std::nullopt);
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path()));
        QVERIFY(!QApplication::activeModalWidget());
    }

    void failedSaveLeavesTheOldFile_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("file");
        const QString full = s("full");
        const QString limit = s("limit");
        QTest::newRow("mapping tab Kaydet, full disk") << "mapping" << full << "ColoumSettings.ini";
        QTest::newRow("mapping tab Kaydet, size limit") << "mapping" << limit << "ColoumSettings.ini";
        QTest::newRow("first copy of the administrator's mapping")
            << "copy" << full << "Orva Zidizi/OrvaKimlik/ColoumSettings.ini";
        QTest::newRow("designer Kaydet") << "designer" << full << "Kart.fr3";
        QTest::newRow("designer Kaydet, size limit") << "designer" << limit << "Kart.fr3";
        QTest::newRow("preview PDF export") << "preview" << full << "kartlar.pdf";
        QTest::newRow("preview PDF export, size limit") << "preview" << limit << "kartlar.pdf";
        QTest::newRow("print to a PDF file") << "printToFile" << full << "yazici.pdf";
        QTest::newRow("printer offsets") << "offsets" << full << "Orva Zidizi/OrvaKimlik.ini";
        QTest::newRow("batch render --out") << "render" << full << "kartlar.pdf";
        QTest::newRow("batch render --out, size limit") << "render" << limit << "kartlar.pdf";
        QTest::newRow("batch render --photos-report") << "photosReport" << full << "fotograflar.json";
    }

    void failedSaveLeavesTheOldFile()
    {
        QFETCH(QString, writer);
        QFETCH(QString, how);
        QFETCH(QString, file);
        SmallFileSystem disk(2 << 20);
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.error()));
        // Below the size of every new file.
        Conditions c {disk, how, 100, file, {}, {}};
        Attempt attempt;
        const QMap<QString, void (TestFullDisk::*)(Conditions &, Attempt &)> writers = {
            {s("mapping"), &TestFullDisk::mappingTab},      {s("copy"), &TestFullDisk::firstCopy},
            {s("designer"), &TestFullDisk::designer},       {s("preview"), &TestFullDisk::previewExport},
            {s("printToFile"), &TestFullDisk::printToFile}, {s("offsets"), &TestFullDisk::printerOffsets},
            {s("render"), &TestFullDisk::batchRender},      {s("photosReport"), &TestFullDisk::batchPhotosReport}};
        QVERIFY(writers.contains(writer));
        (this->*writers.value(writer))(c, attempt);
        c.end();
        if (QTest::currentTestFailed())
            return;

        const QString reason = how == QLatin1String("full") ? s("disk dolu") : s("dosya boyutunu aşıyor");
        QVERIFY2(attempt.error.contains(QDir::toNativeSeparators(c.path())) && attempt.error.contains(reason),
                 qPrintable(s("expected the file and \"%1\" in: %2").arg(reason, attempt.error)));
        QVERIFY2(attempt.success.isEmpty(), qPrintable(attempt.success));
        QCOMPARE(fileBytes(c.path()), c.before);
        // Nothing else on the disk: no temporary file, no half-written copy.
        const QStringList expected = c.before == "(missing)" ? QStringList() : QStringList {file};
        QCOMPARE(filesUnder(disk.path()), expected);
    }

    // The import's JSON goes to standard output; redirected to a file on a full disk, the cut
    // output is an error, not exit code 0.
    void importOutputOnAFullDisk()
    {
        SmallFileSystem disk(1 << 20);
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.error()));
        const QString out = disk.filePath(s("kursiyerler.json"));
        QVERIFY(BatchTool::writeFile(out, ""));
        QVERIFY(disk.fill());
        const BatchTool::Run run =
            runBatch({s("import"), input(s("kurs.xlsx")), s("--mapping"), input(s("ayarlar.ini"))}, {}, out);
        disk.release();
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(out) && run.err.contains(s("disk dolu")), qPrintable(run.err));
        // With room, the same command writes the whole array.
        const BatchTool::Run again =
            runBatch({s("import"), input(s("kurs.xlsx")), s("--mapping"), input(s("ayarlar.ini"))}, {}, out);
        QCOMPARE(again.exitCode, 0);
        QVERIFY(fileBytes(out).trimmed().endsWith(']'));
    }
};

QTEST_MAIN(TestFullDisk)
#include "tst_full_disk.moc"
