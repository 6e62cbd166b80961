#pragma once

#include <QString>

class QWidget;
class TraineeTable;

// The folder import as the operator runs it: the pictures of a folder matched to the trainee
// rows, read and framed in parallel under a progress dialog that can be cancelled, then the
// summary window, from which the chosen photos are stored.
namespace FolderPhotoImport {

QString progressLabel(int done, int total);

// Runs the import of FOLDER into TABLE's rows. Cancelling the progress stores nothing and shows
// no summary. Throws OrvaError when the folder cannot be read.
void run(TraineeTable *table, const QString &folder, QWidget *parent);

} // namespace FolderPhotoImport
