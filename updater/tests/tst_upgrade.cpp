#include "Fonts.h"
#include "LoopbackServers.h"
#include "MessageBoxSpy.h"
#include "OrvaApp.h"
#include "Unit1.h"
#include "VersionProtocol.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QString user = QStringLiteral("orvaftp");
const QString password = QStringLiteral("Gz7kQ2mx");
const QString updateNeeded = QStringLiteral("Güncelleme Gerekli! (Daha Güncel Bir Sürüm Mevcut.)");
const QString current = QStringLiteral("Güncel Bir Sürüm Kullanmaktasınız!");

// The "new application": a program that leaves a marker beside itself when started, followed by
// a few megabytes of binary data so that the transfer takes many progress steps.
QByteArray newProgram()
{
    QByteArray bytes("#!/bin/sh\necho started > \"$(dirname \"$0\")/started.marker\"\nexit 0\n");
    QRandomGenerator random(20261211);
    QByteArray data(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
    return bytes + data;
}

const QByteArray oldProgram("#!/bin/sh\n# the installed program\nexit 0\n");

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void saveGrab(QWidget &window, const QString &name)
{
    QDir().mkpath(QStringLiteral(ORVA_GRAB_DIR));
    const QString path = QStringLiteral(ORVA_GRAB_DIR "/%1-%2.png").arg(name, QGuiApplication::platformName());
    QVERIFY2(window.grab().save(path), qPrintable(path));
}

// The publisher's tool, as the publisher runs it; its standard output.
QString signTool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(SIGN_TOOL), arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        qFatal("orvaupgrade-sign %s: %s", qPrintable(arguments.join(u' ')), process.readAllStandardError().constData());
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// What the installed program is, to show that a refusal left it exactly so.
struct Installed
{
    QByteArray bytes;
    QFile::Permissions permissions;
    QDateTime modified;
    friend bool operator==(const Installed &a, const Installed &b)
    {
        return a.bytes == b.bytes && a.permissions == b.permissions && a.modified == b.modified;
    }
};

Installed installedState(const QString &path)
{
    const QFileInfo info(path);
    return {readFile(path), QFile::permissions(path), info.lastModified()};
}

// How the test's OrvaUpGrade.ini reaches the servers.
struct Setup
{
    QString ftpPassword = password;
    bool https = false;
    bool ftpTls = false;
    QString publicKey; // the "PublicKey=..." line, empty for none
    QString caFile;
};

} // namespace

class TestUpGrade : public QObject
{
    Q_OBJECT

    QTemporaryDir settingsFolder;
    // A certificate for 127.0.0.1, another one nobody trusts, and the publisher's keys.
    QTemporaryDir certificates;
    QTemporaryDir otherCertificate;
    QTemporaryDir keys;
    QString publicKeyLine;
    std::unique_ptr<QTemporaryDir> work;
    LoopbackServer web;
    LoopbackServer ftp;
    std::unique_ptr<TUpGrade> form;

    QString programFolder() const { return work->filePath(QStringLiteral("program")); }
    QString webRoot() const { return work->filePath(QStringLiteral("web")); }
    QString ftpRoot() const { return work->filePath(QStringLiteral("ftp")); }
    QString installed() const { return programFolder() + QStringLiteral("/OrvaKimlik"); }
    QString marker() const { return programFolder() + QStringLiteral("/started.marker"); }

    bool writeSettings(int webPort, int ftpPort, const Setup &setup = Setup())
    {
        QString text =
            QStringLiteral("; test servers\n[Web]\nAddress=%1://127.0.0.1:%2/\n\n[FTP]\nHost=127.0.0.1\n"
                           "Port=%3\nFolder=/httpdocs\nUser=%4\nPassword=%5\nEncryption=%6\n[Security]\n")
                .arg(setup.https ? QStringLiteral("https") : QStringLiteral("http"))
                .arg(webPort)
                .arg(ftpPort)
                .arg(user, setup.ftpPassword, setup.ftpTls ? QStringLiteral("require") : QStringLiteral("off"));
        if (!setup.publicKey.isEmpty())
            text += setup.publicKey + u'\n';
        if (!setup.caFile.isEmpty())
            text += QStringLiteral("CAFile=") + setup.caFile + u'\n';
        return writeFile(programFolder() + QStringLiteral("/OrvaUpGrade.ini"), text.toUtf8());
    }

