// The updater as it is built without the publisher's key (no ORVA_UPDATE_PUBLIC_KEY): it shows
// the versions and says it cannot verify releases, and its button downloads nothing, not even a
// release the publisher signed, and no key in OrvaUpGrade.ini stands in for the missing one.
#include "Fonts.h"
#include "LoopbackServers.h"
#include "MessageBoxSpy.h"
#include "OrvaApp.h"
#include "PublisherKey.h"
#include "Unit1.h"
#include "UpgradeFixture.h"
#include "VersionProtocol.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace UpgradeFixture;

// The settings folder takes every user-scope QSettings file for the whole run, so the recorded
// version read at the end comes from it and never from the real user's store.
class TestUpGradeWithoutKey : public QObject
{
    Q_OBJECT

    QTemporaryDir settingsFolder;
    QTemporaryDir work;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(settingsFolder.isValid() && work.isValid());
        // Must come before the form exists, or the updater would read and write the real user's
        // settings.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
        Fonts::registerWindowFonts();
        OrvaApp::setTitle(QStringLiteral("OrvaUpGrade"));
    }

    void installsNothingWithoutAKey_data()
    {
        QTest::addColumn<bool>("keyInSettings");
        QTest::newRow("no key anywhere") << false;
        QTest::newRow("the publisher's key in OrvaUpGrade.ini") << true;
    }
    void installsNothingWithoutAKey()
    {
        QFETCH(bool, keyInSettings);
        // Guards the premise: with a built-in key the rows below would not be testing a build
        // without one.
        QVERIFY(PublisherKey::builtIn().isEmpty());
        const QString program = work.filePath(QStringLiteral("program"));
        const QString ftpFolder = work.filePath(QStringLiteral("ftp/httpdocs"));
        QVERIFY(writeFile(work.filePath(QStringLiteral("web/Version.txt")), "1.2.0.0\r\n"));
        // A release the publisher signed, as it should be: still nothing to install unverified.
        QVERIFY(publish(ftpFolder, newProgram(), QStringLiteral("1.2.0.0")));
        QVERIFY(writeFile(program + QStringLiteral("/OrvaKimlik"), oldProgram));
        // A snapshot taken before the form runs, compared after the click to show that nothing
        // installed was touched.
        const Installed before = installedState(program + QStringLiteral("/OrvaKimlik"));
        LoopbackServer web;
        QVERIFY2(web.startHttp(work.filePath(QStringLiteral("web"))), qPrintable(web.error()));
        // An FTP server that only counts who calls.
        QTcpServer ftp;
        QVERIFY(ftp.listen(QHostAddress::LocalHost));
        Setup setup;
        // This row puts the public half of the publisher's own key into the settings, to show that
        // a key there is still not taken in place of a built-in one.
        if (keyInSettings)
            setup.publicKey = signTool({QStringLiteral("public"), QStringLiteral(PUBLISHER_SECRET_KEY)});
        QVERIFY(
            writeFile(program + QStringLiteral("/OrvaUpGrade.ini"), settingsText(web.port(), ftp.serverPort(), setup)));

        // Created before the form, so it also catches any box raised by the version check that
        // starts when the form is shown.
        MessageBoxSpy spy;
        TUpGrade form(program);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The check runs against the loopback servers in the background; the test waits up to 20
        // seconds for it to finish.
        QTRY_VERIFY_WITH_TIMEOUT(form.hasChecked(), 20000);
        QVERIFY2(spy.boxes().isEmpty(), qPrintable(spy.texts().join(u'\n')));
        QCOMPARE(form.Label6->text(), QStringLiteral("1.2.0.0"));
        QCOMPARE(form.Label9->text(), TUpGrade::noKeyStatus());
        // The status text must fit its label whole, not be clipped.
        QVERIFY(form.Label9->width() >= form.Label9->sizeHint().width());
        saveGrab(form, QStringLiteral("upgrade-without-key"));

        QTest::mouseClick(form.cxButton1, Qt::LeftButton);
        // The click raises exactly one critical box and nothing else.
        QCOMPARE(spy.boxes().size(), 1);
        QCOMPARE(spy.boxes().first().icon, QMessageBox::Critical);
        const QString text = spy.boxes().first().text;
        QVERIFY2(text.contains(QStringLiteral("doğrulanamaz")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("kurulu program değiştirilmedi")), qPrintable(text));
        QVERIFY(form.Label11->isHidden());
        // This pause gives a download that had started time to reach the FTP listener before the
        // check below.
        QTest::qWait(300);
        QVERIFY(!ftp.hasPendingConnections());
        QVERIFY(installedState(program + QStringLiteral("/OrvaKimlik")) == before);
        // No version is recorded as installed, so the program will not believe an update happened.
        QCOMPARE(VersionProtocol::Recorded::read(), QString());
        QVERIFY(!OrvaApp::isTerminated());
        QVERIFY(form.cxButton1->isEnabled());
    }
};

QTEST_MAIN(TestUpGradeWithoutKey)
#include "tst_upgrade_without_key.moc"
