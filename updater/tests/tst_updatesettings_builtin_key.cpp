// The settings reader as the CMake option ORVA_UPDATE_PUBLIC_KEY builds it: with a key inside.
#include "OrvaError.h"
#include "ReleaseSignature.h"
#include "UpdateSettings.h"

#include <QTest>

// Builds the settings text in memory and calls UpdateSettings::parse directly, so no file or
// folder is involved.
class TestBuiltInKey : public QObject
{
    Q_OBJECT

    const QByteArray base = "[Web]\nAddress=https://w.example.com\n[FTP]\nHost=h\nUser=u\nPassword=p\n";

private Q_SLOTS:
    void theBuiltInKeyHolds_data()
    {
        QTest::addColumn<QByteArray>("security");
        QTest::addColumn<bool>("accepted");
        // With no PublicKey line, parsing succeeds and publicKey holds the built-in key.
        QTest::newRow("no key in the file") << QByteArray() << true;
        QTest::newRow("the file repeats it")
            << QByteArray("[Security]\nPublicKey=" ORVA_UPDATE_PUBLIC_KEY "\n") << true;
        // A well-formed key that differs from the built-in one. Parsing must throw, and the
        // message must contain gömülü.
        QTest::newRow("the file names another")
            << QByteArray("[Security]\nPublicKey=11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=\n") << false;
    }
    void theBuiltInKeyHolds()
    {
        QFETCH(QByteArray, security);
        QFETCH(bool, accepted);
        const QByteArray builtIn = UpdateSettings::builtInPublicKey();
        // builtInPublicKey returns the decoded bytes of the ORVA_UPDATE_PUBLIC_KEY text, not the
        // text itself.
        QCOMPARE(builtIn, *ReleaseSignature::decode(ORVA_UPDATE_PUBLIC_KEY, ReleaseSignature::publicKeyBytes));
        try {
            const UpdateSettings settings = UpdateSettings::parse(base + security, QStringLiteral("OrvaUpGrade.ini"));
            QVERIFY(accepted);
            QCOMPARE(settings.publicKey, builtIn);
        } catch (const OrvaError &e) {
            QVERIFY2(!accepted, qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("gömülü")), qPrintable(e.message()));
        }
    }
};

QTEST_APPLESS_MAIN(TestBuiltInKey)
#include "tst_updatesettings_builtin_key.moc"
