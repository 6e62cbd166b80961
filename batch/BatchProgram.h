#pragma once

#include <QCoreApplication>
#include <QStringList>

#include <functional>
#include <memory>

// What both batch programs, orvakimlik-batch and orvakimlik-render, do before running a command.
namespace BatchProgram {

// The command line after the program name.
inline QStringList arguments(int argc, char *argv[])
{
    QStringList list;
    for (int i = 1; i < argc; ++i)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

// The application object, APPLICATION a QCoreApplication or QGuiApplication. Qt is given the
// program name only, so that no argument is taken for one of its own options. Qt's start-up notes
// (such as a missing XDG_RUNTIME_DIR) mean nothing to the tool's user and would mix with its
// messages: they are not shown, nor those of THEN, run once the application exists; later warnings
// pass as usual.
template<typename Application>
std::unique_ptr<QCoreApplication> start(char *argv[], const std::function<void()> &then = {})
{
    static int qtArgc = 1; // Qt keeps a reference to it for the application's lifetime
    const QtMessageHandler standard =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) { });
    auto app = std::make_unique<Application>(qtArgc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orva Zidizi"));
    QCoreApplication::setApplicationName(QStringLiteral("orvakimlik-batch"));
    if (then)
        then();
    qInstallMessageHandler(standard);
    return app;
}

} // namespace BatchProgram
