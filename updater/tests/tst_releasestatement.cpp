/*
 * Checks ReleaseStatement, the signed text that names a release's product, version, file name,
 * size and SHA-256. It tests that a written statement reads back identically, that bad values are
 * refused before anything is signed, that the parser accepts one exact spelling and names the
 * offending line, and that verify refuses whatever the publisher's key did not sign. The last slot
 * runs the publishing tool through keygen, release and verify, and through its refusals.
 * Statements come from sample() or from body(), which builds the text line by line so that one
 * line can be replaced.
 */
#include "OrvaError.h"
#include "ReleaseSignature.h"
#include "ReleaseStatement.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One run of the tool; exitCode stays -1 after a timeout or a crash.
struct Run
{
    int exitCode = -1;
    QString out;
    QString error;
};

// Runs the tool synchronously for up to 30 seconds, reading both streams only once it has
// finished.
Run signTool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(SIGN_TOOL), arguments);
    Run run;
    if (!process.waitForFinished(30000))
        return run;
    // A crash is reported as -1, so it can never match an expected 0, 1 or 2.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.error = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// Succeeds only when every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An unreadable file gives an empty array.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// 32 bytes of 0xab, turned by toHex into 64 lowercase hex digits, the form of a valid SHA256
// value; the capital form is refused below.
const QByteArray hash64 = QByteArray(32, '\xab').toHex();

// A well-formed statement body, with one line replaced by LINE when given.
QByteArray body(int replaced = -1, const QByteArray &line = QByteArray())
{
    QList<QByteArray> lines = {"OrvaUpGrade-Release 1", "Product=OrvaKimlik", "Version=1.2.0.0",
                               "File=OrvaKimlik.Exe",   "Size=3145745",       "SHA256=" + hash64};
    if (replaced >= 0)
        lines[replaced] = line;
    // The last line also ends in '\n'; the "no line end at the end" row removes exactly that
    // character.
    return lines.join('\n') + '\n';
}

// A statement with a two-digit version part and a 32-byte raw hash, which the body writes out as
// hex.
ReleaseStatement sample()
{
    ReleaseStatement statement;
    statement.product = QStringLiteral("OrvaKimlik");
    statement.version = QStringLiteral("1.10.0.3");
    statement.fileName = QStringLiteral("OrvaKimlik.Exe");
    statement.size = 48213504;
    statement.sha256 = QCryptographicHash::hash("program", QCryptographicHash::Sha256);
    return statement;
}

} // namespace

