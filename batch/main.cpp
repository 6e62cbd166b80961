#include "BatchCommands.h"
#include "Fonts.h"

#include <QGuiApplication>

namespace {

// Qt's own start-up notes (such as a missing XDG_RUNTIME_DIR) mean nothing to the tool's user
// and would mix with its messages; later warnings pass as usual.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    // Never a window, so never a display: the same on a server as on a desktop. Qt is given
    // the program name only, so that no argument is taken for one of its own options.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    const QtMessageHandler standard = qInstallMessageHandler(quiet);
    QGuiApplication app(qtArgc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orva Zidizi"));
    QCoreApplication::setApplicationName(QStringLiteral("orvakimlik-batch"));
    Fonts::registerWindowFonts();
    qInstallMessageHandler(standard);
    return BatchCommands::run(arguments);
}
