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
        std::fputs(prompt.toUtf8().constData(), stderr);
        std::fflush(stderr);
#ifndef Q_OS_WIN
        if (tcgetattr(fileno(stdin), &saved) == 0) {
            termios quiet = saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            hidden = tcsetattr(fileno(stdin), TCSAFLUSH, &quiet) == 0;
        }
#endif
    }
    std::string line;
    for (int c = std::getc(stdin); c != EOF && c != '\n'; c = std::getc(stdin))
        line += char(c);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
#ifndef Q_OS_WIN
    if (hidden)
        tcsetattr(fileno(stdin), TCSAFLUSH, &saved);
#endif
    if (terminal) {
        std::fputs("\n", stderr);
        std::fflush(stderr);
    }
    return QString::fromUtf8(line.data(), int(line.size()));
}

} // namespace ConsolePassword
