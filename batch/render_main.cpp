#include "BatchCommands.h"
#include "BatchProgram.h"
#include "Fonts.h"
#include "HeapPages.h"
#include "RenderCommand.h"

#include <QGuiApplication>

// orvakimlik-render: the whole batch tool with the paint stack, the report engine and the photo
// framing loaded. orvakimlik-batch starts it for "render"; it runs every other command too.
int main(int argc, char *argv[])
{
    preferHugeHeapPages(); // an import of many rows faults far fewer pages
    const QStringList arguments = BatchProgram::arguments(argc, argv);
    // Only printing needs fonts and a paint platform; the import, the help and the version start
    // without them, which is most of their running time on a short workbook.
    std::unique_ptr<QCoreApplication> app;
    if (BatchCommands::needsGui(arguments)) {
        // Never a window, so never a display: the same on a server as on a desktop.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = BatchProgram::start<QGuiApplication>(argv, [] { Fonts::registerWindowFonts(); });
    } else {
        app = BatchProgram::start<QCoreApplication>(argv);
    }
    return BatchCommands::run(arguments, RenderCommand::run);
}
