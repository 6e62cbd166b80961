/*
 * Checks that ReleaseSignature binds a program's exact bytes to one key pair, that verifyFile
 * sorts signature files into valid, invalid and unreadable, and that the external signing tool at
 * SIGN_TOOL generates keys, signs and verifies as a publisher would. Every slot makes fresh keys
 * with generate, so no slot depends on another's state. The tool runs as a child process, and its
 * exit code and both output streams come back in a Run record.
 */
#include "ReleaseSignature.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The outcome of one run of the tool; exitCode stays -1 when the process timed out or crashed, so
// a comparison with 0, 1 or 2 fails in those cases.
struct Run
{
    int exitCode = -1;
    QString out;
    QString error;
};

// Waits up to 30 seconds for the tool to finish; on a timeout it returns the defaults at once,
// with empty output, and reads neither stream.
Run signTool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(SIGN_TOOL), arguments);
    Run run;
    if (!process.waitForFinished(30000))
        return run;
    // A crash carries no meaningful exit code, so it is folded into -1 and not taken from
    // exitCode().
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.error = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// True only if the file opened and every byte was written; a short write counts as a failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives an empty array, which looks the same as an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestReleaseSignature : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A signature holds for exactly the bytes and the key it was made with.
    void signAndVerify()
    {
        const ReleaseSignature::KeyPair pair = ReleaseSignature::generate();
        QCOMPARE(ReleaseSignature::publicKeyOf(pair.secretKey), pair.publicKey);
        QByteArray program(100000, 'x');
        // A NUL inside the data shows that signing covers the given byte count and does not stop
        // at a terminator.
        program[5] = '\0';
        const QByteArray signature = ReleaseSignature::sign(pair.secretKey, program.constData(), program.size());
        // The raw signature has the same fixed length whatever the size of the input.
        QCOMPARE(signature.size(), ReleaseSignature::signatureBytes);
        QVERIFY(ReleaseSignature::verify(pair.publicKey, program.constData(), program.size(), signature));

        QByteArray tampered = program;
        // Changing one byte deep inside, at offset 77777 of 100000, must break the signature.
        tampered[77777] = 'y';
        QVERIFY(!ReleaseSignature::verify(pair.publicKey, tampered.constData(), tampered.size(), signature));
        // Dropping the last byte must also fail, so a prefix of the signed data is never accepted.
        QVERIFY(!ReleaseSignature::verify(pair.publicKey, program.constData(), program.size() - 1, signature));
        const ReleaseSignature::KeyPair other = ReleaseSignature::generate();
        QVERIFY(!ReleaseSignature::verify(other.publicKey, program.constData(), program.size(), signature));
        QByteArray flipped = signature;
        // Flipping the lowest bit of the signature's first byte must be enough to break it.
        flipped[0] = char(flipped[0] ^ 1);
        QVERIFY(!ReleaseSignature::verify(pair.publicKey, program.constData(), program.size(), flipped));
    }

    // Each row is a way of writing the signature file; the expected FileCheck is stored as an int,
    // so the data column needs no registered enum type.
    void signatureFiles_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("result");
        QTest::newRow("one line") << "line" << int(ReleaseSignature::FileCheck::Valid);
        QTest::newRow("Windows line end and blanks") << "crlf" << int(ReleaseSignature::FileCheck::Valid);
        QTest::newRow("empty") << "empty" << int(ReleaseSignature::FileCheck::Invalid);
        QTest::newRow("raw bytes, not base64") << "raw" << int(ReleaseSignature::FileCheck::Invalid);
        QTest::newRow("cut short") << "short" << int(ReleaseSignature::FileCheck::Invalid);
        QTest::newRow("twice") << "twice" << int(ReleaseSignature::FileCheck::Invalid);
        QTest::newRow("huge") << "huge" << int(ReleaseSignature::FileCheck::Invalid);
        QTest::newRow("file gone") << "gone" << int(ReleaseSignature::FileCheck::Unreadable);
    }
    void signatureFiles()
    {
        QFETCH(QString, form);
        QFETCH(int, result);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("OrvaKimlik.Exe"));
        // The literal is split because a hex escape takes every following hex digit, and "\x7fE"
        // would read E as part of the escape.
        const QByteArray program = QByteArray("\x7f"
                                              "ELF")
            + QByteArray(5000, 'p');
        QVERIFY(writeFile(path, program));
        const ReleaseSignature::KeyPair pair = ReleaseSignature::generate();
        const QByteArray signature = ReleaseSignature::sign(pair.secretKey, program.constData(), program.size());
        const QByteArray text = ReleaseSignature::encode(signature);
        QByteArray file;
        // The signature text is handed to verifyFile in memory, so each form changes only those
        // bytes: "short" keeps the first 40 characters, "twice" doubles the encoding, and "huge"
        // adds 1 << 20 = 1048576 blanks.
        if (form == QLatin1String("line"))
            file = text + "\n";
        else if (form == QLatin1String("crlf"))
            file = "  " + text + "\r\n";
        else if (form == QLatin1String("raw"))
            file = signature;
        else if (form == QLatin1String("short"))
            file = text.left(40);
        else if (form == QLatin1String("twice"))
            file = text + text;
        else if (form == QLatin1String("huge"))
            file = text + QByteArray(1 << 20, ' ');
        else if (form == QLatin1String("gone"))
            file = text;
        // For "gone" the program file is deleted and not the signature, so verifyFile cannot read
        // the bytes it must check and reports Unreadable.
        if (form == QLatin1String("gone"))
            QVERIFY(QFile::remove(path));
        QCOMPARE(int(ReleaseSignature::verifyFile(pair.publicKey, path, file)), result);
    }

    // The publisher's three steps with the real tool, and the tool's refusals.
    void theSignTool()
    {
        QTemporaryDir folder;
        const QString secret = folder.filePath(QStringLiteral("yayinci.key"));
        const Run keygen = signTool({QStringLiteral("keygen"), secret});
        QCOMPARE(keygen.exitCode, 0);
        QVERIFY2(keygen.out.startsWith(QStringLiteral("PublicKey=")), qPrintable(keygen.out));
        const QString publicKey = keygen.out.trimmed();
        // The user bits are masked out so that only the owner read and write bits may remain,
        // which leaves nothing for group or others.
        QCOMPARE(QFile::permissions(secret) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(signTool({QStringLiteral("public"), secret}).out.trimmed(), publicKey);

        // A second keygen never overwrites the key a whole installed base trusts.
        const QByteArray secretBytes = readFile(secret);
        // The second keygen must fail with exit code 1, and the key file's bytes must stay exactly
        // as they were.
        const Run again = signTool({QStringLiteral("keygen"), secret});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.error.contains(QStringLiteral("üzerine yazılmaz")), qPrintable(again.error));
        QCOMPARE(readFile(secret), secretBytes);

        const QString program = folder.filePath(QStringLiteral("OrvaKimlik.Exe"));
        QVERIFY(writeFile(program, QByteArray(300000, 'k')));
        // sign writes its output beside the program, under the program's name with ".sig" added.
        QCOMPARE(signTool({QStringLiteral("sign"), secret, program}).exitCode, 0);
        QVERIFY(QFile::exists(program + QStringLiteral(".sig")));
        QCOMPARE(signTool({QStringLiteral("verify"), publicKey, program}).exitCode, 0);
        // mid(10) removes the ten characters of "PublicKey=", and the rest must decode to
        // publicKeyBytes raw bytes for the library's own check.
        QCOMPARE(int(ReleaseSignature::verifyFile(
                     *ReleaseSignature::decode(publicKey.mid(10).toLatin1(), ReleaseSignature::publicKeyBytes), program,
                     readFile(program + QStringLiteral(".sig")))),
                 int(ReleaseSignature::FileCheck::Valid));

        // The same length with a different byte value, so only the signature itself can catch the
        // change.
        QVERIFY(writeFile(program, QByteArray(300000, 'K')));
        const Run tampered = signTool({QStringLiteral("verify"), publicKey, program});
        QCOMPARE(tampered.exitCode, 1);
        QVERIFY2(tampered.error.contains(QStringLiteral("geçersiz")), qPrintable(tampered.error));

        // Exit code 1 is a refusal of inputs the tool could read; exit code 2, on the lines below,
        // is a wrong command line with a missing argument or none at all.
        QCOMPARE(signTool({QStringLiteral("sign"), program, program}).exitCode, 1); // not a key
        QCOMPARE(signTool({QStringLiteral("verify"), QStringLiteral("PublicKey=abc"), program}).exitCode, 1);
        QCOMPARE(signTool({QStringLiteral("sign"), secret}).exitCode, 2);
        QCOMPARE(signTool({}).exitCode, 2);
    }
};

QTEST_GUILESS_MAIN(TestReleaseSignature)
#include "tst_releasesignature.moc"
