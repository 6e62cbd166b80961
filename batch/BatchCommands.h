#pragma once

#include <QStringList>

// The commands of orvakimlik-batch over the program's own libraries: the import "Aktar" runs,
// the report engine and the PDF export of the preview.
namespace BatchCommands {

// ProblemsFound: "render --check" found something that would go wrong on paper.
enum ExitCode { Success = 0, Failed = 1, BadArguments = 2, ProblemsFound = 3, Interrupted = 130 };

// Runs the command line ARGUMENTS (without the program name): JSON and help go to standard
// output, errors, warnings and the progress bar to standard error. Needs a QGuiApplication.
int run(const QStringList &arguments);

} // namespace BatchCommands
