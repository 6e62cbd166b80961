/*
 * Drives the login dialog TPassword_Form against real account databases from TestDatabase (an
 * SQLite file, or a PostgreSQL server when one is present) and against connection settings alone.
 * Each test builds a database with fixed accounts and opens an AccountDatabase on it. It shows the
 * form as a child of a plain QWidget used as the main window, fills JvEdit1 and JvEdit2, and
 * clicks JvBitBtn1 (Giriş) or JvBitBtn2 (Kapat). The outcome is then read from MessageBoxSpy, the
 * visibility of the form and the main window, OrvaApp's terminated flag and the account query.
 * init and cleanup reset the terminated flag and tear everything down, so no test sees another's
 * state.
 */
#include "AccountDatabase.h"
#include "Fonts.h"
#include "Frm_Password_Form.h"
#include "MessageBoxSpy.h"
#include "OrvaApp.h"
#include "PasswordHash.h"
#include "SvgPictures.h"
#include "TestDatabases.h"
#include "VisualStyle.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

namespace {

// Saves a screenshot as name-platform.png in ORVA_GRAB_DIR, so grabs taken under different Qt
// platform plugins do not overwrite each other. A failed save is recorded against the running test
// together with the path, and only this helper returns.
void saveGrab(QWidget &window, const QString &name)
{
    // mkpath also creates missing parent folders and succeeds when the folder already exists, so
    // repeated runs need no cleanup.
    QDir().mkpath(QStringLiteral(ORVA_GRAB_DIR));
    const QString path = QStringLiteral(ORVA_GRAB_DIR "/%1-%2.png").arg(name, QGuiApplication::platformName());
    QVERIFY2(window.grab().save(path), qPrintable(path));
}

} // namespace

class TestPasswordForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Opened on m_db's settings. The form is built on a reference to it, so cleanup resets it only
    // after the form is gone.
    std::unique_ptr<AccountDatabase> m_account;
    // Parent of each form. Its visibility is how the tests tell that a login got through.
    std::unique_ptr<QWidget> m_mainWindow;
    // A QPointer because the dialog deletes itself after a successful login or when the program
    // ends. The pointer then reads null instead of dangling, which several tests check.
    QPointer<TPassword_Form> m_form;

    // A database with the centre "merkez" (password "Parola_1") and O'Brien (password "it's").
    bool setUp(TestDatabase::Kind kind)
    {
        // create yields null when that kind of database can't be had, for example with no
        // PostgreSQL server. setUp then returns false and each caller decides whether to skip or
        // fail.
        m_db = TestDatabase::create(kind);
        if (!m_db)
            return false;
        m_db->addAccount(QStringLiteral("merkez"), QStringLiteral("Parola_1"), QStringLiteral("MERKEZ İLK YARDIM"),
                         QStringLiteral("Ayşe Yılmaz"));
        m_db->addAccount(QStringLiteral("O'Brien"), QStringLiteral("it's"), QStringLiteral("O'BRIEN EĞİTİM"),
                         QStringLiteral("Sean O'Brien"));
        // A non-ASCII user and password, used by the case where a different non-ASCII letter still
        // logs in.
        m_db->addAccount(QStringLiteral("şube"), QStringLiteral("şifre"), QStringLiteral("ŞUBE"), QStringLiteral("Ş"));
        // An account with empty user and password, so that empty fields log in to it instead of
        // being refused outright.
        m_db->addAccount(QString(), QString(), QStringLiteral("BOŞ HESAP"), QStringLiteral("Boş"));
        m_account = std::make_unique<AccountDatabase>(m_db->settings());
        // Opened before the form exists. A failed login must leave this initial statement in place
        // with no row, which giris checks.
        m_account->openWithInitialStatement();
        m_mainWindow = std::make_unique<QWidget>();
        m_form = new TPassword_Form(*m_account, m_mainWindow.get());
        m_form->show();
        // The result tells the caller whether the window was exposed. Focus and grab checks made
        // before exposure would see nothing.
        return QTest::qWaitForWindowExposed(m_form);
    }

    // Sets the texts directly, so no key events or focus changes are involved in filling the
    // fields.
    void type(const QString &user, const QString &password)
    {
        m_form->JvEdit1->setText(user);
        m_form->JvEdit2->setText(password);
    }

