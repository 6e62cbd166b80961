/*
 * Drives the updater window TUpGrade end to end against loopback HTTP(S) and FTP(S) servers
 * serving temporary folders. A test publishes a program with its signed release statement on the
 * FTP side and Version.txt on the web side. It then writes OrvaUpGrade.ini with the servers'
 * ports, opens the window and presses its button, while MessageBoxSpy records every message box.
 * init gives each test a fresh work folder and clears the record and the quit request; cleanup
 * destroys the window before stopping the servers. The checks cover what the window shows and what
 * is installed, recorded and started, and that refusals and failures leave the program folder as
 * it was.
 */
#include "CurlSession.h"
#include "Fonts.h"
#include "FullDisk.h"
#include "LoopbackServers.h"
#include "MessageBoxSpy.h"
#include "OrvaApp.h"
#include "PublisherKey.h"
#include "ReleaseSignature.h"
#include "Unit1.h"
#include "UpgradeFixture.h"
#include "VersionBlockFile.h"
#include "VersionProtocol.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace UpgradeFixture;

namespace {

// These are the Label9 texts for the two outcomes of a check that got an answer. The failed and
// checking texts come from TUpGrade's own functions.
const QString updateNeeded = QStringLiteral("Güncelleme Gerekli! (Daha Güncel Bir Sürüm Mevcut.)");
const QString current = QStringLiteral("Güncel Bir Sürüm Kullanmaktasınız!");

// A web server that answers "/Version.txt" half a second late, with BODY, or hangs up without
// an answer when BODY is empty: slow enough to see what the window says meanwhile.
class SlowWebServer : public QTcpServer
{
public:
    explicit SlowWebServer(const QByteArray &body)
        : m_body(body)
    {
        // One newConnection signal can stand for several queued sockets, so the loop takes every
        // pending one.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                // The socket is the timer's context object, so the reply is dropped if the socket
                // is destroyed before the half second ends.
                QTimer::singleShot(500, socket, [this, socket] {
                    // An empty BODY sends no reply at all, and the client sees the connection
                    // close without an answer.
                    if (!m_body.isEmpty())
                        socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                                      + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    // disconnectFromHost waits until the written data has been sent before it
                    // closes, so the reply is not cut off.
                    socket->disconnectFromHost();
                });
            }
        });
        // Listens on any free loopback port. Callers read it through serverPort() and check
        // isListening().
        listen(QHostAddress::LocalHost);
    }

private:
    QByteArray m_body;
};

} // namespace

class TestUpGrade : public QObject
{
    Q_OBJECT

    QTemporaryDir settingsFolder;
    // A certificate for 127.0.0.1, another one nobody trusts, and a key other than the
    // publisher's.
    QTemporaryDir certificates;
    // A separate certificate whose ca.pem serves as a CAFile that the FTP server's certificate
    // does not match.
    QTemporaryDir otherCertificate;
    // Holds baska.key, the secret key made in initTestCase for releases the updater must refuse.
    QTemporaryDir keys;
    QString otherSecretKey;
    // Created afresh in init and removed in cleanup, so the program, web and ftp folders start
    // empty in every test and row.
    std::unique_ptr<QTemporaryDir> work;
    // Serves webRoot, where Version.txt is written.
    LoopbackServer web;
    // Serves ftpRoot, with the release in its /httpdocs folder.
    LoopbackServer ftp;
    // cleanup resets this first, before the servers it talks to are stopped.
    std::unique_ptr<TUpGrade> form;

    // The folder handed to TUpGrade. It holds the installed program and OrvaUpGrade.ini, and after
    // a failure the tests expect nothing else in it.
    QString programFolder() const { return work->filePath(QStringLiteral("program")); }
    QString webRoot() const { return work->filePath(QStringLiteral("web")); }
    QString ftpRoot() const { return work->filePath(QStringLiteral("ftp")); }
    // The same /httpdocs that the settings reader uses when Folder is not given. The
    // missing-remote-folder error names it too.
    QString ftpFolder() const { return ftpRoot() + QStringLiteral("/httpdocs"); }
    // The installed program has no extension, while the published one is OrvaKimlik.Exe.
    QString installed() const { return programFolder() + QStringLiteral("/OrvaKimlik"); }
    // This file appears once the installed program has been started. When it is still absent after
    // a short wait, the tests take it that nothing was started.
    QString marker() const { return programFolder() + QStringLiteral("/started.marker"); }
    QString publishedProgram() const { return ftpFolder() + QStringLiteral("/OrvaKimlik.Exe"); }
    // The signed release statement is looked for beside the program, under the program's name plus
    // .release.
    QString statementFile() const { return publishedProgram() + QStringLiteral(".release"); }

    // The ports are known only after the servers start, so the settings are written afterwards.
    // Returns false when the file cannot be written.
    bool writeSettings(int webPort, int ftpPort, const Setup &setup = Setup())
    {
        return writeFile(programFolder() + QStringLiteral("/OrvaUpGrade.ini"), settingsText(webPort, ftpPort, setup));
    }

    // The program in use carries build version VERSION, as OrvaKimlik does.
    bool installBuild(quint16 v1, quint16 v2, quint16 v3, quint16 v4)
    {
        // copyWithFileVersion stamps the four-part build version into a copy of the test program.
        // The window reads that stamp as the version in use.
        return copyWithFileVersion(QStringLiteral(INSTALLED_PROGRAM), installed(), v1, v2, v3, v4);
    }

    // Writes the record that the window shows as the version in use when there is no build
    // version. The value is a QVariant so that a row can store something that is not text.
    static void record(const QVariant &value)
    {
        // IniFormat in user scope, which initTestCase redirects into settingsFolder.
        QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orva Zidizi"));
        store.setValue(QStringLiteral("Version"), value);
    }

    // The window, once its start has read the versions.
    void openWindow()
    {
        form = std::make_unique<TUpGrade>(programFolder());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // hasChecked turns true only once the start's version check has ended, with or without an
        // answer.
        QTRY_VERIFY_WITH_TIMEOUT(form->hasChecked(), 20000);
    }

    // The published version, the FTP server, the settings and the window.
    void startAll(const QStringList &ftpOptions = {}, const Setup &setup = Setup(),
                  const QByteArray &versionFile = "1.2.0.0\r\n")
    {
        // Version.txt exists before the web server starts serving webRoot.
        QVERIFY(writeFile(webRoot() + QStringLiteral("/Version.txt"), versionFile));
        QVERIFY2(
            web.startHttp(webRoot(), setup.https ? certificates.filePath(QStringLiteral("server.pem")) : QString()),
            qPrintable(web.error()));
        QStringList options = ftpOptions;
        // When FTPS is wanted, the FTP server gets the same server.pem, so the tests' ca.pem can
        // verify both servers.
        if (setup.ftpTls)
            options << QStringLiteral("--tls") << certificates.filePath(QStringLiteral("server.pem"));
        QVERIFY2(ftp.startFtp(ftpRoot(), ftpUser, ftpPassword, options), qPrintable(ftp.error()));
        // This is the last setup step, with both live ports, just before the window reads the
        // file.
        QVERIFY(writeSettings(web.port(), ftp.port(), setup));
        openWindow();
    }

