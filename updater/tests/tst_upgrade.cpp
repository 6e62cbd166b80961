#include "Fonts.h"
#include "LoopbackServers.h"
#include "MessageBoxSpy.h"
#include "OrvaApp.h"
#include "Unit1.h"
#include "VersionProtocol.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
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

} // namespace

class TestUpGrade : public QObject
{
    Q_OBJECT

    QTemporaryDir settingsFolder;
    std::unique_ptr<QTemporaryDir> work;
    LoopbackServer web;
    LoopbackServer ftp;
    std::unique_ptr<TUpGrade> form;

    QString programFolder() const { return work->filePath(QStringLiteral("program")); }
    QString webRoot() const { return work->filePath(QStringLiteral("web")); }
    QString ftpRoot() const { return work->filePath(QStringLiteral("ftp")); }
    QString installed() const { return programFolder() + QStringLiteral("/OrvaKimlik"); }
    QString marker() const { return programFolder() + QStringLiteral("/started.marker"); }

    bool writeSettings(int webPort, int ftpPort, const QString &ftpPassword)
    {
        return writeFile(programFolder() + QStringLiteral("/OrvaUpGrade.ini"),
                         QStringLiteral("; test servers\n[Web]\nAddress=http://127.0.0.1:%1/\n\n[FTP]\nHost=127.0.0.1\n"
                                        "Port=%2\nFolder=/httpdocs\nUser=%3\nPassword=%4\n")
                             .arg(webPort)
                             .arg(ftpPort)
                             .arg(user, ftpPassword)
                             .toUtf8());
    }

    // The published version, the FTP server with the new program, the settings and the window.
    void startAll(const QStringList &ftpOptions = {}, const QString &ftpPassword = password)
    {
        QVERIFY(writeFile(webRoot() + QStringLiteral("/Version.txt"), "1.2.0.0\r\n"));
        QVERIFY2(web.startHttp(webRoot()), qPrintable(web.error()));
        QVERIFY2(ftp.startFtp(ftpRoot(), user, password, ftpOptions), qPrintable(ftp.error()));
        QVERIFY(writeSettings(web.port(), ftp.port(), ftpPassword));
        form = std::make_unique<TUpGrade>(programFolder());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->Label6->text(), QStringLiteral("1.2.0.0"));
    }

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
            QVERIFY(writeSettings(port, closedLoopbackPort(), password));
        if (recorded.isValid()) {
            QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orva Zidizi"));
            store.setValue(QStringLiteral("Version"), recorded);
        }

        MessageBoxSpy spy;
        form = std::make_unique<TUpGrade>(programFolder());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));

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
        startAll(options, failure == QLatin1String("password") ? QStringLiteral("Yanlis99") : password);
        if (failure == QLatin1String("down")) {
            ftp.stop();
            QVERIFY(writeSettings(web.port(), closedLoopbackPort(), password));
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
};

QTEST_MAIN(TestUpGrade)
#include "tst_upgrade.moc"
