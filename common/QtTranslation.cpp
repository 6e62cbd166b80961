#include "QtTranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

namespace {
Q_LOGGING_CATEGORY(translation, "orva.translation")
} // namespace

namespace QtTranslation {

bool installTurkish(const QString &folder)
{
    const QString where = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    // Kept for the whole run: the application holds the translator by pointer.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qtbase"), QStringLiteral("_"),
                          where)) {
        qCWarning(translation).noquote()
            << QStringLiteral("Qt's Turkish translation qtbase_tr.qm was not found in %1 (Debian package "
                              "qt6-translations-l10n); Qt's own dialogs show their English texts.")
                   .arg(QDir::toNativeSeparators(where));
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace QtTranslation
