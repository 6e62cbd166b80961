#include "Frm_About_Form.h"

#include "BuildInfo.h"
#include "Fonts.h"
#include "FormControls.h"
#include "HttpClient.h"
#include "MessageBoxes.h"
#include "OrvaApp.h"
#include "OrvaError.h"
#include "ReleaseNotes.h"
#include "SvgPictures.h"
#include "UpdateSettings.h"
#include "VersionProtocol.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

TAbout_Form *About_Form = nullptr;

namespace {

QLabel *logo(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("Image1"));
    label->setGeometry(8, 8, 255, 74);
    // Stretched to the height and centred, as the picture keeps its proportions.
    label->setPixmap(SvgPictures::pixmap(QStringLiteral(":/version/logo.svg"), label->size(), Qt::KeepAspectRatio));
    label->setScaledContents(true);
    return label;
}

QTextBrowser *filesInUse(QWidget *parent)
{
    // Between "Ne Yeni?" and "Kapat"; paths wrap anywhere, and can be selected and copied.
    auto *browser = new QTextBrowser(parent);
    browser->setObjectName(QStringLiteral("FilesInUse"));
    browser->setGeometry(8, 214, 255, 80);
    browser->setFont(Fonts::designFont(QStringLiteral("Tahoma"), 7));
    browser->document()->setDocumentMargin(0);
    browser->setFrameShape(QFrame::NoFrame);
    browser->viewport()->setAutoFillBackground(false);
    browser->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    browser->setOpenLinks(false);
    browser->setFocusPolicy(Qt::NoFocus);
    browser->hide();
    return browser;
}

} // namespace

