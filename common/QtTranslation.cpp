/*
 * Sets Turkish as the default locale and loads Qt's own Turkish catalogue into a translator. Only
 * when that loads does it install ProgramWords on top, so Qt's Cancel texts come out as cancelWord
 * while every other text falls through to the catalogue. Both translators are children of the
 * application object, which frees them.
 */
#include "QtTranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

namespace {
Q_LOGGING_CATEGORY(translation, "orva.translation")

// Asked before Qt's translation: the program's own word where Qt's differs from it.
class ProgramWords : public QTranslator
{
public:
    using QTranslator::QTranslator;

    // No file is loaded into it, so it reports itself non-empty by override.
    bool isEmpty() const override { return false; }

    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        const QLatin1String source(sourceText ? sourceText : "");
        if (source == QLatin1String("Cancel"))
            return QtTranslation::cancelWord;
        if (source == QLatin1String("&Cancel"))
            return QStringLiteral("&") + QtTranslation::cancelWord;
        // An empty result means it has no translation here, and Qt goes on to the next translator.
        return {};
    }
};

} // namespace

namespace QtTranslation {

bool installTurkish(const QString &folder)
{
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    QLocale::setDefault(turkish);
    const QString where = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    // Kept for the whole run: the application holds the translator by pointer.
    auto *translator = new QTranslator(QCoreApplication::instance());
    // Looks in WHERE for qtbase + "_" + the locale's language names + ".qm", such as qtbase_tr.qm.
    if (!translator->load(turkish, QStringLiteral("qtbase"), QStringLiteral("_"), where)) {
        qCWarning(translation).noquote()
            << QStringLiteral("Qt's Turkish translation qtbase_tr.qm was not found in %1 (Debian package "
                              "qt6-translations-l10n); Qt's own dialogs show their English texts.")
                   .arg(QDir::toNativeSeparators(where));
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    // Installed last, so asked first.
    QCoreApplication::installTranslator(new ProgramWords(QCoreApplication::instance()));
    return true;
}

} // namespace QtTranslation
