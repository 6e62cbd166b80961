/*
 * Drives the account settings tab of the settings dialog against real SQLite and PostgreSQL
 * databases. Tests call setUp, directly or through ORVA_SET_UP, which creates a database holding
 * two centres, opens an AccountDatabase on it, logs into one centre and shows the dialog on its
 * second tab. cleanup destroys the dialog, the account and the database in that order. Edits are
 * typed through edit(), buttons are clicked with QTest, and MessageBoxSpy records each box shown,
 * so a test can compare the message with what the server row then holds. Data-driven tests run
 * once per database kind, and a PostgreSQL row skips or fails when no server is given.
 */
#include "AccountDatabase.h"
#include "AccountSettingsTab.h"
#include "Fonts.h"
#include "Frm_Ayarlar_Form.h"
#include "MessageBoxSpy.h"
#include "OrvaApp.h"
#include "PasswordHash.h"
#include "TestDatabases.h"
#include "VisualStyle.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Saves a screenshot named after NAME and the Qt platform into the grab folder, creating the
// folder first; a failed save fails the test.
void saveGrab(QWidget &window, const QString &name)
{
    QDir().mkpath(QStringLiteral(ORVA_GRAB_DIR));
    const QString path = QStringLiteral(ORVA_GRAB_DIR "/%1-%2.png").arg(name, QGuiApplication::platformName());
    QVERIFY2(window.grab().save(path), qPrintable(path));
}

// The exact messages shown on a save and on unequal passwords; tests compare whole strings, so any
// change of wording breaks them.
const QString saved = QStringLiteral("Kullanıcı Ayarları Kayıt Edildi!");
const QString mismatch = QStringLiteral("Girilen Şifreler Birbirleri İle Uyumsuz!");

} // namespace

class TestAccountTab : public QObject
{
    Q_OBJECT

    QTemporaryDir m_programFolder;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<AccountDatabase> m_account;
    // A QPointer, because Kapat closes the dialog and it deletes itself; cleanup's delete of the
    // null pointer then does nothing.
    QPointer<TAyarlar_Form> m_dialog;
    AccountSettingsTab *tab() const { return m_dialog->TabSheet2; }

    // The centre O'Brien, password "eski", logged in; IL_SAG_MUD3 is NULL on the server.
    bool setUp(TestDatabase::Kind kind, bool logIn = true)
    {
        // Returns false only when create gives null, that is, a PostgreSQL row with no server. The
        // second centre is there to show that a save touches only the logged-in row.
        m_db = TestDatabase::create(kind);
        if (!m_db)
            return false;
        m_db->addAccount(QStringLiteral("O'Brien"), QStringLiteral("eski"), QStringLiteral("O'BRIEN İLK YARDIM"),
                         QStringLiteral("Sean O'Brien"), QStringLiteral("Eski Adres"));
        m_db->addAccount(QStringLiteral("komşu"), QStringLiteral("komşu"), QStringLiteral("KOMŞU"),
                         QStringLiteral("K"));
        // Sets IL_SAG_MUD3 to NULL in both rows, so tests see how a NULL column is shown and
        // saved.
        m_db->exec(QStringLiteral("UPDATE KIMLIK_LISANS SET IL_SAG_MUD3 = NULL"));
        m_account = std::make_unique<AccountDatabase>(m_db->settings());
        m_account->openWithInitialStatement();
        if (logIn)
            m_account->loadAccount(QStringLiteral("O'Brien"), PasswordHash(QStringLiteral("eski")));
        openDialog();
        return true;
    }

    void openDialog()
    {
        // A QVERIFY failing in this helper returns only from the helper, not from the calling
        // test.
        m_dialog = new TAyarlar_Form(nullptr, m_account.get());
        m_dialog->show();
        m_dialog->PageControl1->setCurrentWidget(m_dialog->TabSheet2);
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
    }

