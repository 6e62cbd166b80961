#pragma once

#include <QString>

// Qt's own windows (file, print and page-setup dialogs, standard buttons, the context menus of
// edits) in Turkish, from Qt's translation qtbase_tr.qm.
namespace QtTranslation {

// The word on every button that leaves a dialog without doing anything, the program's own
// buttons and Qt's alike (Qt's translation says "İptal").
inline const QString cancelWord = QStringLiteral("Vazgeç");

// Installs the Turkish translation from FOLDER, by default the system's Qt translations
// folder (Debian's qt6-translations-l10n). Turkish is the program's choice, not the locale's:
// started under LANG=C it still speaks Turkish. It also makes Turkish the default locale, so
// numbers in spin boxes read and show the decimal comma, and file types are named in Turkish;
// and Qt's "Cancel" says cancelWord. When the file is missing or unreadable, Qt's dialogs keep
// their English texts: a note says so on the log and false is returned.
bool installTurkish(const QString &folder = QString());

} // namespace QtTranslation
