#pragma once

#include <QString>

// Qt's own windows (file, print and page-setup dialogs, standard buttons, the context menus of
// edits) in Turkish, from Qt's translation qtbase_tr.qm.
namespace QtTranslation {

// Installs the Turkish translation from FOLDER, by default the system's Qt translations
// folder (Debian's qt6-translations-l10n). Turkish is the program's choice, not the locale's:
// started under LANG=C it still speaks Turkish. When the file is missing or unreadable, Qt's
// dialogs keep their English texts: a note says so on the log and false is returned.
bool installTurkish(const QString &folder = QString());

} // namespace QtTranslation
