#include "OrvaApp.h"

#include <QCoreApplication>

namespace {
QString g_title;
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
    return QCoreApplication::applicationDirPath();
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
    g_terminated = false;
}

} // namespace OrvaApp
