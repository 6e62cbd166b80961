#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

// A progress bar on standard error, drawn only when standard error is a terminal, so logs and
// pipes never receive it. Each step also lets an interrupt (Ctrl+C, SIGTERM) end the work
// cleanly: step() then throws OrvaError, so files in progress are discarded, not half-written.
class ConsoleProgress
{
public:
    ConsoleProgress();
    ~ConsoleProgress() { clear(); }

    // Installs the interrupt handlers; a second interrupt ends the process at once.
    static void catchInterrupts();
    static bool interrupted();

    // TOTAL 0 or less: not yet known; the count is shown without a bar.
    void step(const QString &label, int done, int total);
    // Removes the bar from the screen.
    void clear();

private:
    bool m_enabled;
    bool m_shown = false;
    QElapsedTimer m_lastDraw;
};
