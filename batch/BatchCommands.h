#pragma once

#include <QStringList>

// The commands of orvakimlik-batch over the program's own libraries: the import "Aktar" runs,
// the report engine and the PDF export of the preview.
namespace BatchCommands {

// ProblemsFound: "render --check" found something that would go wrong on paper.
enum ExitCode { Success = 0, Failed = 1, BadArguments = 2, ProblemsFound = 3, Interrupted = 130 };

// Runs the command line ARGUMENTS (without the program name): JSON and help go to standard
// output, errors, warnings and the progress bar to standard error. Needs a QCoreApplication, and a
// QGuiApplication where needsGui() says so.
int run(const QStringList &arguments);

// Whether ARGUMENTS ask for a command that paints (render); the import, the help and the version
// run on a QCoreApplication, and so does a command line that is refused.
bool needsGui(const QStringList &arguments);

} // namespace BatchCommands
