#pragma once

#include "CommandLine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>

class ConsoleProgress;
class TraineeTable;

// The commands of orvakimlik-batch over the program's own libraries: the import "Aktar" runs,
// the report engine and the PDF export of the preview. This part needs Qt Core only; printing
// is handed to a Renderer, so that a program that only imports never loads the paint stack.
namespace BatchCommands {

// ProblemsFound: "render --check" found something that would go wrong on paper.
enum ExitCode { Success = 0, Failed = 1, BadArguments = 2, ProblemsFound = 3, Interrupted = 130 };

// Runs "render": returns its exit code, throws CommandLine::UsageError or OrvaError.
using Renderer = std::function<int(const CommandLine::RenderOptions &)>;

// Runs the command line ARGUMENTS (without the program name): JSON and help go to standard
// output, errors, warnings and the progress bar to standard error. Needs a QCoreApplication;
// RENDER runs "render", with whatever it needs of its own.
int run(const QStringList &arguments, const Renderer &render);

// Whether ARGUMENTS ask for a command that paints (render); the import, the help and the version
// run on a QCoreApplication, and so does a command line that is refused.
bool needsGui(const QStringList &arguments);

// What the commands share.
// Writes BYTES and flushes. On standard output a failed write throws OrvaError with the reason
// ("disk dolu"), so that a cut output never ends with exit code 0.
void writeTo(FILE *stream, const QByteArray &bytes);
// Flushes standard output and, where it is a file, syncs it to the disk. Throws OrvaError.
void finishOutput();
// A message on standard error under the tool's name.
void report(const QString &text);
QString shown(const QString &path);
QString absolute(const QString &path);
// The mapping file a command uses: GIVEN, or ColoumSettings.ini where the program reads it.
QString mappingPath(const QString &command, const QString &given);
// Runs the import exactly as "Aktar" does, with a progress bar. Returns the error text, empty
// when the import succeeded; TABLE holds the rows stored until then.
QString importInto(TraineeTable &table, const QString &workbook, const QString &mapping, ConsoleProgress &progress);

} // namespace BatchCommands
