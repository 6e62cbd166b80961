#include "Unit1.h"

#include "AtomicFile.h"
#include "BuildInfo.h"
#include "Fonts.h"
#include "FormControls.h"
#include "FtpClient.h"
#include "HashingWriter.h"
#include "HttpClient.h"
#include "MessageBoxes.h"
#include "OrvaApp.h"
#include "OrvaError.h"
#include "PublisherKey.h"
#include "ReleaseSignature.h"
#include "ReleaseStatement.h"
#include "SvgPictures.h"
#include "UpdateSettings.h"
#include "VersionProtocol.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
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
#include <QTimer>

#include <limits>

TUpGrade *UpGrade = nullptr;

namespace {

const QString initialStatus = QStringLiteral("Güncel Bir Sürüm Kullanmaktasınız!");
const QString updateNeededStatus = QStringLiteral("Güncelleme Gerekli! (Daha Güncel Bir Sürüm Mevcut.)");

// Every refusal ends so, for the operator reads first of all whether anything changed.
[[noreturn]] void refuse(const QString &reason)
{
    throw OrvaError(reason + QStringLiteral(" Güncelleme yapılmadı; kurulu program değiştirilmedi."));
}

QLabel *versionLabel(const char *name, QPoint position, QWidget *parent)
{
    QLabel *result = FormControls::label(name, QString(), position, 10, true, parent);
    // What the server sends is shown as it is, never read as markup.
    result->setTextFormat(Qt::PlainText);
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

    // The check starts as soon as the window shows; "current" waits for its answer.
    Label9->setText(checkingStatus());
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

    // What an updater killed while downloading or recording left behind.
    AtomicFile::removeLeftovers(m_programFolder + QLatin1Char('/') + applicationFileName(),
                                QStringLiteral("indiriliyor"));
#ifndef Q_OS_WIN
    AtomicFile::removeLeftovers(VersionProtocol::Recorded::location());
#endif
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

QString TUpGrade::productName()
{
    return QStringLiteral("OrvaKimlik");
}

QString TUpGrade::checkingStatus()
{
    return QStringLiteral("Sürüm denetleniyor...");
}

QString TUpGrade::failedStatus()
{
    return QStringLiteral("Sürüm denetlenemedi!");
}

QString TUpGrade::noKeyStatus()
{
    return QStringLiteral("Sürümler doğrulanamıyor: yayıncı anahtarı yok!");
}

TUpGrade::InstalledVersion TUpGrade::installedVersion() const
{
    // The program file itself says best what is installed: the record may be older than a
    // program copied in by hand, and holds only 7 bytes of a version.
    quint16 V1 = 0, V2 = 0, V3 = 0, V4 = 0;
    GetBuildInfo(m_programFolder + QLatin1Char('/') + applicationFileName(), V1, V2, V3, V4);
    if (V1 || V2 || V3 || V4) {
        VersionProtocol::Number number;
        number.parts = {V1, V2, V3, V4};
        return {number, formatBuildVersion(V1, V2, V3, V4)};
    }
    const QString recorded = VersionProtocol::Recorded::read();
    return {VersionProtocol::number(recorded), recorded};
}

void TUpGrade::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_checkStarted)
        return;
    m_checkStarted = true;
    QTimer::singleShot(0, this, [this] { MessageBoxes::runCommand(this, [this] { FormCreate(); }); });
}

bool TUpGrade::fetchPublishedVersion(const QString &url, const QString &caFile, QString &version, QString &line)
{
    HttpClient IdHTTP1(caFile);
    m_http = &IdHTTP1;
    const auto forget = qScopeGuard([this] { m_http = nullptr; });
    QByteArray body;
    QByteArray contentType;
    if (!IdHTTP1.get(url, body, contentType))
        return false;
    version = VersionProtocol::publishedVersion(body, contentType);
    line = VersionProtocol::publishedLine(body, contentType);
    return true;
}

bool TUpGrade::check()
{
    // "Current" is said only once an answer has come that shows nothing newer.
    m_published.reset();
    m_announced.clear();
    Label9->setText(checkingStatus());
    bool answered = false;
    const auto status = qScopeGuard([&] {
        if (!answered)
            Label9->setText(failedStatus());
    });

    const UpdateSettings settings = UpdateSettings::load(m_programFolder);
    const InstalledVersion installed = installedVersion();
    Label10->setText(installed.shown);
    m_installed = installed.number;
    QString published;
    QString line;
    if (!fetchPublishedVersion(settings.versionUrl(), settings.caFile, published, line))
        return false;
    Label6->setText(published);
    const std::optional<VersionProtocol::Number> number = VersionProtocol::number(line);
    if (!number)
        throw OrvaError(QStringLiteral("Sürüm denetlenemedi: web sunucusundaki sürüm bilgisi (%1) bir sürüm numarası "
                                       "değil: \"%2\".")
                            .arg(settings.versionUrl(), line.left(64)));
    m_announced = published;
    m_published = number;
    answered = true;
    if (PublisherKey::builtIn().isEmpty())
        Label9->setText(noKeyStatus());
    else if (!m_installed || *m_published > *m_installed)
        Label9->setText(updateNeededStatus);
    else
        Label9->setText(initialStatus);
    return true;
}

