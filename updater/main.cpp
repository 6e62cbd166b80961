#include "Fonts.h"
#include "OrvaApp.h"
#include "QtTranslation.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // No style of its own and no title: error boxes carry the program's name.
    OrvaApp::setTitle(QCoreApplication::applicationName());
    QGuiApplication::setDesktopFileName(QStringLiteral("tr.orva.OrvaUpGrade"));
    QtTranslation::installTurkish();
    Fonts::registerWindowFonts();

    TUpGrade window(OrvaApp::programFolder());
    window.show();
    return app.exec();
}