    // The window, once its start has read the versions.
    void openWindow()
    {
        form = std::make_unique<TUpGrade>(programFolder());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY_WITH_TIMEOUT(form->hasChecked(), 20000);
    }

    // The published version, the FTP server with the new program, the settings and the window.
    void startAll(const QStringList &ftpOptions = {}, const Setup &setup = Setup())
    {
        QVERIFY(writeFile(webRoot() + QStringLiteral("/Version.txt"), "1.2.0.0\r\n"));
        QVERIFY2(
            web.startHttp(webRoot(), setup.https ? certificates.filePath(QStringLiteral("server.pem")) : QString()),
            qPrintable(web.error()));
        QStringList options = ftpOptions;
        if (setup.ftpTls)
            options << QStringLiteral("--tls") << certificates.filePath(QStringLiteral("server.pem"));
        QVERIFY2(ftp.startFtp(ftpRoot(), user, password, options), qPrintable(ftp.error()));
        QVERIFY(writeSettings(web.port(), ftp.port(), setup));
        openWindow();
        QCOMPARE(form->Label6->text(), QStringLiteral("1.2.0.0"));
    }

    QString publishedProgram() const { return ftpRoot() + QStringLiteral("/httpdocs/OrvaKimlik.Exe"); }

    QStringList programFolderFiles() const
    {
        return QDir(programFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(settingsFolder.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
        Fonts::registerWindowFonts();
        OrvaApp::setTitle(QStringLiteral("OrvaUpGrade"));
        QString error;
        QVERIFY2(makeLoopbackCertificate(certificates.path(), error), qPrintable(error));
        QVERIFY2(makeLoopbackCertificate(otherCertificate.path(), error), qPrintable(error));
        publicKeyLine = signTool({QStringLiteral("keygen"), keys.filePath(QStringLiteral("yayinci.key"))});
        signTool({QStringLiteral("keygen"), keys.filePath(QStringLiteral("baska.key"))});
    }

    void init()
    {
        // Also lifts the quit request an earlier test's terminate() left standing.
        OrvaApp::clearTerminated();
        QFile::remove(VersionProtocol::Recorded::location());
        work = std::make_unique<QTemporaryDir>();
        QVERIFY(work->isValid());
        QVERIFY(QDir().mkpath(programFolder()));
        QVERIFY(QDir().mkpath(webRoot()));
        QVERIFY(QDir().mkpath(ftpRoot() + QStringLiteral("/httpdocs")));
    }

    void cleanup()
    {
        form.reset();
        web.stop();
        ftp.stop();
        work.reset();
    }

    void windowLayout_data()
    {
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
        QTest::newRow("Label9") << "Label9" << updateNeeded << QPoint(139, 151) << 13 << true;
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
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(!(form->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form->windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(form->font().pixelSize(), 11);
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
        QCOMPARE(form->cxProgressBar1->maximum(), 100);
        QCOMPARE(form->cxProgressBar1->value(), 0);
        QCOMPARE(form->Image1->geometry(), QRect(8, 8, 177, 57));
        QCOMPARE(form->Image2->geometry(), QRect(416, 8, 81, 81));
        QVERIFY(!form->Image1->pixmap().isNull() && !form->Image2->pixmap().isNull());
        QVERIFY(!form->windowIcon().isNull());
        // The button takes the focus first, the bar next.
        QCOMPARE(form->cxButton1->nextInFocusChain(), static_cast<QWidget *>(form->cxProgressBar1));
        QCoreApplication::processEvents();
        saveGrab(*form, QStringLiteral("upgrade"));
    }

    void startShowsBothVersionsAndTheStatus_data()
    {
        QTest::addColumn<QString>("web"); // "serve", "404", "down" or "no settings"
        QTest::addColumn<QByteArray>("published");
        QTest::addColumn<QVariant>("recorded"); // invalid: nothing recorded
        QTest::addColumn<QString>("shownPublished");
        QTest::addColumn<QString>("shownRecorded");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("error"); // a part of the error box's text; empty: no box
        const QVariant none;
        QTest::newRow("published with a line end, nothing recorded")
            << "serve" << QByteArray("1.2.0.0\r\n") << none << "1.2.0.0"
            << "" << updateNeeded << "";
        QTest::newRow("two-digit part is cut") << "serve" << QByteArray("1.10.0.0") << none << "1.10.0."
                                               << "" << updateNeeded << "";
        QTest::newRow("cut published equals cut recorded")
            << "serve" << QByteArray("1.10.0.0\n") << QVariant(QStringLiteral("1.10.0.")) << "1.10.0."
            << "1.10.0." << current << "";
        QTest::newRow("byte order mark of a Windows editor") << "serve"
                                                             << QByteArray("\xEF\xBB\xBF"
                                                                           "1.2.0.0\r\n")
                                                             << QVariant(QStringLiteral("1.2.0.0")) << "1.2.0.0"
                                                             << "1.2.0.0" << current << "";
        QTest::newRow("empty file, nothing recorded") << "serve" << QByteArray() << none << ""
                                                      << "" << current << "";
        QTest::newRow("recorded newer than published")
            << "serve" << QByteArray("1.1.0.0") << QVariant(QStringLiteral("1.2.0.0")) << "1.1.0.0"
            << "1.2.0.0" << updateNeeded << "";
        QTest::newRow("recorded equals published")
            << "serve" << QByteArray("1.1.0.0\n") << QVariant(QStringLiteral("1.1.0.0\r\n")) << "1.1.0.0"
            << "1.1.0.0" << current << "";
        QTest::newRow("no version file") << "404" << QByteArray() << QVariant(QStringLiteral("1.1.0.0")) << ""
                                         << "" << current << "sunucu HTTP 404 yanıtı verdi";
        QTest::newRow("web server down") << "down" << QByteArray() << none << ""
                                         << "" << current << "sunucuya ulaşılamadı";
        QTest::newRow("no settings file") << "no settings" << QByteArray() << none << ""
                                          << "" << current << "Güncelleme ayar dosyası bulunamadı";
        QTest::newRow("recorded value is no text")
            << "serve" << QByteArray("1.1.0.0") << QVariant(QStringList {QStringLiteral("1"), QStringLiteral("1")})
            << "1.1.0.0"
            << "" << current << "\"Version\" değeri metin değil";
    }
    void startShowsBothVersionsAndTheStatus()
    {
        QFETCH(QString, web);
        QFETCH(QByteArray, published);
        QFETCH(QVariant, recorded);
        QFETCH(QString, shownPublished);
        QFETCH(QString, shownRecorded);
        QFETCH(QString, status);
        QFETCH(QString, error);

        if (web == QLatin1String("serve"))
            QVERIFY(writeFile(webRoot() + QStringLiteral("/Version.txt"), published));
        int port = closedLoopbackPort();
        if (web == QLatin1String("serve") || web == QLatin1String("404")) {
            QVERIFY2(this->web.startHttp(webRoot()), qPrintable(this->web.error()));
            port = this->web.port();
        }
        if (web != QLatin1String("no settings"))
            QVERIFY(writeSettings(port, closedLoopbackPort()));
        if (recorded.isValid()) {
            QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orva Zidizi"));
            store.setValue(QStringLiteral("Version"), recorded);
        }

        MessageBoxSpy spy;
        openWindow();

        QCOMPARE(form->Label6->text(), shownPublished);
        QCOMPARE(form->Label10->text(), shownRecorded);
        QCOMPARE(form->Label9->text(), status);
        QVERIFY(form->cxButton1->isEnabled());
        if (error.isEmpty()) {
            QVERIFY2(spy.boxes().isEmpty(), qPrintable(spy.texts().join(QLatin1Char('\n'))));
        } else {
            QCOMPARE(spy.boxes().size(), 1);
            QCOMPARE(spy.boxes().first().icon, QMessageBox::Critical);
            QCOMPARE(spy.boxes().first().caption, QStringLiteral("OrvaUpGrade"));
            QVERIFY2(spy.boxes().first().text.contains(error), qPrintable(spy.boxes().first().text));
        }
    }

    void downloadInstallsStartsAndRecords_data()
    {
        QTest::addColumn<bool>("oldInstalled");
        QTest::addColumn<bool>("sizeAnswered");
        QTest::newRow("replaces the installed program") << true << true;
        QTest::newRow("first installation") << false << true;
        QTest::newRow("server without SIZE") << true << false;
    }
    void downloadInstallsStartsAndRecords()
    {
        QFETCH(bool, oldInstalled);
        QFETCH(bool, sizeAnswered);
        const QByteArray program = newProgram();
        QVERIFY(writeFile(ftpRoot() + QStringLiteral("/httpdocs/OrvaKimlik.Exe"), program));
        if (oldInstalled)
            QVERIFY(writeFile(installed(), oldProgram));
        startAll(sizeAnswered ? QStringList() : QStringList {QStringLiteral("--no-size")});

        // What the window shows while the transfer runs, sampled by its own event loop.
        bool sampled = false;
        bool buttonEnabledDuringTransfer = true;
        bool noticeShownDuringTransfer = false;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] {
            if (!form->isTransferring())
                return;
            sampled = true;
            buttonEnabledDuringTransfer = buttonEnabledDuringTransfer && form->cxButton1->isEnabled();
            noticeShownDuringTransfer = noticeShownDuringTransfer || form->Label11->isVisible();
        });
        sampler.start(20);

        MessageBoxSpy spy;
        QTest::mouseClick(form->cxButton1, Qt::LeftButton);
        sampler.stop();
        QVERIFY2(spy.boxes().isEmpty(), qPrintable(spy.texts().join(QLatin1Char('\n'))));

        QVERIFY(sampled);
        QVERIFY(!buttonEnabledDuringTransfer);
        QVERIFY(noticeShownDuringTransfer);
        QCOMPARE(form->xDosyaUzunluk, sizeAnswered ? qint64(program.size()) : qint64(-1));
        if (sizeAnswered) {
            QCOMPARE(form->cxProgressBar1->maximum(), int(program.size()));
            QCOMPARE(form->cxProgressBar1->value(), int(program.size()));
        }

        // Byte for byte, executable, started, recorded; the updater ends.
        QVERIFY(readFile(installed()) == program);
        QVERIFY(QFileInfo(installed()).isExecutable());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker()), 10000);
        QCOMPARE(VersionProtocol::Recorded::read(), QStringLiteral("1.2.0.0"));
        QVERIFY(OrvaApp::isTerminated());
        QCOMPARE(programFolderFiles(),
                 (QStringList {QStringLiteral("OrvaKimlik"), QStringLiteral("OrvaUpGrade.ini"),
                               QStringLiteral("started.marker")}));
    }

