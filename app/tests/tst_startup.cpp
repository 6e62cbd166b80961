/*
 * Tests the start-up sequence end to end, from the style sheet and the database through the login
 * dialog to the main window. StartupSequence::run blocks while the login dialog is shown modally,
 * so each test first calls whenLoginShows (or logInAs), which types into the dialog and clicks its
 * buttons from the event loop. A test then checks the exit code, the message boxes that
 * MessageBoxSpy recorded, and the Ana_Form and Password_Form globals. init and cleanup reset the
 * application state that start-up changes (the terminated flag, the application style sheet and
 * the program folder), so no test sees what an earlier one left behind.
 */
#include "AccountDatabase.h"
#include "ConnectionSettings.h"
#include "Frm_Ana_Form.h"
#include "Frm_Password_Form.h"
#include "MessageBoxSpy.h"
#include "OrvaApp.h"
#include "OrvaError.h"
#include "PasswordHash.h"
#include "ReportDataset.h"
#include "StartupSequence.h"
#include "VisualStyle.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs ACTION on the login dialog once it is shown modally.
void whenLoginShows(const std::function<void(TPassword_Form *)> &action)
{
    // Parented to qApp so the timer outlives this function; it polls every 20 ms because run() is
    // blocked in the dialog's modal loop, and only the event loop can reach the dialog.
    auto *timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        // The active modal widget may be some other window, or the dialog may not be shown yet;
        // either way this tick does nothing and the next one tries again.
        auto *dialog = qobject_cast<TPassword_Form *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // The timer is stopped before the action so the action runs once, even if its clicks spin
        // a nested event loop; deleteLater is used because this lambda runs inside the timer's own
        // timeout.
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}

// Logs in with the given user name and password; SEEN, when given, receives the dialog so the
// caller can check later that it was destroyed.
void logInAs(const QString &user, const QString &password, QPointer<TPassword_Form> *seen = nullptr)
{
    whenLoginShows([=](TPassword_Form *dialog) {
        if (seen)
            *seen = dialog;
        dialog->JvEdit1->setText(user);
        dialog->JvEdit2->setText(password);
        QTest::mouseClick(dialog->JvBitBtn1, Qt::LeftButton);
    });
}

