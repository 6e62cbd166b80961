/*
 * Runs the render command: every mistake visible from the command line alone is reported first,
 * then the template is loaded, the centre's account is read and the workbook is imported into a
 * TraineeTable. The chosen rows are ticked in SEC, and photos are optionally attached from a
 * folder, with their summary written to a file. The report is then prepared and checked as before
 * printing, and either the check's text, the PDF or both are written. One ConsoleProgress serves
 * the import, the photos and the PDF, and is cleared after each phase so that the report lines
 * that follow start on a clean line.
 */
#include "RenderCommand.h"

#include "AccountDatabase.h"
#include "AccountFile.h"
#include "AtomicFile.h"
#include "BatchCommands.h"
#include "ConsolePassword.h"
#include "ConsoleProgress.h"
#include "OrvaApp.h"
#include "OrvaError.h"
#include "PdfExport.h"
#include "PhotoFolder.h"
#include "PrintCheck.h"
#include "ReportDataset.h"
#include "ReportEngine.h"
#include "TemplateFile.h"
#include "TraineeTable.h"

#include <QDir>
#include <QFileInfo>

namespace RenderCommand {

namespace {

using namespace BatchCommands;
using CommandLine::UsageError;

// The file a path names, so that two spellings of one file compare equal.
QString identity(const QString &path)
{
    // canonicalFilePath() is empty for a file that does not exist yet, such as a new --out. Such a
    // path falls back to its cleaned absolute form, so "dir/../a.pdf" and "a.pdf" still compare
    // equal.
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The centre's account row: from a file, or from the program's database after the same check
// as the login dialog's.
AccountRow readAccount(const CommandLine::AccountSource &source)
{
    // An empty user name means the account comes from a file; otherwise a password is asked for
    // and checked against the database.
    if (source.user.isEmpty())
        return AccountFile::read(absolute(source.file));
    const QString password = ConsolePassword::read(QStringLiteral("%1 için şifre: ").arg(source.user));
    AccountDatabase database(ConnectionSettings::forProgramFolder(OrvaApp::programFolder()),
                             QStringLiteral("orvakimlik-batch"));
    if (!database.logIn(source.user, password))
        throw OrvaError(
            QStringLiteral("%1 Kullanıcı: %2, veritabanı: %3. PDF yazılmadı.")
                .arg(AccountDatabase::wrongCredentialsMessage(), source.user, database.settings().description()));
    return database.ADOQuery1->currentRow();
}

// The photo summary, written whole or not at all. It lists the trainees' identity numbers and
// names for the operator's eyes only: readable by its owner alone.
void writeReport(const QString &path, const QByteArray &json)
{
    try {
        AtomicFile::save(path, json, AtomicFile::Access::Private);
    } catch (const OrvaError &error) {
        // The store's own message is kept, prefixed so the operator knows it was the photo summary
        // that failed.
        throw OrvaError(QStringLiteral("Fotoğraf raporu yazılamadı. %1").arg(error.message()));
    }
}

// Lists at most SHOWNATMOST items and counts the rest. For example, 13 items with 10 shown gives
// the first 10 joined by ", " and then "ve 3 kursiyer daha".
QString summaryOf(const QStringList &items, int shownAtMost)
{
    QStringList listed = items.mid(0, shownAtMost);
    if (items.size() > shownAtMost)
        listed.append(QStringLiteral("ve %1 kursiyer daha").arg(items.size() - shownAtMost));
    return listed.join(QStringLiteral(", "));
}

} // namespace

// Returns Success or ProblemsFound. Anything else leaves through UsageError or OrvaError, before
// the PDF is written.
int run(const CommandLine::RenderOptions &options)
{
    ConsoleProgress::catchInterrupts();
    const QString command = QStringLiteral("render");
    const QString templatePath = absolute(options.templatePath);
    // --check alone writes no PDF.
    const QString out = options.out.isEmpty() ? QString() : absolute(options.out);
    const QString mapping = mappingPath(command, options.mapping);

    // Every mistake the command line alone shows is reported before any work is done.
    const QStringList inputs = {templatePath, options.workbook, mapping, options.account.file};
    if (!out.isEmpty()) {
        if (QFileInfo(out).isDir())
            throw UsageError(QStringLiteral("--out bir klasör, bir PDF dosyası adı olmalı: %1").arg(shown(out)),
                             command);
        if (!QFileInfo(out).absoluteDir().exists())
            throw UsageError(
                QStringLiteral("--out dosyasının klasörü yok: %1").arg(shown(QFileInfo(out).absolutePath())), command);
        // Empty entries, such as no mapping file or an account read from the database, are
        // skipped. Each other path is compared as the file it names, so a different spelling of an
        // input still counts as overwriting it.
        for (const QString &input : inputs) {
            if (!input.isEmpty() && identity(input) == identity(out))
                throw UsageError(QStringLiteral("--out, okunan bir dosyanın üzerine yazardı: %1").arg(shown(out)),
                                 command);
        }
    }
    if (!options.photos.isEmpty() && !QFileInfo(options.photos).isDir())
        throw UsageError(QStringLiteral("Fotoğraf klasörü bulunamadı: %1").arg(shown(options.photos)), command);
    if (!options.photosReport.isEmpty()) {
        const QString photosReport = absolute(options.photosReport);
        if (QFileInfo(photosReport).isDir() || !QFileInfo(photosReport).absoluteDir().exists())
            throw UsageError(
                QStringLiteral("--photos-report yazılabilecek bir dosya adı olmalı: %1").arg(shown(photosReport)),
                command);
        // The report must not land on an input or on the PDF; out is empty under --check alone and
        // is skipped then.
        for (const QString &other : inputs + QStringList {out}) {
            if (!other.isEmpty() && identity(other) == identity(photosReport))
                throw UsageError(QStringLiteral("--photos-report, kullanılan bir dosyanın üzerine yazardı: %1")
                                     .arg(shown(photosReport)),
                                 command);
        }
    }

    if (!QFileInfo::exists(templatePath))
        throw OrvaError(QStringLiteral("Şablon dosyası bulunamadı: %1").arg(shown(templatePath)));
    if (!QFileInfo(templatePath).isFile())
        throw OrvaError(QStringLiteral("Şablon bir dosya değil: %1").arg(shown(templatePath)));
    ReportTemplate design;
    TemplateFile::load(design, templatePath);
    // Only the upper bound is checked here: with 8 slots a page, --start-slot 9 is refused and 8
    // is accepted.
    if (const int slots = ReportEngine::slotsPerPage(design); options.startSlot > slots)
        throw UsageError(QStringLiteral("--start-slot %1 olamaz: bu şablonun sayfasında %2 konum var (1-%2).")
                             .arg(options.startSlot)
                             .arg(slots),
                         command);
    // Read after the template checks, so a missing or unusable template fails before any password
    // is asked.
    const AccountRow account = readAccount(options.account);

    TraineeTable table;
    ConsoleProgress progress;
    if (const QString error = importInto(table, options.workbook, mapping, progress); !error.isEmpty())
        throw OrvaError(QStringLiteral("%1\nAktarım tamamlanamadığı için PDF yazılmadı.").arg(error));
    if (table.rowCount() == 0)
        throw OrvaError(
            QStringLiteral("Çalışma kitabından hiç kursiyer aktarılmadı (başlangıç satırı ile dolu satırlara "
                           "bakın): %1. PDF yazılmadı.")
                .arg(shown(absolute(options.workbook))));
    // For example, if 12 trainees were imported and --select names 15, the command stops here
    // before ticking anything.
    if (options.selection.highest() > table.rowCount())
        throw UsageError(QStringLiteral("--select %1 numaralı kursiyeri istiyor, ama çalışma kitabından %2 kursiyer "
                                        "aktarıldı (SIRA 1-%2).")
                             .arg(options.selection.highest())
                             .arg(table.rowCount()),
                         command);

    // Ticked as the operator ticks SEC in the grid; the template's filter picks them.
    int selected = 0;
    // Rows are chosen by their SIRA value, not by their position in the table, and selected counts
    // the ticks for the final line.
    for (int row = 0; row < table.rowCount(); ++row) {
        const bool tick = options.selection.contains(table.value(row, TraineeTable::SIRA).toInt());
        table.setValue(row, TraineeTable::SEC, tick);
        selected += tick ? 1 : 0;
    }
    // Reads SEC back from the table, so the photos go to exactly the rows ticked above.
    const auto isTicked = [&table](int row) { return table.value(row, TraineeTable::SEC).toBool(); };

    QString photoNote;
    if (!options.photos.isEmpty()) {
        const PhotoFolder::Result photos =
            PhotoFolder::attach(table, absolute(options.photos), isTicked, [&progress](int done, int total) {
                progress.step(QStringLiteral("Fotoğraflar"), done, total);
            });
        progress.clear();
        // The summary is written before the error is thrown, so a run that stored no photo still
        // leaves its report behind.
        if (!options.photosReport.isEmpty())
            writeReport(absolute(options.photosReport), photos.report);
        if (!photos.error.isEmpty())
            throw OrvaError(QStringLiteral("%1\nPDF yazılmadı.").arg(photos.error));
        // At most 20 warnings are shown: with 25, the first 20 are printed and then "ve 5 uyarı
        // daha".
        for (const QString &warning : photos.warnings.mid(0, 20))
            report(QStringLiteral("uyarı: %1").arg(warning));
        if (photos.warnings.size() > 20)
            report(QStringLiteral("uyarı: ve %1 uyarı daha").arg(photos.warnings.size() - 20));
        if (!photos.withoutPhoto.isEmpty())
            report(QStringLiteral("uyarı: %1 klasöründe fotoğrafı olmayan kursiyerler: %2")
                       .arg(shown(options.photos), summaryOf(photos.withoutPhoto, 10)));
        // Shown in the final line, for example ", 7 fotoğraf"; it stays empty when no photo folder
        // was given.
        photoNote = QStringLiteral(", %1 fotoğraf").arg(photos.attached);
    }

    TraineeDataset trainees(&table);
    AccountDataset centre;
    centre.setRow(account);
    ReportEngine::PrepareOptions prepareOptions;
    prepareOptions.startSlot = options.startSlot;
    const PreparedReport prepared = ReportEngine::prepare(design, {&trainees, &centre}, prepareOptions);
    // The same check as before the preview opens.
    const QList<PrintProblem> problems = PrintCheck::run(design, prepared, {&trainees, &centre});
    // With --check, the problems go to standard output, and any problem ends the run without a
    // PDF. A clean check with no --out ends here too; a clean check with --out goes on to write
    // the PDF.
    if (options.check) {
        writeTo(stdout, PrintCheck::toText(problems).toUtf8());
        finishOutput();
        if (!problems.isEmpty()) {
            report(QStringLiteral("%1 sorun bulundu; PDF yazılmadı.").arg(problems.size()));
            return ProblemsFound;
        }
        if (out.isEmpty()) {
            report(QStringLiteral("%1 kursiyer%2: sorun bulunmadı.").arg(selected).arg(photoNote));
            return Success;
        }
    } else if (!problems.isEmpty()) {
        // Without --check, the problems are only warnings on the error stream, and the PDF is
        // still written.
        QStringList lines = PrintCheck::toText(problems).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeFirst(); // the header: each warning says what it is
        report(QStringLiteral("uyarı: yazdırmadan önceki denetim %1 sorun buldu:").arg(problems.size()));
        for (const QString &line : lines)
            report(QStringLiteral("uyarı: %1").arg(line));
    }
    PdfExport::save(prepared, out, QFileInfo(templatePath).completeBaseName(), [&progress](int written, int total) {
        progress.step(QStringLiteral("PDF yazılıyor"), written, total);
    });
    progress.clear();
    report(QStringLiteral("%1 kursiyer%2, %3 sayfa: %4")
               .arg(selected)
               .arg(photoNote)
               .arg(prepared.pages.size())
               .arg(shown(out)));
    return Success;
}

} // namespace RenderCommand
