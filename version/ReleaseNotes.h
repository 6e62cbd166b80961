#pragma once

#include <QString>

class QDialog;
class QWidget;

// The release notes delivered beside the program (WhatIsNew.txt): opened by the desktop's own
// program for text files, or, where the desktop has none, shown in a window of the program.
namespace ReleaseNotes {

// Hands FILE to the desktop's opener (xdg-open on Linux). When there is no opener, it cannot
// start, or it ends saying it found no program for the file, the text is shown in a window
// over PARENT instead; later, when the opener fails only after a while. Throws OrvaError when
// the window is needed and FILE cannot be read.
void open(const QString &file, QWidget *parent);

// The window that shows FILE's text, read as UTF-8: shown, and freed when closed. Throws
// OrvaError when FILE cannot be read.
QDialog *showInWindow(const QString &file, QWidget *parent);

} // namespace ReleaseNotes