    QStringList programFolderFiles() const
    {
        // Hidden files are listed too, so a dot-named leftover would fail the comparisons. Sorting
        // by name keeps the lists stable.
        return QDir(programFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // What every refusal and failure leaves: the program as it was, nothing recorded, nothing
    // started, no file left behind, and the window ready for another try.
    void verifyNothingChanged(const Installed &before, const QString &recorded)
    {
        QVERIFY(installedState(installed()) == before);
        // Only the program and the settings file may remain: no temporary download and no marker.
        QCOMPARE(programFolderFiles(), (QStringList {QStringLiteral("OrvaKimlik"), QStringLiteral("OrvaUpGrade.ini")}));
        QCOMPARE(VersionProtocol::Recorded::read(), recorded);
        QVERIFY(!OrvaApp::isTerminated());
        QVERIFY(form->isVisible());
        // The button stays enabled so that the operator can try again.
        QVERIFY(form->cxButton1->isEnabled());
        QVERIFY(form->Label11->isHidden());
        // Gives any program that was started time to write its marker before the marker's absence
        // is checked.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(marker()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(settingsFolder.isValid());
        // This is done before any QSettings is opened, so records land in the temporary folder and
        // not in the user's own settings.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
        // windowLayout checks the labels' font family, so the window fonts must be registered
        // first.
        Fonts::registerWindowFonts();
        // Message boxes take this title as their caption, and startShowsBothVersionsAndTheStatus
        // checks for it.
        OrvaApp::setTitle(QStringLiteral("OrvaUpGrade"));
        QString error;
        // Two independent loopback certificates. The first folder's server.pem serves both
        // servers, and its ca.pem verifies them. The second folder's ca.pem is the one that must
        // fail.
        QVERIFY2(makeLoopbackCertificate(certificates.path(), error), qPrintable(error));
        QVERIFY2(makeLoopbackCertificate(otherCertificate.path(), error), qPrintable(error));
        otherSecretKey = keys.filePath(QStringLiteral("baska.key"));
        // signTool keygen writes a secret key the updater must not accept. Its public half is
        // taken later with signTool public.
        signTool({QStringLiteral("keygen"), otherSecretKey});
        // This build carries the tests' publisher key, as OrvaUpGrade carries the publisher's.
        QVERIFY(!PublisherKey::builtIn().isEmpty());
    }

    void init()
    {
        // Also lifts the quit request an earlier test's terminate() left standing.
        OrvaApp::clearTerminated();
        // Each test starts with nothing recorded. Tests that need a record call record().
        QFile::remove(VersionProtocol::Recorded::location());
        work = std::make_unique<QTemporaryDir>();
        QVERIFY(work->isValid());
        QVERIFY(QDir().mkpath(programFolder()));
        QVERIFY(QDir().mkpath(webRoot()));
        // The FTP root must contain /httpdocs, unless a row removes it on purpose.
        QVERIFY(QDir().mkpath(ftpFolder()));
    }

    void cleanup()
    {
        // The window goes first, while the servers it may still be talking to are running.
        form.reset();
        web.stop();
        ftp.stop();
        work.reset();
        // Undoes the short low-speed window that the trickle row sets, so later downloads are not
        // cut off as slow.
        CurlSession::setLowSpeedWindowForTests(0);
    }

    void windowLayout_data()
    {
        // One row per label: object name, text, top-left position, font pixel size and boldness.
        // Every row opens its own window through startAll.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("bold");
        QTest::newRow("Label1") << "Label1"
                                << "Orva Zidizi Programı" << QPoint(16, 87) << 16 << false;
        QTest::newRow("Label2") << "Label2"
                                << "Kullanılan Sürüm" << QPoint(16, 112) << 13 << false;
        QTest::newRow("Label4") << "Label4"
                                << ":" << QPoint(128, 112) << 13 << false;
        // Empty, because with nothing recorded and no build version the version in use is unknown.
        QTest::newRow("Label10") << "Label10"
                                 << "" << QPoint(139, 112) << 13 << true;
        QTest::newRow("Label3") << "Label3"
                                << "Güncel Sürüm" << QPoint(16, 129) << 13 << false;
        QTest::newRow("Label5") << "Label5"
                                << ":" << QPoint(128, 129) << 13 << false;
        QTest::newRow("Label6") << "Label6"
                                << "1.2.0.0" << QPoint(139, 129) << 13 << true;
        QTest::newRow("Label7") << "Label7"
                                << "Durum" << QPoint(16, 151) << 13 << false;
        QTest::newRow("Label8") << "Label8"
                                << ":" << QPoint(128, 151) << 13 << false;
        // An update is needed, since no version in use is known.
        QTest::newRow("Label9") << "Label9" << updateNeeded << QPoint(139, 151) << 13 << true;
        // The download notice exists but stays hidden until a transfer runs.
        QTest::newRow("Label11") << "Label11"
                                 << "Dosyalar İndiriliyor...  Lütfen Bekleyiniz..." << QPoint(139, 173) << 13 << false;
    }
    void windowLayout()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QPoint, position);
        QFETCH(int, pixels);
        QFETCH(bool, bold);
        startAll();
        QCOMPARE(form->windowTitle(), QStringLiteral("Orva Zidizi UpGrade"));
        QCOMPARE(form->size(), QSize(515, 250));
        // Equal minimum and maximum sizes keep the window from being resized.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(!(form->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form->windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(form->font().pixelSize(), 11);
        // The global UpGrade must point at the window just created.
        QCOMPARE(UpGrade, form.get());

        auto *label = form->findChild<QLabel *>(name);
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        QCOMPARE(label->pos(), position);
        QCOMPARE(label->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(label->font().pixelSize(), pixels);
        QCOMPARE(label->font().bold(), bold);
        if (name == QLatin1String("Label11")) {
            QVERIFY(label->isHidden());
            QVERIFY(label->font().italic());
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::red));
        } else {
            QVERIFY(label->isVisible());
            // Every text fits its label: nothing is clipped.
            QVERIFY(label->width() >= label->sizeHint().width());
            // The label's right edge must fall inside the 515-pixel window width.
            QVERIFY(label->geometry().right() < 515);
        }
    }

    void buttonPicturesAndProgressBar()
    {
        startAll();
        QCOMPARE(form->cxButton1->text(), QStringLiteral("Şimdi Güncelle"));
        QCOMPARE(form->cxButton1->geometry(), QRect(360, 103, 137, 42));
        QCOMPARE(form->cxButton1->font().pixelSize(), 12);
        QVERIFY(form->cxButton1->font().bold());
        QCOMPARE(form->cxButton1->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!form->cxButton1->icon().isNull());
        QVERIFY(form->cxButton1->isEnabled());
        QCOMPARE(form->cxProgressBar1->geometry(), QRect(16, 206, 481, 27));
        // The maximum is 100 before any transfer. downloadInstallsStartsAndRecords shows a
        // download setting it to the file size.
        QCOMPARE(form->cxProgressBar1->maximum(), 100);
        QCOMPARE(form->cxProgressBar1->value(), 0);
        QCOMPARE(form->Image1->geometry(), QRect(8, 8, 177, 57));
        QCOMPARE(form->Image2->geometry(), QRect(416, 8, 81, 81));
        QVERIFY(!form->Image1->pixmap().isNull() && !form->Image2->pixmap().isNull());
        QVERIFY(!form->windowIcon().isNull());
        // The button takes the focus first, the bar next.
        QCOMPARE(form->cxButton1->nextInFocusChain(), static_cast<QWidget *>(form->cxProgressBar1));
        // Lets pending paints finish before the window is grabbed into a picture.
        QCoreApplication::processEvents();
        saveGrab(*form, QStringLiteral("upgrade"));
    }

    void startShowsBothVersionsAndTheStatus_data()
    {
        QTest::addColumn<QString>("web"); // "serve", "404", "down" or "no settings"
        QTest::addColumn<QByteArray>("published");
        QTest::addColumn<QVariant>("recorded"); // invalid: nothing recorded
        QTest::addColumn<bool>("build"); // the program in use carries build version 1.1.0.0
        QTest::addColumn<QString>("shownPublished");
        QTest::addColumn<QString>("shownInUse");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error"); // a part of the error box's text; empty: no box
        // An invalid QVariant, so record() is skipped for rows that use it.
        const QVariant none;
        const QString failed = TUpGrade::failedStatus();
        QTest::newRow("published with a line end, nothing recorded")
            << "serve" << QByteArray("1.2.0.0\r\n") << none << false << "1.2.0.0"
            << "" << updateNeeded << "";
        QTest::newRow("two-digit part is cut") << "serve" << QByteArray("1.10.0.0") << none << false << "1.10.0."
                                               << "" << updateNeeded << "";
        QTest::newRow("cut published equals cut recorded")
            << "serve" << QByteArray("1.10.0.0\n") << QVariant(QStringLiteral("1.10.0.")) << false << "1.10.0."
            << "1.10.0." << current << "";
        // The cut hides the last part; the whole line tells that it is newer.
        QTest::newRow("newer behind the same seven characters")
            << "serve" << QByteArray("1.10.0.9\n") << QVariant(QStringLiteral("1.10.0.")) << false << "1.10.0."
            << "1.10.0." << updateNeeded << "";
        QTest::newRow("byte order mark of a Windows editor")
            << "serve"
            << QByteArray("\xEF\xBB\xBF"
                          "1.2.0.0\r\n")
            << QVariant(QStringLiteral("1.2.0.0")) << false << "1.2.0.0"
            << "1.2.0.0" << current << "";
        QTest::newRow("recorded newer than published: nothing newer")
            << "serve" << QByteArray("1.1.0.0") << QVariant(QStringLiteral("1.2.0.0")) << false << "1.1.0.0"
            << "1.2.0.0" << current << "";
        // The record's line end is dropped, just as the published text's is.
        QTest::newRow("recorded equals published")
            << "serve" << QByteArray("1.1.0.0\n") << QVariant(QStringLiteral("1.1.0.0\r\n")) << false << "1.1.0.0"
            << "1.1.0.0" << current << "";
        // The program file says what is in use; an older record does not make it out of date.
        QTest::newRow("build version of the program in use over the record")
            << "serve" << QByteArray("1.1.0.0") << QVariant(QStringLiteral("1.0.0.0")) << true << "1.1.0.0"
            << "1.1.0.0" << current << "";
        QTest::newRow("build version older than published")
            << "serve" << QByteArray("1.2.0.0") << QVariant(QStringLiteral("1.2.0.0")) << true << "1.2.0.0"
            << "1.1.0.0" << updateNeeded << "";
        // No answer to trust is no answer: never "current".
        QTest::newRow("empty file, nothing recorded") << "serve" << QByteArray() << none << false << ""
                                                      << "" << failed << "bir sürüm numarası değil";
        // The page's first seven characters are shown as received. The status is failed, and the
        // box says the text is not a version.
        QTest::newRow("a web page instead of a version")
            << "serve" << QByteArray("<html><body>Bakımdayız</body></html>") << QVariant(QStringLiteral("1.1.0.0"))
            << false << "<html><"
            << "1.1.0.0" << failed << "bir sürüm numarası değil";
        // A 404 fails the check although a record exists, and the record still fills in the
        // version in use.
        QTest::newRow("no version file") << "404" << QByteArray() << QVariant(QStringLiteral("1.1.0.0")) << false << ""
                                         << "1.1.0.0" << failed << "sunucu HTTP 404 yanıtı verdi";
        QTest::newRow("web server down") << "down" << QByteArray() << none << true << ""
                                         << "1.1.0.0" << failed << "sunucuya ulaşılamadı";
        // Without any settings file, neither version is shown.
        QTest::newRow("no settings file") << "no settings" << QByteArray() << none << false << ""
                                          << "" << failed << "Güncelleme ayar dosyası bulunamadı";
        // A list stored as Version fails the whole start. Neither version is shown, although the
        // web server serves 1.1.0.0.
        QTest::newRow("recorded value is no text")
            << "serve" << QByteArray("1.1.0.0") << QVariant(QStringList {QStringLiteral("1"), QStringLiteral("1")})
            << false << ""
            << "" << failed << "\"Version\" değeri metin değil";
    }
    void startShowsBothVersionsAndTheStatus()
    {
        QFETCH(QString, web);
        QFETCH(QByteArray, published);
        QFETCH(QVariant, recorded);
        QFETCH(bool, build);
        QFETCH(QString, shownPublished);
        QFETCH(QString, shownInUse);
        QFETCH(QString, status);
        QFETCH(QString, error);

        // In the 404 row the server runs, but Version.txt is never written.
        if (web == QLatin1String("serve"))
            QVERIFY(writeFile(webRoot() + QStringLiteral("/Version.txt"), published));
        // A port nothing listens on, kept for the down and no-settings rows.
        int port = closedLoopbackPort();
        if (web == QLatin1String("serve") || web == QLatin1String("404")) {
            QVERIFY2(this->web.startHttp(webRoot()), qPrintable(this->web.error()));
            port = this->web.port();
        }
        // The FTP port is always closed here. The start asks only the web server, and no row
        // expects an FTP error.
        if (web != QLatin1String("no settings"))
            QVERIFY(writeSettings(port, closedLoopbackPort()));
        if (recorded.isValid())
            record(recorded);
        if (build)
            QVERIFY(installBuild(1, 1, 0, 0));

        // Created before the window, so that boxes shown during its start are caught.
        MessageBoxSpy spy;
        openWindow();

        QCOMPARE(form->Label6->text(), shownPublished);
        QCOMPARE(form->Label10->text(), shownInUse);
        QCOMPARE(form->Label9->text(), status);
        // The button stays usable after every outcome, failures included.
        QVERIFY(form->cxButton1->isEnabled());
        if (error.isEmpty()) {
            QVERIFY2(spy.boxes().isEmpty(), qPrintable(spy.texts().join(QLatin1Char('\n'))));
        } else {
            // A failed start shows exactly one critical box.
            QCOMPARE(spy.boxes().size(), 1);
            QCOMPARE(spy.boxes().first().icon, QMessageBox::Critical);
            QCOMPARE(spy.boxes().first().caption, QStringLiteral("OrvaUpGrade"));
            QVERIFY2(spy.boxes().first().text.contains(error), qPrintable(spy.boxes().first().text));
        }
    }

    // The status line says what the window knows, as it goes: "checking" while the request
    // runs, "current" only after an answer that shows nothing newer, "could not check" when
    // there is no answer; the download notice only while files are downloaded.
    void theStatusLineIsHonest_data()
    {
        QTest::addColumn<QByteArray>("answer"); // empty: the server hangs up
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<bool>("download");
        const QString checking = TUpGrade::checkingStatus();
        QTest::newRow("checking, then current") << QByteArray("1.1.0.0") << QStringList {checking, current} << false;
        QTest::newRow("checking, then an update")
            << QByteArray("1.2.0.0") << QStringList {checking, updateNeeded} << false;
        QTest::newRow("checking, then no answer")
            << QByteArray() << QStringList {checking, TUpGrade::failedStatus()} << false;
        QTest::newRow("checking, then no version")
            << QByteArray("yok") << QStringList {checking, TUpGrade::failedStatus()} << false;
        // Same as the update row, but the button is then pressed, and the notice must show during
        // the transfer.
        QTest::newRow("downloading") << QByteArray("1.2.0.0") << QStringList {checking, updateNeeded} << true;
    }
    void theStatusLineIsHonest()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, statuses);
        QFETCH(bool, download);
        record(QStringLiteral("1.1.0.0"));
        QVERIFY(writeFile(installed(), oldProgram));
        // Answers after half a second, so the checking status lasts through many samples.
        SlowWebServer slow(answer);
        QVERIFY(slow.isListening());
        if (download) {
            QVERIFY(publish(ftpFolder(), newProgram(), QStringLiteral("1.2.0.0")));
            // --rate slows the transfer so that the sampler sees it running.
            QVERIFY2(
                ftp.startFtp(ftpRoot(), ftpUser, ftpPassword, {QStringLiteral("--rate"), QStringLiteral("2000000")}),
                qPrintable(ftp.error()));
        }
        // Without a download the FTP port is closed, and nothing should need it.
        QVERIFY(writeSettings(slow.serverPort(), download ? ftp.port() : closedLoopbackPort()));

        // What the window shows, sampled by its own event loop from before it appears.
        form = std::make_unique<TUpGrade>(programFolder());
        QStringList seen {form->Label9->text()}; // what the window first shows
        bool noticeOutsideTransfer = false;
        bool noticeDuringTransfer = false;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] {
            // Only changes are appended, so seen lists each status once, in the order it was
            // shown.
            if (seen.isEmpty() || seen.constLast() != form->Label9->text())
                seen.append(form->Label9->text());
            const bool notice = form->Label11->isVisible();
            // Each sample sorts the notice by whether a transfer runs at that same moment.
            if (form->isTransferring() && notice)
                noticeDuringTransfer = true;
            if (!form->isTransferring() && notice)
                noticeOutsideTransfer = true;
        });
        // Samples every 10 ms, from before show(), through the check and any transfer.
        sampler.start(10);
        MessageBoxSpy spy;
        form->show();
        QTRY_VERIFY_WITH_TIMEOUT(form->hasChecked(), 20000);
        // One more round of sampling after the check ends catches the final status.
        QTest::qWait(50);
        QCOMPARE(seen, statuses);
        // Exactly one box when the check fails, none otherwise.
        QCOMPARE(spy.boxes().size(), statuses.constLast() == TUpGrade::failedStatus() ? 1 : 0);
        if (download) {
            // The click returns only after the transfer has ended, and the sampler keeps firing
            // inside it.
            QTest::mouseClick(form->cxButton1, Qt::LeftButton);
            QVERIFY2(spy.boxes().isEmpty(), qPrintable(spy.texts().join(u'\n')));
            QVERIFY(noticeDuringTransfer);
        }
        sampler.stop();
        // Checked after the sampler stops, so it covers every sample taken.
        QVERIFY(!noticeOutsideTransfer);
    }

    // What the server sends is shown as text, never read as markup (a link, a picture, a
    // colour): a screen reader reads what the label shows.
    void theServersVersionIsShownAsPlainText()
    {
        MessageBoxSpy spy; // "<b>1</b>.2" is no version: the check says so
        startAll({}, Setup(), "<b>1</b>.2");
        // Cut to its first seven characters: <b>1</b.
        QCOMPARE(form->Label6->text(), QStringLiteral("<b>1</b"));
        QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(form->Label6);
        QVERIFY(shown);
        // A screen reader gets the same characters the label shows, tags included.
        QCOMPARE(shown->text(QAccessible::Name), QStringLiteral("<b>1</b"));
        // A plain-text label with the same font and text. Equal size hints show that Label6 lays
        // out its text as plain text, because rendered markup would hide the tags and change the
        // width.
        QLabel asText;
        asText.setFont(form->Label6->font());
        asText.setTextFormat(Qt::PlainText);
        asText.setText(form->Label6->text());
        QCOMPARE(form->Label6->minimumSizeHint(), asText.minimumSizeHint());
    }

    void downloadInstallsStartsAndRecords_data()
    {
        QTest::addColumn<bool>("oldInstalled");
        QTest::addColumn<bool>("sizeAnswered");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("oldSettingsRepeatTheKey");
        QTest::newRow("replaces the installed program") << true << true << false << false;
        QTest::newRow("first installation") << false << true << false << false;
        // The server does not answer SIZE, so xDosyaUzunluk stays -1 and the statement's size sets
        // the progress bar.
        QTest::newRow("server without SIZE: the statement gives the size") << true << false << false << false;
        QTest::newRow("FTPS and HTTPS") << true << true << true << false;
        // A PublicKey in the settings that repeats the built-in key is accepted.
        QTest::newRow("an old settings file repeating the built-in key") << true << true << false << true;
    }
    void downloadInstallsStartsAndRecords()
    {
        QFETCH(bool, oldInstalled);
        QFETCH(bool, sizeAnswered);
        QFETCH(bool, tls);
        QFETCH(bool, oldSettingsRepeatTheKey);
        const QByteArray program = newProgram();
        QVERIFY(publish(ftpFolder(), program, QStringLiteral("1.2.0.0")));
        if (oldInstalled)
            QVERIFY(installBuild(1, 1, 0, 0));
        Setup setup;
        setup.https = tls;
        setup.ftpTls = tls;
        if (tls)
            setup.caFile = certificates.filePath(QStringLiteral("ca.pem"));
        if (oldSettingsRepeatTheKey)
            setup.publicKey = QString::fromLatin1(ReleaseSignature::encode(PublisherKey::builtIn()));
        startAll(sizeAnswered ? QStringList() : QStringList {QStringLiteral("--no-size")}, setup);
        QCOMPARE(form->Label6->text(), QStringLiteral("1.2.0.0"));

        // What the window shows while the transfer runs, sampled by its own event loop.
        bool sampled = false;
        bool buttonEnabledDuringTransfer = true;
        bool noticeShownDuringTransfer = false;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] {
            // Samples count only while a transfer runs.
            if (!form->isTransferring())
                return;
            sampled = true;
            // Stays true only if the button was enabled in every sample, so a single enabled
            // sample fails the check.
            buttonEnabledDuringTransfer = buttonEnabledDuringTransfer && form->cxButton1->isEnabled();
            // Becomes true once any sample has seen the notice.
            noticeShownDuringTransfer = noticeShownDuringTransfer || form->Label11->isVisible();
        });
        sampler.start(20);

        MessageBoxSpy spy;
        // The click returns after the transfer has ended.
        QTest::mouseClick(form->cxButton1, Qt::LeftButton);
        sampler.stop();
        QVERIFY2(spy.boxes().isEmpty(), qPrintable(spy.texts().join(QLatin1Char('\n'))));

        QVERIFY(sampled);
        QVERIFY(!buttonEnabledDuringTransfer);
        QVERIFY(noticeShownDuringTransfer);
        // -1 when the server gave no size.
        QCOMPARE(form->xDosyaUzunluk, sizeAnswered ? qint64(program.size()) : qint64(-1));
        // The bar ends at the full file size, whichever source gave that size.
        QCOMPARE(form->cxProgressBar1->maximum(), int(program.size()));
        QCOMPARE(form->cxProgressBar1->value(), int(program.size()));

        // Byte for byte, executable, started, recorded; the updater ends.
        QVERIFY(readFile(installed()) == program);
        QVERIFY(QFileInfo(installed()).isExecutable());
        // The started program writes the marker in its own time, so its arrival is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker()), 10000);
        QCOMPARE(VersionProtocol::Recorded::read(), QStringLiteral("1.2.0.0"));
        QVERIFY(OrvaApp::isTerminated());
        // No temporary file is left: only the program, the settings and the marker.
        QCOMPARE(programFolderFiles(),
                 (QStringList {QStringLiteral("OrvaKimlik"), QStringLiteral("OrvaUpGrade.ini"),
                               QStringLiteral("started.marker")}));
    }

    // Only what the publisher vouches for, for exactly this release, is installed. Each row is
    // an attempt to install something else; each is refused with its reason, and leaves the
    // program in use byte for byte, with its rights and its time, nothing recorded and nothing
    // started.
    void refusedReleasesLeaveEverythingAsItWas_data()
    {
        QTest::addColumn<QByteArray>("announced"); // Version.txt
        QTest::addColumn<QString>("signedVersion"); // the statement's version
        QTest::addColumn<QString>("served"); // what the FTP server holds besides the program
        QTest::addColumn<QStringList>("ftpOptions");
        // "build": build version 1.1.0.0, or "build VERSION"; "recorded": 1.1.0.0 recorded
        QTest::addColumn<QString>("inUse");
        QTest::addColumn<QString>("error");
        // No extra FTP server options.
        const QStringList plain;
        QTest::newRow("rollback: an older signed release beside a newer Version.txt")
            << QByteArray("1.2.0.0") << "1.0.0.0"
            << "statement" << plain << "build"
            << "web sunucusunun duyurduğu sürüm 1.2.0.0 değil";
        QTest::newRow("an older release, announced as such") << QByteArray("1.0.0.0") << "1.0.0.0"
                                                             << "statement" << plain << "build"
                                                             << "kurulu sürümden (1.1.0.0) daha yeni değil";
        QTest::newRow("the version in use again") << QByteArray("1.1.0.0") << "1.1.0.0"
                                                  << "statement" << plain << "build"
                                                  << "kurulu sürümden (1.1.0.0) daha yeni değil";
        QTest::newRow("an older release, the version in use known by its record")
            << QByteArray("1.0.0.0") << "1.0.0.0"
            << "statement" << plain << "recorded"
            << "kurulu sürümden (1.1.0.0) daha yeni değil";
        // Equal to the announced version in the 7 bytes that are compared, older in full.
        QTest::newRow("an older release behind the same seven characters")
            << QByteArray("1.10.0.9") << "1.10.0.0"
            << "statement" << plain << "build 1.10.0.0"
            << "kurulu sürümden (1.10.0.0) daha yeni değil";
        QTest::newRow("a statement for another version than announced") << QByteArray("1.2.0.0") << "1.3.0.0"
                                                                        << "statement" << plain << "build"
                                                                        << "Yayın bildirimindeki sürüm 1.3.0.0";
        // Signed with the publisher key, but for another product name.
        QTest::newRow("a statement for another product") << QByteArray("1.2.0.0") << "1.2.0.0"
                                                         << "other product" << plain << "build"
                                                         << "başka bir ürün için: \"OrvaMuhasebe\"";
        // The name check tells OrvaKimlik.exe from OrvaKimlik.Exe by letter case alone.
        QTest::newRow("a statement for another file") << QByteArray("1.2.0.0") << "1.2.0.0"
                                                      << "other file" << plain << "build"
                                                      << "başka bir dosya adını veriyor: \"OrvaKimlik.exe\"";
        // The statement covers program plus one byte, 3145811 bytes, while the server's SIZE
        // answer is 3145810.
        QTest::newRow("a statement for a file of another size")
            << QByteArray("1.2.0.0") << "1.2.0.0"
            << "other size" << plain << "build"
            << "boyutu 3145810 bayt, yayın bildiriminde 3145811 bayt";
        // Without a SIZE answer, the difference shows once the download ends short of the
        // statement's size.
        QTest::newRow("a statement for a file of another size, no SIZE answer")
            << QByteArray("1.2.0.0") << "1.2.0.0"
            << "other size" << QStringList {QStringLiteral("--no-size")} << "build"
            << "eksik indi: yayın bildirimi 3145811 bayt diyor, 3145810 bayt geldi";
        // One byte of the program changed after signing, so its SHA-256 digest no longer matches
        // the statement.
        QTest::newRow("the program swapped after signing") << QByteArray("1.2.0.0") << "1.2.0.0"
                                                           << "swapped" << plain << "build"
                                                           << "SHA-256 özeti tutmuyor";
        QTest::newRow("a statement changed after signing") << QByteArray("1.3.0.0") << "1.2.0.0"
                                                           << "altered" << plain << "build"
                                                           << "yayıncının imzasını taşımıyor";
        QTest::newRow("a statement signed with another key") << QByteArray("1.2.0.0") << "1.2.0.0"
                                                             << "other key" << plain << "build"
                                                             << "yayıncının imzasını taşımıyor";
        // Only a .sig beside the program, with no .release statement, counts as no statement.
        QTest::newRow("a signature over the program's bytes only") << QByteArray("1.2.0.0") << "1.2.0.0"
                                                                   << "bare signature" << plain << "build"
                                                                   << "yayın bildirimi yok";
        QTest::newRow("no statement") << QByteArray("1.2.0.0") << "1.2.0.0"
                                      << "nothing" << plain << "build"
                                      << "yayın bildirimi yok";
        // An 8 MiB statement is refused because of its size.
        QTest::newRow("a statement file without end") << QByteArray("1.2.0.0") << "1.2.0.0"
                                                      << "endless statement" << plain << "build"
                                                      << "\"OrvaKimlik.Exe.release\" dosyası beklenenden büyük";
        // The settings name a key other than the built-in one, and the release is signed with that
        // other key. Only the key mismatch is left to refuse it.
        QTest::newRow("a key in the settings file other than the built-in one")
            << QByteArray("1.2.0.0") << "1.2.0.0"
            << "other key, named in the settings" << plain << "build"
            << "PublicKey, güncelleyicinin içindeki yayıncı anahtarıyla aynı değil";
        // Endless data without a SIZE answer must be stopped by a bound on the download size.
        QTest::newRow("a server that sends for ever and tells no size")
            << QByteArray("1.2.0.0") << "1.2.0.0"
            << "statement" << QStringList {QStringLiteral("--endless"), QStringLiteral("--no-size")} << "build"
            << "\"OrvaKimlik.Exe\" dosyası beklenenden büyük";
        // A trickle must be ended by the low-speed window, which this test shortens to 2 seconds.
        QTest::newRow("a server that trickles")
            << QByteArray("1.2.0.0") << "1.2.0.0"
            << "statement" << QStringList {QStringLiteral("--trickle"), QStringLiteral("5")} << "build"
            << "\"OrvaKimlik.Exe\" dosyası çok yavaş geliyor";
    }
    void refusedReleasesLeaveEverythingAsItWas()
    {
        QFETCH(QByteArray, announced);
        QFETCH(QString, signedVersion);
        QFETCH(QString, served);
        QFETCH(QStringList, ftpOptions);
        QFETCH(QString, inUse);
        QFETCH(QString, error);

        // A server that sends for ever fills the disk unless the download is bounded: here a
        // small one, so that a missing bound shows as a full disk rather than a full machine.
        std::unique_ptr<SmallFileSystem> disk;
        if (ftpOptions.contains(QStringLiteral("--endless"))) {
            // A 16 MiB file system. The program folder is replaced by a symbolic link to it before
            // anything is written there.
            disk = std::make_unique<SmallFileSystem>(16 * 1024 * 1024);
            QVERIFY2(disk->isMounted(), qPrintable(disk->error()));
            QVERIFY(QDir(programFolder()).removeRecursively());
            QVERIFY(QFile::link(disk->path(), programFolder()));
        }
        const QByteArray program = newProgram();
        // Each served case prepares the FTP folder. Cases not named below fall to the last branch,
        // an ordinary publish.
        if (served == QLatin1String("other product")) {
            QVERIFY(writeFile(publishedProgram(), program));
            signTool({QStringLiteral("release"), QStringLiteral(PUBLISHER_SECRET_KEY), publishedProgram(),
                      signedVersion, QStringLiteral("--product"), QStringLiteral("OrvaMuhasebe")});
        } else if (served == QLatin1String("other file")) {
            // Signed honestly for a file of another name, then put beside this one.
            const QString other = ftpFolder() + QStringLiteral("/OrvaKimlik.exe");
            QVERIFY(writeFile(other, program));
            signTool({QStringLiteral("release"), QStringLiteral(PUBLISHER_SECRET_KEY), other, signedVersion});
            // Both files are renamed to the names the updater fetches, so only the file name
            // inside the statement is wrong.
            QVERIFY(QFile::rename(other + QStringLiteral(".release"), statementFile()));
            QVERIFY(QFile::rename(other, publishedProgram()));
        } else if (served == QLatin1String("other size")) {
            // Signs program plus "x", one byte more, and then puts the real program in its place.
            QVERIFY(publish(ftpFolder(), program + "x", signedVersion));
            QVERIFY(writeFile(publishedProgram(), program));
        } else if (served == QLatin1String("swapped")) {
            QVERIFY(publish(ftpFolder(), program, signedVersion));
            QByteArray changed = program;
            // XOR with 0x20 flips one bit of the middle byte, so the size stays the same and only
            // the digest changes.
            changed[program.size() / 2] = char(changed[program.size() / 2] ^ 0x20);
            QVERIFY(writeFile(publishedProgram(), changed));
        } else if (served == QLatin1String("altered")) {
            QVERIFY(publish(ftpFolder(), program, signedVersion));
            QByteArray statement = readFile(statementFile());
            // Puts the announced version into the signed Version line and leaves the signature as
            // it was.
            statement.replace("Version=" + signedVersion.toLatin1(), "Version=" + announced);
            QVERIFY(writeFile(statementFile(), statement));
        } else if (served == QLatin1String("other key")) {
            QVERIFY(publish(ftpFolder(), program, signedVersion, otherSecretKey));
        } else if (served == QLatin1String("bare signature")) {
            // The publisher's own signature of exactly these bytes, as "<file>.sig" used to be.
            QFile secret(QStringLiteral(PUBLISHER_SECRET_KEY));
            QVERIFY(secret.open(QIODevice::ReadOnly));
            const auto key = ReleaseSignature::decode(secret.readAll(), ReleaseSignature::secretKeyBytes);
            QVERIFY(key);
            QVERIFY(writeFile(publishedProgram(), program));
            // The signature over the program's bytes, encoded as text with a line end, in a .sig
            // file.
            QVERIFY(writeFile(
                publishedProgram() + QStringLiteral(".sig"),
                ReleaseSignature::encode(ReleaseSignature::sign(*key, program.constData(), program.size())) + '\n'));
        } else if (served == QLatin1String("nothing")) {
            QVERIFY(writeFile(publishedProgram(), program));
        } else if (served == QLatin1String("endless statement")) {
            QVERIFY(writeFile(publishedProgram(), program));
            // 8 MiB of 'A' as the statement, beside a valid program.
            QVERIFY(writeFile(statementFile(), QByteArray(8 * 1024 * 1024, 'A')));
        } else {
            QVERIFY(publish(ftpFolder(), program, signedVersion));
        }

        if (inUse.startsWith(QLatin1String("build"))) {
            const auto build =
                VersionProtocol::number(inUse == QLatin1String("build") ? QStringLiteral("1.1.0.0") : inUse.mid(6));
            QVERIFY(build);
            // parts[0] to parts[3] are the four numbers stamped as the build version.
            QVERIFY(installBuild(build->parts[0], build->parts[1], build->parts[2], build->parts[3]));
        } else {
            // Here the version in use is known only from the record.
            QVERIFY(writeFile(installed(), oldProgram));
            record(QStringLiteral("1.1.0.0"));
        }
        // Gives the program a definite set of rights, so any change to them shows when the state
        // is compared.
        QVERIFY(QFile::setPermissions(installed(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const Installed before = installedState(installed());
        // The record is compared with this value after the refusal.
        const QString recordedBefore = VersionProtocol::Recorded::read();

        Setup setup;
        // This row already went through the last branch above, which published with the
        // publisher's key. The lines below publish again with the other key.
        if (served == QLatin1String("other key, named in the settings")) {
            // signTool public gives the other key's public half as text for the PublicKey line.
            setup.publicKey = signTool({QStringLiteral("public"), otherSecretKey});
            QVERIFY(publish(ftpFolder(), program, signedVersion, otherSecretKey));
        }
        // A trickle is given a short window, so that the test takes seconds, not half a minute.
        if (ftpOptions.contains(QStringLiteral("--trickle")))
            CurlSession::setLowSpeedWindowForTests(2);
        // Version.txt holds the announced version with a Windows line end.
        startAll(ftpOptions, setup, announced + "\r\n");

        MessageBoxSpy spy;
        // A transfer that does not end by itself is closed, and the test fails, rather than hangs.
        QTimer::singleShot(15000, form.get(), [this] { form->close(); });
        QTest::mouseClick(form->cxButton1, Qt::LeftButton);
        // Exactly one critical box, holding the row's reason.
        QCOMPARE(spy.boxes().size(), 1);
        const MessageBoxSpy::Box box = spy.boxes().first();
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY2(box.text.contains(error), qPrintable(box.text));
        // The reason is the operator's own language; libcurl's English, if at all, in parentheses.
        QVERIFY2(!box.text.contains(QStringLiteral("Operation")) || box.text.contains(QStringLiteral("(127.0.0.1:")),
                 qPrintable(box.text));
        // Every refusal carries this fixed phrase in addition to its reason.
        QVERIFY2(box.text.contains(QStringLiteral("kurulu program değiştirilmedi")), qPrintable(box.text));
        verifyNothingChanged(before, recordedBefore);
    }

    void failedDownloadLeavesTheProgramAsItWas_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("error");
        // A password the server rejects.
        QTest::newRow("wrong password") << "password"
                                        << "kullanıcı adı veya parola yanlış";
        QTest::newRow("missing remote file") << "file"
                                             << "\"OrvaKimlik.Exe\" dosyası bulunamadı";
        QTest::newRow("missing remote folder") << "folder"
                                               << "\"/httpdocs\" klasörüne geçilemedi";
        // The server cuts the connection part way through the transfer.
        QTest::newRow("server drops mid-transfer") << "drop"
                                                   << "dosyası tam inmedi";
        // With --size-extra 10 the SIZE answer is 3145810 + 10 = 3145820, more than the
        // statement's 3145810.
        QTest::newRow("the server announces more than it has")
            << "short"
            << "boyutu 3145820 bayt, yayın bildiriminde 3145810 bayt";
        // The server is stopped after the window opens, and the settings then point at a closed
        // port.
        QTest::newRow("FTP server down") << "down"
                                         << "FTP sunucusuna bağlanılamadı";
        // The download does not fit on the small disk that holds the program folder.
        QTest::newRow("the program folder's disk is full") << "disk full"
                                                           << "disk dolu";
    }
    void failedDownloadLeavesTheProgramAsItWas()
    {
        QFETCH(QString, failure);
        QFETCH(QString, error);
        std::unique_ptr<SmallFileSystem> disk;
        if (failure == QLatin1String("disk full")) {
            // The program folder on a disk with room for the program in use and little more.
            disk = std::make_unique<SmallFileSystem>(QFileInfo(QStringLiteral(INSTALLED_PROGRAM)).size() + 1024 * 1024);
            QVERIFY2(disk->isMounted(), qPrintable(disk->error()));
            QVERIFY(QDir(programFolder()).removeRecursively());
            QVERIFY(QFile::link(disk->path(), programFolder()));
        }
        // Removes the remote folder entirely. In every other row the release is published as
        // usual.
        if (failure == QLatin1String("folder"))
            QVERIFY(QDir(ftpFolder()).removeRecursively());
        else
            QVERIFY(publish(ftpFolder(), newProgram(), QStringLiteral("1.2.0.0")));
        if (failure == QLatin1String("file"))
            QVERIFY(QFile::remove(publishedProgram()));
        QVERIFY(installBuild(1, 1, 0, 0));
        QVERIFY(QFile::setPermissions(installed(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const Installed before = installedState(installed());
        QStringList options;
        if (failure == QLatin1String("drop"))
            options = QStringList {QStringLiteral("--drop-after"), QStringLiteral("1000000")};
        else if (failure == QLatin1String("short"))
            options = QStringList {QStringLiteral("--size-extra"), QStringLiteral("10")};
        Setup setup;
        if (failure == QLatin1String("password"))
            setup.ftpPassword = QStringLiteral("Yanlis99");
        startAll(options, setup);
        // The click reads OrvaUpGrade.ini again, so it tries the closed port written here,
        // although the start saw a running server.
        if (failure == QLatin1String("down")) {
            ftp.stop();
            QVERIFY(writeSettings(web.port(), closedLoopbackPort()));
        }

        MessageBoxSpy spy;
        QTest::mouseClick(form->cxButton1, Qt::LeftButton);

        QCOMPARE(spy.boxes().size(), 1);
        QCOMPARE(spy.boxes().first().icon, QMessageBox::Critical);
        QVERIFY2(spy.boxes().first().text.contains(error), qPrintable(spy.boxes().first().text));
        // Nothing was recorded before, so nothing may be recorded now.
        verifyNothingChanged(before, QString());
        // The small disk holds no partial download either.
        if (disk)
            QCOMPARE(folderEntries(disk->path()),
                     (QStringList {QStringLiteral("OrvaKimlik"), QStringLiteral("OrvaUpGrade.ini")}));
    }

    // A download an updater could not finish, killed or cut off by a power cut, leaves its
    // temporary file; the next start removes it, and nothing else.
    void leftoversOfAKilledUpdaterAreRemovedAtStart()
    {
        QVERIFY(installBuild(1, 1, 0, 0));
        const Installed before = installedState(installed());
        // Names built the way the updater names its downloads: the program name, six characters,
        // then .indiriliyor.
        const QStringList leftovers = {QStringLiteral("OrvaKimlik.a1b2c3.indiriliyor"),
                                       QStringLiteral("OrvaKimlik.XyZ123.indiriliyor")};
        for (const QString &name : leftovers)
            QVERIFY(writeFile(programFolder() + u'/' + name, QByteArray(500000, 'p')));
        // Not the updater's: stays.
        QVERIFY(writeFile(programFolder() + QStringLiteral("/notlar.indiriliyor"), "x"));
        record(QStringLiteral("1.1.0.0"));
        // A leftover from a record write, beside the record and holding another version.
        const QString recordLeftover = VersionProtocol::Recorded::location() + QStringLiteral(".q9w8e7.kaydediliyor");
        QVERIFY(writeFile(recordLeftover, "[General]\nVersion=9"));

        // The start inside openWindow is what clears the leftovers.
        startAll();
        QCOMPARE(programFolderFiles(),
                 (QStringList {QStringLiteral("OrvaKimlik"), QStringLiteral("OrvaUpGrade.ini"),
                               QStringLiteral("notlar.indiriliyor")}));
        QVERIFY(!QFile::exists(recordLeftover));
        QVERIFY(installedState(installed()) == before);
        // The record keeps 1.1.0.0. The leftover's Version=9 is not taken up.
        QCOMPARE(VersionProtocol::Recorded::read(), QStringLiteral("1.1.0.0"));
    }

    // The new program is in place, but the record cannot be written (a full disk under the
    // settings): the operator reads so, naming the file and why, before the new program starts.
    void aVersionThatCannotBeRecordedIsSaid()
    {
        // A 64 KiB disk for the user settings, so the record's file lies on it.
        SmallFileSystem disk(64 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, disk.path());
        // Restores settingsFolder when the test returns, also after a failed check.
        const auto back =
            qScopeGuard([&] { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path()); });
        const QByteArray program = newProgram();
        QVERIFY(publish(ftpFolder(), program, QStringLiteral("1.2.0.0")));
        QVERIFY(installBuild(1, 1, 0, 0));
        startAll();
        // The disk is filled after the start, so only the record written after installation meets
        // a full disk.
        QVERIFY(disk.fill());

        MessageBoxSpy spy;
        QTest::mouseClick(form->cxButton1, Qt::LeftButton);
        QCOMPARE(spy.boxes().size(), 1);
        const QString text = spy.boxes().first().text;
        QVERIFY2(text.contains(QStringLiteral("sürümü kaydedilemedi")), qPrintable(text));
        QVERIFY2(text.contains(VersionProtocol::Recorded::location()), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("disk dolu")), qPrintable(text));
        // The new program is installed although the record failed.
        QVERIFY(readFile(installed()) == program);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker()), 10000);
        QVERIFY(OrvaApp::isTerminated());
        // Only the filler remains: neither the record nor its temporary file is left on the
        // settings disk.
        QCOMPARE(folderEntries(disk.path()), QStringList {QStringLiteral(".filler")});
    }

    void closingDuringTheTransferCancelsIt()
    {
        const QByteArray program = newProgram();
        QVERIFY(publish(ftpFolder(), program, QStringLiteral("1.2.0.0")));
        QVERIFY(writeFile(installed(), oldProgram));
        // Slow enough that the transfer is still running when the window is closed.
        startAll({QStringLiteral("--rate"), QStringLiteral("400000")});

        // The bar value when the window was closed. It is 0 until then, which makes the close
        // happen only once.
        int receivedWhenClosed = 0;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            // Waits until more than 500000 of the file has arrived, which at this rate is part way
            // through.
            if (receivedWhenClosed == 0 && form->cxProgressBar1->value() > 500000) {
                receivedWhenClosed = form->cxProgressBar1->value();
                QVERIFY(!form->cxButton1->isEnabled());
                saveGrab(*form, QStringLiteral("upgrade-downloading"));
                // A second press while the transfer runs does nothing.
                QTest::mouseClick(form->cxButton1, Qt::LeftButton);
                // Closing the window cancels the transfer.
                form->close();
            }
        });
        closer.start(20);

        MessageBoxSpy spy;
        // The click returns once the cancelled transfer has ended.
        QTest::mouseClick(form->cxButton1, Qt::LeftButton);
        closer.stop();

        QVERIFY(receivedWhenClosed > 0);
        // Less than the whole file, so the transfer was cut short and did not finish.
        QVERIFY(receivedWhenClosed < program.size());
        QTRY_VERIFY(!form->isVisible());
        // A cancel by the operator shows no error box.
        QVERIFY2(spy.boxes().isEmpty(), qPrintable(spy.texts().join(QLatin1Char('\n'))));
        QVERIFY(readFile(installed()) == oldProgram);
        QCOMPARE(programFolderFiles(), (QStringList {QStringLiteral("OrvaKimlik"), QStringLiteral("OrvaUpGrade.ini")}));
        // Nothing was recorded, since init removed the record.
        QCOMPARE(VersionProtocol::Recorded::read(), QString());
        QVERIFY(!OrvaApp::isTerminated());
        QTest::qWait(200);
        QVERIFY(!QFile::exists(marker()));
    }

    // The servers' certificates are checked: one the client has no reason to trust, and a
    // server that cannot encrypt when encryption is required, end the request with a message.
    void certificatesAreChecked_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("error");
        // The web server uses the tests' certificate, which the system store does not know, and no
        // CAFile is given.
        QTest::newRow("https with a certificate the system does not know") << "https, system store"
                                                                           << "sertifikası doğrulanamadı";
        // The FTP server presents server.pem, but CAFile names the other certificate's ca.pem.
        QTest::newRow("FTPS with a certificate other than the trusted one") << "ftps, other certificate"
                                                                            << "sertifikası doğrulanamadı";
        // The client requires TLS, and the FTP server offers none.
        QTest::newRow("FTPS required, the server has no TLS") << "ftps, plain server"
                                                              << "TLS";
    }
    void certificatesAreChecked()
    {
        QFETCH(QString, setting);
        QFETCH(QString, error);
        QVERIFY(publish(ftpFolder(), newProgram(), QStringLiteral("1.2.0.0")));
        QVERIFY(writeFile(installed(), oldProgram));
        const Installed before = installedState(installed());
        QVERIFY(writeFile(webRoot() + QStringLiteral("/Version.txt"), "1.2.0.0\r\n"));
        Setup setup;
        // The https row tests the web side during the start. The other rows test the FTP side at
        // the click.
        const bool https = setting.startsWith(QLatin1String("https"));
        QVERIFY2(web.startHttp(webRoot(), https ? certificates.filePath(QStringLiteral("server.pem")) : QString()),
                 qPrintable(web.error()));
        const bool tlsServer = setting == QLatin1String("ftps, other certificate");
        QVERIFY2(ftp.startFtp(ftpRoot(), ftpUser, ftpPassword,
                              tlsServer ? QStringList {QStringLiteral("--tls"),
                                                       certificates.filePath(QStringLiteral("server.pem"))}
                                        : QStringList()),
                 qPrintable(ftp.error()));
        // Only the side under test uses TLS: HTTPS keeps FTP plain, and the FTP rows keep the web
        // plain.
        setup.https = https;
        setup.ftpTls = !https;
        if (setting == QLatin1String("ftps, other certificate"))
            setup.caFile = otherCertificate.filePath(QStringLiteral("ca.pem"));
        QVERIFY(writeSettings(web.port(), ftp.port(), setup));

        MessageBoxSpy spy;
        openWindow();
        // The HTTPS failure already ends the start's check, so no published version is shown and
        // no download is tried.
        if (https) {
            QCOMPARE(spy.boxes().size(), 1);
            QVERIFY2(spy.boxes().first().text.contains(error), qPrintable(spy.boxes().first().text));
            QCOMPARE(form->Label6->text(), QString());
            QCOMPARE(form->Label9->text(), TUpGrade::failedStatus());
            return;
        }
        // Over plain HTTP the start succeeds, and the FTP side fails only at the click.
        QVERIFY2(spy.boxes().isEmpty(), qPrintable(spy.texts().join(u'\n')));
        QTest::mouseClick(form->cxButton1, Qt::LeftButton);
        QCOMPARE(spy.boxes().size(), 1);
        QVERIFY2(spy.boxes().first().text.contains(error), qPrintable(spy.boxes().first().text));
        QVERIFY(installedState(installed()) == before);
        QCOMPARE(VersionProtocol::Recorded::read(), QString());
    }

    // The FTP login's password travels encrypted unless OrvaUpGrade.ini says "Encryption=off": a
    // server that offers no TLS never receives it. The server logs every command it receives.
    void theFtpPasswordNeverCrossesInClear_data()
    {
        QTest::addColumn<bool>("plainWritten");
        QTest::newRow("no Encryption line") << false;
        QTest::newRow("Encryption=off written out") << true;
    }
    void theFtpPasswordNeverCrossesInClear()
    {
        QFETCH(bool, plainWritten);
        QVERIFY(publish(ftpFolder(), newProgram(), QStringLiteral("1.2.0.0")));
        QVERIFY(installBuild(1, 1, 0, 0));
        // The server writes each command it receives on a line of its own. The lines are compared
        // whole below.
        const QString log = work->filePath(QStringLiteral("ftp-commands.log"));
        Setup setup;
        // The FTP server runs without TLS in both rows.
        setup.ftpTls = false;
        // Decides whether an Encryption=off line is written at all. Without the line, the reader's
        // default requires TLS.
        setup.ftpEncryptionWritten = plainWritten;
        startAll({QStringLiteral("--log"), log}, setup);

        MessageBoxSpy spy;
        QTest::mouseClick(form->cxButton1, Qt::LeftButton);
        // Waits until the transfer has ended, so the log holds every command that was sent.
        QTRY_VERIFY(!form->isTransferring());
        const QStringList commands = QString::fromLatin1(readFile(log)).split(u'\n', Qt::SkipEmptyParts);
        // With the line written out, a plain login is allowed and PASS is sent.
        if (plainWritten) {
            QVERIFY2(commands.contains(QStringLiteral("PASS")), qPrintable(commands.join(u' ')));
            return;
        }
        QVERIFY2(!commands.contains(QStringLiteral("PASS")), qPrintable(commands.join(u' ')));
        // Without the line, not even USER is sent, so the client stops before logging in.
        QVERIFY2(!commands.contains(QStringLiteral("USER")), qPrintable(commands.join(u' ')));
        QCOMPARE(spy.boxes().size(), 1);
        QVERIFY2(spy.boxes().first().text.contains(QStringLiteral("TLS")), qPrintable(spy.boxes().first().text));
        // The refused plain login leaves the updater running, with nothing started.
        QVERIFY(!OrvaApp::isTerminated());
    }

    // A server that stops answering at the greeting, the login or the size question: the window
    // goes on painting and handling events, and its close box cancels at once, long before
    // the minute a silent server is given.
    void theWindowAnswersWhileAServerDoesNot_data()
    {
        QTest::addColumn<QString>("stall");
        // --stall-at makes the server stop answering at the named point.
        QTest::newRow("no greeting") << "GREETING";
        QTest::newRow("no answer to the login") << "PASS";
        QTest::newRow("no answer to SIZE") << "SIZE";
    }
    void theWindowAnswersWhileAServerDoesNot()
    {
        QFETCH(QString, stall);
        QVERIFY(publish(ftpFolder(), newProgram(), QStringLiteral("1.2.0.0")));
        QVERIFY(writeFile(installed(), oldProgram));
        const Installed before = installedState(installed());
        startAll({QStringLiteral("--stall-at"), stall});

        // Counted by a 50 ms timer, which advances only while the window's event loop handles
        // events.
        int ticks = 0;
        int ticksWhenClosed = -1;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(50);
        // Two seconds in, with the transfer still waiting, the window is closed.
        QTimer::singleShot(2000, form.get(), [&] {
            ticksWhenClosed = ticks;
            QVERIFY(form->isTransferring());
            saveGrab(*form, QStringLiteral("upgrade-waiting"));
            form->close();
        });
        MessageBoxSpy spy;
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(form->cxButton1, Qt::LeftButton);
        const qint64 elapsed = timer.elapsed();
        ticker.stop();

        // The 0.5 s pause before the transfer gives 10 ticks; the rest came while the server
        // kept silent.
        QVERIFY2(ticksWhenClosed >= 25, qPrintable(QString::number(ticksWhenClosed)));
        // Well under the minute given to a silent server, so the close ended the wait.
        QVERIFY2(elapsed < 15000, qPrintable(QString::number(elapsed)));
        QTRY_VERIFY(!form->isVisible());
        // Cancelling shows no error box.
        QVERIFY2(spy.boxes().isEmpty(), qPrintable(spy.texts().join(u'\n')));
        QVERIFY(installedState(installed()) == before);
        QCOMPARE(programFolderFiles(), (QStringList {QStringLiteral("OrvaKimlik"), QStringLiteral("OrvaUpGrade.ini")}));
        QCOMPARE(VersionProtocol::Recorded::read(), QString());
        QVERIFY(!OrvaApp::isTerminated());
    }

    // The start's version request to a web server that never answers keeps no window from
    // appearing, and the close box ends it.
    void aSilentWebServerKeepsTheWindowUsable()
    {
        // Accepts connections but never takes, reads or answers them.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // The FTP side is never reached.
        QVERIFY(writeSettings(silent.serverPort(), closedLoopbackPort()));
        MessageBoxSpy spy;
        form = std::make_unique<TUpGrade>(programFolder());
        // The operator closes the window a second and a half into the check; everything below
        // happens in the window's own event handling, as for the operator.
        bool checkingWhenClosed = false;
        bool exposedWhenClosed = false;
        QString statusWhenClosed;
        QTimer::singleShot(1500, form.get(), [&] {
            checkingWhenClosed = form->isChecking();
            // True only if some part of the window is on screen while the check waits.
            exposedWhenClosed = form->isVisible() && !form->visibleRegion().isEmpty();
            statusWhenClosed = form->Label9->text();
            form->close();
        });
        QElapsedTimer timer;
        timer.start();
        form->show();
        // Allows up to 10 seconds for the close to take effect.
        QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 10000);
        const qint64 elapsed = timer.elapsed();
        QVERIFY(checkingWhenClosed);
        QVERIFY(exposedWhenClosed);
        QCOMPARE(statusWhenClosed, TUpGrade::checkingStatus());
        // The close ends the pending request within seconds.
        QVERIFY2(elapsed < 6000, qPrintable(QString::number(elapsed)));
        // A check cut short by closing shows no error.
        QVERIFY2(spy.boxes().isEmpty(), qPrintable(spy.texts().join(u'\n')));
    }

    // When the start could not read the published version, the download reads it again, and
    // records the version that was published, never an empty one.
    void theRecordedVersionIsThePublishedOne()
    {
        const QByteArray program = newProgram();
        QVERIFY(publish(ftpFolder(), program, QStringLiteral("1.3.0.0")));
        QVERIFY(writeFile(webRoot() + QStringLiteral("/Version.txt"), "1.3.0.0\n"));
        QVERIFY2(ftp.startFtp(ftpRoot(), ftpUser, ftpPassword), qPrintable(ftp.error()));
        // The web port is closed at the start, so the start's check fails.
        QVERIFY(writeSettings(closedLoopbackPort(), ftp.port()));
        MessageBoxSpy spy;
        openWindow();
        QCOMPARE(spy.boxes().size(), 1); // the web server was down
        QCOMPARE(form->Label6->text(), QString());

        // It is back by the time the operator presses the button.
        QVERIFY2(web.startHttp(webRoot()), qPrintable(web.error()));
        // Rewritten with the live port. The click reads both the settings and Version.txt again.
        QVERIFY(writeSettings(web.port(), ftp.port()));
        // Forgets the start's box, so only boxes from the click count.
        spy.clear();
        QTest::mouseClick(form->cxButton1, Qt::LeftButton);
        QVERIFY2(spy.boxes().isEmpty(), qPrintable(spy.texts().join(u'\n')));
        QVERIFY(readFile(installed()) == program);
        QCOMPARE(VersionProtocol::Recorded::read(), QStringLiteral("1.3.0.0"));
    }

    void anEmptyPublishedVersionDownloadsNothing()
    {
        QVERIFY(publish(ftpFolder(), newProgram(), QStringLiteral("1.2.0.0")));
        QVERIFY(writeFile(installed(), oldProgram));
        const Installed before = installedState(installed());
        // With an empty Version.txt the start fails, and so must the click.
        QVERIFY(writeFile(webRoot() + QStringLiteral("/Version.txt"), ""));
        QVERIFY2(web.startHttp(webRoot()), qPrintable(web.error()));
        QVERIFY2(ftp.startFtp(ftpRoot(), ftpUser, ftpPassword), qPrintable(ftp.error()));
        QVERIFY(writeSettings(web.port(), ftp.port()));
        MessageBoxSpy spy;
        openWindow();
        // Forgets the start's box, so the single box counted below comes from the click.
        spy.clear();
        QTest::mouseClick(form->cxButton1, Qt::LeftButton);
        QCOMPARE(spy.boxes().size(), 1);
        QVERIFY2(spy.boxes().first().text.contains(QStringLiteral("bir sürüm numarası değil")),
                 qPrintable(spy.boxes().first().text));
        verifyNothingChanged(before, QString());
    }
};

// QTEST_MAIN creates the application object that the widgets need.
QTEST_MAIN(TestUpGrade)
#include "tst_upgrade.moc"
