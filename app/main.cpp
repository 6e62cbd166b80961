#include "Frm_Tasarim_Form.h"
#include "HeapPages.h"
#include "OrvaApp.h"
#include "QtTranslation.h"
#include "StartupSequence.h"
#include "SvgPictures.h"
#include "TemplateDesigner.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    preferHugeHeapPages(); // an import of many rows faults far fewer pages
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orva Zidizi"));
    QCoreApplication::setApplicationName(QStringLiteral("OrvaKimlik"));
    // The menu entry, the taskbar and the window carry the same picture.
    QGuiApplication::setDesktopFileName(QStringLiteral("tr.orva.OrvaKimlik"));
    QApplication::setWindowIcon(SvgPictures::applicationIcon(QStringLiteral(":/icons/orvakimlik.svg")));
    QtTranslation::installTurkish();

    // "Form Düzenle" in the template chooser opens the designer.
    TTasarim_Form::setDesigner(&TemplateDesigner::design);

    StartupSequence startup(OrvaApp::programFolder());
    if (!startup.run(app))
        return startup.exitCode();
    return app.exec();
}
