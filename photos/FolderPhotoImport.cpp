/*
 * Runs the whole import. It plans the match from file names alone, and stops with a message when
 * the folder holds no picture of either kind. It then reads and frames the matched files on the
 * thread pool under a modal progress dialog, and hands the plan and the summary to the summary
 * window. Signals tie the dialog to the reading: progress moves the bar, the end of the reading
 * accepts the dialog, and cancelling the dialog cancels the future.
 */
#include "FolderPhotoImport.h"

#include "FolderImport.h"
#include "Frm_FotoYukle_Form.h"
#include "MessageBoxes.h"

#include <QDir>
#include <QFutureWatcher>
#include <QProgressDialog>

namespace FolderPhotoImport {

QString progressLabel(int done, int total)
{
    return QStringLiteral("Fotoğraflar okunuyor, yüzler bulunuyor ve kırpılıyor… %1 / %2").arg(done).arg(total);
}

void run(TraineeTable *table, const QString &folder, QWidget *parent)
{
    FolderImport::Plan plan = FolderImport::plan(folder, *table);
    // A folder that holds only unsupported formats still goes on, so that the summary can report
    // those files.
    if (plan.listing.pictures.isEmpty() && plan.listing.unsupported.isEmpty()) {
        MessageBoxes::information(
            parent, QStringLiteral("Seçilen klasörde resim dosyası yok: %1").arg(QDir::toNativeSeparators(folder)));
        return;
    }

    const QStringList files = plan.files();
    QProgressDialog progress(progressLabel(0, int(files.size())), QStringLiteral("Vazgeç"), 0, int(files.size()),
                             parent);
    progress.setObjectName(QStringLiteral("photoProgress"));
    progress.setWindowTitle(TFotoYukle_Form::caption());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // Neither auto-close nor auto-reset is used, so reaching the maximum does not hide or reset
    // the dialog while exec() runs. The finished signal accepts it instead.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumWidth(420);

    QFutureWatcher<FolderPhotos::Photo> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::progressValueChanged, &progress, [&](int done) {
        progress.setValue(done);
        progress.setLabelText(progressLabel(done, int(files.size())));
    });
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &progress, &QProgressDialog::accept);
    QObject::connect(&progress, &QProgressDialog::canceled, &watcher, &QFutureWatcherBase::cancel);
    const QFuture<FolderPhotos::Photo> future = FolderPhotos::analyseAll(files);
    watcher.setFuture(future);
    // When the reading has already ended, for example when files() is empty, exec() is skipped
    // rather than waiting for a signal.
    if (!future.isFinished())
        progress.exec();

    // Whatever ended the dialog, no picture is being read once this returns.
    if (!future.isFinished())
        watcher.cancel();
    // Waiting here keeps the worker threads from outliving run().
    watcher.waitForFinished();
    if (future.isCanceled())
        return;

    // results() keeps the order of files(), and summarise() pairs the two position by position.
    FolderImport::Summary found = FolderImport::summarise(plan, future.results());
    // The plan and the summary move into the window. The window deletes itself on close, because
    // its constructor sets WA_DeleteOnClose.
    auto *summary = new TFotoYukle_Form(table, std::move(plan), std::move(found), parent);
    summary->exec();
}

} // namespace FolderPhotoImport
