/*
 * Checks the About dialog against a temporary program folder for each test. The folder holds a
 * copy of the real application (optionally with a rewritten file version), a shell-script updater
 * that leaves a marker file when it runs, and updater settings that point at a LoopbackServer or a
 * closed port. MessageBoxSpy records each message box and supplies queued answers. The marker file
 * and OrvaApp::isTerminated show whether an update was started. init and cleanup give each test
 * function a fresh folder, no recorded version and no pending quit, and free whatever dialog and
 * server it left behind.
 */
#include "DataFiles.h"
#include "Fonts.h"
#include "Frm_About_Form.h"
#include "Frm_Ana_Form.h"
#include "LoopbackServers.h"
#include "MessageBoxSpy.h"
#include "OrvaApp.h"
#include "TraineeTable.h"
#include "VersionBlockFile.h"
#include "VersionProtocol.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <memory>

namespace {

// The file name carries the platform name, so grabs from offscreen and windowed runs do not
// overwrite each other.
void saveGrab(QWidget &window, const QString &name)
{
    QDir().mkpath(QStringLiteral(ORVA_GRAB_DIR));
    const QString path = QStringLiteral(ORVA_GRAB_DIR "/%1-%2.png").arg(name, QGuiApplication::platformName());
    QVERIFY2(window.grab().save(path), qPrintable(path));
}

} // namespace

// Receives what the dialog asks the desktop to open.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    // Each URL handed to open, in the order it arrived.
    QList<QUrl> urls;

public Q_SLOTS:
    // This must be a slot: QDesktopServices::setUrlHandler invokes it by its name "open".
    void open(const QUrl &url) { urls.append(url); }
};

// Sets an environment variable, or unsets it for an empty value, until the end of the scope.
class EnvironmentChange
{
public:
    EnvironmentChange(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_before(qgetenv(name))
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Restores the earlier state: the old value (possibly empty) if the variable was set before,
    // otherwise no variable at all.
    ~EnvironmentChange()
    {
        if (m_had)
            qputenv(m_name, m_before);
        else
            qunsetenv(m_name);
    }
    // A copy would restore the variable twice, the second time over a later change.
    EnvironmentChange(const EnvironmentChange &) = delete;
    EnvironmentChange &operator=(const EnvironmentChange &) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char *m_name;
    bool m_had;
    QByteArray m_before;
};

// One test function per behaviour. The members hold what a single test builds and cleanup tears
// down.
class TestAboutForm : public QObject
{
    Q_OBJECT

    QTemporaryDir settingsFolder;
    // Recreated in init and destroyed in cleanup, so no file from one test reaches the next.
    std::unique_ptr<QTemporaryDir> work;
    // Becomes null when the dialog frees itself on close, which several tests wait for. cleanup
    // deletes data(), which is a no-op once it is null.
    QPointer<TAbout_Form> form;
    LoopbackServer web;

    // Passed to the dialog as its application file, which makes work the program folder where the
    // updater, its settings and WhatIsNew.txt are looked up.
    QString application() const { return work->filePath(QStringLiteral("OrvaKimlik")); }
    QString marker() const { return work->filePath(QStringLiteral("updater.marker")); }
    QString webRoot() const { return work->filePath(QStringLiteral("web")); }

    // Writes a recorded version into the user-scope INI settings, which initTestCase redirected to
    // settingsFolder. The tests use it to show that the check ignores what was recorded.
    static void record(const QVariant &value)
    {
        QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orva Zidizi"));
        store.setValue(QStringLiteral("Version"), value);
    }