    void edit(QLineEdit *edit, const QString &text)
    {
        // Select-all and Delete clear the edit through key events, as a user would.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // QTest types ASCII only; other letters go in as an input method would put them.
        bool ascii = true;
        for (const QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(edit, text);
        else
            edit->insert(text);
        // Fails here if the edit did not end up holding exactly TEXT.
        QCOMPARE(edit->text(), text);
    }

// Same skip-or-fail rule as the header's fetch macro, but through setUp, so the account and the
// dialog are ready afterwards.
#define ORVA_SET_UP(kind)                                                                                              \
    if (!setUp(kind)) {                                                                                                \
        if (TestDatabase::serverRequired())                                                                            \
            QFAIL(qPrintable(TestDatabase::skipReason()));                                                             \
        QSKIP(qPrintable(TestDatabase::skipReason()));                                                                 \
    }

private Q_SLOTS:
    // Runs once; the caption that saveWithoutPassword expects on the message box is the title set
    // here.
    void initTestCase()
    {
        Fonts::registerWindowFonts();
        QApplication::setFont(Fonts::designFont(QStringLiteral("Tahoma"), 8));
        VisualStyle::apply(*qApp, QStringLiteral(ORVA_SOURCE_DIR "/app/style"));
        OrvaApp::setTitle(QStringLiteral("Orva Zidizi Yazdırma Programı V.:1.0"));
        OrvaApp::setProgramFolder(m_programFolder.path());
    }

    // The dialog uses the AccountDatabase, which was opened from the test database's settings, so
    // they are released dialog first, database last.
    void cleanup()
    {
        delete m_dialog.data();
        m_account.reset();
        m_db.reset();
    }

    void showsTheAccountRow()
    {
        ORVA_SET_UP(TestDatabase::Kind::Sqlite);
        QCOMPARE(m_dialog->PageControl1->tabText(1), QStringLiteral("Kullanıcı Ayarları"));
        QCOMPARE(tab()->objectName(), QStringLiteral("TabSheet2"));
        QVERIFY(tab()->font().bold());

        // Centre name, manager and user name are read-only; both password edits start empty.
        const struct
        {
            QLineEdit *edit;
            QRect geometry;
            bool enabled;
            QString text;
        } edits[] = {
            {tab()->cxTextEdit1, QRect(176, 31, 353, 21), false, QStringLiteral("O'BRIEN İLK YARDIM")},
            {tab()->cxTextEdit2, QRect(176, 58, 353, 21), false, QStringLiteral("Sean O'Brien")},
            {tab()->cxTextEdit3, QRect(176, 85, 353, 21), true, QStringLiteral("Eski Adres")},
            {tab()->cxTextEdit4, QRect(176, 112, 153, 21), true, QStringLiteral("0312 111 22 33")},
            {tab()->cxTextEdit5, QRect(176, 139, 153, 21), true, QStringLiteral("Dr. Ali Veli")},
            {tab()->cxTextEdit6, QRect(176, 166, 153, 21), true, QStringLiteral("İl Sağlık Müdürü")},
            {tab()->cxTextEdit7, QRect(176, 193, 153, 21), true, QString()}, // NULL on the server
            {tab()->cxTextEdit8, QRect(176, 219, 153, 21), false, QStringLiteral("O'Brien")},
            {tab()->Edit1, QRect(176, 246, 121, 21), true, QString()},
            {tab()->Edit2, QRect(176, 273, 153, 21), true, QString()},
        };
        for (const auto &e : edits) {
            QCOMPARE(e.edit->geometry(), e.geometry);
            QCOMPARE(e.edit->isEnabled(), e.enabled);
            QCOMPARE(e.edit->text(), e.text);
            // 32767 is QLineEdit's default maximum length.
            QCOMPARE(e.edit->maxLength(), 32767); // no limit of its own
        }
        for (QLineEdit *password : {tab()->Edit1, tab()->Edit2}) {
            QCOMPARE(password->echoMode(), QLineEdit::Password);
            // The mask character comes from the style hint, and it must be '*'.
            QCOMPARE(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password), int(u'*'));
        }

        QStringList captions;
        // findChildren keeps the tab's creation order, so the caption list also checks the order
        // in which the labels are made.
        const QList<QLabel *> labels = tab()->findChildren<QLabel *>();
        for (const QLabel *label : labels) {
            if (label->objectName().startsWith(QLatin1String("cxLabel"))) {
                QCOMPARE(label->x(), 32);
                QCOMPARE(label->font().pixelSize(), 13);
                QVERIFY(label->font().bold());
                captions.append(label->text());
            }
        }
        QCOMPARE(captions,
                 (QStringList {QStringLiteral("Eğitim Merkezi Adı :"), QStringLiteral("Mesul Müdür :"),
                               QStringLiteral("Adres :"), QStringLiteral("Telefon Numarası :"),
                               QStringLiteral("İl Sağlık Müdürü :"), QStringLiteral("İl Sağ. Müd. 2. Satır :"),
                               QStringLiteral("İl Sağ. Müd. 3. Satır :"), QStringLiteral("Kullanıcı Adı :"),
                               QStringLiteral("Kullanıcı Şifresi :"), QStringLiteral("Şifre Tekrarı :")}));
        auto *note = tab()->findChild<QLabel *>(QStringLiteral("NoteLabel1"));
        QCOMPARE(note->text(), QStringLiteral("Açıklama : "));
        QCOMPARE(note->pos(), QPoint(360, 115));
        QVERIFY(note->font().bold());
        auto *last = tab()->findChild<QLabel *>(QStringLiteral("NoteLabel5"));
        QCOMPARE(last->text(), QStringLiteral("Tarafımızdan Değiştirilebilmektedir."));
        QCOMPARE(last->pos(), QPoint(360, 196));
        QVERIFY(!last->font().bold());

        QCOMPARE(tab()->Image3->geometry(), QRect(303, 240, 26, 27));
        QCOMPARE(tab()->Image3->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(tab()->Image1->geometry(), QRect(32, 305, 105, 90));
        QVERIFY(!tab()->Image1->pixmap().isNull());
        QCOMPARE(tab()->Button1->geometry(), QRect(176, 328, 153, 41));
        QCOMPARE(tab()->Button1->text(), QStringLiteral("Kaydet"));
        QCOMPARE(tab()->Button2->geometry(), QRect(360, 328, 153, 41));
        QCOMPARE(tab()->Button2->text(), QStringLiteral("Kapat"));
        QVERIFY(!tab()->Button1->autoDefault() && !tab()->Button2->autoDefault());

        // Tab order: Kaydet, Kapat, then the edits the operator may change, top to bottom.
        QWidget *current = tab()->Button1;
        const QList<QWidget *> order = {tab()->Button2,     tab()->cxTextEdit3, tab()->cxTextEdit4, tab()->cxTextEdit5,
                                        tab()->cxTextEdit6, tab()->cxTextEdit7, tab()->Edit1,       tab()->Edit2};
        // Walks the focus chain, passing over widgets without Tab focus, disabled ones and any
        // outside the tab, so the read-only edits and the labels drop out.
        for (QWidget *expected : order) {
            do
                current = current->nextInFocusChain();
            while (!(current->focusPolicy() & Qt::TabFocus) || !current->isEnabled() || !tab()->isAncestorOf(current));
            QCOMPARE(current, expected);
        }

        tab()->Edit1->setText(QStringLiteral("yeni"));
        tab()->Edit2->setText(QStringLiteral("yeni"));
        // The password edits are filled so the screenshot shows masked text.
        saveGrab(*m_dialog, QStringLiteral("account_tab"));
    }

    void theEyeShowsOnlyTheNewPassword()
    {
        ORVA_SET_UP(TestDatabase::Kind::Sqlite);
        // Image3 toggles only Edit1; Edit2 stays masked both times.
        QTest::mouseClick(tab()->Image3, Qt::LeftButton);
        QCOMPARE(tab()->Edit1->echoMode(), QLineEdit::Normal);
        QCOMPARE(tab()->Edit2->echoMode(), QLineEdit::Password);
        QTest::mouseClick(tab()->Image3, Qt::LeftButton);
        QCOMPARE(tab()->Edit1->echoMode(), QLineEdit::Password);
        QCOMPARE(tab()->Edit2->echoMode(), QLineEdit::Password);
    }

    void saveWithoutPassword_data()
    {
        addDatabaseRows();
    }
    void saveWithoutPassword()
    {
        QFETCH(TestDatabase::Kind, kind);
        ORVA_SET_UP(kind);
        // Blanks at both ends, quotes, a semicolon and "--" check that the text is sent as data
        // and stored unchanged.
        edit(tab()->cxTextEdit3, QStringLiteral("  Gül Sok. 'A' Blok; -- "));
        edit(tab()->cxTextEdit4, QStringLiteral("0312 999 88 77"));
        edit(tab()->cxTextEdit5, QStringLiteral("Dr. O'Neil"));
        MessageBoxSpy spy;
        QTest::mouseClick(tab()->Button1, Qt::LeftButton);
        QCOMPARE(spy.texts(), QStringList(saved));
        // The caption comes from the title set in initTestCase.
        QCOMPARE(spy.boxes().first().caption, QStringLiteral("Orva Zidizi Yazdırma Programı V.:1.0"));
        // Stored as shown, untrimmed; the NULL line becomes empty text; the password stays.
        QCOMPARE(m_db->column(QStringLiteral("O'Brien"), QStringLiteral("ADRES")),
                 QStringLiteral("  Gül Sok. 'A' Blok; -- "));
        QCOMPARE(m_db->column(QStringLiteral("O'Brien"), QStringLiteral("TELEFON")), QStringLiteral("0312 999 88 77"));
        QCOMPARE(m_db->column(QStringLiteral("O'Brien"), QStringLiteral("IL_SAG_MUD1")), QStringLiteral("Dr. O'Neil"));
        QVERIFY(!m_db->columnIsNull(QStringLiteral("O'Brien"), QStringLiteral("IL_SAG_MUD3")));
        QCOMPARE(m_db->column(QStringLiteral("O'Brien"), QStringLiteral("PASS")), PasswordHash(QStringLiteral("eski")));
        // The other centre's row is left untouched.
        QCOMPARE(m_db->column(QStringLiteral("komşu"), QStringLiteral("ADRES")), QString());
        // The account was reopened and shows what was saved.
        QVERIFY(m_account->ADOQuery1->isOpen());
        QCOMPARE(m_account->DataSource2->row().value(QStringLiteral("ADRES")),
                 QStringLiteral("  Gül Sok. 'A' Blok; -- "));
        // A save leaves the dialog open.
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(tab()->cxTextEdit3->text(), QStringLiteral("  Gül Sok. 'A' Blok; -- "));
    }

    void mismatchedPasswordsSendNothing_data()
    {
        // Per kind, four pairs that differ only by one empty edit, by letter case or by a trailing
        // blank, so the comparison must be exact.
        QTest::addColumn<TestDatabase::Kind>("kind");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        for (const auto kind : {TestDatabase::Kind::Sqlite, TestDatabase::Kind::PostgreSql}) {
            const char *k = kind == TestDatabase::Kind::Sqlite ? "sqlite" : "postgresql";
            QTest::addRow("%s: only the first", k) << kind << QStringLiteral("yeni") << QString();
            QTest::addRow("%s: only the repeat", k) << kind << QString() << QStringLiteral("yeni");
            QTest::addRow("%s: letter case", k) << kind << QStringLiteral("Yeni") << QStringLiteral("yeni");
            QTest::addRow("%s: trailing blank", k) << kind << QStringLiteral("yeni ") << QStringLiteral("yeni");
        }
    }
    void mismatchedPasswordsSendNothing()
    {
        QFETCH(TestDatabase::Kind, kind);
        QFETCH(QString, first);
        QFETCH(QString, second);
        ORVA_SET_UP(kind);
        edit(tab()->cxTextEdit3, QStringLiteral("Yeni Adres"));
        edit(tab()->Edit1, first);
        edit(tab()->Edit2, second);
        MessageBoxSpy spy;
        QTest::mouseClick(tab()->Button1, Qt::LeftButton);
        // Only the mismatch box appears; neither the address nor the password is written, and
        // every edit keeps what was typed.
        QCOMPARE(spy.texts(), QStringList(mismatch));
        QCOMPARE(m_db->column(QStringLiteral("O'Brien"), QStringLiteral("ADRES")), QStringLiteral("Eski Adres"));
        QCOMPARE(m_db->column(QStringLiteral("O'Brien"), QStringLiteral("PASS")), PasswordHash(QStringLiteral("eski")));
        QCOMPARE(tab()->Edit1->text(), first);
        QCOMPARE(tab()->Edit2->text(), second);
        QCOMPARE(tab()->cxTextEdit3->text(), QStringLiteral("Yeni Adres"));
    }

    void newPasswordIsStoredAndTheAccountFollowsIt_data()
    {
        addDatabaseRows();
    }
    void newPasswordIsStoredAndTheAccountFollowsIt()
    {
        QFETCH(TestDatabase::Kind, kind);
        ORVA_SET_UP(kind);
        // Blanks at both ends and a quote: the password is hashed as typed, untrimmed.
        const QString password = QStringLiteral(" Yeni'Sifre ");
        edit(tab()->Edit1, password);
        edit(tab()->Edit2, password);
        MessageBoxSpy spy;
        QTest::mouseClick(tab()->Button1, Qt::LeftButton);
        QCOMPARE(spy.texts(), QStringList(saved));
        QCOMPARE(m_db->column(QStringLiteral("O'Brien"), QStringLiteral("PASS")), PasswordHash(password));
        QCOMPARE(m_db->column(QStringLiteral("komşu"), QStringLiteral("PASS")), PasswordHash(QStringLiteral("komşu")));
        // Loaded with the new hash: the main window keeps showing the centre.
        QCOMPARE(m_account->ADOQuery1->boundValues().value(1).toString(), PasswordHash(password));
        QCOMPARE(m_account->DataSource2->row().value(QStringLiteral("KURS_ADI")), QStringLiteral("O'BRIEN İLK YARDIM"));
        QCOMPARE(tab()->Edit1->text(), password);

        // A second save with the same edits stores the same hash again.
        spy.clear();
        // The second press checks that the account, reloaded with the new hash, can still save.
        QTest::mouseClick(tab()->Button1, Qt::LeftButton);
        QCOMPARE(spy.texts(), QStringList(saved));
        QCOMPARE(m_db->column(QStringLiteral("O'Brien"), QStringLiteral("PASS")), PasswordHash(password));
        QCOMPARE(m_account->DataSource2->row().value(QStringLiteral("KURS_ADI")), QStringLiteral("O'BRIEN İLK YARDIM"));
    }

    // An empty account row (a login whose load found nothing) matches no row on the server:
    // that is an error, not "saved".
    void savingAnEmptyAccountIsAnError_data()
    {
        addDatabaseRows();
    }
    void savingAnEmptyAccountIsAnError()
    {
        QFETCH(TestDatabase::Kind, kind);
        // Sets up without logging in, so the load below is the only one.
        if (!setUp(kind, false)) {
            if (TestDatabase::serverRequired())
                QFAIL(qPrintable(TestDatabase::skipReason()));
            QSKIP(qPrintable(TestDatabase::skipReason()));
        }
        // The dialog is deleted and reopened so that it shows the account as left by the load
        // below.
        delete m_dialog.data();
        // The leading blank makes the user name match no row, so the account stays empty.
        m_account->loadAccount(QStringLiteral(" O'Brien"), PasswordHash(QStringLiteral("eski")));
        openDialog();
        QCOMPARE(tab()->cxTextEdit8->text(), QString());
        edit(tab()->cxTextEdit3, QStringLiteral("Yeni Adres"));
        MessageBoxSpy spy;
        QTest::mouseClick(tab()->Button1, Qt::LeftButton);
        QCOMPARE(spy.boxes().size(), 1);
        QCOMPARE(spy.boxes().first().icon, QMessageBox::Critical);
        // Checked by one word of the message rather than by its whole text.
        QVERIFY2(spy.texts().first().contains(QStringLiteral("kaydedilemedi")), qPrintable(spy.texts().first()));
        QCOMPARE(m_db->column(QStringLiteral("O'Brien"), QStringLiteral("ADRES")), QStringLiteral("Eski Adres"));
        QCOMPARE(tab()->cxTextEdit3->text(), QStringLiteral("Yeni Adres"));
    }

    // The hash takes every character outside ASCII as "?", so such a password is refused before
    // anything is sent; every ASCII character is taken as it is.
    void onlyAsciiPasswordsAreStored_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("stored");
        // Each refused row has at least one UTF-16 unit at or above 0x80; the character beyond 16
        // bits arrives as a surrogate pair, and both halves count.
        QTest::newRow("Turkish letters") << QStringLiteral("şğüçöı") << false;
        QTest::newRow("one dotted capital I among ASCII") << QStringLiteral("Parola_İ1") << false;
        QTest::newRow("an accented Latin letter") << QStringLiteral("café") << false;
        QTest::newRow("a character beyond 16 bits") << QStringLiteral("sifre\U0001F511") << false;
        QTest::newRow("a no-break space") << QStringLiteral("a\u00A0b") << false;
        // One row covering the space, digits, the letters at both ends of each case and every
        // punctuation sign.
        QTest::newRow("every printable ASCII sign")
            << QStringLiteral(" !\"#$%&'()*+,-./09:;<=>?@AZ[\\]^_`az{|}~") << true;
    }
    void onlyAsciiPasswordsAreStored()
    {
        QFETCH(QString, password);
        QFETCH(bool, stored);
        ORVA_SET_UP(TestDatabase::Kind::Sqlite);
        edit(tab()->cxTextEdit3, QStringLiteral("Yeni Adres"));
        edit(tab()->Edit1, password);
        edit(tab()->Edit2, password);
        MessageBoxSpy spy;
        QTest::mouseClick(tab()->Button1, Qt::LeftButton);
        if (stored) {
            QCOMPARE(spy.texts(), QStringList(saved));
            QCOMPARE(m_db->column(QStringLiteral("O'Brien"), QStringLiteral("PASS")), PasswordHash(password));
            return;
        }
        // The refusal message must quote şğüçöı, whichever password was typed.
        QCOMPARE(spy.texts(), QStringList(AccountSettingsTab::nonAsciiPasswordMessage()));
        QVERIFY(spy.texts().first().contains(QStringLiteral("şğüçöı")));
        // A refused password means neither the password nor the address is written.
        QCOMPARE(m_db->column(QStringLiteral("O'Brien"), QStringLiteral("PASS")), PasswordHash(QStringLiteral("eski")));
        QCOMPARE(m_db->column(QStringLiteral("O'Brien"), QStringLiteral("ADRES")), QStringLiteral("Eski Adres"));
        QCOMPARE(tab()->Edit1->text(), password);
        QCOMPARE(tab()->cxTextEdit3->text(), QStringLiteral("Yeni Adres"));
    }

