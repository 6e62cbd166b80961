/*
 * Builds the account tab from fixed-geometry line edits and labels, fills eight edits from the
 * database's account row and keeps an AccountChanges snapshot of that row for later saves. Kaydet
 * runs Button1Click, which checks the two password edits and copies the five editable fields into
 * a copy of the snapshot. It adds a new hash only when a password was typed, hands the result to
 * the database update, then reloads the account. After a saved password the snapshot takes the new
 * hash, so the next save is keyed on what is stored. The eye picture reaches Image3Click through
 * the event filter installed on it.
 */
#include "AccountSettingsTab.h"

#include "AccountDatabase.h"
#include "Fonts.h"
#include "FormControls.h"
#include "MessageBoxes.h"
#include "OrvaError.h"
#include "PasswordHash.h"
#include "SvgPictures.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>

namespace {

// Both password edits get this style sheet, so masked text is drawn with the character it names
// rather than the style's default one.
const QString maskedStyle = QStringLiteral("QLineEdit { lineedit-password-character: 42; }");

// Every edit is 21 pixels high and carries an object name, so the widget can be found by name. A
// disabled edit marks a field that the centre cannot change here.
QLineEdit *edit(const char *name, QPoint position, int width, bool enabled, QWidget *parent)
{
    auto *result = new QLineEdit(parent);
    result->setObjectName(QLatin1String(name));
    result->setGeometry(QRect(position, QSize(width, 21)));
    result->setFont(Fonts::designFont(QStringLiteral("Tahoma"), 8, true));
    result->setEnabled(enabled);
    return result;
}

// Password edits all sit in the x=176 column and start masked, so the first Image3Click switches
// Edit1 to plain text.
QLineEdit *passwordEdit(const char *name, int top, int width, QWidget *parent)
{
    QLineEdit *result = edit(name, {176, top}, width, true, parent);
    result->setEchoMode(QLineEdit::Password);
    result->setStyleSheet(maskedStyle);
    return result;
}

} // namespace

AccountSettingsTab::AccountSettingsTab(AccountDatabase *database, QWidget *parent)
    : QWidget(parent)
    , cxTextEdit1(edit("cxTextEdit1", {176, 31}, 353, false, this))
    , cxTextEdit2(edit("cxTextEdit2", {176, 58}, 353, false, this))
    , cxTextEdit3(edit("cxTextEdit3", {176, 85}, 353, true, this))
    , cxTextEdit4(edit("cxTextEdit4", {176, 112}, 153, true, this))
    , cxTextEdit5(edit("cxTextEdit5", {176, 139}, 153, true, this))
    , cxTextEdit6(edit("cxTextEdit6", {176, 166}, 153, true, this))
    , cxTextEdit7(edit("cxTextEdit7", {176, 193}, 153, true, this))
    , cxTextEdit8(edit("cxTextEdit8", {176, 219}, 153, false, this))
    , Edit1(passwordEdit("Edit1", 246, 121, this))
    , Edit2(passwordEdit("Edit2", 273, 153, this))
    , Image3(FormControls::picture("Image3", QStringLiteral(":/account/images/eye.svg"), QRect(303, 240, 26, 27), this))
    , Image1(FormControls::picture("Image1", QStringLiteral(":/account/images/devices_padlock.svg"),
                                   QRect(32, 305, 105, 90), this))
    , Button1(FormControls::button("Button1", QStringLiteral("Kaydet"), {176, 328, 153, 41}, this, 8, true))
    , Button2(FormControls::button("Button2", QStringLiteral("Kapat"), {360, 328, 153, 41}, this, 8, true))
    , m_database(database)
{
    setFont(Fonts::designFont(QStringLiteral("Tahoma"), 8, true));

    const QList<QPair<QString, int>> labels = {{QStringLiteral("Eğitim Merkezi Adı :"), 32},
                                               {QStringLiteral("Mesul Müdür :"), 59},
                                               {QStringLiteral("Adres :"), 86},
                                               {QStringLiteral("Telefon Numarası :"), 113},
                                               {QStringLiteral("İl Sağlık Müdürü :"), 140},
                                               {QStringLiteral("İl Sağ. Müd. 2. Satır :"), 167},
                                               {QStringLiteral("İl Sağ. Müd. 3. Satır :"), 194},
                                               {QStringLiteral("Kullanıcı Adı :"), 220},
                                               {QStringLiteral("Kullanıcı Şifresi :"), 247},
                                               {QStringLiteral("Şifre Tekrarı :"), 274}};
    // Labels are named cxLabel1 to cxLabel10 in list order. For example, "Adres :" is third, so it
    // becomes cxLabel3 at top 86, one pixel below cxTextEdit3 at 85.
    int number = 1;
    for (const auto &[caption, top] : labels) {
        const QByteArray name = "cxLabel" + QByteArray::number(number++);
        FormControls::label(name.constData(), caption, {32, top}, 10, true, this);
    }
    FormControls::label("NoteLabel1", QStringLiteral("Açıklama : "), {360, 115}, 8, true, this);
    FormControls::label("NoteLabel2", QStringLiteral("Eğitim Merkezi Adı ve "), {422, 115}, 8, false, this);
    FormControls::label("NoteLabel3", QStringLiteral("Mesul Müdür Bilgileri Yazılım ve"), {360, 142}, 8, false, this);
    FormControls::label("NoteLabel4", QStringLiteral("Bilgi Güvenliği Nedeniyle Yalnızca "), {360, 169}, 8, false,
                        this);
    FormControls::label("NoteLabel5", QStringLiteral("Tarafımızdan Değiştirilebilmektedir."), {360, 196}, 8, false,
                        this);

    // QLabel has no click signal, so the event filter turns a release on the picture into
    // Image3Click. raise() stacks the eye above its sibling widgets so that it receives those
    // mouse events first.
    Image3->setCursor(Qt::PointingHandCursor);
    Image3->installEventFilter(this);
    Image3->raise();

    // Only enabled widgets are chained: Kaydet, Kapat, the five editable fields, then the two
    // password edits.
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, cxTextEdit3);
    setTabOrder(cxTextEdit3, cxTextEdit4);
    setTabOrder(cxTextEdit4, cxTextEdit5);
    setTabOrder(cxTextEdit5, cxTextEdit6);
    setTabOrder(cxTextEdit6, cxTextEdit7);
    setTabOrder(cxTextEdit7, Edit1);
    setTabOrder(Edit1, Edit2);

    // With no database the row is empty, so every edit shows empty text. The snapshot is taken
    // once here, so later changes to the stored row are not seen until the tab is created again.
    const AccountRow row = m_database ? m_database->DataSource2->row() : AccountRow();
    m_loadedRow = AccountChanges::forRow(row);
    // All eight edits are filled, but Button1Click reads back only cxTextEdit3 to cxTextEdit7.
    const QList<QPair<QLineEdit *, const char *>> fields = {{cxTextEdit1, "KURS_ADI"},    {cxTextEdit2, "MESUL_MUDUR"},
                                                            {cxTextEdit3, "ADRES"},       {cxTextEdit4, "TELEFON"},
                                                            {cxTextEdit5, "IL_SAG_MUD1"}, {cxTextEdit6, "IL_SAG_MUD2"},
                                                            {cxTextEdit7, "IL_SAG_MUD3"}, {cxTextEdit8, "USER_NAME"}};
    for (const auto &[edit, column] : fields) {
        edit->setText(row.value(QLatin1String(column)));
        // Moving the cursor to 0 makes long text show its beginning instead of scrolling to its
        // end.
        edit->setCursorPosition(0);
    }

    // Button1Click throws OrvaError when there is no database or the update fails, so it is called
    // through MessageBoxes::runCommand instead of straight from the signal.
    connect(Button1, &QPushButton::clicked, this,
            [this] { MessageBoxes::runCommand(this, [this] { Button1Click(); }); });
    // Kapat closes the whole top-level window and drops any edits that have not been saved.
    connect(Button2, &QPushButton::clicked, this, [this] { window()->close(); });
}

