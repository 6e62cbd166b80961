#pragma once

#include <QDialog>
#include <QList>
#include <QPair>

class QLabel;
class QPushButton;
class QTextBrowser;

// The About dialog: the program's title and build version, the release notes, and the version
// check that offers the updater when the recorded version differs from the build version.
class TAbout_Form : public QDialog
{
    Q_OBJECT

public:
    // APPLICATIONFILE is the running program's executable; its folder is the program folder,
    // where the updater and the release notes are found.
    explicit TAbout_Form(QWidget *parent = nullptr, const QString &applicationFile = QString());
    ~TAbout_Form() override;

    // A file the program reads or writes, by what it holds: ("Sütun ayarları", its path); or
    // several folders, separated by "; ".
    using FileInUse = QPair<QString, QString>;

    // Creates the dialog for OWNER, shows it modally and frees it when it closes. FILES are
    // listed on the dialog's face.
    static void execute(QWidget *owner, const QList<FileInUse> &files = {});

    // Lists FILES, so that the operator (and whoever helps on the telephone) sees which mapping,
    // database and templates this run uses: the program folder's or the user's own.
    void setFilesInUse(const QList<FileInUse> &files);

    // The updater in the program folder.
    static QString updaterFileName();

    QLabel *const Image1;
    QLabel *const Label1;
    QLabel *const Label2;
    QPushButton *const Button1; // Kapat
    QPushButton *const Button2; // Güncelle
    QPushButton *const Button3; // Ne Yeni?
    QTextBrowser *const FilesInUse;

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void VersiyonKontrol();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_applicationFile;
};

// The open About dialog; null while none is open.
extern TAbout_Form *About_Form;
