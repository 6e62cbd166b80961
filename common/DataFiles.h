#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Where the program reads and writes the files it keeps: the column mapping, the embedded
// account database, the templates saved from the designer.
//
// A program folder the user can write to holds them, as it always has. An installed program
// folder (under /opt, owned by root) is read-only for an ordinary user: then the files are
// written to the user's data folder, and a file the user has no copy of yet is read from the
// program folder, where an administrator may put one for every user of the machine.
//
// Each function takes the program folder; an empty one means OrvaApp::programFolder().
namespace DataFiles {

// The user's data folder: QStandardPaths' AppDataLocation of the application "OrvaKimlik"
// of "Orva Zidizi" (~/.local/share/Orva Zidizi/OrvaKimlik), whichever of the programs asks,
// so that the batch tool reads what the window saved.
QString userFolder();

bool programFolderWritable(const QString &programFolder = QString());

// The folder files are written to: the program folder when it is writable, else the user's.
QString writeFolder(const QString &programFolder = QString());

// The file NAME in use: with a read-only program folder, the user's copy when there is one,
// else the program folder's when there is one, else the user's (where it will be written);
// with a writable program folder, always the program folder's.
QString readPath(const QString &name, const QString &programFolder = QString());

// The file NAME to write to: in writeFolder(), which is made when missing. A user's copy made
// here for the first time starts as a copy of the program folder's file, when there is one,
// so an administrator's mapping keeps its other keys and an administrator's database its
// accounts. The copy is made in one atomic save (AtomicFile), readable by the user alone;
// when it cannot be made whole, no copy is made and OrvaError says which file and why.
QString writableCopy(const QString &name, const QString &programFolder = QString());

// Where a file opened from PATH is saved: the same name in the user's folder when PATH lies in
// a program folder that is not writable; PATH itself otherwise.
QString savePath(const QString &path, const QString &programFolder = QString());

// The folders files of a kind (templates) are listed from, the one whose copy wins first:
// the user's folder and then the program folder when the program folder is read-only; the
// program folder alone otherwise.
QStringList folders(const QString &programFolder = QString());

// Tests run as root, who may write anywhere: they decide here whether program folders count
// as writable. std::nullopt asks the file system again.
void setProgramFolderWritableForTests(std::optional<bool> writable);

} // namespace DataFiles
