#pragma once

#include <QDialog>

class AccountDatabase;
class AccountSettingsTab;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

// The settings dialog: the column mapping on its first tab, the centre's account on the
// second. Created for each "Ayarlar", shown modally, destroyed when it closes.
class TAyarlar_Form : public QDialog
{
    Q_OBJECT

public:
    // ACCOUNT is the main window's account database, which the second tab shows and saves to.
    explicit TAyarlar_Form(QWidget *parent = nullptr, AccountDatabase *account = nullptr);
    ~TAyarlar_Form() override;

    QTabWidget *const PageControl1;
    QWidget *const TabSheet1; // "Satır / Sütun Ayarları"
    AccountSettingsTab *const TabSheet2; // "Kullanıcı Ayarları"

    QLineEdit *const Edit8; // StartLine
    QLineEdit *const EditEgitimTuru;
    QLineEdit *const EditBasTarihi;
    QLineEdit *const EditBitTarihi;
    QLineEdit *const EditTc;
    QLineEdit *const EditIsim;
    QLineEdit *const EditSertifikaNo;
    QLineEdit *const EditVerTarihi;
    QLineEdit *const EditGecTarihi;
    QLineEdit *const EditDogrulama;
    QLineEdit *const EditEk1;
    QLineEdit *const EditEk2;
    QLineEdit *const EditEk3;
    QLineEdit *const EditEk4;
    QCheckBox *const CheckBox1;
    QCheckBox *const CheckBox2;
    QCheckBox *const CheckBox3;
    QCheckBox *const CheckBox4;
    QPushButton *const Button3; // Kaydet
    QPushButton *const Button4; // Kapat
    QLabel *const Image2; // the first tab's picture

    // Loads the first tab from the mapping file; runs each time the tab is shown.
    void TabSheet1Show();
    // True when one of the ten fields the import needs is empty.
    bool BosKontrol() const;
    // Kaydet: checks, then writes the mapping file.
    void Button3Click();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    static void showLoaded(QLineEdit *edit, const QString &text);
    QLineEdit *mappingEdit(int top, bool leftColumn, int letterLimit, const char *name);
};

extern TAyarlar_Form *Ayarlar_Form;
