#include "Unit1.h"

#include "Fonts.h"
#include "FormControls.h"
#include "FtpClient.h"
#include "HttpClient.h"
#include "MessageBoxes.h"
#include "OrvaApp.h"
#include "OrvaError.h"
#include "SvgPictures.h"
#include "UpdateSettings.h"
#include "VersionProtocol.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QTemporaryFile>
#include <QTimer>

#include <filesystem>
#include <limits>
#include <system_error>

TUpGrade *UpGrade = nullptr;

namespace {

const QString initialStatus = QStringLiteral("Güncel Bir Sürüm Kullanmaktasınız!");

QLabel *versionLabel(const char *name, QPoint position, QWidget *parent)
{
    QLabel *result = FormControls::label(name, QString(), position, 10, true, parent);
    // Room for any version text up to the update button.
    result->resize(360 - position.x() - 8, result->sizeHint().height());
    return result;
}

} // namespace

TUpGrade::TUpGrade(const QString &programFolder, QWidget *parent)
    : QWidget(parent)
    , Image1(FormControls::picture("Image1", QStringLiteral(":/updater/logo.svg"), {8, 8, 177, 57}, this))
    , Image2(FormControls::picture("Image2", QStringLiteral(":/updater/arrows.svg"), {416, 8, 81, 81}, this))
    , Label1(FormControls::label("Label1", QStringLiteral("Orva Zidizi Programı"), {16, 87}, 12, false, this))
    , Label2(FormControls::label("Label2", QStringLiteral("Kullanılan Sürüm"), {16, 112}, 10, false, this))
    , Label3(FormControls::label("Label3", QStringLiteral("Güncel Sürüm"), {16, 129}, 10, false, this))
    , Label4(FormControls::label("Label4", QStringLiteral(":"), {128, 112}, 10, false, this))
    , Label5(FormControls::label("Label5", QStringLiteral(":"), {128, 129}, 10, false, this))
    , Label6(versionLabel("Label6", {139, 129}, this))
    , Label7(FormControls::label("Label7", QStringLiteral("Durum"), {16, 151}, 10, false, this))
    , Label8(FormControls::label("Label8", QStringLiteral(":"), {128, 151}, 10, false, this))
    , Label9(versionLabel("Label9", {139, 151}, this))
    , Label10(versionLabel("Label10", {139, 112}, this))
    , Label11(FormControls::label("Label11", QStringLiteral("Dosyalar İndiriliyor...  Lütfen Bekleyiniz..."), {139, 173}, 10, false, this))
    , cxButton1(new QPushButton(QStringLiteral("Şimdi Güncelle"), this))
    , cxProgressBar1(new QProgressBar(this))
    , m_programFolder(programFolder)
{
    setObjectName(QStringLiteral("UpGrade"));
    setWindowTitle(QStringLiteral("Orva Zidizi UpGrade"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowIcon(SvgPictures::icon(QStringLiteral(":/updater/arrows.svg"), 32));
    setFont(Fonts::designFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(515, 250);
    UpGrade = this;

    Label9->setText(initialStatus);
    // The status line may be long: it gets the width of the window's right half.
    Label9->resize(515 - 139 - 8, Label9->height());

    QFont notice = Fonts::designFont(QStringLiteral("Tahoma"), 10);
    notice.setItalic(true);
    Label11->setFont(notice);
    QPalette red = Label11->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label11->setPalette(red);
    Label11->adjustSize();
    Label11->hide();

    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setGeometry(360, 103, 137, 42);
    cxButton1->setFont(Fonts::designFont(QStringLiteral("Tahoma"), 9, true));
    cxButton1->setCursor(Qt::PointingHandCursor);
    cxButton1->setIcon(SvgPictures::icon(QStringLiteral(":/updater/button.svg"), 32));
    cxButton1->setIconSize({24, 24});

    cxProgressBar1->setObjectName(QStringLiteral("cxProgressBar1"));
    cxProgressBar1->setGeometry(16, 206, 481, 27);
    cxProgressBar1->setRange(0, 100);
    cxProgressBar1->setValue(0);
    cxProgressBar1->setFocusPolicy(Qt::TabFocus);
    setTabOrder(cxButton1, cxProgressBar1);
    cxButton1->setFocus();

    connect(cxButton1, &QPushButton::clicked, this,
            [this] { MessageBoxes::runCommand(this, [this] { cxButton1Click(); }); });

    if (const QScreen *screen = this->screen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));

    MessageBoxes::runCommand(this, [this] { FormCreate(); });
}

TUpGrade::~TUpGrade()
{
    if (UpGrade == this)
        UpGrade = nullptr;
}

QString TUpGrade::applicationFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("OrvaKimlik.Exe");
#else
    return QStringLiteral("OrvaKimlik");
#endif
}

QString TUpGrade::remoteFileName()
{
    return QStringLiteral("OrvaKimlik.Exe");
}

void TUpGrade::FormCreate()
{
    const UpdateSettings settings = UpdateSettings::load(m_programFolder);
    Label6->setText(VersionProtocol::cut(HttpClient::getText(settings.versionUrl())));
    Label10->setText(VersionProtocol::Recorded::read());
    if (VersionProtocol::differ(Label6->text(), Label10->text()))
        Label9->setText(QStringLiteral("Güncelleme Gerekli! (Daha Güncel Bir Sürüm Mevcut.)"));
}

void TUpGrade::cxButton1Click()
{
    if (m_transferring)
        return;
    m_transferring = true;
    m_cancelRequested = false;
    cxButton1->setEnabled(false);
    auto done = qScopeGuard([this] { endTransfer(); });

    Label11->show();
    Delay(500);
    if (m_cancelRequested)
        return;

    const UpdateSettings settings = UpdateSettings::load(m_programFolder);
    const QString HedefDosya = m_programFolder + QLatin1Char('/') + applicationFileName();
    FtpClient IdFTP1;
    m_ftp = &IdFTP1;
    auto forget = qScopeGuard([this] { m_ftp = nullptr; });
    if (!FTPDosyaAl(IdFTP1, remoteFileName(), HedefDosya, settings.ftpHost, settings.ftpPort, settings.ftpFolder,
                    settings.ftpUser, settings.ftpPassword))
        return;

    // Recorded before the start, so the new program already finds its version in place.
    VersionProtocol::Recorded::write(Label6->text());
    QProcess::startDetached(HedefDosya, {}, m_programFolder);
    OrvaApp::terminate();
    done.dismiss();
    m_transferring = false;
}

void TUpGrade::endTransfer()
{
    m_transferring = false;
    m_ftp = nullptr;
    Label11->hide();
    cxProgressBar1->setRange(0, 100);
    cxProgressBar1->setValue(0);
    cxButton1->setEnabled(true);
    if (m_closeRequested) {
        m_closeRequested = false;
        // After the handler has returned, so the close is not nested inside the transfer.
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TUpGrade::Delay(int ms)
{
    // A local loop rather than a busy wait: the window stays responsive without burning a core.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool TUpGrade::FTPDosyaAl(FtpClient &IdFTP, const QString &SrcDosya, const QString &DesDosya, const QString &Ftp,
                          int port, const QString &RemoteDir, const QString &Login, const QString &Pass)
{
    IdFTP.setHost(Ftp, port);
    IdFTP.setUsername(Login);
    IdFTP.setPassword(Pass);
    IdFTP.setPassive(true);
    IdFTP.workBegin = [this](qint64 expected) { IdFTP1WorkBegin(expected); };
    IdFTP.work = [this](qint64 received) { IdFTP1Work(received); };

    xDosyaUzunluk = IdFTP.size(RemoteDir, SrcDosya);

    // The installed program stays untouched until the whole new file is here: a failed or
    // cancelled transfer must not leave the centre without a program.
    const QFileInfo target(DesDosya);
    QTemporaryFile download(target.absolutePath() + QLatin1Char('/') + target.fileName()
                            + QStringLiteral(".XXXXXX.indiriliyor"));
    if (!download.open())
        throw OrvaError(QStringLiteral("Program klasörüne geçici dosya yazılamıyor: %1 (%2)")
                            .arg(target.absolutePath(), download.errorString()));
    if (!IdFTP.get(RemoteDir, SrcDosya, download))
        return false;
    IdFTP.quit();

    if (!download.flush())
        throw OrvaError(QStringLiteral("İndirilen dosya diske yazılamadı: %1 (%2)")
                            .arg(download.fileName(), download.errorString()));
    if (xDosyaUzunluk >= 0 && download.size() != xDosyaUzunluk)
        throw OrvaError(QStringLiteral("\"%1\" dosyası eksik indi: sunucu %2 bayt bildirdi, %3 bayt geldi. "
                                       "Kurulu program değiştirilmedi.")
                            .arg(SrcDosya)
                            .arg(xDosyaUzunluk)
                            .arg(download.size()));
    download.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                            | QFile::ReadOther | QFile::ExeOther);
    download.close();

    // One rename replaces the program: it is either the old file or the whole new one.
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(download.fileName().toStdU16String()),
                            std::filesystem::path(DesDosya.toStdU16String()), error);
    if (error)
        throw OrvaError(QStringLiteral("Yeni program dosyası yerine konamadı: %1 (%2). Kurulu program değiştirilmedi.")
                            .arg(DesDosya, QString::fromLocal8Bit(error.message().c_str())));
    download.setAutoRemove(false);
    return true;
}

void TUpGrade::IdFTP1WorkBegin(qint64 expected)
{
    Q_UNUSED(expected)
    cxProgressBar1->setValue(0);
    if (xDosyaUzunluk > 0 && xDosyaUzunluk <= std::numeric_limits<int>::max())
        cxProgressBar1->setRange(0, int(xDosyaUzunluk));
    else
        cxProgressBar1->setRange(0, 0); // no size from the server: a busy bar
}

void TUpGrade::IdFTP1Work(qint64 AWorkCount)
{
    if (cxProgressBar1->maximum() > 0)
        cxProgressBar1->setValue(int(qMin<qint64>(AWorkCount, cxProgressBar1->maximum())));
    QCoreApplication::processEvents();
}

void TUpGrade::closeEvent(QCloseEvent *event)
{
    if (!m_transferring) {
        event->accept();
        return;
    }
    m_cancelRequested = true;
    m_closeRequested = true;
    if (m_ftp)
        m_ftp->cancel();
    event->ignore();
}
