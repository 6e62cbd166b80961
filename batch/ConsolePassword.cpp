#include "ConsolePassword.h"

#include <cstdio>
#include <string>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace ConsolePassword {

QString read(const QString &prompt)
{
#ifdef Q_OS_WIN
    const bool terminal = _isatty(_fileno(stdin)) != 0;
#else
    const bool terminal = isatty(fileno(stdin)) == 1;
    termios saved {};
    bool hidden = false;
#endif
    if (terminal) {
        // Echo goes off before the prompt shows, and without flushing: whatever is typed once
        // the prompt is there (or pasted a moment early) is kept, and never shown.
#ifndef Q_OS_WIN
        if (tcgetattr(fileno(stdin), &saved) == 0) {
            termios quiet = saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            hidden = tcsetattr(fileno(stdin), TCSANOW, &quiet) == 0;
        }
#endif
        std::fputs(prompt.toUtf8().constData(), stderr);
        std::fflush(stderr);
    }
    std::string line;
    for (int c = std::getc(stdin); c != EOF && c != '\n'; c = std::getc(stdin))
        line += char(c);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
#ifndef Q_OS_WIN
    if (hidden)
        tcsetattr(fileno(stdin), TCSANOW, &saved);
#endif
    if (terminal) {
        std::fputs("\n", stderr);
        std::fflush(stderr);
    }
    return QString::fromUtf8(line.data(), int(line.size()));
}

} // namespace ConsolePassword