private Q_SLOTS:
    // Runs once for the whole run. Every geometry below is measured with the Tahoma 8 design font,
    // and the title set here is the caption that giris expects on error boxes.
    void initTestCase()
    {
        Fonts::registerWindowFonts();
        QApplication::setFont(Fonts::designFont(QStringLiteral("Tahoma"), 8));
        VisualStyle::apply(*qApp, QStringLiteral(ORVA_SOURCE_DIR "/app/style"));
        OrvaApp::setTitle(QStringLiteral("Orva Zidizi Yazdırma Programı V.:1.0"));
    }

    // Tests that end the program set the terminated flag, so it is cleared before each test as
    // well as after it.
    void init() { OrvaApp::clearTerminated(); }

    // Tears down in reverse order of setUp. Deleting through a null QPointer is a no-op when the
    // dialog already deleted itself.
    void cleanup()
    {
        delete m_form.data();
        m_mainWindow.reset();
        m_account.reset();
        m_db.reset();
        OrvaApp::clearTerminated();
    }

    void layoutFrameAndFocus()
    {
        QVERIFY(setUp(TestDatabase::Kind::Sqlite));
        // The form registers itself in the global Password_Form while it exists.
        QCOMPARE(Password_Form, m_form.data());
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Orva Bilişim"));
        QCOMPARE(m_form->size(), QSize(370, 197));
        QVERIFY(!(m_form->windowFlags() & Qt::WindowSystemMenuHint));
        QVERIFY(!(m_form->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(m_form->windowFlags() & Qt::WindowMinMaxButtonsHint));
        // Equal minimum and maximum sizes make the window non-resizable. Together with the missing
        // hints above, the window manager offers no way to close it.
        QCOMPARE(m_form->minimumSize(), m_form->maximumSize());

        QCOMPARE(m_form->JvPanel1->geometry(), QRect(0, 0, 49, 197));
        // Point (24, 100) lies in the middle of the 49 by 197 side panel, away from its edges.
        QCOMPARE(m_form->JvPanel1->grab().toImage().pixelColor(24, 100), QColor(0, 128, 128));
        QCOMPARE(m_form->JvLabel1->text(), QStringLiteral("Zidizi ve Sertifika Yazdırma Programı"));
        QCOMPARE(m_form->JvLabel1->font().pixelSize(), 13); // 10 pt at the design's 96 dpi
        QVERIFY(m_form->JvLabel1->font().bold());
        QCOMPARE(m_form->JvEdit1->geometry(), QRect(95, 19, 210, 21));
        QCOMPARE(m_form->JvEdit2->geometry(), QRect(95, 53, 210, 21));
        // The edit's local (95, 19) maps to (143, 51) on the form, so the container it sits in has
        // its origin at (48, 32).
        QCOMPARE(m_form->JvEdit1->mapTo(m_form, QPoint()), QPoint(48 + 95, 32 + 19));
        QCOMPARE(m_form->JvEdit2->echoMode(), QLineEdit::Password);
        // The mask character comes from the style hint, so the test pins the code point the style
        // returns instead of trusting the platform default.
        QCOMPARE(m_form->JvEdit2->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, m_form->JvEdit2),
                 0x25CF);
        QCOMPARE(m_form->JvBitBtn1->text(), QStringLiteral("Giriş"));
        QCOMPARE(m_form->JvBitBtn2->text(), QStringLiteral("Kapat"));
        QCOMPARE(m_form->JvBitBtn1->geometry(), QRect(168, 16, 137, 33));
        QCOMPARE(m_form->JvBitBtn2->geometry(), QRect(16, 16, 137, 33));
        QCOMPARE(m_form->JvBitBtn1->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!m_form->JvBitBtn1->icon().isNull());
        // Neither button is default or autoDefault, so Return in a field presses neither of them.
        // The Enter row of the key test relies on this.
        QVERIFY(!m_form->JvBitBtn1->isDefault() && !m_form->JvBitBtn1->autoDefault());
        QVERIFY(!m_form->JvBitBtn2->isDefault() && !m_form->JvBitBtn2->autoDefault());

        m_form->activateWindow();
        // Activation goes through the window manager and is asynchronous, hence QTRY.
        QTRY_COMPARE(QApplication::focusWidget(), m_form->JvEdit1);
        QCOMPARE(m_form->JvEdit1->nextInFocusChain(), m_form->JvEdit2);
        QWidget *next = m_form->JvEdit2;
        const QList<QWidget *> order = {m_form->JvBitBtn1, m_form->JvBitBtn2};
        // Walks the focus chain and skips widgets without TabFocus, such as labels and panels.
        // Only tab stops count, and they must be Giriş and then Kapat after the password field.
        for (QWidget *expected : order) {
            do
                next = next->nextInFocusChain();
            while (!(next->focusPolicy() & Qt::TabFocus));
            QCOMPARE(next, expected);
        }
        // A password is typed only so that the grab shows the masked characters.
        m_form->JvEdit2->setText(QStringLiteral("gizli"));
        saveGrab(*m_form, QStringLiteral("password_form"));
    }

    // The padlock and "SSL Güvenli Bağlantı" only for a server link that is encrypted with the
    // server's certificate verified; an open lock and a warning for a link that is not; neither
    // for the SQLite file, which is no link at all.
    void thePadlockShowsTheLinkInUse_data()
    {
        // Each row lists the connection, the picture expected next to the password field, and the
        // caption under it.
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("picture"); // empty: none shown
        QTest::addColumn<QString>("text");
        const QString padlock = QStringLiteral(":/account/images/padlock_ssl.svg");
        const QString open = QStringLiteral(":/account/images/padlock_open.svg");
        QTest::newRow("embedded SQLite") << "sqlite" << QString() << QString();
        QTest::newRow("PostgreSQL, verified") << "postgresql" << padlock << QStringLiteral("SSL Güvenli Bağlantı");
        QTest::newRow("PostgreSQL, Encryption=off") << "postgresql off" << open << QStringLiteral("Güvensiz Bağlantı");
        QTest::newRow("SQL Server, Encryption=request")
            << "sqlserver request" << open << QStringLiteral("Güvensiz Bağlantı");
    }
    void thePadlockShowsTheLinkInUse()
    {
        QFETCH(QString, database);
        QFETCH(QString, picture);
        QFETCH(QString, text);
        // Only plain SQLite and plain PostgreSQL need a live database. The rows that carry an
        // Encryption word are built from settings alone.
        if (database == QLatin1String("sqlite") || database == QLatin1String("postgresql")) {
            if (!setUp(database == QLatin1String("sqlite") ? TestDatabase::Kind::Sqlite
                                                           : TestDatabase::Kind::PostgreSql)) {
                // Where the environment demands a server, its absence is a failure; otherwise the
                // row is skipped.
                if (TestDatabase::serverRequired())
                    QFAIL(qPrintable(TestDatabase::skipReason()));
                QSKIP(qPrintable(TestDatabase::skipReason()));
            }
        } else {
            // Settings alone: a link turned off never reaches the suite's server, which lets in
            // TLS only.
            ConnectionSettings settings;
            // The prefix of the row's database string chooses the server kind.
            settings.server = database.startsWith(QLatin1String("sqlserver")) ? ConnectionSettings::Server::SqlServer
                                                                              : ConnectionSettings::Server::PostgreSql;
            settings.host = QStringLiteral("127.0.0.1");
            // section takes the word after the first blank. "postgresql off" gives "off" and
            // "sqlserver request" gives "request".
            settings.encryption = database.section(u' ', 1);
            m_account = std::make_unique<AccountDatabase>(settings);
            m_mainWindow = std::make_unique<QWidget>();
            m_form = new TPassword_Form(*m_account, m_mainWindow.get());
            m_form->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_form));
        }
        m_form->JvEdit1->setText(QStringLiteral("merkez"));
        // The grab is named after the data tag with blanks turned into underscores. For example,
        // "PostgreSQL, Encryption=off" becomes "password_form-PostgreSQL,_Encryption=off".
        saveGrab(*m_form,
                 QStringLiteral("password_form-") + QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'_'));
        if (picture.isEmpty()) {
            QVERIFY(!m_form->JvImage1->isVisible());
            QVERIFY(!m_form->JvLabel4->isVisible());
            return;
        }
        QVERIFY(m_form->JvImage1->isVisible());
        QVERIFY(m_form->JvLabel4->isVisible());
        QCOMPARE(m_form->JvImage1->geometry(), QRect(168, 76, 22, 23));
        // Both sides render the same SVG at 22 by 23, so any other picture or size breaks the
        // comparison.
        QCOMPARE(m_form->JvImage1->pixmap().toImage(), SvgPictures::pixmap(picture, QSize(22, 23)).toImage());
        QCOMPARE(m_form->JvLabel4->text(), text);
        // The caption's right edge is pinned at 302 whatever its length, so the text is laid out
        // to end there.
        QCOMPARE(m_form->JvLabel4->geometry().right() + 1, 302);
        QCOMPARE(m_form->JvLabel4->y(), 82);
        // For an open lock, the tooltip must name the Encryption value in use, for example
        // "Encryption=off".
        if (picture.endsWith(QLatin1String("padlock_open.svg")))
            QVERIFY2(m_form->JvLabel4->toolTip().contains(QStringLiteral("Encryption=") + database.section(u' ', 1)),
                     qPrintable(m_form->JvLabel4->toolTip()));
    }

    void giris_data()
    {
        QTest::addColumn<TestDatabase::Kind>("kind");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("centre"); // empty: the check fails
        // Every case runs on both database kinds, which gives 18 rows named like "sqlite: right".
        const struct
        {
            const char *name, *user, *password, *centre;
        } cases[] = {
            {"right", "merkez", "Parola_1", "MERKEZ İLK YARDIM"},
            {"leading blanks and a tab are trimmed for check and load", " \tmerkez", "Parola_1", "MERKEZ İLK YARDIM"},
            {"trailing blanks are trimmed", "merkez  ", "Parola_1", "MERKEZ İLK YARDIM"},
            {"apostrophes", "O'Brien", "it's", "O'BRIEN EĞİTİM"},
            {"letters outside ASCII hash as ?", "şube", "çifre", "ŞUBE"},
            {"empty user and password", "", "", "BOŞ HESAP"},
            {"wrong password", "merkez", "parola_1", ""},
            {"password blank counts", "merkez", "Parola_1 ", ""},
            {"injection", "merkez' OR '1'='1", "x' OR '1'='1", ""},
        };
        // An empty centre means the login must be refused. Otherwise it is the KURS_ADI the
        // logged-in row must carry. "password blank counts" shows that only the user name is
        // trimmed, and the non-ASCII case logs in because "şifre" and "çifre" both hash as
        // "?ifre".
        for (const auto kind : {TestDatabase::Kind::Sqlite, TestDatabase::Kind::PostgreSql}) {
            for (const auto &c : cases)
                QTest::addRow("%s: %s", kind == TestDatabase::Kind::Sqlite ? "sqlite" : "postgresql", c.name)
                    << kind << QString::fromUtf8(c.user) << QString::fromUtf8(c.password)
                    << QString::fromUtf8(c.centre);
        }
    }
    void giris()
    {
        QFETCH(TestDatabase::Kind, kind);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, centre);
        if (!setUp(kind)) {
            // Only PostgreSQL may be skipped, and only when no server is demanded. A missing
            // SQLite database always fails.
            if (kind == TestDatabase::Kind::PostgreSql && !TestDatabase::serverRequired())
                QSKIP(qPrintable(TestDatabase::skipReason()));
            QFAIL("no test database");
        }
        // A server connection first asks whether the server answers; this one does, on loopback.
        type(user, password);
        // The spy is created before the click, so the boxes raised while the click is handled are
        // captured.
        MessageBoxSpy spy;
        QTest::mouseClick(m_form->JvBitBtn1, Qt::LeftButton);
        if (centre.isEmpty()) {
            // A refused login shows exactly one box, whose caption is the title set in
            // initTestCase.
            QCOMPARE(spy.texts(), QStringList(QStringLiteral("Kullanıcı Adı, Şifre Hatalı!")));
            QCOMPARE(spy.boxes().first().caption, QStringLiteral("Orva Zidizi Yazdırma Programı V.:1.0"));
            QVERIFY(m_form && m_form->isVisible());
            // Both fields keep what was typed, so the operator can correct them.
            QCOMPARE(m_form->JvEdit1->text(), user);
            QCOMPARE(m_form->JvEdit2->text(), password);
            QVERIFY(!m_mainWindow->isVisible());
            // The main window's account query still holds the initial statement: no row.
            QCOMPARE(m_account->ADOQuery1->statement(), AccountDatabase::initialStatement());
            QCOMPARE(m_account->ADOQuery1->rowCount(), 0);
        } else {
            QVERIFY2(spy.boxes().isEmpty(), qPrintable(spy.texts().join(u'\n')));
            QCOMPARE(m_form->result(), int(QDialog::Accepted));
            // The dialog is gone only after the click returns, so the QPointer is polled until it
            // turns null.
            QTRY_VERIFY(m_form.isNull());
            QVERIFY(m_mainWindow->isVisible());
            QCOMPARE(m_account->ADOQuery1->rowCount(), 1);
            // The leading-tab case passes here only if the trimmed name was also used to load the
            // row.
            QCOMPARE(m_account->DataSource2->row().value(QStringLiteral("KURS_ADI")), centre);
            QCOMPARE(Password_Form, nullptr);
        }
    }

    void aServerThatDoesNotAnswerSendsNothingAndTheProgramEnds()
    {
        // A server nobody listens on: any statement would end in a connection error box.
        QTcpServer closed;
        // Listening on loopback yields a free port. Closing the server right after leaves nothing
        // listening there, so connecting is refused.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        ConnectionSettings settings;
        settings.server = ConnectionSettings::Server::PostgreSql;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = closed.serverPort();
        settings.database = QStringLiteral("yok");
        settings.user = QStringLiteral("kimse");
        closed.close();
        m_account = std::make_unique<AccountDatabase>(settings);
        m_mainWindow = std::make_unique<QWidget>();
        m_form = new TPassword_Form(*m_account, m_mainWindow.get());
        type(QStringLiteral("merkez"), QStringLiteral("Parola_1"));
        MessageBoxSpy spy;
        int result = -1;
        // Posted with a zero timer so that the click runs inside exec's own event loop.
        QTimer::singleShot(0, m_form, [this] { QTest::mouseClick(m_form->JvBitBtn1, Qt::LeftButton); });
        // exec shows the form, which was never shown before. It returns Rejected once the
        // unanswered check ends the program.
        result = m_form->exec();
        QCOMPARE(spy.texts(),
                 QStringList(QStringLiteral("İnternet Bağlantısı Yok.\nLütfen Kontrol Ederek Yeniden Deneyiniz!")));
        QVERIFY(OrvaApp::isTerminated());
        // The account never opens, so no statement is sent.
        QVERIFY(!m_account->isOpen());
        QVERIFY(!m_mainWindow->isVisible());
        QCOMPARE(result, int(QDialog::Rejected));
    }

    void theEmbeddedDatabaseNeedsNoNetwork()
    {
        QVERIFY(setUp(TestDatabase::Kind::Sqlite));
        type(QStringLiteral("merkez"), QStringLiteral("Parola_1"));
        MessageBoxSpy spy;
        QTest::mouseClick(m_form->JvBitBtn1, Qt::LeftButton);
        // No box at all: an SQLite file gets no reachability check.
        QVERIFY(spy.boxes().isEmpty());
        QVERIFY(m_mainWindow->isVisible());
        QVERIFY(!OrvaApp::isTerminated());
    }

    void kapatEndsTheProgram()
    {
        QVERIFY(setUp(TestDatabase::Kind::Sqlite));
        // Hidden first so that exec shows the form again as a modal dialog.
        m_form->hide();
        QTimer::singleShot(0, m_form, [this] { QTest::mouseClick(m_form->JvBitBtn2, Qt::LeftButton); });
        // Kapat ends exec, and with it the program, before any login.
        m_form->exec();
        QVERIFY(OrvaApp::isTerminated());
        QVERIFY(!m_mainWindow->isVisible());
    }

    void keysAndTheWindowManagerCannotCloseIt_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Each row is sent to both fields and to Giriş, and the test then closes the form itself.
        // Esc and the Alt+F4 variants must not reject the dialog, and Enter must not log in.
        QTest::newRow("Alt+F4") << int(Qt::Key_F4) << int(Qt::AltModifier);
        QTest::newRow("Ctrl+Alt+F4") << int(Qt::Key_F4) << int(Qt::AltModifier | Qt::ControlModifier);
        QTest::newRow("Shift+Alt+F4") << int(Qt::Key_F4) << int(Qt::AltModifier | Qt::ShiftModifier);
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
    }
    void keysAndTheWindowManagerCannotCloseIt()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QVERIFY(setUp(TestDatabase::Kind::Sqlite));
        type(QStringLiteral("merkez"), QStringLiteral("Parola_1"));
        MessageBoxSpy spy;
        bool stillOpen = false;
        QString userName;
        // Runs inside exec. Capturing by reference is sound because exec does not return before
        // this lambda has clicked Kapat.
        QTimer::singleShot(0, m_form, [&] {
            for (QWidget *target : {static_cast<QWidget *>(m_form->JvEdit1), static_cast<QWidget *>(m_form->JvEdit2),
                                    static_cast<QWidget *>(m_form->JvBitBtn1)}) {
                target->setFocus();
                QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            }
            // What the window manager does on Alt+F4.
            m_form->close();
            // Lets the events posted by the keys and by close() run before the state is read.
            QTest::qWait(50);
            stillOpen = m_form && m_form->isVisible();
            // The user name is still there, so no key cleared the fields or reset the form.
            userName = m_form->JvEdit1->text();
            QTest::mouseClick(m_form->JvBitBtn2, Qt::LeftButton);
        });
        m_form->exec();
        QVERIFY(stillOpen);
        QVERIFY(spy.boxes().isEmpty());
        QVERIFY(!m_mainWindow->isVisible());
        QCOMPARE(userName, QStringLiteral("merkez"));
        // exec() ends with the program; the dialog disposes of itself.
        QVERIFY(m_form.isNull());
    }

    void aServerThatWentAwayGivesAnErrorAndTheNextTryWorks()
    {
        if (!setUp(TestDatabase::Kind::PostgreSql)) {
            if (TestDatabase::serverRequired())
                QFAIL(qPrintable(TestDatabase::skipReason()));
            QSKIP(qPrintable(TestDatabase::skipReason()));
        }
        type(QStringLiteral("merkez"), QStringLiteral("Parola_1"));
        // The account's server session is cut while the form waits. The first click's check of the
        // server therefore fails with a critical box whose text contains "denetlenemedi".
        m_db->dropOtherConnections();
        MessageBoxSpy spy;
        QTest::mouseClick(m_form->JvBitBtn1, Qt::LeftButton);
        QCOMPARE(spy.boxes().size(), 1);
        QCOMPARE(spy.boxes().first().icon, QMessageBox::Critical);
        QVERIFY2(spy.texts().first().contains(QStringLiteral("denetlenemedi")), qPrintable(spy.texts().first()));
        QVERIFY(m_form && m_form->isVisible());
        QCOMPARE(m_form->JvEdit1->text(), QStringLiteral("merkez"));
        QVERIFY(!m_mainWindow->isVisible());

        // Cleared so that the second click is judged only on the boxes it raises itself.
        spy.clear();
        QTest::mouseClick(m_form->JvBitBtn1, Qt::LeftButton);
        QVERIFY2(spy.boxes().isEmpty(), qPrintable(spy.texts().join(u'\n')));
        QVERIFY(m_mainWindow->isVisible());
        // The retry reconnects and loads the merkez row, whose MESUL_MUDUR comes from setUp.
        QCOMPARE(m_account->DataSource2->row().value(QStringLiteral("MESUL_MUDUR")), QStringLiteral("Ayşe Yılmaz"));
    }
};

// QTEST_MAIN builds a QApplication, which the widgets need.
QTEST_MAIN(TestPasswordForm)
#include "tst_password_form.moc"
