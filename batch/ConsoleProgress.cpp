/*
 * Draws a one-line progress bar on standard error and turns SIGINT and SIGTERM into an OrvaError
 * at the next step. The signal handler only sets a flag; step() checks it before anything else, so
 * an interrupt stops the work even when nothing is drawn.
 */
#include "ConsoleProgress.h"

#include "OrvaError.h"

#include <csignal>
#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

// Shared by the handler and step(); a volatile sig_atomic_t is the type a signal handler may
// write.
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void onInterrupt(int signal)
{
    g_interrupted = 1;
    // Restoring the default action means a second signal ends the process at once.
    std::signal(signal, SIG_DFL);
}

} // namespace

ConsoleProgress::ConsoleProgress()
    : m_enabled(isatty(fileno(stderr)) == 1)
{ }

void ConsoleProgress::catchInterrupts()
{
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

bool ConsoleProgress::interrupted()
{
    return g_interrupted != 0;
}

void ConsoleProgress::step(const QString &label, int done, int total)
{
    if (interrupted())
        throw OrvaError(QStringLiteral("İş kesildi."));
    if (!m_enabled)
        return;
    // A terminal redraws a few times a second at most; the last step is always drawn.
    if (m_shown && (done < total || total <= 0) && m_lastDraw.isValid() && m_lastDraw.elapsed() < 100)
        return;
    m_lastDraw.start();
    if (total <= 0) {
        // A total not yet known: the count alone.
        std::fputs(QStringLiteral("\r%1 %2 ").arg(label).arg(done).toUtf8().constData(), stderr);
        std::fflush(stderr);
        m_shown = true;
        return;
    }
    constexpr int width = 30;
    // qint64 keeps width times done from overflowing; done 7 of 20 gives 30 * 7 / 20 = 10 '#'
    // marks.
    const int filled = int(qint64(width) * qBound(0, done, total) / total);
    const QString bar = QStringLiteral("\r%1 [%2%3] %4/%5 ")
                            .arg(label, QString(filled, QLatin1Char('#')), QString(width - filled, QLatin1Char('.')))
                            .arg(done)
                            .arg(total);
    std::fputs(bar.toUtf8().constData(), stderr);
    std::fflush(stderr);
    m_shown = true;
}

void ConsoleProgress::clear()
{
    if (!m_shown)
        return;
    // Returns to the line start and erases to its end.
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_shown = false;
}