class TestReleaseStatement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A signature holds for exactly the bytes and the key it was made with.
    void signAndVerify()
    {
        // The same signature checks as in the signature tests, run here beside the statement
        // tests.
        const ReleaseSignature::KeyPair pair = ReleaseSignature::generate();
        QCOMPARE(ReleaseSignature::publicKeyOf(pair.secretKey), pair.publicKey);
        QByteArray program(100000, 'x');
        program[5] = '\0';
        const QByteArray signature = ReleaseSignature::sign(pair.secretKey, program.constData(), program.size());
        QCOMPARE(signature.size(), ReleaseSignature::signatureBytes);
        QVERIFY(ReleaseSignature::verify(pair.publicKey, program.constData(), program.size(), signature));

        QByteArray tampered = program;
        tampered[77777] = 'y';
        QVERIFY(!ReleaseSignature::verify(pair.publicKey, tampered.constData(), tampered.size(), signature));
        QVERIFY(!ReleaseSignature::verify(pair.publicKey, program.constData(), program.size() - 1, signature));
        const ReleaseSignature::KeyPair other = ReleaseSignature::generate();
        QVERIFY(!ReleaseSignature::verify(other.publicKey, program.constData(), program.size(), signature));
        QByteArray flipped = signature;
        flipped[0] = char(flipped[0] ^ 1);
        QVERIFY(!ReleaseSignature::verify(pair.publicKey, program.constData(), program.size(), flipped));
    }

    // Written, signed, verified and read back: the same statement, in its one spelling.
    void aWrittenStatementReadsBack()
    {
        const ReleaseSignature::KeyPair pair = ReleaseSignature::generate();
        const ReleaseStatement written = sample();
        // signedFile gives the body followed by the signature line, and the body must be its exact
        // prefix.
        const QByteArray file = written.signedFile(pair.secretKey);
        QVERIFY(file.startsWith(written.body()));
        QVERIFY(file.size() <= ReleaseStatement::maximumFileBytes);
        // Seven line ends: the six lines of the body plus the one signature line.
        QCOMPARE(file.count('\n'), 7);

        const ReleaseStatement read = ReleaseStatement::verify(file, pair.publicKey);
        QCOMPARE(read.product, written.product);
        QCOMPARE(read.version, written.version);
        QCOMPARE(read.fileName, written.fileName);
        QCOMPARE(read.size, written.size);
        QCOMPARE(read.sha256, written.sha256);
        QCOMPARE(read.body(), written.body());
        // split must separate exactly the same body that body() writes, with the signature line
        // left apart.
        QCOMPARE(ReleaseStatement::split(file).body, written.body());
    }

    // Every value is checked before anything is signed: a publisher cannot sign what the
    // updater would refuse to read.
    void whatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("version with a word") << "version"
                                             << "1.2.0.0-beta";
        QTest::newRow("version of five parts") << "version"
                                               << "1.2.0.0.1";
        QTest::newRow("version with a leading zero") << "version"
                                                     << "1.02";
        QTest::newRow("file name with a folder") << "file"
                                                 << "../OrvaKimlik.Exe";
        QTest::newRow("file name with a Turkish letter") << "file"
                                                         << "OrvaKimlik-ğ.Exe";
        QTest::newRow("product with a blank") << "product"
                                              << "Orva Kimlik";
        QTest::newRow("no size") << "size"
                                 << "0";
        // One byte past maximumProgramBytes, so the bound itself is what is tested.
        QTest::newRow("size over the bound") << "size" << QString::number(ReleaseStatement::maximumProgramBytes + 1);
    }
    void whatCannotBeWritten()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        // Any field that is not version, file or product sets the size, converted with toLongLong.
        ReleaseStatement statement = sample();
        if (field == QLatin1String("version"))
            statement.version = value;
        else if (field == QLatin1String("file"))
            statement.fileName = value;
        else if (field == QLatin1String("product"))
            statement.product = value;
        else
            statement.size = value.toLongLong();
        // Only the building of the body is called, so the refusal is shown to come before any key
        // is used.
        QVERIFY_THROWS_EXCEPTION(OrvaError, statement.body());
    }

    // The reader takes one spelling and refuses everything else, naming the line.
    void theBodyIsReadStrictly_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("error"); // empty: accepted
        // An empty error means the input must be accepted.
        QTest::newRow("well formed") << body() << "";
        QTest::newRow("one-part version") << body(2, "Version=7") << "";
        // 65535 is the largest part accepted; the "version part over 65535" row shows that 65536
        // is refused.
        QTest::newRow("largest parts") << body(2, "Version=65535.0.65535.0") << "";
        QTest::newRow("Windows line ends") << QByteArray(body()).replace("\n", "\r\n") << "satır 1: Windows satır sonu";
        QTest::newRow("no line end at the end") << body().chopped(1) << "satır 6: satır sonu";
        QTest::newRow("a later form version") << body(0, "OrvaUpGrade-Release 2") << "satır 1: bildirim biçimi";
        // Split so that the hex escape ends after 7f and does not take the E.
        QTest::newRow("not a statement") << QByteArray("\x7f"
                                                       "ELF\n")
                                         << "satır 1: ASCII dışı";
        QTest::newRow("another first line") << body(0, "Release 1") << "bir yayın bildirimi değil";
        QTest::newRow("unknown key") << body(1, "Urun=OrvaKimlik") << "satır 2: bilinmeyen anahtar \"Urun\"";
        // Keys are case-sensitive, so "product" is an unknown key and not a misspelled Product.
        QTest::newRow("key in another case") << body(1, "product=OrvaKimlik") << "satır 2: bilinmeyen anahtar";
        QTest::newRow("repeated key") << body(3, "Version=1.3.0.0") << "satır 4: Version ikinci kez";
        QTest::newRow("keys out of order") << body(1, "Version=1.2.0.0") + "Product=OrvaKimlik\n"
                                           << "satır 2: Version yerine Product";
        QTest::newRow("a key missing") << body().left(body().lastIndexOf("SHA256=")) << "satır 6: SHA256 eksik";
        QTest::newRow("a line added") << body() + "Comment=x\n"
                                      << "satır 7: bilinmeyen anahtar";
        QTest::newRow("an empty line") << body() + "\n"
                                       << "satır 7: \"Anahtar=değer\"";
        QTest::newRow("blank before the value") << body(2, "Version= 1.2.0.0") << "satır 3";
        // The blank belongs to the key, so "Version " is unknown, unlike a blank after the sign,
        // which fails as a bad value.
        QTest::newRow("blank before the equals sign") << body(2, "Version =1.2.0.0") << "satır 3: bilinmeyen anahtar";
        QTest::newRow("version with a leading zero") << body(2, "Version=1.02.0.0") << "satır 3";
        QTest::newRow("version of five parts") << body(2, "Version=1.2.0.0.0") << "satır 3";
        QTest::newRow("version part over 65535") << body(2, "Version=1.65536") << "satır 3";
        QTest::newRow("version ending in a dot") << body(2, "Version=1.10.0.") << "satır 3";
        QTest::newRow("version with a word") << body(2, "Version=1.2.0.0-beta") << "satır 3";
        QTest::newRow("empty version") << body(2, "Version=") << "satır 3";
        QTest::newRow("file name with a folder") << body(3, "File=../OrvaKimlik.Exe") << "satır 4";
        QTest::newRow("hidden file name") << body(3, "File=.OrvaKimlik") << "satır 4";
        QTest::newRow("size 0") << body(4, "Size=0") << "satır 5";
        QTest::newRow("size with a leading zero") << body(4, "Size=0123") << "satır 5";
        QTest::newRow("negative size") << body(4, "Size=-1") << "satır 5";
        QTest::newRow("size with a sign") << body(4, "Size=+5") << "satır 5";
        QTest::newRow("size over the bound")
            << body(4, "Size=" + QByteArray::number(ReleaseStatement::maximumProgramBytes + 1)) << "satır 5";
        // Twenty digits is more than 64 bits can hold, so the value must be refused and never
        // wrapped.
        QTest::newRow("size beyond 64 bits") << body(4, "Size=99999999999999999999") << "satır 5";
        QTest::newRow("capital hexadecimal") << body(5, "SHA256=" + hash64.toUpper()) << "satır 6";
        QTest::newRow("hash one digit short") << body(5, "SHA256=" + hash64.left(63)) << "satır 6";
        QTest::newRow("hash not hexadecimal") << body(5, "SHA256=" + hash64.left(63) + "g") << "satır 6";
        QTest::newRow("non-ASCII product") << body(1, "Product=OrvaKimlik\xc4\x9f") << "satır 2: ASCII dışı";
        // The explicit length of 19 keeps the embedded NUL, which a plain C string would cut off
        // at "Orva".
        QTest::newRow("NUL") << body(1, QByteArray("Product=Orva\0Kimlik", 19)) << "satır 2: ASCII dışı";
        // A full maximumFileBytes of padding on top of the body is sure to exceed the bound.
        QTest::newRow("larger than the bound")
            << body() + QByteArray(ReleaseStatement::maximumFileBytes, '#') << "bayttan büyük";
    }
    void theBodyIsReadStrictly()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, error);
        try {
            const ReleaseStatement statement = ReleaseStatement::parseBody(input);
            QVERIFY2(error.isEmpty(), "accepted");
            // An accepted input must be rebuilt byte for byte by body(); this is why only one
            // spelling can be accepted.
            QCOMPARE(statement.body(), input);
        } catch (const OrvaError &e) {
            // An error where acceptance was expected fails with the parser's own message.
            QVERIFY2(!error.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(error), qPrintable(e.message()));
        }
    }

    // Only the publisher's key makes a statement, and only the bytes it signed; nothing of the
    // body is read before the signature holds.
    void theSignatureCoversTheWholeStatement_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("error"); // empty: accepted
        QTest::newRow("as signed") << "none"
                                   << "";
        QTest::newRow("version changed after signing") << "version"
                                                       << "yayıncının imzasını taşımıyor";
        QTest::newRow("size changed after signing") << "size"
                                                    << "yayıncının imzasını taşımıyor";
        QTest::newRow("signed with another key") << "other key"
                                                 << "yayıncının imzasını taşımıyor";
        QTest::newRow("a line added above the signature") << "line added"
                                                          << "yayıncının imzasını taşımıyor";
        QTest::newRow("a malformed body, signed") << "malformed body"
                                                  << "satır 3";
        QTest::newRow("no signature line") << "no signature"
                                           << "imza satırı (Signature=) yok";
        QTest::newRow("text after the signature") << "text after"
                                                  << "imza satırı (Signature=) yok";
        QTest::newRow("no line end after the signature") << "no line end"
                                                         << "imza satırı (Signature=) yok";
        QTest::newRow("a blank after the signature") << "blank"
                                                     << "Ed25519 imzası değil";
        QTest::newRow("a signature cut short") << "short"
                                               << "Ed25519 imzası değil";
        QTest::newRow("empty file") << "empty"
                                    << "imza satırı";
        QTest::newRow("endless file") << "endless"
                                      << "bayttan büyük";
    }
    void theSignatureCoversTheWholeStatement()
    {
        QFETCH(QString, change);
        QFETCH(QString, error);
        const ReleaseSignature::KeyPair publisher = ReleaseSignature::generate();
        // Every row starts from a correctly signed sample, and the change then breaks one thing in
        // it.
        QByteArray file = sample().signedFile(publisher.secretKey);
        // The signature line's offset is taken before any change; only the "line added" and "no
        // signature" rows use it, and both act on the unchanged file.
        const qsizetype signatureAt = file.indexOf("Signature=");
        // Both edits keep the text's length and its well-formed shape, so only the signature check
        // can refuse them.
        if (change == QLatin1String("version"))
            file.replace("Version=1.10.0.3", "Version=1.10.0.9");
        else if (change == QLatin1String("size"))
            file.replace("Size=48213504", "Size=48213505");
        else if (change == QLatin1String("other key"))
            file = sample().signedFile(ReleaseSignature::generate().secretKey);
        else if (change == QLatin1String("line added"))
            file.insert(signatureAt, "Product=OrvaKimlik\n");
        else if (change == QLatin1String("malformed body")) {
            const QByteArray malformed = body(2, "Version=1.02");
            file = malformed + "Signature="
                + ReleaseSignature::encode(
                       ReleaseSignature::sign(publisher.secretKey, malformed.constData(), malformed.size()))
                + '\n';
        } else if (change == QLatin1String("no signature"))
            file.truncate(signatureAt);
        else if (change == QLatin1String("text after"))
            file += "x\n";
        else if (change == QLatin1String("no line end"))
            file.chop(1);
        else if (change == QLatin1String("blank"))
            file.insert(file.size() - 1, ' ');
        else if (change == QLatin1String("short"))
            file.remove(file.size() - 5, 4);
        else if (change == QLatin1String("empty"))
            file.clear();
        else if (change == QLatin1String("endless"))
            file.prepend(QByteArray(ReleaseStatement::maximumFileBytes, 'A'));
        try {
            const ReleaseStatement statement = ReleaseStatement::verify(file, publisher.publicKey);
            QVERIFY2(error.isEmpty(), "accepted");
            // An accepted statement must give back the sample's version.
            QCOMPARE(statement.version, QStringLiteral("1.10.0.3"));
        } catch (const OrvaError &e) {
            QVERIFY2(!error.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(error), qPrintable(e.message()));
        }
    }

    // The publisher's steps with the real tool, and the tool's refusals.
    void theSignTool()
    {
        QTemporaryDir folder;
        const QString secret = folder.filePath(QStringLiteral("yayinci.key"));
        const Run keygen = signTool({QStringLiteral("keygen"), secret});
        QCOMPARE(keygen.exitCode, 0);
        const QString publicKey = keygen.out.trimmed();
        // Standard output must be the bare encoded key, which decodes to publicKeyBytes raw bytes.
        QVERIFY2(ReleaseSignature::decode(publicKey.toLatin1(), ReleaseSignature::publicKeyBytes),
                 qPrintable(publicKey));
        // The key's installation hint goes to standard error and names the ORVA_UPDATE_PUBLIC_KEY
        // variable.
        QVERIFY2(keygen.error.contains(QStringLiteral("ORVA_UPDATE_PUBLIC_KEY")), qPrintable(keygen.error));
        QCOMPARE(QFile::permissions(secret) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(signTool({QStringLiteral("public"), secret}).out.trimmed(), publicKey);
        // Nothing but the key file itself: no temporary file beside it.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList {QStringLiteral("yayinci.key")});

        // A second keygen never overwrites the key a whole installed base trusts.
        const QByteArray secretBytes = readFile(secret);
        const Run again = signTool({QStringLiteral("keygen"), secret});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.error.contains(QStringLiteral("üzerine yazılmaz")), qPrintable(again.error));
        QCOMPARE(readFile(secret), secretBytes);

        const QString program = folder.filePath(QStringLiteral("OrvaKimlik.Exe"));
        const QByteArray programBytes(300000, 'k');
        QVERIFY(writeFile(program, programBytes));
        // The release command writes the statement beside the program, under its name with
        // ".release" added.
        const Run release = signTool({QStringLiteral("release"), secret, program, QStringLiteral("1.10.0.0")});
        QCOMPARE(release.exitCode, 0);
        const QByteArray statementFile = readFile(program + QStringLiteral(".release"));
        const ReleaseStatement statement =
            ReleaseStatement::verify(statementFile, *ReleaseSignature::decode(publicKey.toLatin1(), 32));
        QCOMPARE(statement.product, QStringLiteral("OrvaKimlik"));
        QCOMPARE(statement.version, QStringLiteral("1.10.0.0"));
        QCOMPARE(statement.fileName, QStringLiteral("OrvaKimlik.Exe"));
        QCOMPARE(statement.size, programBytes.size());
        QCOMPARE(statement.sha256, QCryptographicHash::hash(programBytes, QCryptographicHash::Sha256));
        // The tool also prints the statement it wrote.
        QVERIFY2(release.out.contains(QStringLiteral("Version=1.10.0.0")), qPrintable(release.out));

        QCOMPARE(signTool({QStringLiteral("verify"), publicKey, program}).exitCode, 0);
        // The announced version under the 7-byte cut, as the web server's "1.10.0.0" is shown.
        QCOMPARE(signTool({QStringLiteral("verify"), publicKey, program, QStringLiteral("1.10.0.0")}).exitCode, 0);
        // The announced version given as a fourth argument must match the statement's version, or
        // verify exits with 1.
        const Run otherVersion = signTool({QStringLiteral("verify"), publicKey, program, QStringLiteral("1.2.0.0")});
        QCOMPARE(otherVersion.exitCode, 1);
        QVERIFY2(otherVersion.error.contains(QStringLiteral("duyurulan sürüm")), qPrintable(otherVersion.error));
        // The public key of a new pair, which never signed this statement.
        const Run otherKey =
            signTool({QStringLiteral("verify"),
                      QString::fromLatin1(ReleaseSignature::encode(ReleaseSignature::generate().publicKey)), program});
        QCOMPARE(otherKey.exitCode, 1);
        QVERIFY2(otherKey.error.contains(QStringLiteral("imzasını taşımıyor")), qPrintable(otherKey.error));

        // The file changed after the statement was written.
        QVERIFY(writeFile(program, QByteArray(300000, 'K')));
        // The size is still 300000 bytes, so only the SHA-256 in the statement can catch the
        // change.
        const Run tampered = signTool({QStringLiteral("verify"), publicKey, program});
        QCOMPARE(tampered.exitCode, 1);
        QVERIFY2(tampered.error.contains(QStringLiteral("bildirimdeki dosya değil")), qPrintable(tampered.error));

        // Another product; a version the updater could not read is not signed at all, and the
        // statement already there stays.
        QCOMPARE(signTool({QStringLiteral("release"), secret, program, QStringLiteral("2.0"),
                           QStringLiteral("--product"), QStringLiteral("OrvaMuhasebe")})
                     .exitCode,
                 0);
        const QByteArray otherProduct = readFile(program + QStringLiteral(".release"));
        // The --product option sets the Product line, and "2.0" is written as given, with two
        // parts.
        QVERIFY(otherProduct.contains("Product=OrvaMuhasebe\nVersion=2.0\n"));
        // An invalid version is refused with exit code 1, before anything is written.
        const Run badVersion = signTool({QStringLiteral("release"), secret, program, QStringLiteral("2.0-beta")});
        QCOMPARE(badVersion.exitCode, 1);
        QVERIFY2(badVersion.error.contains(QStringLiteral("sürüm numarası değil")), qPrintable(badVersion.error));
        // The statement from the previous release is left byte for byte as it was.
        QCOMPARE(readFile(program + QStringLiteral(".release")), otherProduct);

        // Bare signatures are gone, with a word why.
        const Run sign = signTool({QStringLiteral("sign"), secret, program});
        // The sign command is refused as a wrong command line, and its message points to
        // "release".
        QCOMPARE(sign.exitCode, 2);
        QVERIFY2(sign.error.contains(QStringLiteral("\"release\"")), qPrintable(sign.error));
        // The program passed as the key is refused with 1; "abc" as a public key is refused the
        // same way.
        QCOMPARE(signTool({QStringLiteral("release"), program, program, QStringLiteral("1.0")}).exitCode, 1); // no key
        QCOMPARE(signTool({QStringLiteral("verify"), QStringLiteral("abc"), program}).exitCode, 1);
        // A release without a version is a wrong command line, exit code 2, as is a run with no
        // arguments at all.
        QCOMPARE(signTool({QStringLiteral("release"), secret, program}).exitCode, 2);
        QCOMPARE(signTool({}).exitCode, 2);
    }
};

QTEST_GUILESS_MAIN(TestReleaseStatement)
#include "tst_releasestatement.moc"