    // The updater's settings pointing at the web server on PORT.
    void writeSettings(int port)
    {
        // Like any QVERIFY in a helper, a failure here marks the test failed but returns only from
        // the helper, so the caller goes on.
        QFile settings(work->filePath(QStringLiteral("OrvaUpGrade.ini")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("[Web]\nAddress=http://127.0.0.1:%1\n[FTP]\nHost=127.0.0.1\nUser=u\nPassword=p\n")
                           .arg(port)
                           .toUtf8());
    }

    // The web server publishing VERSIONFILE as "/Version.txt".
    void publish(const QByteArray &versionFile)
    {
        // The file is written before the server starts. The settings are rewritten afterwards,
        // because the port is known only once the server is listening.
        QVERIFY(QDir().mkpath(webRoot()));
        QFile file(webRoot() + QStringLiteral("/Version.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(versionFile);
        file.close();
        QVERIFY2(web.startHttp(webRoot()), qPrintable(web.error()));
        writeSettings(web.port());
    }

    // The program folder: a copy of the real application (or one with another build version),
    // an "updater" that leaves a marker when started, and its settings, which point nowhere
    // until publish() starts a web server.
    void makeProgramFolder(const QList<int> &buildVersion)
    {
        const QString real = QStringLiteral(ORVA_PROGRAM_DIR "/OrvaKimlik");
        // An empty list copies the real executable unchanged; four numbers patch the file version
        // block through copyWithFileVersion.
        if (buildVersion.isEmpty())
            QVERIFY(QFile::copy(real, application()));
        else
            QVERIFY(copyWithFileVersion(real, application(), quint16(buildVersion[0]), quint16(buildVersion[1]),
                                        quint16(buildVersion[2]), quint16(buildVersion[3])));
        QFile updater(work->filePath(TAbout_Form::updaterFileName()));
        QVERIFY(updater.open(QIODevice::WriteOnly));
        // The script writes the marker beside itself through dirname "$0". The marker therefore
        // appears only if this very file was started.
        updater.write("#!/bin/sh\necho started > \"$(dirname \"$0\")/updater.marker\"\n");
        updater.close();
        // Only the owner's bits are set, which is enough to run it as the test user.
        QVERIFY(updater.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Until publish() replaces them, the settings name a loopback port with no server, so a
        // check without publish() cannot reach a server.
        writeSettings(closedLoopbackPort());
    }

    void openDialog()
    {
        // Opened without a parent and not modal, so the test can click its buttons directly
        // instead of from inside a modal loop.
        form = new TAbout_Form(nullptr, application());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }

    // Neither the updater started nor the program ended, and the dialog still there.
    void verifyNothingStarted()
    {
        // The 300 ms wait gives a wrongly started updater time to write its marker before its
        // absence is checked.
        QVERIFY(!OrvaApp::isTerminated());
        QVERIFY(form && form->isVisible());
        QTest::qWait(300);
        QVERIFY(!QFile::exists(marker()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(settingsFolder.isValid());
        // Keeps record() and the dialog away from the real user's settings.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
        Fonts::registerWindowFonts();
        // This title becomes the caption of the "latest version" box that versionCheck compares.
        OrvaApp::setTitle(QStringLiteral("Orva Zidizi Yazdırma Programı V.:1.0"));
    }

    void init()
    {
        // Also lifts the quit request an earlier test's terminate() left standing.
        OrvaApp::clearTerminated();
        // A version recorded by an earlier test would otherwise make the final comparison in
        // versionCheck depend on test order.
        QFile::remove(VersionProtocol::Recorded::location());
        work = std::make_unique<QTemporaryDir>();
        QVERIFY(work->isValid());
    }

    void cleanup()
    {
        // Frees a dialog the test left open. If it already freed itself on close, the pointer is
        // null and nothing happens.
        delete form.data();
        web.stop();
        work.reset();
    }

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // Labels are checked only for position and for being at least as wide as their text;
        // buttons are checked for their full geometry.
        QTest::addColumn<QRect>("geometry"); // an empty size: the label's own
        QTest::newRow("Label1") << "Label1"
                                << "Orva İlk Yardım Kursu Zidizi Programı" << QRect(8, 136, 0, 0);
        QTest::newRow("Label2") << "Label2"
                                << "Version : 1.1.0.0" << QRect(8, 158, 0, 0);
        QTest::newRow("Güncelle") << "Button2"
                                  << "Güncelle" << QRect(188, 155, 75, 25);
        QTest::newRow("Ne Yeni?") << "Button3"
                                  << "Ne Yeni?" << QRect(188, 186, 75, 25);
        QTest::newRow("Kapat") << "Button1"
                               << "Kapat" << QRect(8, 296, 255, 41);
    }
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QRect, geometry);
        makeProgramFolder({});
        openDialog();
        QCOMPARE(form->windowTitle(), QStringLiteral("Bilgi"));
        // A fixed 277 by 358 size with equal minimum and maximum means the dialog cannot be
        // resized.
        QCOMPARE(form->size(), QSize(277, 358));
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(form->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(form->font().pixelSize(), 11);
        QCOMPARE(form->Image1->geometry(), QRect(8, 8, 255, 74));
        QVERIFY(!form->Image1->pixmap().isNull());

        // The row's name must match the widget's object name, since the widget is found by it.
        QWidget *widget = form->findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->pos(), geometry.topLeft());
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            QCOMPARE(label->text(), text);
            QCOMPARE(label->font().family(), QStringLiteral("Tahoma"));
            QCOMPARE(label->font().pixelSize(), 13);
            QVERIFY(label->font().bold());
            QVERIFY(label->width() >= label->sizeHint().width());
        } else {
            auto *button = qobject_cast<QPushButton *>(widget);
            QVERIFY(button);
            QCOMPARE(button->text(), text);
            QCOMPARE(button->geometry(), geometry);
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        }
    }

    void tabOrderStartsAtKapat()
    {
        makeProgramFolder({});
        openDialog();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        // QTRY_COMPARE because focus arrives after activation through queued events. Tab then
        // moves from Kapat to Güncelle, to Ne Yeni? and back to Kapat, so the cycle has exactly
        // these three buttons.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form->Button1));
        for (QPushButton *next : {form->Button2, form->Button3, form->Button1}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(next));
        }
        // Lets the last focus change repaint before the grab.
        QCoreApplication::processEvents();
        saveGrab(*form, QStringLiteral("about_form"));
    }

    // "Güncelle" asks the publisher's web server and compares what it announces with the
    // running program's build version, as numbers: "new version" only when the server's is
    // newer. What this workstation recorded plays no part.
    void versionCheck_data()
    {
        QTest::addColumn<QList<int>>("build"); // empty: the real OrvaKimlik, 1.1.0.0
        QTest::addColumn<QByteArray>("published");
        QTest::addColumn<QVariant>("recorded"); // invalid: nothing recorded
        QTest::addColumn<QString>("versionLine");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("answerYes");
        const QList<int> real;
        const QVariant none;
        // The trailing CR LF in the served file still counts as the version in use.
        QTest::newRow("the version in use")
            << real << QByteArray("1.1.0.0\r\n") << none << "Version : 1.1.0.0" << false << false;
        QTest::newRow("an older version") << real << QByteArray("1.0.0.0") << QVariant(QStringLiteral("1.0.0.0"))
                                          << "Version : 1.1.0.0" << false << false;
        QTest::newRow("a newer version, answered No")
            << real << QByteArray("1.2.0.0\n") << QVariant(QStringLiteral("1.1.0.0")) << "Version : 1.1.0.0" << true
            << false;
        QTest::newRow("a newer version, answered Yes")
            << real << QByteArray("1.2.0.0\n") << none << "Version : 1.1.0.0" << true << true;
        QTest::newRow("the version in use, another recorded")
            << real << QByteArray("1.1.0.0") << QVariant(QStringLiteral("1.0.0.0")) << "Version : 1.1.0.0" << false
            << false;
        QTest::newRow("a build version over seven characters, the same")
            << QList<int> {1, 10, 0, 0} << QByteArray("1.10.0.0") << QVariant(QStringLiteral("1.10.0."))
            << "Version : 1.10.0.0" << false << false;
        QTest::newRow("a build version over seven characters, a newer one")
            << QList<int> {1, 10, 0, 0} << QByteArray("1.10.0.1") << QVariant(QStringLiteral("1.10.0."))
            << "Version : 1.10.0.0" << true << false;
        QTest::newRow("another build version on disk")
            << QList<int> {2, 0, 0, 3} << QByteArray("2.0.0.3") << none << "Version : 2.0.0.3" << false << false;
    }
    void versionCheck()
    {
        QFETCH(QList<int>, build);
        QFETCH(QByteArray, published);
        QFETCH(QVariant, recorded);
        QFETCH(QString, versionLine);
        QFETCH(bool, offered);
        QFETCH(bool, answerYes);
        makeProgramFolder(build);
        publish(published);
        if (recorded.isValid())
            record(recorded);
        openDialog();

        MessageBoxSpy spy;
        // An answer is queued only when the question is expected. The information box needs none,
        // since the spy only records it.
        if (offered)
            spy.answerNext(answerYes ? QMessageBox::Yes : QMessageBox::No);
        // The assertions right after this call depend on the click returning only after the check
        // and its box are finished.
        QTest::mouseClick(form->Button2, Qt::LeftButton);

        QCOMPARE(form->Label2->text(), versionLine);
        QCOMPARE(spy.boxes().size(), 1);
        const MessageBoxSpy::Box box = spy.boxes().first();
        if (offered) {
            QCOMPARE(box.caption, QStringLiteral("Version Kontrolü"));
            QCOMPARE(box.text, QStringLiteral("Yeni versiyon çıkmış indirmek ister misiniz?"));
            QCOMPARE(box.icon, QMessageBox::Question);
            QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
        } else {
            QCOMPARE(box.caption, OrvaApp::title());
            QCOMPARE(box.text, QStringLiteral("En güncel %1 versiyonunu kullanıyorsunuz.").arg(versionLine.mid(10)));
            QCOMPARE(box.buttons, QMessageBox::Ok);
        }

        if (answerYes) {
            // Up to ten seconds for the script to start and write its marker.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker()), 10000);
            QVERIFY(OrvaApp::isTerminated());
        } else {
            verifyNothingStarted();
        }
        // The check never writes the recorded version.
        QCOMPARE(VersionProtocol::Recorded::read(),
                 recorded.isValid() ? VersionProtocol::cut(recorded.toString()) : QString());
    }

    // Without an answer to trust, the operator reads that the check could not be made and why;
    // neither "current" nor "new version" is said, and nothing is started.
    void aFailedCheckSaysSo_data()
    {
        // "down", "404" and "no settings" choose a set-up; any other text is served as
        // Version.txt, and an empty one as an empty file.
        QTest::addColumn<QString>("server"); // "down", "404", "no settings" or the Version.txt served
        QTest::addColumn<QStringList>("fragments");
        QTest::newRow("web server down") << "down"
                                         << QStringList {QStringLiteral("Sürüm denetlenemedi"),
                                                         QStringLiteral("sunucuya ulaşılamadı")};
        QTest::newRow("no version file") << "404"
                                         << QStringList {QStringLiteral("Sürüm denetlenemedi"),
                                                         QStringLiteral("HTTP 404")};
        QTest::newRow("no version in the file")
            << "Bakım çalışması"
            << QStringList {QStringLiteral("Sürüm denetlenemedi"), QStringLiteral("bir sürüm numarası değil")};
        QTest::newRow("an empty file") << ""
                                       << QStringList {QStringLiteral("Sürüm denetlenemedi"),
                                                       QStringLiteral("bir sürüm numarası değil")};
        QTest::newRow("no settings file")
            << "no settings"
            << QStringList {QStringLiteral("OrvaUpGrade.ini"), QStringLiteral("OrvaUpGrade.ini.example")};
    }
    void aFailedCheckSaysSo()
    {
        QFETCH(QString, server);
        QFETCH(QStringList, fragments);
        makeProgramFolder({});
        // An empty web root is served, so Version.txt is missing.
        if (server == QLatin1String("404")) {
            QVERIFY(QDir().mkpath(webRoot()));
            QVERIFY2(web.startHttp(webRoot()), qPrintable(web.error()));
            writeSettings(web.port());
        } else if (server == QLatin1String("no settings")) {
            // Without the settings file, the message must name both the file and its example.
            QVERIFY(QFile::remove(work->filePath(QStringLiteral("OrvaUpGrade.ini"))));
        } else if (server != QLatin1String("down")) {
            publish(server.toUtf8());
        }
        openDialog();
        MessageBoxSpy spy;
        // A Yes is queued so that a wrongly offered update would really start the updater and
        // verifyNothingStarted would catch it.
        spy.answerNext(QMessageBox::Yes);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QCOMPARE(form->Label2->text(), QStringLiteral("Version : 1.1.0.0"));
        QCOMPARE(spy.boxes().size(), 1);
        QCOMPARE(spy.boxes().first().icon, QMessageBox::Critical);
        for (const QString &fragment : fragments)
            QVERIFY2(spy.boxes().first().text.contains(fragment), qPrintable(spy.boxes().first().text));
        verifyNothingStarted();
        // The button is enabled again after a failed check, so the operator can try once more.
        QVERIFY(form->Button2->isEnabled());
    }

    // Yes would end the program for an updater that is not there: the operator is told instead,
    // and OrvaKimlik, with whatever was imported, stays.
    void anUpdaterThatIsMissingKeepsTheProgram()
    {
        makeProgramFolder({});
        // The server announces a newer version and Yes is answered, so only the missing updater
        // keeps the program running.
        QVERIFY(QFile::remove(work->filePath(TAbout_Form::updaterFileName())));
        publish("1.2.0.0");
        openDialog();
        MessageBoxSpy spy;
        spy.answerNext(QMessageBox::Yes);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        // The first box is the "new version" question; the second is the error naming the
        // updater's full path.
        QCOMPARE(spy.boxes().size(), 2);
        QCOMPARE(spy.boxes().at(1).icon, QMessageBox::Critical);
        const QString text = spy.boxes().at(1).text;
        QVERIFY2(text.contains(work->filePath(TAbout_Form::updaterFileName())), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("bulunamadı")), qPrintable(text));
        verifyNothingStarted();
    }

