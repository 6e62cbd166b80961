#pragma once

#include "VersionProtocol.h"

#include <QWidget>

#include <optional>

class FtpClient;
class HttpClient;
class QLabel;
class QProgressBar;
class QPushButton;

// The updater's one window: shows the version in use and the newest published one, and
// downloads, installs and starts the newest application file on request, only when the
// publisher's signed release statement vouches for exactly that file as the announced version,
// newer than the one installed.
class TUpGrade : public QWidget
{
    Q_OBJECT

public:
    // PROGRAMFOLDER holds the settings file and the application file to replace.
    explicit TUpGrade(const QString &programFolder, QWidget *parent = nullptr);
    ~TUpGrade() override;

    // The application file in the program folder: "OrvaKimlik.Exe" on Windows, the
    // application's executable name elsewhere.
    static QString applicationFileName();
    // The file the vendor publishes on the FTP server.
    static QString remoteFileName();
    // The product a release statement must name.
    static QString productName();

    // The status line's texts besides the two the window starts and ends with.
    static QString checkingStatus(); // while the version request runs
    static QString failedStatus(); // the check did not come to an answer
    static QString noKeyStatus(); // this build carries no publisher key

    QLabel *const Image1;
    QLabel *const Image2;
    QLabel *const Label1;
    QLabel *const Label2;
    QLabel *const Label3;
    QLabel *const Label4;
    QLabel *const Label5;
    QLabel *const Label6; // published version
    QLabel *const Label7;
    QLabel *const Label8;
    QLabel *const Label9; // status
    QLabel *const Label10; // recorded version
    QLabel *const Label11; // download notice
    QPushButton *const cxButton1;
    QProgressBar *const cxProgressBar1;

    // Size of the remote file as the server reported it, -1 when it did not.
    qint64 xDosyaUzunluk = -1;

    // Start: the published and recorded versions and the status. Runs once the window is shown,
    // so that a web server that does not answer keeps no window from appearing and closing.
    void FormCreate();
    // Download, install, start the new application file, record the version and end.
    void cxButton1Click();
    // Waits MS milliseconds while the window keeps handling its events.
    void Delay(int ms);
    // Fetches SRCDOSYA from REMOTEDIR on FTP into DESDOSYA. First its release statement
    // SRCDOSYA.release: signed with the built-in publisher key, naming this product, the
    // announced version (newer than the installed one) and SRCDOSYA; then the file, no larger
    // than the statement says, hashed as it is written. DESDOSYA is replaced, in one step and
    // on the disk, only when size and SHA-256 match the statement; every refusal throws
    // OrvaError saying why, with DESDOSYA as it was. False when the transfer was cancelled.
    bool FTPDosyaAl(FtpClient &IdFTP, const QString &SrcDosya, const QString &DesDosya, const QString &Ftp, int port,
                    const QString &RemoteDir, const QString &Login, const QString &Pass);
    void IdFTP1WorkBegin(qint64 expected);
    void IdFTP1Work(qint64 AWorkCount);

    bool isTransferring() const { return m_transferring; }
    bool isChecking() const { return m_checking; }
    // Whether the start's version check has run to its end (successful or not).
    bool hasChecked() const { return m_checked; }

protected:
    void showEvent(QShowEvent *event) override;
    // Closing during the check or a transfer cancels it; the window closes once it has stopped.
    void closeEvent(QCloseEvent *event) override;

private:
    // The version in use: the build version of the application file in the program folder,
    // or, when that file carries none (or is missing), the recorded version.
    struct InstalledVersion
    {
        std::optional<VersionProtocol::Number> number;
        QString shown;
    };
    InstalledVersion installedVersion() const;

    void endTransfer();
    void endCheck();
    void closeIfAsked();
    // Asks the web server and fills the version fields and the status; false when cancelled.
    // Throws OrvaError when there is no answer to trust.
    bool check();
    // The published version from the web server, cut as shown, and its whole first line; false
    // when cancelled. Throws OrvaError.
    bool fetchPublishedVersion(const QString &url, const QString &caFile, QString &version, QString &line);

    QString m_programFolder;
    FtpClient *m_ftp = nullptr;
    HttpClient *m_http = nullptr;
    QByteArray m_publicKey;
    // What the last successful check found: the version the web server announces, cut as it is
    // shown and recorded, and as a number; the version in use.
    QString m_announced;
    std::optional<VersionProtocol::Number> m_published;
    std::optional<VersionProtocol::Number> m_installed;
    // Size of the file as its release statement gives it.
    qint64 m_expectedSize = -1;
    bool m_checking = false;
    bool m_checked = false;
    bool m_checkStarted = false;
    bool m_transferring = false;
    bool m_cancelRequested = false;
    bool m_closeRequested = false;
};

// The one window of the updater; null before it is created and after it is destroyed.
extern TUpGrade *UpGrade;
