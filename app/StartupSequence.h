#pragma once

#include <QString>

#include <functional>
#include <memory>

class QApplication;
class TAna_Form;

// The start-up of OrvaKimlik, from the visual style to the moment the message loop may run:
// style, title, the hidden main window, the login, then normal operation.
class StartupSequence
{
public:
    using MainWindowFactory = std::function<std::unique_ptr<TAna_Form>()>;

    static QString applicationTitle();

    explicit StartupSequence(QString programFolder);
    ~StartupSequence();

    // Replaces how the main window is made; the default constructs TAna_Form.
    void setMainWindowFactory(MainWindowFactory factory);

    // Runs the start-up. True when the program goes on into its message loop; false when it
    // ends here, with exitCode() as the process's exit status.
    bool run(QApplication &app);
    int exitCode() const { return m_exitCode; }

    TAna_Form *mainWindow() const { return m_mainWindow.get(); }

private:
    void applyVisualStyle(QApplication &app);
    bool createMainWindow();
    bool logIn();

    QString m_programFolder;
    MainWindowFactory m_factory;
    std::unique_ptr<TAna_Form> m_mainWindow;
    int m_exitCode = 0;
};