    // The server is asked in the background: while it keeps silent the dialog goes on handling
    // its events, and closing it (the close box, Escape) stops the request at once and frees it.
    void theDialogAnswersWhileTheServerDoesNot_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("close box") << false;
        QTest::newRow("Escape") << true;
    }
    void theDialogAnswersWhileTheServerDoesNot()
    {
        QFETCH(bool, escape);
        makeProgramFolder({});
        // Accepts connections but never answers, so the request keeps waiting until the dialog
        // cancels it.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        writeSettings(silent.serverPort());
        openDialog();
        int ticks = 0;
        int ticksWhenClosed = -1;
        bool checkingWhenClosed = false;
        QTimer ticker;
        // Counts 50 ms timeouts while the click is being handled. By 1500 ms about 30 are
        // possible, and requiring at least 20 shows that the event loop kept running during the
        // check.
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(50);
        // Because the form is the context object, the callback is dropped if the form is already
        // gone.
        QTimer::singleShot(1500, form, [&] {
            ticksWhenClosed = ticks;
            // While waiting, the dialog reports that it is checking and keeps Güncelle disabled,
            // so a second check cannot start.
            checkingWhenClosed = form->isChecking() && !form->Button2->isEnabled();
            if (escape)
                QTest::keyClick(form, Qt::Key_Escape);
            else
                form->close();
        });
        MessageBoxSpy spy;
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        // Closing frees the dialog, which nulls the QPointer.
        QTRY_VERIFY_WITH_TIMEOUT(form.isNull(), 5000);
        ticker.stop();
        QVERIFY2(ticksWhenClosed >= 20, qPrintable(QString::number(ticksWhenClosed)));
        QVERIFY(checkingWhenClosed);
        // Closing ends the wait at once rather than at some network timeout.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        // A cancelled request reports nothing to the operator.
        QVERIFY2(spy.boxes().isEmpty(), qPrintable(spy.texts().join(u'\n')));
        QVERIFY(!OrvaApp::isTerminated());
        QVERIFY(!QFile::exists(marker()));
    }

