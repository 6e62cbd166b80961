#include "BatchCommands.h"
#include "BatchProgram.h"
#include "HeapPages.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

// "render" runs in orvakimlik-render beside this program, which loads the paint stack, the
// report engine and the face detector. This program links Qt Core and the workbook readers only,
// so an import starts in a fraction of the time. The process is replaced, not forked: the same
// process id, standard streams, terminal and exit code for whoever started the tool. Nothing
// here catches an interrupt yet: one that came now would be lost in the exec, so it ends this
// process instead, before anything was written.
int startRender(char *argv[])
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/orvakimlik-render");
    const QByteArray path = QFile::encodeName(program);
    std::vector<char *> arguments {const_cast<char *>(path.constData())};
    for (char **argument = argv + 1; *argument; ++argument)
        arguments.push_back(*argument);
    arguments.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    ::execv(path.constData(), arguments.data());
    const int error = errno;
    BatchCommands::report(QStringLiteral("Yazdırma bölümü başlatılamadı: %1 (%2). Programı yeniden kurun.")
                              .arg(BatchCommands::shown(program), QString::fromLocal8Bit(std::strerror(error))));
    return BatchCommands::Failed;
}

} // namespace

int main(int argc, char *argv[])
{
    preferHugeHeapPages(); // an import of many rows faults far fewer pages
    const QStringList arguments = BatchProgram::arguments(argc, argv);
    const auto app = BatchProgram::start<QCoreApplication>(argv);
    return BatchCommands::run(arguments, [argv](const CommandLine::RenderOptions &) { return startRender(argv); });
}
