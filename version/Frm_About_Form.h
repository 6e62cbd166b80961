#pragma once

#include <QDialog>
#include <QList>
#include <QPair>

#include <functional>

class HttpClient;
class QLabel;
class QPushButton;
class QTextBrowser;

// The About dialog: the program's title and build version, the release notes, and the version
// check, which asks the publisher's web server and offers the updater only when it announces a
// version newer than the running program's build version.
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

    // What the program holds only in memory and would lose when it ends for the update: the
    // imported class, its photos and its print ticks.
    struct UnsavedWork
    {
        int trainees = 0;
        int photos = 0;
        int ticks = 0;
    };
    using UnsavedWorkProvider = std::function<UnsavedWork()>;

    // Creates the dialog for OWNER, shows it modally and frees it when it closes. FILES are
    // listed on the dialog's face; UNSAVEDWORK tells, when the update is chosen, what ending
    // the program would lose.
    static void execute(QWidget *owner, const QList<FileInUse> &files = {}, UnsavedWorkProvider unsavedWork = {});

    // Lists FILES, so that the operator (and whoever helps on the telephone) sees which mapping,
    // database and templates this run uses: the program folder's or the user's own.
    void setFilesInUse(const QList<FileInUse> &files);

    // The updater in the program folder.
    static QString updaterFileName();

    // Asked before the program ends for the update; nothing is asked when it is not set.
    UnsavedWorkProvider unsavedWork;

    // Whether the version check is waiting for the web server.
    bool isChecking() const { return m_http != nullptr; }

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

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_applicationFile;
    HttpClient *m_http = nullptr;
    bool m_closeRequested = false;
};

// The open About dialog; null while none is open.
extern TAbout_Form *About_Form;
