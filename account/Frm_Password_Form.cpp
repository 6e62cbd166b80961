/*
 * Builds and runs the login dialog. The constructor lays out four frames, two edits and two
 * buttons at fixed pixel positions, wires Giriş through MessageBoxes::runCommand to
 * JvBitBtn1Click, and installs an application-wide event filter. JvBitBtn1Click first probes
 * whether the database can be reached, then asks it to log in; on success it shows the main window
 * and sets m_closing before done(). reject, closeEvent and eventFilter together refuse Esc, a
 * window-manager close and Alt+F4 unless m_closing or the program's termination flag is set.
 * showLinkSecurity runs at construction and again on every show, so the padlock matches the
 * connection open at that moment.
 */
#include "Frm_Password_Form.h"

#include "AccountDatabase.h"
#include "Fonts.h"
#include "FormControls.h"
#include "InternetConnection.h"
#include "MessageBoxes.h"
#include "OrvaApp.h"
#include "SvgPictures.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

// The constructor sets this and the destructor clears it only while it still points at that
// instance, so a newer dialog's pointer is not wiped by an older one going away.
TPassword_Form *Password_Form = nullptr;

namespace {

// Makes a raised, styled frame at an absolute position; no layout is used, so every child geometry
// below is in parent pixels.
QFrame *panel(const char *name, const QRect &geometry, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setGeometry(geometry);
    return frame;
}

// All edits share left 95 and width 210 and differ only in TOP: 19 for the user name and 53 for
// the password, both inside JvPanel3.
QLineEdit *edit(const char *name, int top, QWidget *parent)
{
    auto *result = new QLineEdit(parent);
    result->setObjectName(QLatin1String(name));
    result->setGeometry(95, top, 210, 21);
    return result;
}

// Buttons sit at y 16 in JvPanel4 and are 137 wide; LEFT 16 puts Kapat on the left and 168 puts
// Giriş on the right.
QPushButton *button(const char *name, const QString &caption, const QString &icon, int left, QWidget *parent)
{
    auto *result = new QPushButton(caption, parent);
    result->setObjectName(QLatin1String(name));
    result->setGeometry(left, 16, 137, 33);
    result->setFont(Fonts::designFont(QStringLiteral("Tahoma"), 10));
    result->setCursor(Qt::PointingHandCursor);
    result->setIcon(SvgPictures::icon(icon, 24));
    result->setIconSize(QSize(24, 24));
    // Neither button is the default or the cancel button: Enter and Esc trigger nothing.
    result->setAutoDefault(false);
    result->setDefault(false);
    return result;
}

} // namespace

// The initializer list depends on the header's declaration order: panels are built before the
// labels, edits and buttons that take them as parents.
TPassword_Form::TPassword_Form(AccountDatabase &database, QWidget *mainWindow, QWidget *parent)
    : QDialog(parent)
    , JvPanel1(panel("JvPanel1", QRect(0, 0, 49, 197), this))
    , JvPanel2(panel("JvPanel2", QRect(48, 0, 321, 33), this))
    , JvPanel3(panel("JvPanel3", QRect(48, 32, 321, 105), this))
    , JvPanel4(panel("JvPanel4", QRect(48, 135, 321, 62), this))
    , JvLabel1(FormControls::label("JvLabel1", QStringLiteral("Zidizi ve Sertifika Yazdırma Programı"), {51, 8}, 10,
                                   true, JvPanel2))
    , JvLabel2(FormControls::label("JvLabel2", QStringLiteral("Kullanıcı Adı"), {16, 21}, 9, true, JvPanel3))
    , JvLabel3(FormControls::label("JvLabel3", QStringLiteral("Parola"), {51, 55}, 9, true, JvPanel3))
    , JvEdit1(edit("JvEdit1", 19, JvPanel3))
    , JvEdit2(edit("JvEdit2", 53, JvPanel3))
    , JvImage1(new QLabel(JvPanel3))
    , JvLabel4(FormControls::label("JvLabel4", QStringLiteral("SSL Güvenli Bağlantı"), {0, 82}, 8, false, JvPanel3))
    , JvBitBtn1(
          button("JvBitBtn1", QStringLiteral("Giriş"), QStringLiteral(":/account/images/tick.svg"), 168, JvPanel4))
    , JvBitBtn2(
          button("JvBitBtn2", QStringLiteral("Kapat"), QStringLiteral(":/account/images/cross.svg"), 16, JvPanel4))
    , m_database(database)
    , m_mainWindow(mainWindow)
{
    Password_Form = this;
    setObjectName(QStringLiteral("Password_Form"));
    // With WA_DeleteOnClose the dialog deletes itself once closed, which runs the destructor that
    // removes the filter and clears Password_Form.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Orva Bilişim"));
    // A fixed dialog frame with a title bar and nothing on it: no system menu, no buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(Fonts::designFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(370, 197);

    JvPanel1->setFrameShape(QFrame::NoFrame);
    JvPanel1->setAutoFillBackground(true);
    JvPanel1->setStyleSheet(QStringLiteral("QFrame#JvPanel1 { background-color: rgb(0, 128, 128); border: none; }"));
    // JvPanel2 starts at x 48 while JvPanel1 is 49 wide, so the strip is lowered beneath the
    // overlapping panels.
    JvPanel1->lower();

    JvEdit2->setEchoMode(QLineEdit::Password);
    JvEdit2->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 9679; }"));

    JvImage1->setObjectName(QStringLiteral("JvImage1"));
    JvImage1->setGeometry(168, 76, 22, 23);
    JvImage1->setScaledContents(true);
    // Called here so the label has its size before the first show; showEvent calls it again.
    showLinkSecurity();

    setTabOrder(JvEdit1, JvEdit2);
    setTabOrder(JvEdit2, JvBitBtn1);
    setTabOrder(JvBitBtn1, JvBitBtn2);
    JvEdit1->setFocus();

    // Only Giriş runs inside MessageBoxes::runCommand; Kapat is connected directly to its handler.
    connect(JvBitBtn1, &QPushButton::clicked, this,
            [this] { MessageBoxes::runCommand(this, [this] { JvBitBtn1Click(); }); });
    connect(JvBitBtn2, &QPushButton::clicked, this, &TPassword_Form::JvBitBtn2Click);

    // Key preview: the dialog sees every key before its controls do.
    qApp->installEventFilter(this);

    // Centres the frame on the screen's available area: a 370x197 frame on a 1920x1040 area gets
    // its top-left at (775, 421).
    if (const QScreen *screen = this->screen())
        move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameSize(), screen->availableGeometry()).topLeft());
}

