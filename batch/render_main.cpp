#include "BatchCommands.h"
#include "Fonts.h"
#include "HeapPages.h"
#include "RenderCommand.h"

#include <QGuiApplication>

#include <memory>

namespace {

// Qt's own start-up notes (such as a missing XDG_RUNTIME_DIR) mean nothing to the tool's user
// and would mix with its messages; later warnings pass as usual.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

} // namespace

// orvakimlik-render: the whole batch tool with the paint stack, the report engine and the photo
// framing loaded. orvakimlik-batch starts it for "render"; it runs every other command too.
int main(int argc, char *argv[])
{
    preferHugeHeapPages(); // an import of many rows faults far fewer pages
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    // Qt is given the program name only, so that no argument is taken for one of its own
    // options. Only printing needs fonts and a paint platform; the import, the help and the
    // version start without them, which is most of their running time on a short workbook.
    int qtArgc = 1;
    const QtMessageHandler standard = qInstallMessageHandler(quiet);
    std::unique_ptr<QCoreApplication> app;
    if (BatchCommands::needsGui(arguments)) {
        // Never a window, so never a display: the same on a server as on a desktop.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(qtArgc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(qtArgc, argv);
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Orva Zidizi"));
    QCoreApplication::setApplicationName(QStringLiteral("orvakimlik-batch"));
    if (qobject_cast<QGuiApplication *>(app.get()))
        Fonts::registerWindowFonts();
    qInstallMessageHandler(standard);
    return BatchCommands::run(arguments, RenderCommand::run);
}
