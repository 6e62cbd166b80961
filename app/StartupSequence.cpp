/*
 * Runs the program's start-up in a fixed order: registers the window fonts and sets Tahoma 8 as
 * the application font, applies the visual style, sets the title, builds the main window through
 * the factory, then holds the modal login dialog. A style error is only reported, and start-up
 * goes on. A main window that throws stops everything with exit code 1. run() returns true only
 * when the login ended without the application being terminated, so the caller knows to enter
 * app.exec().
 */
#include "StartupSequence.h"

#include "Fonts.h"
#include "Frm_Password_Form.h"
#include "Frm_Ana_Form.h"
#include "MessageBoxes.h"
#include "OrvaApp.h"
#include "OrvaError.h"
#include "VisualStyle.h"

#include <QApplication>
#include <QPointer>

QString StartupSequence::applicationTitle()
{
    return QStringLiteral("Orva Zidizi Yazdırma Programı V.:1.0");
}

StartupSequence::StartupSequence(QString programFolder)
    : m_programFolder(std::move(programFolder))
    , m_factory([] { return std::make_unique<TAna_Form>(); })
{ }

StartupSequence::~StartupSequence() = default;

void StartupSequence::setMainWindowFactory(MainWindowFactory factory)
{
    m_factory = std::move(factory);
}

bool StartupSequence::run(QApplication &app)
{
    Fonts::registerWindowFonts();
    QApplication::setFont(Fonts::designFont(QStringLiteral("Tahoma"), 8));

    applyVisualStyle(app);
    OrvaApp::setTitle(applicationTitle());
    if (!createMainWindow())
        return false;
    return logIn();
}

void StartupSequence::applyVisualStyle(QApplication &app)
{
    try {
        VisualStyle::apply(app, m_programFolder);
    } catch (const OrvaError &e) {
        // Start-up goes on with the default look.
        MessageBoxes::error(nullptr, e.message());
    }
}

bool StartupSequence::createMainWindow()
{
    try {
        m_mainWindow = m_factory();
    } catch (const std::exception &e) {
        // An OrvaError carries its own message; any other std::exception falls back to what(),
        // read as UTF-8.
        const auto *orvaError = dynamic_cast<const OrvaError *>(&e);
        MessageBoxes::error(nullptr, orvaError ? orvaError->message() : QString::fromUtf8(e.what()));
        m_exitCode = 1;
        return false;
    }
    return true;
}

bool StartupSequence::logIn()
{
    // The dialog shows the main window itself after a login; "Kapat" or a missing network
    // ends the application from inside it, which also ends exec().
    QPointer<TPassword_Form> dialog = new TPassword_Form(*m_mainWindow->account, m_mainWindow.get());
    dialog->exec();
    // The QPointer is null if the dialog was already destroyed during exec(); deleting null then
    // does nothing.
    delete dialog.data();
    // "Kapat" or a missing network inside the dialog terminates the application, which is reported
    // here as false.
    return !OrvaApp::isTerminated();
}
