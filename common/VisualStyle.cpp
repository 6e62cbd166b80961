/*
 * Loads the style sheet from FOLDER and applies it together with the Fusion style. Every check
 * runs before the application is touched, so a thrown OrvaError leaves its look as it was.
 */
#include "VisualStyle.h"

#include "OrvaError.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStyleFactory>

namespace VisualStyle {

QString fileName()
{
    return QStringLiteral("IcebergClassico.qss");
}

void apply(QApplication &app, const QString &folder)
{
    const QString path = QDir(folder).filePath(fileName());
    QFile file(path);
    if (!file.exists())
        throw OrvaError(QStringLiteral("\"Iceberg Classico\" görsel stili uygulanamadı: %1 dosyası bulunamadı.")
                            .arg(QDir::toNativeSeparators(path)));
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaError(QStringLiteral("\"Iceberg Classico\" görsel stili uygulanamadı: %1 dosyası okunamadı (%2).")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    const QString sheet = QString::fromUtf8(file.readAll());
    // A file holding only blanks counts as empty too.
    if (sheet.trimmed().isEmpty())
        throw OrvaError(QStringLiteral("\"Iceberg Classico\" görsel stili uygulanamadı: %1 dosyası boş.")
                            .arg(QDir::toNativeSeparators(path)));
    // The sheet is written against Fusion, which draws the same on every platform.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // This is the last step, reached only once the file has passed every check.
    app.setStyleSheet(sheet);
}

} // namespace VisualStyle
