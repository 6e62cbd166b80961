#include "OrvaApp.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
QString g_title;
QString g_programFolder;
bool g_terminated = false;
} // namespace

namespace OrvaApp {

QString title()
{
    return g_title;
}

void setTitle(const QString &title)
{
    // Deliberately not QGuiApplication::applicationDisplayName: the X11 platform appends that
    // to every window caption, and each window here has a caption of its own.
    g_title = title;
}

QString programFolder()
{
    return g_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : g_programFolder;
}

void setProgramFolder(const QString &folder)
{
    g_programFolder = folder;
}

void terminate()
{
    g_terminated = true;
    // exit() leaves every running loop of the thread, the nested loops of modal dialogs too.
    QCoreApplication::exit(0);
}

bool isTerminated()
{
    return g_terminated;
}

void clearTerminated()
{
    if (!g_terminated)
        return;
    g_terminated = false;
    // exit() leaves a mark that makes every later event loop return at once, modal dialogs'
    // too; only the end of a full exec() clears it.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

} // namespace OrvaApp