    void failedDownloadLeavesTheProgramAsItWas_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("error");
        QTest::newRow("wrong password") << "password"
                                        << "kullanıcı adı veya parola yanlış";
        QTest::newRow("missing remote file") << "file"
                                             << "\"OrvaKimlik.Exe\" dosyası bulunamadı";
        QTest::newRow("missing remote folder") << "folder"
                                               << "\"/httpdocs\" klasörüne geçilemedi";
        QTest::newRow("server drops mid-transfer") << "drop"
                                                   << "dosyası tam inmedi";
        QTest::newRow("fewer bytes than the server announced") << "short"
                                                               << "dosyası tam inmedi";
        QTest::newRow("FTP server down") << "down"
                                         << "FTP sunucusuna bağlanılamadı";
    }
    void failedDownloadLeavesTheProgramAsItWas()
    {
        QFETCH(QString, failure);
        QFETCH(QString, error);
        if (failure == QLatin1String("folder"))
            QVERIFY(QDir(ftpRoot() + QStringLiteral("/httpdocs")).removeRecursively());
        else if (failure != QLatin1String("file"))
            QVERIFY(writeFile(ftpRoot() + QStringLiteral("/httpdocs/OrvaKimlik.Exe"), newProgram()));
        QVERIFY(writeFile(installed(), oldProgram));
        QVERIFY(QFile::setPermissions(installed(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QStringList options;
        if (failure == QLatin1String("drop"))
            options = QStringList {QStringLiteral("--drop-after"), QStringLiteral("1000000")};
        else if (failure == QLatin1String("short"))
            options = QStringList {QStringLiteral("--size-extra"), QStringLiteral("10")};
        Setup setup;
        if (failure == QLatin1String("password"))
            setup.ftpPassword = QStringLiteral("Yanlis99");
        startAll(options, setup);
        if (failure == QLatin1String("down")) {
            ftp.stop();
            QVERIFY(writeSettings(web.port(), closedLoopbackPort()));
        }

        MessageBoxSpy spy;
        QTest::mouseClick(form->cxButton1, Qt::LeftButton);

        QCOMPARE(spy.boxes().size(), 1);
        QCOMPARE(spy.boxes().first().icon, QMessageBox::Critical);
        QVERIFY2(spy.boxes().first().text.contains(error), qPrintable(spy.boxes().first().text));
        QVERIFY(readFile(installed()) == oldProgram);
        QCOMPARE(QFile::permissions(installed()),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                     | QFile::ExeUser);
        QCOMPARE(programFolderFiles(), (QStringList {QStringLiteral("OrvaKimlik"), QStringLiteral("OrvaUpGrade.ini")}));
        QCOMPARE(VersionProtocol::Recorded::read(), QString());
        QVERIFY(!OrvaApp::isTerminated());
        // The window is ready for another try.
        QVERIFY(form->isVisible());
        QVERIFY(form->cxButton1->isEnabled());
        QVERIFY(form->Label11->isHidden());
        QTest::qWait(200);
        QVERIFY(!QFile::exists(marker()));
    }

    void closingDuringTheTransferCancelsIt()
    {
        const QByteArray program = newProgram();
        QVERIFY(writeFile(ftpRoot() + QStringLiteral("/httpdocs/OrvaKimlik.Exe"), program));
        QVERIFY(writeFile(installed(), oldProgram));
        // Slow enough that the transfer is still running when the window is closed.
        startAll({QStringLiteral("--rate"), QStringLiteral("400000")});

        int receivedWhenClosed = 0;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (receivedWhenClosed == 0 && form->cxProgressBar1->value() > 500000) {
                receivedWhenClosed = form->cxProgressBar1->value();
                QVERIFY(!form->cxButton1->isEnabled());
                saveGrab(*form, QStringLiteral("upgrade-downloading"));
                // A second press while the transfer runs does nothing.
                QTest::mouseClick(form->cxButton1, Qt::LeftButton);
                form->close();
            }
        });
        closer.start(20);

        MessageBoxSpy spy;
        QTest::mouseClick(form->cxButton1, Qt::LeftButton);
        closer.stop();

        QVERIFY(receivedWhenClosed > 0);
        QVERIFY(receivedWhenClosed < program.size());
        QTRY_VERIFY(!form->isVisible());
        QVERIFY2(spy.boxes().isEmpty(), qPrintable(spy.texts().join(QLatin1Char('\n'))));
        QVERIFY(readFile(installed()) == oldProgram);
        QCOMPARE(programFolderFiles(), (QStringList {QStringLiteral("OrvaKimlik"), QStringLiteral("OrvaUpGrade.ini")}));
        QCOMPARE(VersionProtocol::Recorded::read(), QString());
        QVERIFY(!OrvaApp::isTerminated());
        QTest::qWait(200);
        QVERIFY(!QFile::exists(marker()));
    }

    // With the publisher's key configured, only the program it signed is installed, over plain
    // FTP as over FTPS; a tampered, an unsigned or a foreign-signed program is refused and the
    // installed program stays byte for byte, with its rights and its time, as it was.
    void onlyThePublishersProgramIsInstalled_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("served");
        QTest::addColumn<bool>("keyConfigured");
        QTest::addColumn<QString>("error"); // empty: installed
        for (const bool tls : {false, true}) {
            const char *transport = tls ? "FTPS and HTTPS" : "FTP and HTTP";
            QTest::addRow("%s: signed", transport) << tls << "signed" << true << "";
            QTest::addRow("%s: tampered on the server", transport)
                << tls << "tampered" << true << "yayıncının imzasını taşımıyor";
            QTest::addRow("%s: unsigned", transport) << tls << "unsigned" << true << "imzasız";
            QTest::addRow("%s: signed with another key", transport)
                << tls << "other key" << true << "yayıncının imzasını taşımıyor";
            QTest::addRow("%s: a signature that is no signature", transport)
                << tls << "garbage signature" << true << "yayıncının imzasını taşımıyor";
        }
        QTest::newRow("no key configured: unsigned is installed as before") << false << "unsigned" << false << "";
    }
    void onlyThePublishersProgramIsInstalled()
    {
        QFETCH(bool, tls);
        QFETCH(QString, served);
        QFETCH(bool, keyConfigured);
        QFETCH(QString, error);
        const QByteArray program = newProgram();
        QVERIFY(writeFile(publishedProgram(), program));
        const QString signature = publishedProgram() + QStringLiteral(".sig");
        if (served == QLatin1String("signed") || served == QLatin1String("tampered"))
            signTool({QStringLiteral("sign"), keys.filePath(QStringLiteral("yayinci.key")), publishedProgram()});
        if (served == QLatin1String("other key"))
            signTool({QStringLiteral("sign"), keys.filePath(QStringLiteral("baska.key")), publishedProgram()});
        if (served == QLatin1String("tampered")) {
            QByteArray changed = program;
            changed[program.size() / 2] = char(changed[program.size() / 2] ^ 0x20);
            QVERIFY(writeFile(publishedProgram(), changed));
        }
        if (served == QLatin1String("garbage signature"))
            QVERIFY(writeFile(signature, QByteArray(64, 'A')));
        QVERIFY(writeFile(installed(), oldProgram));
        QVERIFY(QFile::setPermissions(installed(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const Installed before = installedState(installed());

        Setup setup;
        setup.https = tls;
        setup.ftpTls = tls;
        if (tls)
            setup.caFile = certificates.filePath(QStringLiteral("ca.pem"));
        if (keyConfigured)
            setup.publicKey = publicKeyLine;
        startAll({}, setup);

        MessageBoxSpy spy;
        QTest::mouseClick(form->cxButton1, Qt::LeftButton);
        if (error.isEmpty()) {
            QVERIFY2(spy.boxes().isEmpty(), qPrintable(spy.texts().join(QLatin1Char('\n'))));
            QVERIFY(readFile(installed()) == program);
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker()), 10000);
            QCOMPARE(VersionProtocol::Recorded::read(), QStringLiteral("1.2.0.0"));
            QVERIFY(OrvaApp::isTerminated());
            return;
        }
        QCOMPARE(spy.boxes().size(), 1);
        QCOMPARE(spy.boxes().first().icon, QMessageBox::Critical);
        QVERIFY2(spy.boxes().first().text.contains(error), qPrintable(spy.boxes().first().text));
        QVERIFY2(spy.boxes().first().text.contains(QStringLiteral("kurulu program değiştirilmedi")),
                 qPrintable(spy.boxes().first().text));
        QVERIFY(installedState(installed()) == before);
        QCOMPARE(programFolderFiles(), (QStringList {QStringLiteral("OrvaKimlik"), QStringLiteral("OrvaUpGrade.ini")}));
        QCOMPARE(VersionProtocol::Recorded::read(), QString());
        QVERIFY(!OrvaApp::isTerminated());
        QVERIFY(form->cxButton1->isEnabled());
        QTest::qWait(200);
        QVERIFY(!QFile::exists(marker()));
    }

    // The servers' certificates are checked: one the client has no reason to trust, and a
    // server that cannot encrypt when encryption is required, end the request with a message.
    void certificatesAreChecked_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("error");
        QTest::newRow("https with a certificate the system does not know") << "https, system store"
                                                                           << "sertifikası doğrulanamadı";
        QTest::newRow("FTPS with a certificate other than the trusted one") << "ftps, other certificate"
                                                                            << "sertifikası doğrulanamadı";
        QTest::newRow("FTPS required, the server has no TLS") << "ftps, plain server"
                                                              << "TLS";
    }
    void certificatesAreChecked()
    {
        QFETCH(QString, setting);
        QFETCH(QString, error);
        QVERIFY(writeFile(publishedProgram(), newProgram()));
        QVERIFY(writeFile(installed(), oldProgram));
        const Installed before = installedState(installed());
        QVERIFY(writeFile(webRoot() + QStringLiteral("/Version.txt"), "1.2.0.0\r\n"));
        Setup setup;
        const bool https = setting.startsWith(QLatin1String("https"));
        QVERIFY2(web.startHttp(webRoot(), https ? certificates.filePath(QStringLiteral("server.pem")) : QString()),
                 qPrintable(web.error()));
        const bool tlsServer = setting == QLatin1String("ftps, other certificate");
        QVERIFY2(ftp.startFtp(ftpRoot(), user, password,
                              tlsServer ? QStringList {QStringLiteral("--tls"),
                                                       certificates.filePath(QStringLiteral("server.pem"))}
                                        : QStringList()),
                 qPrintable(ftp.error()));
        setup.https = https;
        setup.ftpTls = !https;
        if (setting == QLatin1String("ftps, other certificate"))
            setup.caFile = otherCertificate.filePath(QStringLiteral("ca.pem"));
        QVERIFY(writeSettings(web.port(), ftp.port(), setup));

        MessageBoxSpy spy;
        openWindow();
        if (https) {
            QCOMPARE(spy.boxes().size(), 1);
            QVERIFY2(spy.boxes().first().text.contains(error), qPrintable(spy.boxes().first().text));
            QCOMPARE(form->Label6->text(), QString());
            return;
        }
        QVERIFY2(spy.boxes().isEmpty(), qPrintable(spy.texts().join(u'\n')));
        QTest::mouseClick(form->cxButton1, Qt::LeftButton);
        QCOMPARE(spy.boxes().size(), 1);
        QVERIFY2(spy.boxes().first().text.contains(error), qPrintable(spy.boxes().first().text));
        QVERIFY(installedState(installed()) == before);
        QCOMPARE(VersionProtocol::Recorded::read(), QString());
    }

    // A server that stops answering at the greeting, the login or the size question: the window
    // goes on painting and handling events, and its close box cancels at once, long before
    // the minute a silent server is given.
    void theWindowAnswersWhileAServerDoesNot_data()
    {
        QTest::addColumn<QString>("stall");
        QTest::newRow("no greeting") << "GREETING";
        QTest::newRow("no answer to the login") << "PASS";
        QTest::newRow("no answer to SIZE") << "SIZE";
    }
    void theWindowAnswersWhileAServerDoesNot()
    {
        QFETCH(QString, stall);
        QVERIFY(writeFile(publishedProgram(), newProgram()));
        QVERIFY(writeFile(installed(), oldProgram));
        const Installed before = installedState(installed());
        startAll({QStringLiteral("--stall-at"), stall});

        int ticks = 0;
        int ticksWhenClosed = -1;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(50);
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
        QVERIFY2(elapsed < 15000, qPrintable(QString::number(elapsed)));
        QTRY_VERIFY(!form->isVisible());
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
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QVERIFY(writeSettings(silent.serverPort(), closedLoopbackPort()));
        MessageBoxSpy spy;
        form = std::make_unique<TUpGrade>(programFolder());
        // The operator closes the window a second and a half into the check; everything below
        // happens in the window's own event handling, as for the operator.
        bool checkingWhenClosed = false;
        bool exposedWhenClosed = false;
        QTimer::singleShot(1500, form.get(), [&] {
            checkingWhenClosed = form->isChecking();
            exposedWhenClosed = form->isVisible() && !form->visibleRegion().isEmpty();
            form->close();
        });
        QElapsedTimer timer;
        timer.start();
        form->show();
        QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 10000);
        const qint64 elapsed = timer.elapsed();
        QVERIFY(checkingWhenClosed);
        QVERIFY(exposedWhenClosed);
        QVERIFY2(elapsed < 6000, qPrintable(QString::number(elapsed)));
        QVERIFY2(spy.boxes().isEmpty(), qPrintable(spy.texts().join(u'\n')));
    }

    // When the start could not read the published version, the download reads it again, and
    // records the version that was published, never an empty one.
    void theRecordedVersionIsThePublishedOne()
    {
        const QByteArray program = newProgram();
        QVERIFY(writeFile(publishedProgram(), program));
        QVERIFY(writeFile(webRoot() + QStringLiteral("/Version.txt"), "1.3.0.0\n"));
        QVERIFY2(ftp.startFtp(ftpRoot(), user, password), qPrintable(ftp.error()));
        QVERIFY(writeSettings(closedLoopbackPort(), ftp.port()));
        MessageBoxSpy spy;
        openWindow();
        QCOMPARE(spy.boxes().size(), 1); // the web server was down
        QCOMPARE(form->Label6->text(), QString());

        // It is back by the time the operator presses the button.
        QVERIFY2(web.startHttp(webRoot()), qPrintable(web.error()));
        QVERIFY(writeSettings(web.port(), ftp.port()));
        spy.clear();
        QTest::mouseClick(form->cxButton1, Qt::LeftButton);
        QVERIFY2(spy.boxes().isEmpty(), qPrintable(spy.texts().join(u'\n')));
        QVERIFY(readFile(installed()) == program);
        QCOMPARE(VersionProtocol::Recorded::read(), QStringLiteral("1.3.0.0"));
    }

    void anEmptyPublishedVersionDownloadsNothing()
    {
        QVERIFY(writeFile(publishedProgram(), newProgram()));
        QVERIFY(writeFile(installed(), oldProgram));
        const Installed before = installedState(installed());
        QVERIFY(writeFile(webRoot() + QStringLiteral("/Version.txt"), ""));
        QVERIFY2(web.startHttp(webRoot()), qPrintable(web.error()));
        QVERIFY2(ftp.startFtp(ftpRoot(), user, password), qPrintable(ftp.error()));
        QVERIFY(writeSettings(web.port(), ftp.port()));
        openWindow();
        MessageBoxSpy spy;
        QTest::mouseClick(form->cxButton1, Qt::LeftButton);
        QCOMPARE(spy.boxes().size(), 1);
        QVERIFY2(spy.boxes().first().text.contains(QStringLiteral("Yayımlanan sürüm boş")),
                 qPrintable(spy.boxes().first().text));
        QVERIFY(installedState(installed()) == before);
        QCOMPARE(VersionProtocol::Recorded::read(), QString());
        QVERIFY(!OrvaApp::isTerminated());
    }
};

QTEST_MAIN(TestUpGrade)
#include "tst_upgrade.moc"
