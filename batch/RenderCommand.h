#pragma once

#include "CommandLine.h"

// "render": the import, the photos, the check before printing and the PDF export of the preview.
// It needs the paint stack, so it runs in orvakimlik-render, which orvakimlik-batch hands the
// command line to; a QGuiApplication must exist.
namespace RenderCommand {

// Returns the exit code; throws CommandLine::UsageError or OrvaError.
int run(const CommandLine::RenderOptions &options);

} // namespace RenderCommand
