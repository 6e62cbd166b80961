#pragma once

#include <QString>

class QFileDevice;

// Putting a new file in place of an old one so that a power cut at any moment leaves either
// the whole old file or the whole new one: the new file's bytes reach the disk before the
// rename, and the folder's entry after it.
namespace DurableReplace {

// Flushes FILE, which is open for writing, and waits until its bytes are on the disk.
bool syncFile(QFileDevice &file);
// Waits until the entries of FOLDER (a rename in it) are on the disk.
bool syncFolder(const QString &folder);
// Renames FROM to TO, replacing TO in one step, with the folder synced before and after. ERROR
// says why when it fails; TO is then as it was.
bool rename(const QString &from, const QString &to, QString &error);

} // namespace DurableReplace