void TUpGrade::FormCreate()
{
    m_checking = true;
    cxButton1->setEnabled(false);
    const auto done = qScopeGuard([this] { endCheck(); });
    check();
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
    m_publicKey = PublisherKey::builtIn();
    if (m_publicKey.isEmpty())
        throw OrvaError(
            QStringLiteral("Bu OrvaUpGrade, yayıncının açık anahtarı içine konmadan derlenmiş: indirilen bir "
                           "programın yayıncıdan geldiği doğrulanamaz. Bu yüzden hiçbir şey indirilmez ve "
                           "kurulmaz; kurulu program değiştirilmedi. Yayıncıdan, anahtarı içinde olan bir "
                           "OrvaUpGrade isteyiniz (OrvaUpGrade.ini'deki PublicKey anahtarın yerini tutmaz)."));
    m_transferring = true;
    m_cancelRequested = false;
    cxButton1->setEnabled(false);
    auto done = qScopeGuard([this] { endTransfer(); });

    const UpdateSettings settings = UpdateSettings::load(m_programFolder);
    // An old settings file may still name a key; it can change nothing, and one that differs
    // from the built-in key is a sign that someone tried.
    if (settings.legacyPublicKeyLine > 0
        && ReleaseSignature::decode(settings.legacyPublicKey.toLatin1(), ReleaseSignature::publicKeyBytes)
            != std::optional<QByteArray>(m_publicKey))
        refuse(QStringLiteral("%1, satır %2: [Security] PublicKey, güncelleyicinin içindeki yayıncı anahtarıyla aynı "
                              "değil. Yayıncı anahtarı ayar dosyasından değiştirilemez; bu satırı siliniz.")
                   .arg(QDir::toNativeSeparators(m_programFolder + QLatin1Char('/') + UpdateSettings::fileName()))
                   .arg(settings.legacyPublicKeyLine));

    // The version recorded after the download is the one announced, and the release statement
    // must name it. When the start could not read it, it is read again now.
    if (!m_published) {
        m_checking = true;
        const auto checked = qScopeGuard([this] { m_checking = false; });
        if (!check())
            return;
    }
    // The version in use is read again: the program may have been replaced meanwhile.
    m_installed = installedVersion().number;
    const QString published = m_announced;

    Label11->show();
    Delay(500);
    if (m_cancelRequested)
        return;

    const QString HedefDosya = m_programFolder + QLatin1Char('/') + applicationFileName();
    FtpClient IdFTP1;
    IdFTP1.setTls(settings.ftpTls, settings.caFile);
    m_ftp = &IdFTP1;
    auto forget = qScopeGuard([this] { m_ftp = nullptr; });
    if (!FTPDosyaAl(IdFTP1, remoteFileName(), HedefDosya, settings.ftpHost, settings.ftpPort, settings.ftpFolder,
                    settings.ftpUser, settings.ftpPassword))
        return;
    Label11->hide();

    // Recorded before the start, so the new program already finds its version in place. The
    // new program is in place whatever this gives; the operator hears when it is not recorded.
    try {
        VersionProtocol::Recorded::write(published);
    } catch (const OrvaError &error) {
        MessageBoxes::error(this,
                            QStringLiteral("Yeni program (%1) kuruldu, ancak sürümü kaydedilemedi. %2\nYeni program "
                                           "yine de başlatılıyor.")
                                .arg(published, error.message()));
    }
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

    // What the publisher vouches for comes first; nothing is downloaded without it.
    const QString statementName = ReleaseStatement::fileNameFor(SrcDosya);
    QByteArray statementFile;
    bool missing = false;
    // A failed transfer, as every refusal here, leaves the program in use as it was; so it says.
    const auto transfer = [](const auto &request) {
        try {
            return request();
        } catch (const OrvaError &error) {
            refuse(error.message());
        }
    };
    if (!transfer([&] {
            return IdFTP.fetchSmall(RemoteDir, statementName, ReleaseStatement::maximumFileBytes, statementFile,
                                    missing);
        }))
        return false;
    if (missing)
        refuse(QStringLiteral("FTP sunucusunda \"%1\" klasöründe \"%2\" yayın bildirimi yok. Yalnızca yayıncının "
                              "imzaladığı bir yayın bildirimiyle gelen program kurulur; programın yanındaki bir imza "
                              "dosyası (.sig) yetmez.")
                   .arg(RemoteDir, statementName));
    ReleaseStatement statement;
    try {
        statement = ReleaseStatement::verify(statementFile, m_publicKey);
    } catch (const OrvaError &error) {
        refuse(QStringLiteral("Yayın bildirimi \"%1\" kabul edilmedi: %2").arg(statementName, error.message()));
    }
    if (statement.product != productName())
        refuse(QStringLiteral("Yayın bildirimi \"%1\" başka bir ürün için: \"%2\" (beklenen \"%3\").")
                   .arg(statementName, statement.product, productName()));
    if (VersionProtocol::cut(statement.version) != m_announced)
        refuse(QStringLiteral("Yayın bildirimindeki sürüm %1, web sunucusunun duyurduğu sürüm %2 değil. Sunucudaki "
                              "program duyurulan sürüm olmayabilir (eski bir sürüm yeniden konmuş olabilir).")
                   .arg(statement.version, m_announced));
    if (m_installed && !(*VersionProtocol::number(statement.version) > *m_installed))
        refuse(QStringLiteral("Yayımlanan sürüm %1, kurulu sürümden (%2) daha yeni değil; eski bir sürüm yeni "
                              "sürümün yerine kurulmaz.")
                   .arg(statement.version, m_installed->text()));
    if (statement.fileName != SrcDosya)
        refuse(QStringLiteral("Yayın bildirimi başka bir dosya adını veriyor: \"%1\" (indirilecek dosya \"%2\").")
                   .arg(statement.fileName, SrcDosya));

    const std::optional<qint64> size = transfer([&] { return IdFTP.size(RemoteDir, SrcDosya); });
    if (!size)
        return false;
    m_expectedSize = statement.size;
    xDosyaUzunluk = *size;
    if (xDosyaUzunluk >= 0 && xDosyaUzunluk != statement.size)
        refuse(QStringLiteral("FTP sunucusundaki \"%1\" dosyasının boyutu %2 bayt, yayın bildiriminde %3 bayt.")
                   .arg(SrcDosya)
                   .arg(xDosyaUzunluk)
                   .arg(statement.size));

    // The installed program stays untouched until the whole new file is here and proved to
    // be the publisher's: a failed, cancelled or forged download must not leave the centre
    // without its program, or with someone else's.
    AtomicFile download(DesDosya, AtomicFile::Access::Executable);
    // The temporary name the next start removes should this updater be killed.
    download.setTemporarySuffix(QStringLiteral("indiriliyor"));
    try {
        download.create();
    } catch (const OrvaError &error) {
        refuse(QStringLiteral("Yeni program indirilemedi. %1").arg(error.message()));
    }
    HashingWriter writer(download);
    try {
        if (!IdFTP.get(RemoteDir, SrcDosya, writer, statement.size))
            return false;
    } catch (const OrvaError &error) {
        // A full disk says more than "could not write".
        refuse(download.failure().isEmpty() ? error.message() : download.failure());
    }
    IdFTP.quit();

    if (download.written() != statement.size)
        refuse(QStringLiteral("\"%1\" dosyası eksik indi: yayın bildirimi %2 bayt diyor, %3 bayt geldi.")
                   .arg(SrcDosya)
                   .arg(statement.size)
                   .arg(download.written()));
    if (writer.sha256() != statement.sha256)
        refuse(
            QStringLiteral("İndirilen \"%1\" dosyası yayın bildirimindeki dosya değil: SHA-256 özeti tutmuyor. Dosya "
                           "imzalandıktan sonra sunucuda ya da yolda değiştirilmiş olabilir.")
                .arg(SrcDosya));
    // One rename replaces the program: it is either the old file or the whole new one, on the
    // disk before the rename.
    try {
        download.commit();
    } catch (const OrvaError &error) {
        if (download.failure().isEmpty())
            throw; // in place, only the folder could not be synced: said as it is
        refuse(QStringLiteral("Yeni program yerine konamadı. %1").arg(error.message()));
    }
    return true;
}

void TUpGrade::IdFTP1WorkBegin(qint64 expected)
{
    Q_UNUSED(expected)
    cxProgressBar1->setValue(0);
    // Without a size from the server, the release statement's.
    const qint64 size = xDosyaUzunluk > 0 ? xDosyaUzunluk : m_expectedSize;
    if (size > 0 && size <= std::numeric_limits<int>::max())
        cxProgressBar1->setRange(0, int(size));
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
