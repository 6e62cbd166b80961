#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// The user's own settings file of the program (~/.config/Orva Zidizi/OrvaKimlik.ini, where
// QSettings puts it), shared by the parts that remember something per user (printer offsets,
// the folders of the file dialogs), each in a section of its own. Keys and values are bytes as
// the file spells them, compared as written.
namespace UserSettingsFile {

QString path();

// The keys and values of SECTION as the file stands; none for a missing file. Throws OrvaError
// "WHAT okunamadı: PATH (why)." when the file is there but cannot be read, is larger than a
// settings file can be, or is no settings file.
QHash<QByteArray, QByteArray> section(const char *section, const QString &what);

// Sets VALUES in SECTION, keeping every other key, section and comment of the file, and replaces
// the whole file in one step (AtomicFile). Writes nothing when the file already holds them.
// Throws OrvaError naming WHAT and the file when it cannot be read or written.
void setValues(const char *section, const QList<QPair<QByteArray, QByteArray>> &values, const QString &what);

} // namespace UserSettingsFile
