// Draws the standard layouts' pictures and writes the four template files into a folder.
// Run at build time; the files then go to the program folder.

#include "LayoutArtwork.h"
#include "OrvaError.h"
#include "StandardLayouts.h"
#include "TemplateFile.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

// A failed open and a short write both raise an OrvaError naming the path, so main stops at the
// first file it cannot write.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw OrvaError(QStringLiteral("%1 yazılamadı: %2").arg(path, file.errorString()));
}

} // namespace

int main(int argc, char **argv)
{
    // The pictures are drawn with Qt's painting classes, which need a QGuiApplication to exist
    // before they are used.
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // The program's own name is the first argument, so a count of two means exactly one output
    // folder; wrong usage exits with 2, and errors below exit with 1.
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: orva_make_layouts OUTPUT_FOLDER\n");
        return 2;
    }
    try {
        const QDir out(arguments.at(1));
        if (!out.mkpath(QStringLiteral("pictures")))
            throw OrvaError(QStringLiteral("%1 oluşturulamadı").arg(out.filePath(QStringLiteral("pictures"))));
        // The same encoded pictures go to the loose files and into each template built below, so
        // both hold identical bytes.
        const StandardLayouts::Pictures pictures = LayoutArtwork::encodedPictures();
        writeFile(out.filePath(QStringLiteral("pictures/kart-arka-plani.jpg")), pictures.cardBackground);
        writeFile(out.filePath(QStringLiteral("pictures/belge-cercevesi.jpg")), pictures.certificateFrame);
        writeFile(out.filePath(QStringLiteral("pictures/logo.png")), pictures.logo);
        writeFile(out.filePath(QStringLiteral("pictures/filigran.png")), pictures.watermark);
        for (const StandardLayouts::Layout layout : StandardLayouts::all())
            TemplateFile::save(StandardLayouts::build(layout, pictures),
                               out.filePath(StandardLayouts::fileName(layout)));
    } catch (const OrvaError &error) {
        std::fprintf(stderr, "orva_make_layouts: %s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
