#pragma once

#include "AccountDatabase.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The account tab of the settings dialog: the centre's row, of which the address, the
// telephone, the three director lines and the password can be changed. Loaded from the
// account row once, when the tab is created.
class AccountSettingsTab : public QWidget
{
    Q_OBJECT

public:
    // DATABASE is the main window's account database; without one the tab shows an empty
    // row and saving reports that there is no account database.
    explicit AccountSettingsTab(AccountDatabase *database, QWidget *parent = nullptr);

    QLineEdit *const cxTextEdit1; // KURS_ADI, disabled
    QLineEdit *const cxTextEdit2; // MESUL_MUDUR, disabled
    QLineEdit *const cxTextEdit3; // ADRES
    QLineEdit *const cxTextEdit4; // TELEFON
    QLineEdit *const cxTextEdit5; // IL_SAG_MUD1
    QLineEdit *const cxTextEdit6; // IL_SAG_MUD2
    QLineEdit *const cxTextEdit7; // IL_SAG_MUD3
    QLineEdit *const cxTextEdit8; // USER_NAME, disabled
    QLineEdit *const Edit1; // new password
    QLineEdit *const Edit2; // new password again
    QLabel *const Image3; // the eye: shows or hides the new password
    QLabel *const Image1; // decoration
    QPushButton *const Button1; // Kaydet
    QPushButton *const Button2; // Kapat

    // Kaydet: stores the editable fields, with a new password when both password edits agree
    // and it is ASCII, on the row the tab was loaded from.
    void Button1Click();
    // Why a new password with a letter outside ASCII is refused.
    static QString nonAsciiPasswordMessage();
    // The eye: toggles whether the new password is shown.
    void Image3Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AccountDatabase *m_database;
    // The row's identity and the hash it was loaded with (then the hash last saved), which key
    // the update.
    AccountChanges m_loadedRow;
};