TPassword_Form::~TPassword_Form()
{
    // Pairs with the installEventFilter in the constructor, so key events stop passing through
    // this dialog once it is gone.
    qApp->removeEventFilter(this);
    if (Password_Form == this)
        Password_Form = nullptr;
}

void TPassword_Form::showLinkSecurity()
{
    // Local hides padlock and label; Verified shows the closed padlock and plain text; any other
    // value shows the open padlock, red text and a tooltip naming the configured Encryption value.
    const LinkSecurity security = m_database.linkSecurity();
    const bool verified = security == LinkSecurity::Verified;
    JvImage1->setVisible(security != LinkSecurity::Local);
    JvLabel4->setVisible(security != LinkSecurity::Local);
    JvImage1->setPixmap(SvgPictures::pixmap(verified ? QStringLiteral(":/account/images/padlock_ssl.svg")
                                                     : QStringLiteral(":/account/images/padlock_open.svg"),
                                            QSize(22, 23)));
    JvLabel4->setText(verified ? QStringLiteral("SSL Güvenli Bağlantı") : QStringLiteral("Güvensiz Bağlantı"));
    JvLabel4->setStyleSheet(verified ? QString() : QStringLiteral("QLabel { color: rgb(176, 0, 0); }"));
    const QString why = verified
        ? QString()
        : QStringLiteral("Veritabanı bağlantısı şifrelenmiyor ya da sunucunun sertifikası denetlenmiyor "
                         "(Database.ini: Encryption=%1): şifreler ağda okunabilir. Bu yalnızca aynı "
                         "bilgisayardaki ya da kapalı bir ağdaki sunucu için uygundur.")
              .arg(m_database.settings().encryption);
    JvImage1->setToolTip(why);
    JvLabel4->setToolTip(why);
    // Right-aligned with its right edge at 302.
    JvLabel4->adjustSize();
    // adjustSize comes first so that width() is the text's width: a 120-pixel label lands at x
    // 182.
    JvLabel4->move(302 - JvLabel4->width(), 82);
}

void TPassword_Form::showEvent(QShowEvent *event)
{
    // The start opens the connection before the dialog shows; what it shows is that link.
    showLinkSecurity();
    QDialog::showEvent(event);
}

void TPassword_Form::JvBitBtn1Click()
{
    // Reachability is checked before any credentials are sent; a failure ends the program instead
    // of letting the operator retry, and logIn is never called.
    if (!isInternetConnected(m_database.settings())) {
        MessageBoxes::information(this,
                                  QStringLiteral("İnternet Bağlantısı Yok.\nLütfen Kontrol Ederek Yeniden Deneyiniz!"));
        OrvaApp::terminate();
        return;
    }
    // On wrong credentials the dialog stays open with both edits as typed.
    if (!m_database.logIn(JvEdit1->text(), JvEdit2->text())) {
        MessageBoxes::information(this, AccountDatabase::wrongCredentialsMessage());
        return;
    }
    // A null main window is allowed; the dialog still finishes as accepted.
    if (m_mainWindow)
        m_mainWindow->show();
    // Must be set before done(), or closeEvent and reject would refuse the close that done() asks
    // for.
    m_closing = true;
    done(QDialog::Accepted);
}

void TPassword_Form::JvBitBtn2Click()
{
    OrvaApp::terminate();
}

void TPassword_Form::reject()
{
    // Esc lands here; it passes through only after a successful login or once the program is
    // terminating.
    if (m_closing || OrvaApp::isTerminated())
        QDialog::reject();
}

bool TPassword_Form::eventFilter(QObject *watched, QEvent *event)
{
    // ShortcutOverride is caught as well as KeyPress, so no shortcut bound to Alt+F4 fires either;
    // only widgets inside this dialog's window are filtered, and other windows keep Alt+F4.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Returning true swallows the key.
        if (key->key() == Qt::Key_F4 && (key->modifiers() & Qt::AltModifier))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TPassword_Form::closeEvent(QCloseEvent *event)
{
    // Only a login or the end of the program closes the dialog; the window manager's
    // Alt+F4 lands here and is refused.
    if (!m_closing && !OrvaApp::isTerminated()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