    // Two centres of one user name on a table without a unique constraint: the tab saves the
    // row it was loaded from; and when that row's password was changed elsewhere since, it
    // stores nothing and says so instead of "saved".
    void theTabSavesTheRowItWasLoadedFrom_data()
    {
        QTest::addColumn<TestDatabase::Kind>("kind");
        QTest::addColumn<bool>("changedElsewhere");
        for (const auto kind : {TestDatabase::Kind::Sqlite, TestDatabase::Kind::PostgreSql}) {
            const char *k = kind == TestDatabase::Kind::Sqlite ? "sqlite" : "postgresql";
            QTest::addRow("%s: another centre of the user name", k) << kind << false;
            QTest::addRow("%s: the password changed elsewhere", k) << kind << true;
        }
    }
    void theTabSavesTheRowItWasLoadedFrom()
    {
        QFETCH(TestDatabase::Kind, kind);
        QFETCH(bool, changedElsewhere);
        // Built by hand rather than through setUp, because the table must be rebuilt before any
        // row is added.
        m_db = TestDatabase::create(kind);
        if (!m_db) {
            if (TestDatabase::serverRequired())
                QFAIL(qPrintable(TestDatabase::skipReason()));
            QSKIP(qPrintable(TestDatabase::skipReason()));
        }
        // Without a unique USER_NAME, both centres below can share one user name.
        m_db->recreateTableAsOlderServersHaveIt();
        m_db->addAccount(QStringLiteral("ortak"), QStringLiteral("birinci"), QStringLiteral("BİRİNCİ"),
                         QStringLiteral("A"), QStringLiteral("Birinci Adres"));
        m_db->addAccount(QStringLiteral("ortak"), QStringLiteral("ikinci"), QStringLiteral("İKİNCİ"),
                         QStringLiteral("B"), QStringLiteral("İkinci Adres"));
        m_account = std::make_unique<AccountDatabase>(m_db->settings());
        m_account->openWithInitialStatement();
        // The second centre's password selects its row of the two.
        m_account->loadAccount(QStringLiteral("ortak"), PasswordHash(QStringLiteral("ikinci")));
        openDialog();
        QCOMPARE(tab()->cxTextEdit1->text(), QStringLiteral("İKİNCİ"));
        // Changes the loaded row's hash after the load, from outside the program.
        if (changedElsewhere)
            m_db->exec(QStringLiteral("UPDATE KIMLIK_LISANS SET PASS = ? WHERE KURS_ADI = ?"),
                       {PasswordHash(QStringLiteral("başka")), QStringLiteral("İKİNCİ")});
        edit(tab()->cxTextEdit3, QStringLiteral("Yeni Adres"));
        edit(tab()->Edit1, QStringLiteral("yeni"));
        edit(tab()->Edit2, QStringLiteral("yeni"));
        MessageBoxSpy spy;
        QTest::mouseClick(tab()->Button1, Qt::LeftButton);

        // Reads the whole table, sorted by centre name, as "centre|address|hash", so one
        // comparison covers both rows.
        QSqlQuery rows(m_db->admin());
        QVERIFY(rows.exec(QStringLiteral("SELECT KURS_ADI, ADRES, PASS FROM KIMLIK_LISANS ORDER BY KURS_ADI")));
        QStringList table;
        while (rows.next())
            table << rows.value(0).toString() + u'|' + rows.value(1).toString() + u'|' + rows.value(2).toString();
        // The first centre's row must be unchanged in both cases.
        const QString first = QStringLiteral("BİRİNCİ|Birinci Adres|") + PasswordHash(QStringLiteral("birinci"));
        if (changedElsewhere) {
            QCOMPARE(spy.boxes().size(), 1);
            QCOMPARE(spy.boxes().first().icon, QMessageBox::Critical);
            QVERIFY2(spy.texts().first().contains(QStringLiteral("hiçbir değişiklik yapılmadı")),
                     qPrintable(spy.texts().first()));
            // Nothing written: the second row keeps its address and the hash set elsewhere.
            QCOMPARE(
                table,
                QStringList({first, QStringLiteral("İKİNCİ|İkinci Adres|") + PasswordHash(QStringLiteral("başka"))}));
        } else {
            QCOMPARE(spy.texts(), QStringList(saved));
            // Only the loaded row gets the new address and hash.
            QCOMPARE(table,
                     QStringList({first, QStringLiteral("İKİNCİ|Yeni Adres|") + PasswordHash(QStringLiteral("yeni"))}));
        }
    }