TAbout_Form::TAbout_Form(QWidget *parent, const QString &applicationFile)
    : QDialog(parent)
    , Image1(logo(this))
    , Label1(FormControls::label("Label1", QStringLiteral("Orva İlk Yardım Kursu Zidizi Programı"), {8, 136}, 10, true,
                                 this))
    , Label2(FormControls::label("Label2", QStringLiteral("Version : 1.1.0.0"), {8, 158}, 10, true, this))
    , Button1(FormControls::button("Button1", QStringLiteral("Kapat"), {8, 296, 255, 41}, this))
    , Button2(FormControls::button("Button2", QStringLiteral("Güncelle"), {188, 155, 75, 25}, this))
    , Button3(FormControls::button("Button3", QStringLiteral("Ne Yeni?"), {188, 186, 75, 25}, this))
    , FilesInUse(filesInUse(this))
    , m_applicationFile(applicationFile.isEmpty() ? QCoreApplication::applicationFilePath() : applicationFile)
{
    setObjectName(QStringLiteral("About_Form"));
    setWindowTitle(QStringLiteral("Bilgi"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(Fonts::designFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(277, 358);
    setAttribute(Qt::WA_DeleteOnClose);
    // The version line grows with a longer version, up to the "Güncelle" button.
    Label2->resize(188 - 8 - 4, Label2->height());

    // Centred on the owner's window: Qt's own placement guesses the frame of the window and
    // lands off centre where there is no window manager to ask.
    if (parent)
        move(parent->window()->geometry().center() - rect().center());

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    Button1->setFocus();

    connect(Button1, &QPushButton::clicked, this,
            [this] { MessageBoxes::runCommand(this, [this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { MessageBoxes::runCommand(this, [this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this,
            [this] { MessageBoxes::runCommand(this, [this] { Button3Click(); }); });
}

TAbout_Form::~TAbout_Form()
{
    if (About_Form == this)
        About_Form = nullptr;
}

void TAbout_Form::execute(QWidget *owner, const QList<FileInUse> &files, UnsavedWorkProvider unsavedWork)
{
    // exec() frees a dialog that deletes itself on close, also when the application's end
    // leaves its loop.
    About_Form = new TAbout_Form(owner);
    About_Form->setFilesInUse(files);
    About_Form->unsavedWork = std::move(unsavedWork);
    About_Form->exec();
}

void TAbout_Form::setFilesInUse(const QList<FileInUse> &files)
{
    // The home folder as "~", so that a user's paths fit the few lines there are.
    const QString home = QDir::homePath() + QLatin1Char('/');
    QString html;
    for (auto [what, paths] : files) {
        if (home.size() > 1 && paths.startsWith(home))
            paths.replace(0, home.size() - 1, QStringLiteral("~"));
        paths.replace(QStringLiteral("; ") + home, QStringLiteral("; ~/"));
        html += QStringLiteral("<div><b>%1:</b> %2</div>")
                    .arg(what.toHtmlEscaped(), QDir::toNativeSeparators(paths).toHtmlEscaped());
    }
    FilesInUse->setHtml(html);
    FilesInUse->setVisible(!files.isEmpty());
}

QString TAbout_Form::updaterFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("ORVAUPGRADE.EXE");
#else
    return QStringLiteral("OrvaUpGrade");
#endif
}

void TAbout_Form::Button1Click()
{
    close();
}

void TAbout_Form::Button2Click()
{
    VersiyonKontrol();
}

void TAbout_Form::Button3Click()
{
    const QString notes = QFileInfo(m_applicationFile).absolutePath() + QStringLiteral("/WhatIsNew.txt");
    ReleaseNotes::open(notes, this);
}

void TAbout_Form::VersiyonKontrol()
{
    if (m_http)
        return;
    quint16 V1 = 0, V2 = 0, V3 = 0, V4 = 0;
    GetBuildInfo(m_applicationFile, V1, V2, V3, V4);
    const QString ExeVersiyon = formatBuildVersion(V1, V2, V3, V4);
    Label2->setText(QStringLiteral("Version : ") + ExeVersiyon);

    // The publisher's web server says whether there is anything newer; the updater's settings
    // say where it is. Nothing is offered, and the program is not ended, on a guess.
    const QString folder = QFileInfo(m_applicationFile).absolutePath();
    const UpdateSettings settings = UpdateSettings::load(folder);
    QByteArray body;
    QByteArray contentType;
    {
        // In the background: the dialog stays painted and its close box works meanwhile.
        HttpClient IdHTTP1(settings.caFile);
        m_http = &IdHTTP1;
        Button2->setEnabled(false);
        setCursor(Qt::BusyCursor);
        const auto done = qScopeGuard([this] {
            m_http = nullptr;
            Button2->setEnabled(true);
            unsetCursor();
            if (m_closeRequested)
                QTimer::singleShot(0, this, [this] { close(); });
        });
        if (!IdHTTP1.get(settings.versionUrl(), body, contentType) || m_closeRequested)
            return;
    }
    const QString line = VersionProtocol::publishedLine(body, contentType);
    const std::optional<VersionProtocol::Number> published = VersionProtocol::number(line);
    if (!published)
        throw OrvaError(QStringLiteral("Sürüm denetlenemedi: web sunucusundaki sürüm bilgisi (%1) bir sürüm numarası "
                                       "değil: \"%2\".")
                            .arg(settings.versionUrl(), line.left(64)));
    VersionProtocol::Number running;
    running.parts = {V1, V2, V3, V4};

    if (!(*published > running)) {
        MessageBoxes::information(
            this, QStringLiteral("En güncel ") + ExeVersiyon + QStringLiteral(" versiyonunu kullanıyorsunuz."));
        return;
    }
    if (!MessageBoxes::question(this, QStringLiteral("Version Kontrolü"),
                                QStringLiteral("Yeni versiyon çıkmış indirmek ister misiniz?"), QMessageBox::Question))
        return;
    // The updater lives beside the application. Ending the application for an updater that
    // is not there would only lose the operator's imported trainees: that is said here, and
    // the application keeps running.
    const QString updater = folder + QLatin1Char('/') + updaterFileName();
    if (!QFileInfo(updater).isFile())
        throw OrvaError(QStringLiteral("Güncelleme programı bulunamadı: %1. Program açık kalıyor.")
                            .arg(QDir::toNativeSeparators(updater)));
    // The imported class lives only in memory: the operator decides whether to lose it now.
    const UnsavedWork unsaved = unsavedWork ? unsavedWork() : UnsavedWork();
    if (unsaved.photos > 0 || unsaved.ticks > 0) {
        const QString text =
            QStringLiteral(
                "Güncelleme için program kapanacak. Aktarılan sınıf (%1 kursiyer), %2 fotoğraf ve %3 "
                "işaret hiçbir dosyaya kaydedilmedi; program kapanınca kaybolacak.\n\nProgram şimdi kapatılıp "
                "güncellensin mi? \"Hayır\" ile her şey olduğu gibi kalır.")
                .arg(unsaved.trainees)
                .arg(unsaved.photos)
                .arg(unsaved.ticks);
        if (!MessageBoxes::question(this, QStringLiteral("Version Kontrolü"), text, QMessageBox::Warning))
            return;
    }
    QProcess::startDetached(updater, {}, folder);
    OrvaApp::terminate();
}

void TAbout_Form::reject()
{
    // Escape while the web server is asked: as the close box, once the check has returned.
    if (m_http) {
        m_closeRequested = true;
        m_http->cancel();
        return;
    }
    QDialog::reject();
}

void TAbout_Form::closeEvent(QCloseEvent *event)
{
    // Closing while the web server is asked stops the request; the dialog closes, and is
    // freed, once the check has returned from it.
    if (m_http) {
        m_closeRequested = true;
        m_http->cancel();
        event->ignore();
        return;
    }
    if (About_Form == this)
        About_Form = nullptr;
    QDialog::closeEvent(event);
}
