#include "Frm_Ana_Form.h"
#include "MessageBoxSpy.h"
#include "OrvaApp.h"
#include "OrvaError.h"
#include "StartupSequence.h"
#include "VisualStyle.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        OrvaApp::clearTerminated();
        qApp->setStyleSheet(QString());
    }

    void startsWithTheStyleFromTheProgramFolder()
    {
        QTemporaryDir folder;
        QVERIFY(QFile::copy(QStringLiteral(ORVA_SOURCE_DIR "/app/style/") + VisualStyle::fileName(),
                            folder.filePath(VisualStyle::fileName())));
        MessageBoxSpy spy;
        StartupSequence startup(folder.path());
        QVERIFY(startup.run(*qApp));
        QVERIFY(spy.boxes().isEmpty());
        QVERIFY(qApp->styleSheet().contains(QLatin1String("QToolButton")));
        QCOMPARE(OrvaApp::title(), QStringLiteral("Orva Zidizi Yazdırma Programı V.:1.0"));
        QVERIFY(startup.mainWindow());
        QCOMPARE(Ana_Form, startup.mainWindow());
        QVERIFY(startup.mainWindow()->isVisible());
        QCOMPARE(QApplication::font().family(), QStringLiteral("Tahoma"));
    }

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
        if (createEmptyFile) {
            QFile empty(folder.filePath(VisualStyle::fileName()));
            QVERIFY(empty.open(QIODevice::WriteOnly));
        }
        MessageBoxSpy spy;
        StartupSequence startup(folder.path());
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
        QVERIFY(QFile::copy(QStringLiteral(ORVA_SOURCE_DIR "/app/style/") + VisualStyle::fileName(),
                            folder.filePath(VisualStyle::fileName())));
        MessageBoxSpy spy;
        StartupSequence startup(folder.path());
        startup.setMainWindowFactory([]() -> std::unique_ptr<TAna_Form> {
            throw OrvaError(QStringLiteral("Veritabanı sunucusuna bağlanılamadı."));
        });
        QVERIFY(!startup.run(*qApp));
        QCOMPARE(startup.exitCode(), 1);
        QCOMPARE(spy.texts(), QStringList(QStringLiteral("Veritabanı sunucusuna bağlanılamadı.")));
        QCOMPARE(spy.boxes().first().icon, QMessageBox::Critical);
        QVERIFY(!startup.mainWindow());
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows)
            QVERIFY(!(qobject_cast<TAna_Form *>(window) && window->isVisible()));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
