#pragma once

#include <QString>

// Application-wide state both programs share: the title that captions information boxes,
// the program folder, and termination from anywhere (also from inside a modal dialog).
namespace OrvaApp {

QString title();
void setTitle(const QString &title);

// The folder of the running executable: every file the program reads lives there.
QString programFolder();
// Points programFolder() elsewhere; an empty path goes back to the executable's folder.
// Tests use it so that runs in parallel never share one file.
void setProgramFolder(const QString &folder);

// Ends the application: leaves every running event loop and marks the process as ending, so
// a start-up step that is still running knows not to enter normal operation.
void terminate();
bool isTerminated();
// Forgets an earlier terminate(), so that event loops run again; for tests that go on after
// the program has been ended.
void clearTerminated();

} // namespace OrvaApp
