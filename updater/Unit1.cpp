#include "Unit1.h"

#include "DurableReplace.h"
#include "Fonts.h"
#include "FormControls.h"
#include "FtpClient.h"
#include "HttpClient.h"
#include "MessageBoxes.h"
#include "OrvaApp.h"
#include "OrvaError.h"
#include "ReleaseSignature.h"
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

#include <limits>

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
    , Label11(FormControls::label("Label11", QStringLiteral("Dosyalar İndiriliyor...  Lütfen Bekleyiniz..."),
                                  {139, 173}, 10, false, this))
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

void TUpGrade::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_checkStarted)
        return;
    m_checkStarted = true;
    QTimer::singleShot(0, this, [this] { MessageBoxes::runCommand(this, [this] { FormCreate(); }); });
}

bool TUpGrade::fetchPublishedVersion(const QString &url, const QString &caFile, QString &version)
{
    HttpClient IdHTTP1(caFile);
    m_http = &IdHTTP1;
    const auto forget = qScopeGuard([this] { m_http = nullptr; });
    QByteArray body;
    QByteArray contentType;
    if (!IdHTTP1.get(url, body, contentType))
        return false;
    version = VersionProtocol::publishedVersion(body, contentType);
    return true;
}

void TUpGrade::FormCreate()
{
    m_checking = true;
    cxButton1->setEnabled(false);
    const auto done = qScopeGuard([this] { endCheck(); });

    const UpdateSettings settings = UpdateSettings::load(m_programFolder);
    QString published;
    if (!fetchPublishedVersion(settings.versionUrl(), settings.caFile, published))
        return;
    Label6->setText(published);
    Label10->setText(VersionProtocol::Recorded::read());
    if (VersionProtocol::differ(Label6->text(), Label10->text()))
        Label9->setText(QStringLiteral("Güncelleme Gerekli! (Daha Güncel Bir Sürüm Mevcut.)"));
}

void TUpGrade::endCheck()
{
    m_checking = false;
    m_checked = true;
    cxButton1->setEnabled(true);
    closeIfAsked();
}

void TUpGrade::cxButton1Click()
{
    if (m_transferring || m_checking)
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
    // The version recorded after the download is the one published. When the start could not
    // read it, it is read now; without one nothing is downloaded, since an empty record would
    // make both programs ask for an update for ever after.
    QString published = Label6->text();
    if (published.isEmpty()) {
        if (!fetchPublishedVersion(settings.versionUrl(), settings.caFile, published))
            return;
        Label6->setText(published);
        if (published.isEmpty())
            throw OrvaError(QStringLiteral("Yayımlanan sürüm boş: %1 bir sürüm içermiyor. Güncelleme yapılmadı, kurulu "
                                           "program değiştirilmedi.")
                                .arg(settings.versionUrl()));
    }

    const QString HedefDosya = m_programFolder + QLatin1Char('/') + applicationFileName();
    FtpClient IdFTP1;
    IdFTP1.setTls(settings.ftpTls, settings.caFile);
    m_ftp = &IdFTP1;
    m_publicKey = settings.publicKey;
    auto forget = qScopeGuard([this] { m_ftp = nullptr; });
    if (!FTPDosyaAl(IdFTP1, remoteFileName(), HedefDosya, settings.ftpHost, settings.ftpPort, settings.ftpFolder,
                    settings.ftpUser, settings.ftpPassword))
        return;

    // Recorded before the start, so the new program already finds its version in place.
    VersionProtocol::Recorded::write(published);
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
    closeIfAsked();
}

void TUpGrade::closeIfAsked()
{
    if (m_closeRequested) {
        m_closeRequested = false;
        // After the handler has returned, so the close is not nested inside the request.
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
    IdFTP.workBegin = [this](qint64 expected) { IdFTP1WorkBegin(expected); };
    IdFTP.work = [this](qint64 received) { IdFTP1Work(received); };

    // A busy bar while the server is asked, until the transfer gives a size to count against.
    cxProgressBar1->setRange(0, 0);
    const std::optional<qint64> size = IdFTP.size(RemoteDir, SrcDosya);
    if (!size)
        return false;
    xDosyaUzunluk = *size;

    // The installed program stays untouched until the whole new file is here and proved to
    // be the publisher's: a failed, cancelled or forged download must not leave the centre
    // without its program, or with someone else's.
    const QFileInfo target(DesDosya);
    QTemporaryFile download(target.absolutePath() + QLatin1Char('/') + target.fileName()
                            + QStringLiteral(".XXXXXX.indiriliyor"));
    if (!download.open())
        throw OrvaError(QStringLiteral("Program klasörüne geçici dosya yazılamıyor: %1 (%2)")
                            .arg(target.absolutePath(), download.errorString()));
    if (!IdFTP.get(RemoteDir, SrcDosya, download))
        return false;

    const QString signatureName = SrcDosya + QStringLiteral(".sig");
    QByteArray signature;
    if (!m_publicKey.isEmpty()) {
        bool missing = false;
        if (!IdFTP.fetchSmall(RemoteDir, signatureName, ReleaseSignature::maximumSignatureFileBytes, signature,
                              missing))
            return false;
        if (missing)
            throw OrvaError(QStringLiteral("İndirilen program imzasız: FTP sunucusunda \"%1\" klasöründe imza dosyası "
                                           "\"%2\" yok. Yalnızca yayıncının imzaladığı program kurulur; kurulu program "
                                           "değiştirilmedi.")
                                .arg(RemoteDir, signatureName));
    }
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
    if (!m_publicKey.isEmpty()) {
        switch (ReleaseSignature::verifyFile(m_publicKey, download.fileName(), signature)) {
        case ReleaseSignature::FileCheck::Valid:
            break;
        case ReleaseSignature::FileCheck::Invalid:
            throw OrvaError(
                QStringLiteral("İndirilen program yayıncının imzasını taşımıyor: \"%1\" imzası dosyayla "
                               "uyuşmuyor ya da bozuk. Dosya yolda değiştirilmiş olabilir; kurulmadı, kurulu "
                               "program değiştirilmedi.")
                    .arg(signatureName));
        case ReleaseSignature::FileCheck::Unreadable:
            throw OrvaError(QStringLiteral("İndirilen dosyanın imzası denetlenemedi: %1 okunamadı. Kurulu program "
                                           "değiştirilmedi.")
                                .arg(download.fileName()));
        }
    }
    download.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                            | QFile::ReadOther | QFile::ExeOther);
    // On the disk before it replaces the program: a power cut after the rename must not find
    // an empty file under the program's name.
    if (!DurableReplace::syncFile(download))
        throw OrvaError(QStringLiteral("İndirilen dosya diske yazılamadı: %1. Kurulu program değiştirilmedi.")
                            .arg(download.fileName()));
    download.close();

    // One rename replaces the program: it is either the old file or the whole new one.
    QString error;
    if (!DurableReplace::rename(download.fileName(), DesDosya, error))
        throw OrvaError(QStringLiteral("Yeni program dosyası yerine konamadı: %1 (%2). Kurulu program değiştirilmedi.")
                            .arg(DesDosya, error));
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
    if (!m_transferring && !m_checking) {
        event->accept();
        return;
    }
    m_cancelRequested = true;
    m_closeRequested = true;
    if (m_ftp)
        m_ftp->cancel();
    if (m_http)
        m_http->cancel();
    event->ignore();
}