// Puts the style file from the source tree into the test's program folder; returns false if the
// copy fails.
bool copyStyle(const QTemporaryDir &folder)
{
    return QFile::copy(QStringLiteral(ORVA_SOURCE_DIR "/app/style/") + VisualStyle::fileName(),
                       folder.filePath(VisualStyle::fileName()));
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The application style sheet is cleared so the style-sheet checks only see what this test's
    // start-up loaded.
    void init()
    {
        OrvaApp::clearTerminated();
        qApp->setStyleSheet(QString());
    }

    void cleanup() { OrvaApp::setProgramFolder(QString()); }

    void startsWithTheStyleAndTheDemoAccountLogsIn()
    {
        QTemporaryDir folder;
        QVERIFY(copyStyle(folder));
        OrvaApp::setProgramFolder(folder.path());
        MessageBoxSpy spy;
        StartupSequence startup(folder.path());
        bool mainWindowHiddenDuringLogin = false;
        QPointer<TPassword_Form> seen;
        // Must be set up before run(), which does not return until the dialog is closed.
        whenLoginShows([&](TPassword_Form *dialog) {
            seen = dialog;
            // The main window already exists while the login is on screen but must not be visible
            // yet.
            mainWindowHiddenDuringLogin = Ana_Form && !Ana_Form->isVisible();
            dialog->JvEdit1->setText(AccountDatabase::demoUserName());
            dialog->JvEdit2->setText(AccountDatabase::demoPassword());
            QTest::mouseClick(dialog->JvBitBtn1, Qt::LeftButton);
        });
        QVERIFY(startup.run(*qApp));
        QVERIFY2(spy.boxes().isEmpty(), qPrintable(spy.texts().join(u'\n')));
        QVERIFY(mainWindowHiddenDuringLogin);
        // The dialog is gone once start-up is done.
        QVERIFY(seen.isNull());
        QCOMPARE(Password_Form, nullptr);
        QVERIFY(qApp->styleSheet().contains(QLatin1String("QToolButton")));
        QCOMPARE(OrvaApp::title(), QStringLiteral("Orva Zidizi Yazdırma Programı V.:1.0"));
        QVERIFY(startup.mainWindow());
        QCOMPARE(Ana_Form, startup.mainWindow());
        QVERIFY(startup.mainWindow()->isVisible());
        QCOMPARE(QApplication::font().family(), QStringLiteral("Tahoma"));
        // The embedded database was made in the program folder, and the window shows its centre.
        QVERIFY(QFile::exists(folder.filePath(ConnectionSettings::embeddedFileName())));
        QCOMPARE(startup.mainWindow()->cxDBLabel1->text(), QStringLiteral("ÖRNEK İLK YARDIM EĞİTİM MERKEZİ"));
        QCOMPARE(startup.mainWindow()->cxDBLabel2->text(), QStringLiteral("AYŞE YILMAZ"));
        QCOMPARE(startup.mainWindow()
                     ->frxDBDataset2->value(0, AccountRow::fieldNames().indexOf(QStringLiteral("KURS_ADI")))
                     .toString(),
                 QStringLiteral("ÖRNEK İLK YARDIM EĞİTİM MERKEZİ"));
        // Waits until the window is exposed so grab() paints it fully; the image is named after
        // the platform so runs on different platforms keep separate images.
        QVERIFY(QTest::qWaitForWindowExposed(startup.mainWindow()));
        QDir().mkpath(QStringLiteral(ORVA_GRAB_DIR));
        const QString path =
            QStringLiteral(ORVA_GRAB_DIR "/ana_form-account-%1.png").arg(QGuiApplication::platformName());
        QVERIFY(startup.mainWindow()->grab().save(path));

        // The labels follow the account query: blank when it finds no row or is closed.
        TAna_Form *window = startup.mainWindow();
        // A user name with a leading space matches no account, so the query finds no row and both
        // labels go blank.
        window->account->loadAccount(QStringLiteral(" demo"), PasswordHash(AccountDatabase::demoPassword()));
        QCOMPARE(window->cxDBLabel1->text(), QString());
        QCOMPARE(window->cxDBLabel2->text(), QString());
        window->account->loadAccount(AccountDatabase::demoUserName(), PasswordHash(AccountDatabase::demoPassword()));
        QCOMPARE(window->cxDBLabel2->text(), QStringLiteral("AYŞE YILMAZ"));
        // Closing the query blanks both labels and the report dataset's KURS_ADI value.
        window->ADOQuery1->close();
        QCOMPARE(window->cxDBLabel1->text(), QString());
        QCOMPARE(window->cxDBLabel2->text(), QString());
        QCOMPARE(
            window->frxDBDataset2->value(0, AccountRow::fieldNames().indexOf(QStringLiteral("KURS_ADI"))).toString(),
            QString());
    }

    // A wrong password shows one message box and leaves the dialog open with both fields as typed;
    // JvBitBtn2 then ends the program with exit code 0, since this is no failure.
    void aWrongPasswordKeepsTheDialogAndKapatEndsTheProgram()
    {
        QTemporaryDir folder;
        QVERIFY(copyStyle(folder));
        OrvaApp::setProgramFolder(folder.path());
        MessageBoxSpy spy;
        StartupSequence startup(folder.path());
        QString userAfter;
        QString passwordAfter;
        bool stillOpen = false;
        whenLoginShows([&](TPassword_Form *dialog) {
            dialog->JvEdit1->setText(AccountDatabase::demoUserName());
            dialog->JvEdit2->setText(QStringLiteral("yanlış"));
            QTest::mouseClick(dialog->JvBitBtn1, Qt::LeftButton);
            // Read right after the click, so this shows the dialog's state once the wrong-password
            // check has run.
            stillOpen = dialog->isVisible();
            userAfter = dialog->JvEdit1->text();
            passwordAfter = dialog->JvEdit2->text();
            QTest::mouseClick(dialog->JvBitBtn2, Qt::LeftButton);
        });
        QVERIFY(!startup.run(*qApp));
        QCOMPARE(startup.exitCode(), 0);
        QCOMPARE(spy.texts(), QStringList(QStringLiteral("Kullanıcı Adı, Şifre Hatalı!")));
        QVERIFY(stillOpen);
        QCOMPARE(userAfter, AccountDatabase::demoUserName());
        QCOMPARE(passwordAfter, QStringLiteral("yanlış"));
        QVERIFY(!startup.mainWindow()->isVisible());
        QCOMPARE(Password_Form, nullptr);
    }

    // Two rows: no style file at all, and an empty style file; REASON is the word the error
    // message must contain for each.
    void aMissingOrEmptyStyleIsReportedAndStartupGoesOn_data()
    {
        QTest::addColumn<bool>("createEmptyFile");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << false << QStringLiteral("bulunamadı");
        QTest::newRow("empty") << true << QStringLiteral("boş");
    }
    void aMissingOrEmptyStyleIsReportedAndStartupGoesOn()
    {
        QFETCH(bool, createEmptyFile);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        OrvaApp::setProgramFolder(folder.path());
        if (createEmptyFile) {
            // Opening the file write-only creates it with no content; QFile closes it when it goes
            // out of scope.
            QFile empty(folder.filePath(VisualStyle::fileName()));
            QVERIFY(empty.open(QIODevice::WriteOnly));
        }
        MessageBoxSpy spy;
        StartupSequence startup(folder.path());
        logInAs(AccountDatabase::demoUserName(), AccountDatabase::demoPassword());
        // A style problem does not stop start-up: one critical box is shown, the style sheet stays
        // empty, and the main window still appears.
        QVERIFY(startup.run(*qApp));
        QCOMPARE(spy.boxes().size(), 1);
        const MessageBoxSpy::Box box = spy.boxes().first();
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY2(box.text.contains(QLatin1String("Iceberg Classico")), qPrintable(box.text));
        QVERIFY2(box.text.contains(folder.filePath(VisualStyle::fileName())), qPrintable(box.text));
        QVERIFY2(box.text.contains(reason), qPrintable(box.text));
        QVERIFY(qApp->styleSheet().isEmpty());
        QVERIFY(startup.mainWindow() && startup.mainWindow()->isVisible());
    }

    void aFailingMainWindowEndsTheProgramBeforeAnyDialog()
    {
        QTemporaryDir folder;
        QVERIFY(copyStyle(folder));
        MessageBoxSpy spy;
        StartupSequence startup(folder.path());
        // The factory throws before any window exists, so run() must report the error and return
        // exit code 1 without showing the login dialog.
        startup.setMainWindowFactory([]() -> std::unique_ptr<TAna_Form> {
            throw OrvaError(QStringLiteral("Veritabanı sunucusuna bağlanılamadı."));
        });
        QVERIFY(!startup.run(*qApp));
        QCOMPARE(startup.exitCode(), 1);
        QCOMPARE(spy.texts(), QStringList(QStringLiteral("Veritabanı sunucusuna bağlanılamadı.")));
        QCOMPARE(spy.boxes().first().icon, QMessageBox::Critical);
        QVERIFY(!startup.mainWindow());
        const QWidgetList windows = QApplication::topLevelWidgets();
        // Checks every top-level widget, so a stray visible main window from this run would fail
        // the test.
        for (QWidget *window : windows)
            QVERIFY(!(qobject_cast<TAna_Form *>(window) && window->isVisible()));
    }

    // The real main window with a database that cannot be opened: the error names it, and
    // the program ends before the login.
    void anUnusableDatabaseEndsTheProgramBeforeTheLogin_data()
    {
        // Three connection files that cannot work: an unsupported server, a SQLite file that does
        // not exist, and a PostgreSQL server on port 1 with a short timeout; FRAGMENT is the text
        // the error must quote.
        QTest::addColumn<QByteArray>("connectionFile");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("bad connection file") << QByteArray("[Database]\nServer=Oracle\n") << QStringLiteral("Oracle");
        QTest::newRow("missing SQLite file")
            << QByteArray("[Database]\nServer=SQLite\nFile=yok.sqlite\n") << QStringLiteral("yok.sqlite");
        QTest::newRow("server not there") << QByteArray("[Database]\nServer=PostgreSQL\nHost=127.0.0.1\nPort=1\n"
                                                        "Database=orva\nUser=orva\nConnectTimeout=2\n")
                                          << QStringLiteral("PostgreSQL 127.0.0.1:1");
    }
    void anUnusableDatabaseEndsTheProgramBeforeTheLogin()
    {
        QFETCH(QByteArray, connectionFile);
        QFETCH(QString, fragment);
        QTemporaryDir folder;
        QVERIFY(copyStyle(folder));
        QFile file(folder.filePath(ConnectionSettings::fileName()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(connectionFile);
        file.close();
        OrvaApp::setProgramFolder(folder.path());
        MessageBoxSpy spy;
        StartupSequence startup(folder.path());
        bool loginShown = false;
        // If the dialog ever appears, JvBitBtn2 closes it so the test ends instead of hanging, and
        // loginShown records that it appeared.
        whenLoginShows([&](TPassword_Form *dialog) {
            loginShown = true;
            QTest::mouseClick(dialog->JvBitBtn2, Qt::LeftButton);
        });
        QVERIFY(!startup.run(*qApp));
        QCOMPARE(startup.exitCode(), 1);
        QVERIFY(!loginShown);
        QCOMPARE(spy.boxes().size(), 1);
        QCOMPARE(spy.boxes().first().icon, QMessageBox::Critical);
        QVERIFY2(spy.texts().first().contains(fragment), qPrintable(spy.texts().first()));
        QVERIFY(!startup.mainWindow());
        // After a failed start the Ana_Form global is left null, not pointing at a destroyed
        // window.
        QCOMPARE(Ana_Form, nullptr);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
