#pragma once

#include <QString>

// Application-wide state both programs share: the title that captions information boxes,
// the program folder, and termination from anywhere (also from inside a modal dialog).
namespace OrvaApp {

QString title();
void setTitle(const QString &title);

// The folder of the running executable: every file the program reads lives there.
QString programFolder();

// Ends the application: leaves every running event loop and marks the process as ending, so
// a start-up step that is still running knows not to enter normal operation.
void terminate();
bool isTerminated();
// Forgets an earlier terminate(); tests that run several start-ups in one process need it.
void clearTerminated();

} // namespace OrvaApp