    void aServerThatWentAwayAfterTheLoginLosesNothing()
    {
        // PostgreSQL only, since dropOtherConnections does nothing for SQLite.
        ORVA_SET_UP(TestDatabase::Kind::PostgreSql);
        edit(tab()->cxTextEdit3, QStringLiteral("Yeni Adres"));
        edit(tab()->Edit1, QStringLiteral("yeni"));
        edit(tab()->Edit2, QStringLiteral("yeni"));
        // Ends the program's session after the edits, so the save meets a broken link.
        m_db->dropOtherConnections();
        MessageBoxSpy spy;
        QTest::mouseClick(tab()->Button1, Qt::LeftButton);
        QCOMPARE(spy.boxes().size(), 1);
        QCOMPARE(spy.boxes().first().icon, QMessageBox::Critical);
        QVERIFY(!spy.texts().contains(saved));
        QVERIFY2(spy.texts().first().startsWith(QStringLiteral("Kullanıcı ayarları kaydedilemedi.")),
                 qPrintable(spy.texts().first()));
        // Nothing lost: the edits, the account row, the server's row.
        QCOMPARE(tab()->cxTextEdit3->text(), QStringLiteral("Yeni Adres"));
        QCOMPARE(tab()->Edit1->text(), QStringLiteral("yeni"));
        QCOMPARE(m_account->DataSource2->row().value(QStringLiteral("KURS_ADI")), QStringLiteral("O'BRIEN İLK YARDIM"));
        QCOMPARE(m_db->column(QStringLiteral("O'Brien"), QStringLiteral("PASS")), PasswordHash(QStringLiteral("eski")));

        // The server is back: the same press stores it.
        spy.clear();
        // Same edits, same click: this time the save must succeed and store both the address and
        // the new hash.
        QTest::mouseClick(tab()->Button1, Qt::LeftButton);
        QCOMPARE(spy.texts(), QStringList(saved));
        QCOMPARE(m_db->column(QStringLiteral("O'Brien"), QStringLiteral("ADRES")), QStringLiteral("Yeni Adres"));
        QCOMPARE(m_db->column(QStringLiteral("O'Brien"), QStringLiteral("PASS")), PasswordHash(QStringLiteral("yeni")));
    }

    void kapatClosesTheDialog()
    {
        ORVA_SET_UP(TestDatabase::Kind::Sqlite);
        QTest::mouseClick(tab()->Button2, Qt::LeftButton);
        // QTRY_VERIFY polls until the QPointer clears, since the deletion need not happen within
        // the click.
        QTRY_VERIFY(m_dialog.isNull());
        // The dialog's global pointer is cleared along with it.
        QCOMPARE(Ayarlar_Form, nullptr);
    }
};

// QTEST_MAIN builds the application object that the widget tests run in.
QTEST_MAIN(TestAccountTab)
#include "tst_account_tab.moc"
