/*
 * Shows the release notes either through the desktop's own program for text files or, failing
 * that, in a read-only window of the program. On Unix other than macOS, open starts xdg-open
 * itself and watches it through signals, so its result arrives after open has returned; a failure
 * to start, a crash or a non-zero exit deletes the process and calls showInWindow. Elsewhere, or
 * with no xdg-open on PATH, QDesktopServices::openUrl is tried and showInWindow is called at once
 * when it returns false. showInWindow reads and decodes the file before it builds any widget, so
 * an unreadable file throws before a window exists.
 */
#include "ReleaseNotes.h"

#include "Fonts.h"
#include "FormControls.h"
#include "MessageBoxes.h"
#include "OrvaError.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUrl>
#include <QVBoxLayout>

namespace ReleaseNotes {

QDialog *showInWindow(const QString &file, QWidget *parent)
{
    QFile notes(file);
    if (!notes.open(QIODevice::ReadOnly))
        throw OrvaError(
            QStringLiteral("Sürüm notları açılamadı: %1\n%2").arg(QDir::toNativeSeparators(file), notes.errorString()));
    // The notes are a few pages; a larger file is not ours.
    constexpr qint64 largest = 4 * 1024 * 1024;
    // At most 4 MiB is read; a longer file is cut there rather than refused, so the view shows
    // only its beginning.
    const QByteArray bytes = notes.read(largest);
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8(bytes);
    // A UTF-8 byte order mark decodes to U+FEFF; it is dropped so that the view does not begin
    // with an invisible character.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    // The dialog has a parent but is a top-level window of its own. With WA_DeleteOnClose it
    // deletes itself when closed, so the returned pointer is only good while the window is open.
    auto *window = new QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Tests find the window, its text and its button by these object names.
    window->setObjectName(QStringLiteral("WhatIsNewWindow"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Ne Yeni?"));
    window->setFont(Fonts::designFont(QStringLiteral("Tahoma"), 8));
    auto *view = new QPlainTextEdit(window);
    view->setObjectName(QStringLiteral("whatIsNewText"));
    view->setReadOnly(true);
    view->setPlainText(text);
    // A text file laid out for a text editor: its underlines and indents line up in fixed pitch.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(9);
    view->setFont(fixed);
    QPushButton *close = FormControls::button("whatIsNewClose", QStringLiteral("Kapat"), {}, window);
    close->setMinimumSize(75, 25);
    QObject::connect(close, &QPushButton::clicked, window, &QDialog::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(view);
    layout->addLayout(buttons);
    window->resize(780, 500);
    window->show();
    return window;
}

void open(const QString &file, QWidget *parent)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // xdg-open is run here rather than through QDesktopServices, which reports success as soon
    // as xdg-open starts, also when it then finds no program for a text file.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty()) {
        // The process belongs to the application object rather than to PARENT, so it outlives a
        // parent that closes before xdg-open ends. Each outcome frees it with deleteLater.
        auto *process = new QProcess(QCoreApplication::instance());
        // If PARENT is destroyed while xdg-open runs, the pointer becomes null and the fallback
        // window is shown without a parent.
        QPointer<QWidget> over(parent);
        auto fallBack = [process, file, over] {
            process->deleteLater();
            MessageBoxes::runCommand(over, [&] { showInWindow(file, over); });
        };
        // Only FailedToStart is handled here, because finished is not emitted in that case. A
        // crash also emits finished with CrashExit and is handled there, so it does not show the
        // window twice.
        QObject::connect(process, &QProcess::errorOccurred, process, [process, fallBack](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                fallBack();
        });
        QObject::connect(process, &QProcess::finished, process,
                         [process, fallBack](int code, QProcess::ExitStatus status) {
                             // A normal exit with code 0 means the opener took the file. Any other
                             // code, such as the one returned when no program is found for it,
                             // shows the window instead.
                             if (status != QProcess::NormalExit || code != 0)
                                 fallBack();
                             else
                                 process->deleteLater();
                         });
        // xdg-open's errors go to this program's stderr, and its standard output is discarded.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(opener, {file});
        return;
    }
#endif
    // This path is synchronous: the window appears before open returns.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        showInWindow(file, parent);
}

} // namespace ReleaseNotes
