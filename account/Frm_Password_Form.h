#pragma once

#include <QDialog>

class AccountDatabase;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The login dialog: the centre's user name and password, checked against the account table
// before the main window is shown. No close box; Alt+F4, Enter and Esc do nothing.
class TPassword_Form : public QDialog
{
    Q_OBJECT

public:
    // DATABASE is the main window's account database; MAINWINDOW is shown after a login.
    TPassword_Form(AccountDatabase &database, QWidget *mainWindow, QWidget *parent = nullptr);
    ~TPassword_Form() override;

    QFrame *const JvPanel1; // the teal strip on the left
    QFrame *const JvPanel2; // title
    QFrame *const JvPanel3; // credentials
    QFrame *const JvPanel4; // buttons
    QLabel *const JvLabel1; // "Zidizi ve Sertifika Yazdırma Programı"
    QLabel *const JvLabel2; // "Kullanıcı Adı"
    QLabel *const JvLabel3; // "Parola"
    QLineEdit *const JvEdit1; // user name
    QLineEdit *const JvEdit2; // password
    // The padlock and "SSL Güvenli Bağlantı" for a verified server link, an open lock and a
    // warning for one that is not, neither for the SQLite file.
    QLabel *const JvImage1;
    QLabel *const JvLabel4;
    QPushButton *const JvBitBtn1; // Giriş
    QPushButton *const JvBitBtn2; // Kapat

    // Giriş: checks the credentials, loads the centre's row and shows the main window.
    void JvBitBtn1Click();
    // Kapat: ends the program.
    void JvBitBtn2Click();

public Q_SLOTS:
    // Esc does not close the dialog.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The padlock and its label for the connection in use.
    void showLinkSecurity();

    AccountDatabase &m_database;
    QWidget *m_mainWindow;
    bool m_closing = false;
};

// The login dialog while it exists; the start-up sequence destroys it.
extern TPassword_Form *Password_Form;