bool AccountSettingsTab::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release that lands inside the picture counts, so pressing on the eye and
    // dragging off it does nothing. The event is consumed there, and every other event goes on to
    // QWidget.
    if (watched == Image3 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && Image3->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        Image3Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AccountSettingsTab::Image3Click()
{
    // Only Edit1 is toggled; the repeat edit stays masked.
    Edit1->setEchoMode(Edit1->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
}

void AccountSettingsTab::Button1Click()
{
    // This check comes first, so nothing is read or validated when there is no account database.
    if (!m_database)
        throw OrvaError(QStringLiteral("Kullanıcı ayarları kaydedilemedi: hesap veritabanı açık değil."));
    const QString password = Edit1->text();
    const QString repeated = Edit2->text();
    // If both edits are empty, the password is left alone. If only one is filled, the comparison
    // below fails: "abc" against "" gives the mismatch message.
    if (!password.isEmpty() || !repeated.isEmpty()) {
        if (password != repeated) {
            MessageBoxes::information(this, QStringLiteral("Girilen Şifreler Birbirleri İle Uyumsuz!"));
            m_database->ADOQuery1->open();
            return;
        }
        // The hash takes every character outside ASCII as "?": such a password would open the
        // account with any other letters in those places.
        const bool ascii = std::all_of(password.begin(), password.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (!ascii) {
            MessageBoxes::information(this, nonAsciiPasswordMessage());
            m_database->ADOQuery1->open();
            return;
        }
    }
    // Starting from the snapshot keeps the row's identity and loaded hash as the key of the
    // update. The disabled fields are never taken from their edits.
    AccountChanges changes = m_loadedRow;
    changes.address = cxTextEdit3->text();
    changes.telephone = cxTextEdit4->text();
    changes.director1 = cxTextEdit5->text();
    changes.director2 = cxTextEdit6->text();
    changes.director3 = cxTextEdit7->text();
    // Only a typed password sets passwordHash here; both edits are known to agree and to be ASCII
    // at this point.
    if (!password.isEmpty())
        changes.passwordHash = PasswordHash(password);

    // Throws, saying nothing was stored, unless exactly this centre's row was changed and
    // committed: "saved" would otherwise leave the centre printing old data.
    m_database->updateAccount(changes);
    // Recording the new hash lets a second Kaydet in the same tab find the row by the hash now
    // stored rather than the one it was loaded with.
    if (changes.passwordHash)
        m_loadedRow.loadedPasswordHash = *changes.passwordHash;
    MessageBoxes::information(this, QStringLiteral("Kullanıcı Ayarları Kayıt Edildi!"));
    // After a password change the account is loaded again by user name and the new hash; otherwise
    // it is reopened with its current credentials.
    if (changes.passwordHash)
        m_database->loadAccount(changes.userName, *changes.passwordHash);
    else
        m_database->reopenAccount();
    m_database->ADOQuery1->open();
}

QString AccountSettingsTab::nonAsciiPasswordMessage()
{
    return QStringLiteral("Şifre kaydedilmedi: şifrede yalnızca İngilizce harfler, rakamlar ve işaretler "
                          "kullanılabilir.\nŞ, Ğ, Ü, Ç, Ö, İ, ı gibi harfler şifrede \"?\" olarak saklanır; "
                          "\"şğüçöı\" ile \"??????\" aynı şifre sayılırdı.");
}
