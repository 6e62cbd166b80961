#pragma once

#include <QString>

namespace ConsolePassword {

// One line of standard input, without its line end: the way a password reaches the tool, never
// through the command line, where other users of the machine could read it. On a terminal
// PROMPT goes to standard error first and the typing is not shown.
QString read(const QString &prompt);

} // namespace ConsolePassword