    // The program ends for the update; what it holds only in memory is lost then. With photos
    // or ticks in the table the operator is warned, with the counts, and "Hayır" keeps all.
    void whatTheUpdateWouldLoseIsSaidFirst_data()
    {
        QTest::addColumn<int>("trainees");
        QTest::addColumn<int>("photos");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<bool>("answerYes");
        QTest::newRow("nothing imported") << 0 << 0 << 0 << false << true;
        QTest::newRow("a class without photos or ticks") << 25 << 0 << 0 << false << true;
        QTest::newRow("photos and ticks, kept") << 25 << 12 << 7 << true << false;
        QTest::newRow("ticks only, given up") << 25 << 0 << 3 << true << true;
    }
    void whatTheUpdateWouldLoseIsSaidFirst()
    {
        QFETCH(int, trainees);
        QFETCH(int, photos);
        QFETCH(int, ticks);
        QFETCH(bool, warned);
        QFETCH(bool, answerYes);
        makeProgramFolder({});
        publish("1.2.0.0");
        openDialog();
        // Captures the fetched counts by reference; they live until the test function ends.
        form->unsavedWork = [&] { return TAbout_Form::UnsavedWork {trainees, photos, ticks}; };
        MessageBoxSpy spy;
        // The first answer goes to the "new version" question. The second is consumed only when
        // the warning box appears.
        spy.answerNext(QMessageBox::Yes); // "Yeni versiyon çıkmış..."
        spy.answerNext(answerYes ? QMessageBox::Yes : QMessageBox::No);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        // Photos or ticks cause the warning; 25 trainees alone do not.
        QCOMPARE(spy.boxes().size(), warned ? 2 : 1);
        if (warned) {
            const MessageBoxSpy::Box box = spy.boxes().at(1);
            QCOMPARE(box.icon, QMessageBox::Warning);
            QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
            for (const QString &fragment :
                 {QStringLiteral("%1 kursiyer").arg(trainees), QStringLiteral("%1 fotoğraf").arg(photos),
                  QStringLiteral("%1 işaret").arg(ticks), QStringLiteral("kaybolacak")})
                QVERIFY2(box.text.contains(fragment), qPrintable(box.text));
        }
        if (answerYes) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker()), 10000);
            QVERIFY(OrvaApp::isTerminated());
        } else {
            verifyNothingStarted();
        }
    }

    // The main window tells the dialog what its table holds: rows, photos and ticks.
    void theMainWindowSaysWhatItHolds()
    {
        // The four rows give 4 trainees. Rows one and two carry a photo, so 2 photos. Rows one and
        // three are ticked, so 2 ticks. The fourth row has only a name.
        TAna_Form main;
        QBuffer jpeg;
        QVERIFY(jpeg.open(QIODevice::WriteOnly));
        // A real JPEG, so the photo column holds encoded image data rather than arbitrary bytes.
        QImage picture(15, 19, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        QVERIFY(picture.save(&jpeg, "JPEG"));
        main.FDMemTable1->appendRow({{TraineeTable::SEC, true}, {TraineeTable::RESIM, jpeg.data()}});
        main.FDMemTable1->appendRow({{TraineeTable::SEC, false}, {TraineeTable::RESIM, jpeg.data()}});
        main.FDMemTable1->appendRow({{TraineeTable::SEC, true}});
        main.FDMemTable1->appendRow({{TraineeTable::ISIM, QStringLiteral("AYŞE YILMAZ")}});
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        TAbout_Form::UnsavedWork told;
        bool asked = false;
        QTimer watcher;
        // Clicking the main window's button does not return until the modal dialog closes. This
        // timer looks at the dialog from inside that modal loop, reads unsavedWork once and then
        // closes it with Kapat.
        connect(&watcher, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<TAbout_Form *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || asked)
                return;
            asked = true;
            if (dialog->unsavedWork)
                told = dialog->unsavedWork();
            QTest::mouseClick(dialog->Button1, Qt::LeftButton);
        });
        watcher.start(20);
        QTest::mouseClick(main.JvBitBtn4, Qt::LeftButton);
        watcher.stop();
        QVERIFY(asked);
        QCOMPARE(told.trainees, 4);
        QCOMPARE(told.photos, 2);
        QCOMPARE(told.ticks, 2);
    }

    void neYeniOpensTheReleaseNotesOfTheProgramFolder()
    {
        makeProgramFolder({});
        openDialog();
        OpenedUrls opened;
        // The desktop's opener is the URL handler here, not an xdg-open the machine may have.
        const QTemporaryDir emptyPath;
        const EnvironmentChange path("PATH", emptyPath.path().toLocal8Bit());
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        // The handler is removed right after the click, because openUrl calls it before the click
        // returns.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // Exactly one URL, for WhatIsNew.txt in the program folder given to the dialog. The file
        // itself need not exist for this check.
        QCOMPARE(opened.urls, QList<QUrl> {QUrl::fromLocalFile(work->filePath(QStringLiteral("WhatIsNew.txt")))});
        QVERIFY(form->isVisible());
    }

    // A desktop without an opener for the notes, or whose opener finds no program for a text
    // file: the notes show in a window of their own, with the text of the program folder's file.
    void neYeniShowsTheNotesItselfWithoutAnOpener_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::newRow("no opener on PATH") << QString();
        // /bin/false starts fine but exits with code 1, which leads to the fallback window through
        // the finished signal.
        QTest::newRow("opener that finds no program") << QStringLiteral("/bin/false");
    }
    void neYeniShowsTheNotesItselfWithoutAnOpener()
    {
        QFETCH(QString, opener);
        makeProgramFolder({});
        const QString notesFile = work->filePath(QStringLiteral("WhatIsNew.txt"));
        QVERIFY(QFile::copy(QStringLiteral(ORVA_PROGRAM_DIR "/WhatIsNew.txt"), notesFile));
        QTemporaryDir bin;
        // A link named xdg-open in the only PATH folder; without a link, PATH holds no opener at
        // all.
        if (!opener.isEmpty())
            QVERIFY(QFile::link(opener, bin.filePath(QStringLiteral("xdg-open"))));
        QTemporaryDir home;
        // The XDG folders point at an empty home, and BROWSER and the desktop name are unset, so
        // no program is found through this machine's own desktop settings.
        const EnvironmentChange path("PATH", bin.path().toLocal8Bit());
        const EnvironmentChange dataDirs("XDG_DATA_DIRS", home.path().toLocal8Bit());
        const EnvironmentChange dataHome("XDG_DATA_HOME", home.path().toLocal8Bit());
        const EnvironmentChange configHome("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        const EnvironmentChange browser("BROWSER", QByteArray());
        const EnvironmentChange desktop("XDG_CURRENT_DESKTOP", QByteArray());
        openDialog();
        MessageBoxSpy spy;
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QDialog *window = nullptr;
        // QTRY because the window appears only after the opener has ended. It is found as a child
        // of the dialog, its parent.
        QTRY_VERIFY((window = form->findChild<QDialog *>(QStringLiteral("WhatIsNewWindow"))) != nullptr);
        QTRY_VERIFY(window->isVisible());
        // The fallback shows the window without any message box.
        QVERIFY(spy.texts().isEmpty());
        QCOMPARE(window->windowTitle(), QStringLiteral("Ne Yeni?"));
        auto *text = window->findChild<QPlainTextEdit *>(QStringLiteral("whatIsNewText"));
        QVERIFY(text && text->isReadOnly());
        QFile notes(notesFile);
        QVERIFY(notes.open(QIODevice::ReadOnly));
        // The expected text is the file decoded as UTF-8, without the byte order mark and without
        // carriage returns, as toPlainText returns it.
        QCOMPARE(text->toPlainText(), QString::fromUtf8(notes.readAll()).remove(QChar(0xFEFF)).remove(u'\r'));
        QVERIFY(text->toPlainText().contains(QStringLiteral("Sürüm 1.1.0.0")));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QDir().mkpath(QStringLiteral(ORVA_GRAB_DIR));
        QVERIFY(
            window->grab().save(QStringLiteral(ORVA_GRAB_DIR "/ne_yeni-%1.png").arg(QGuiApplication::platformName())));
        // The window deletes itself on close; the QPointer shows when that has happened.
        QPointer<QDialog> closing(window);
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("whatIsNewClose")), Qt::LeftButton);
        QTRY_VERIFY(!closing);
        QVERIFY(form->isVisible());
    }

    void releaseNotesShipInTheProgramFolder()
    {
        // The shipped notes must decode as UTF-8 without error and name both releases.
        QFile notes(QStringLiteral(ORVA_PROGRAM_DIR "/WhatIsNew.txt"));
        QVERIFY(notes.open(QIODevice::ReadOnly));
        QStringDecoder utf8(QStringConverter::Utf8);
        const QString text = utf8(notes.readAll());
        QVERIFY(!utf8.hasError());
        QVERIFY(text.contains(QStringLiteral("Sürüm 1.1.0.0")));
        QVERIFY(text.contains(QStringLiteral("Sürüm 1.0.0.0")));
    }

    void kapatFreesTheDialog()
    {
        makeProgramFolder({});
        openDialog();
        // The dialog was not opened through execute here, so the global pointer is set by hand.
        // Kapat nulls it at once, while the deletion follows later (QTRY).
        About_Form = form;
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(About_Form, nullptr);
        QTRY_VERIFY(form.isNull());
    }

    void bilgiOpensTheDialogModallyOverTheMainWindow()
    {
        TAna_Form main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QPointer<TAbout_Form> seen;
        bool modal = false;
        bool centred = false;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<TAbout_Form *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || seen)
                return;
            seen = dialog;
            // Modal, announced through About_Form and parented to the main window, all seen while
            // it is open.
            modal = dialog->isModal() && About_Form == dialog && dialog->parentWidget() == &main;
            // Within 30 pixels of the main window's centre (Manhattan distance), which leaves room
            // for window-frame differences.
            centred = (dialog->frameGeometry().center() - main.frameGeometry().center()).manhattanLength() <= 30;
            QTest::mouseClick(dialog->Button1, Qt::LeftButton);
        });
        watcher.start(20);
        QTest::mouseClick(main.JvBitBtn4, Qt::LeftButton);
        watcher.stop();
        QVERIFY(modal);
        QVERIFY(centred);
        QCOMPARE(About_Form, nullptr);
        QVERIFY(seen.isNull()); // freed on close
    }

    // Paths under the home folder are shown from "~", every folder of a list.
    void filesInUseAbbreviateTheHomeFolder()
    {
        // A path under home becomes "~…". Each folder of a "; "-separated list is shortened on its
        // own. "/srv" followed by the home path stays whole, because home is not at its start.
        const QString home = QDir::homePath();
        TAbout_Form dialog;
        dialog.setFilesInUse({{QStringLiteral("Sütun ayarları"), home + QStringLiteral("/.local/share/a.ini")},
                              {QStringLiteral("Şablonlar"),
                               home + QStringLiteral("/x; /opt/OrvaKimlik; ") + home + QStringLiteral("/y")},
                              {QStringLiteral("Hesap veritabanı"), QStringLiteral("/srv") + home}});
        QCOMPARE(dialog.FilesInUse->toPlainText().split(QLatin1Char('\n')),
                 (QStringList {QStringLiteral("Sütun ayarları: ~/.local/share/a.ini"),
                               QStringLiteral("Şablonlar: ~/x; /opt/OrvaKimlik; ~/y"),
                               QStringLiteral("Hesap veritabanı: /srv") + home}));
        // An empty list hides the view rather than showing it empty.
        dialog.setFilesInUse({});
        QVERIFY(dialog.FilesInUse->isHidden());
    }

    // Installed for every user and started by one who cannot write the program folder: the
    // dialog names the user's own mapping and database, and both template folders.
    void namesTheFilesInUse()
    {
        QTemporaryDir home;
        // An unwritable program folder sends the mapping and database to the user's data folder,
        // which this points at a temporary home.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        OrvaApp::setProgramFolder(work->path());
        DataFiles::setProgramFolderWritableForTests(false);
        const QString own = home.filePath(QStringLiteral("Orva Zidizi/OrvaKimlik"));
        QString shown;
        {
            TAna_Form main;
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            QTimer watcher;
            connect(&watcher, &QTimer::timeout, this, [&] {
                auto *dialog = qobject_cast<TAbout_Form *>(QApplication::activeModalWidget());
                if (!dialog || !dialog->isVisible() || !shown.isEmpty())
                    return;
                QVERIFY(dialog->FilesInUse->isVisible());
                QCOMPARE(dialog->FilesInUse->geometry(), QRect(8, 214, 255, 80));
                shown = dialog->FilesInUse->toPlainText();
                saveGrab(*dialog, QStringLiteral("about_form-files"));
                QTest::mouseClick(dialog->Button1, Qt::LeftButton);
            });
            watcher.start(20);
            QTest::mouseClick(main.JvBitBtn4, Qt::LeftButton);
        }
        // The overrides are lifted before the comparison, since a failing QCOMPARE returns at once
        // and would leave them in place for later tests.
        DataFiles::setProgramFolderWritableForTests(std::nullopt);
        OrvaApp::setProgramFolder(QString());
        qunsetenv("XDG_DATA_HOME");
        // The mapping and the database come from the user's folder; the templates list the user's
        // folder first, then the program folder.
        QCOMPARE(shown.split(QLatin1Char('\n')),
                 (QStringList {QStringLiteral("Sütun ayarları: %1/ColoumSettings.ini").arg(own),
                               QStringLiteral("Hesap veritabanı: %1/OrvaKimlik.sqlite").arg(own),
                               QStringLiteral("Şablonlar: %1; %2").arg(own, work->path())}));
    }
};

// Creates the QApplication and runs the private slots in declaration order, with init and cleanup
// around each one.
QTEST_MAIN(TestAboutForm)
#include "tst_about_form.moc"
