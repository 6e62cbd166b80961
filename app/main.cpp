#include "OrvaApp.h"
#include "StartupSequence.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orva Zidizi"));
    QCoreApplication::setApplicationName(QStringLiteral("OrvaKimlik"));

    StartupSequence startup(OrvaApp::programFolder());
    if (!startup.run(app))
        return startup.exitCode();
    return app.exec();
}
