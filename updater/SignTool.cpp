// orvaupgrade-sign: the publisher's tool for signed releases. It makes the Ed25519 key pair once,
// writes the signed release statement of each release, and checks a statement the way the
// updater does.
#include "AtomicFile.h"
#include "OrvaError.h"
#include "ReleaseSignature.h"
#include "ReleaseStatement.h"
#include "VersionProtocol.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Printed to stdout with exit code 0 for --help or -h, and to stderr with exit code 2 for any
// command line that matches no command and argument count.
const char usage[] = "Kullanım: orvaupgrade-sign KOMUT ...\n"
                     "\n"
                     "  keygen GİZLİ-ANAHTAR-DOSYASI\n"
                     "      Yeni bir anahtar çifti yapar. Gizli anahtarı yalnızca sahibinin okuyabileceği\n"
                     "      GİZLİ-ANAHTAR-DOSYASI'na yazar (var olan bir dosyanın üzerine yazmaz) ve açık\n"
                     "      anahtarı yazdırır: OrvaUpGrade'e derlenirken verilir,\n"
                     "      cmake -DORVA_UPDATE_PUBLIC_KEY=AÇIK-ANAHTAR\n"
                     "  public GİZLİ-ANAHTAR-DOSYASI\n"
                     "      Gizli anahtarın açık anahtarını yeniden yazdırır.\n"
                     "  release GİZLİ-ANAHTAR-DOSYASI DOSYA SÜRÜM [--product ÜRÜN]\n"
                     "      DOSYA'nın imzalı yayın bildirimini DOSYA.release olarak yazar: ürün (OrvaKimlik),\n"
                     "      SÜRÜM, dosya adı, boyut ve SHA-256. DOSYA ile DOSYA.release FTP klasörüne birlikte\n"
                     "      konur; SÜRÜM, web sunucusundaki Version.txt'nin duyurduğu sürümdür.\n"
                     "  verify AÇIK-ANAHTAR DOSYA [SÜRÜM]\n"
                     "      DOSYA.release'i güncelleyicinin yaptığı gibi denetler: imza, dosya adı, boyut ve\n"
                     "      SHA-256; SÜRÜM verilirse bildirimdeki sürümün (7 bayt kuralıyla) ona eşit olduğu.\n"
                     "\n"
                     "Çıkış kodu: 0 tamam, 1 hata (ileti standart hatada), 2 yanlış komut satırı.\n";

// Each message is converted to the local 8-bit encoding and flushed at once, so that text written
// to stdout and stderr in turn keeps its order even when both go to one terminal or file.
void say(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

QByteArray readSecretKey(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaError(QStringLiteral("Gizli anahtar dosyası okunamadı: %1 (%2)").arg(path, file.errorString()));
    // At most 1024 bytes are read, and decode must yield exactly secretKeyBytes; publicKeyOf must
    // also give a non-empty result before the bytes are accepted as a key.
    const std::optional<QByteArray> key = ReleaseSignature::decode(file.read(1024), ReleaseSignature::secretKeyBytes);
    if (!key || ReleaseSignature::publicKeyOf(*key).isEmpty())
        throw OrvaError(
            QStringLiteral("%1 bir gizli anahtar dosyası değil (orvaupgrade-sign keygen yazar).").arg(path));
    return *key;
}

int keygen(const QString &path)
{
    const ReleaseSignature::KeyPair pair = ReleaseSignature::generate();
    // The name is taken first, created new and for its owner alone, so that a key a whole
    // installed base trusts is never overwritten, not even by a second keygen running at once;
    // the atomic save then puts the key in its place.
    const int taken = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (taken < 0)
        throw OrvaError(QStringLiteral("Gizli anahtar dosyası yazılamadı: %1 (%2). Var olan bir anahtar dosyasının "
                                       "üzerine yazılmaz.")
                            .arg(path, AtomicFile::reason(errno)));
    ::close(taken);
    // The name was already claimed by the exclusive open above, so if the save fails the empty
    // placeholder is removed; otherwise a second keygen on the same path would be refused by
    // O_EXCL although no key was ever written.
    try {
        AtomicFile::save(path, ReleaseSignature::encode(pair.secretKey) + '\n', AtomicFile::Access::Private);
    } catch (const OrvaError &) {
        QFile::remove(path);
        throw;
    }
    // Only the public key goes to stdout and the advice goes to stderr, so stdout can be captured
    // on its own and passed to cmake.
    say(stdout, QString::fromLatin1(ReleaseSignature::encode(pair.publicKey)) + u'\n');
    say(stderr,
        QStringLiteral("Gizli anahtar %1 dosyasında. Onu kimseyle paylaşmayın, FTP sunucusuna koymayın ve "
                       "yedekleyin: kaybolursa yeni anahtar, yeni anahtarla derlenmiş bir OrvaUpGrade ister.\n"
                       "Açık anahtar (yukarıda) OrvaUpGrade'e derlenirken verilir: "
                       "cmake -DORVA_UPDATE_PUBLIC_KEY=...\n")
            .arg(path));
    return 0;
}

// The size and SHA-256 of the file at PATH, read once.
void measure(const QString &path, qint64 &size, QByteArray &sha256)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaError(QStringLiteral("Dosya okunamadı: %1 (%2)").arg(path, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reports a failed read, and the device error is checked as well; either one means the
    // hash does not cover the whole file.
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        throw OrvaError(QStringLiteral("Dosya okunamadı: %1 (%2)").arg(path, file.errorString()));
    // The size comes from the same open file that was just hashed, so size and digest describe one
    // reading of it.
    size = file.size();
    sha256 = hash.result();
}

int release(const QString &keyPath, const QString &path, const QString &version, const QString &product)
{
    // The key is read before the file is hashed, so a bad key file fails before any large file is
    // read.
    const QByteArray secretKey = readSecretKey(keyPath);
    ReleaseStatement statement;
    statement.product = product;
    statement.version = version;
    // Only the base name is signed, for example "OrvaKimlik.Exe" rather than its folder, because
    // the statement sits beside the file on the FTP server.
    statement.fileName = QFileInfo(path).fileName();
    measure(path, statement.size, statement.sha256);
    const QByteArray text = statement.signedFile(secretKey);
    const QString statementPath = path + QStringLiteral(".release");
    // The statement is written next to the file under the same name plus ".release", which is
    // where verify looks for it.
    AtomicFile::save(statementPath, text);
    say(stdout, QStringLiteral("%1 yazıldı:\n%2").arg(statementPath, QString::fromLatin1(statement.body())));
    return 0;
}

int verify(const QString &publicKeyText, const QString &path, const QString &announced)
{
    const std::optional<QByteArray> publicKey =
        ReleaseSignature::decode(publicKeyText.toLatin1(), ReleaseSignature::publicKeyBytes);
    if (!publicKey)
        throw OrvaError(QStringLiteral("\"%1\" bir açık anahtar değil.").arg(publicKeyText));
    const QString statementPath = path + QStringLiteral(".release");
    QFile file(statementPath);
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaError(QStringLiteral("Yayın bildirimi okunamadı: %1 (%2)").arg(statementPath, file.errorString()));
    ReleaseStatement statement;
    try {
        // One byte more than maximumFileBytes is read, so an oversized statement reaches verify
        // longer than the limit instead of being cut to exactly the limit.
        statement = ReleaseStatement::verify(file.read(ReleaseStatement::maximumFileBytes + 1), *publicKey);
    } catch (const OrvaError &error) {
        // The statement's path is added in front of the message, so the operator sees which file
        // was refused.
        throw OrvaError(QStringLiteral("%1: %2").arg(statementPath, error.message()));
    }
    qint64 size = 0;
    QByteArray sha256;
    measure(path, size, sha256);
    // The base name must match exactly, so a renamed copy of a correctly signed file fails here
    // even when its contents are right.
    if (statement.fileName != QFileInfo(path).fileName())
        throw OrvaError(
            QStringLiteral("%1: bildirim başka bir dosyanın: \"%2\".").arg(statementPath, statement.fileName));
    // Size and hash are checked together; the message gives both byte counts and says whether the
    // SHA-256 matched, which separates a cut-off upload from altered contents.
    if (statement.size != size || statement.sha256 != sha256)
        throw OrvaError(QStringLiteral("%1: dosya bildirimdeki dosya değil (bildirimde %2 bayt, dosya %3 bayt; SHA-256 "
                                       "%4).")
                            .arg(path)
                            .arg(statement.size)
                            .arg(size)
                            .arg(statement.sha256 == sha256 ? QStringLiteral("tutuyor") : QStringLiteral("tutmuyor")));
    // An empty announced version skips this check. Both versions pass through VersionProtocol::cut
    // before comparing, so only the part that cut keeps has to match.
    if (!announced.isEmpty() && VersionProtocol::cut(statement.version) != VersionProtocol::cut(announced))
        throw OrvaError(QStringLiteral("%1: bildirimdeki sürüm %2, duyurulan sürüm %3 değil.")
                            .arg(statementPath, statement.version, announced));
    say(stdout, QStringLiteral("%1: geçerli yayın bildirimi.\n%2").arg(path, QString::fromLatin1(statement.body())));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The program name is dropped, so arguments[0] is the command; value(0) gives an empty string
    // when no command was given, and that falls through to the usage text.
    QStringList arguments = app.arguments().mid(1);
    const QString command = arguments.value(0);
    try {
        if (command == QLatin1String("keygen") && arguments.size() == 2)
            return keygen(arguments[1]);
        if (command == QLatin1String("public") && arguments.size() == 2) {
            say(stdout,
                QString::fromLatin1(
                    ReleaseSignature::encode(ReleaseSignature::publicKeyOf(readSecretKey(arguments[1]))))
                    + u'\n');
            return 0;
        }
        // Four arguments use the default product; six arguments are accepted only when the fifth
        // is exactly --product. Any other count goes to the usage text with exit code 2.
        if (command == QLatin1String("release") && (arguments.size() == 4 || arguments.size() == 6)) {
            QString product = QStringLiteral("OrvaKimlik");
            if (arguments.size() == 6) {
                if (arguments[4] != QLatin1String("--product")) {
                    say(stderr, QString::fromUtf8(usage));
                    return 2;
                }
                product = arguments[5];
            }
            return release(arguments[1], arguments[2], arguments[3], product);
        }
        if (command == QLatin1String("verify") && (arguments.size() == 3 || arguments.size() == 4))
            return verify(arguments[1], arguments[2], arguments.value(3));
    } catch (const OrvaError &error) {
        say(stderr, QStringLiteral("orvaupgrade-sign: %1\n").arg(error.message()));
        return 1;
    }
    // Help is checked only after all commands, so "--help" is never taken for a command name.
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        say(stdout, QString::fromUtf8(usage));
        return 0;
    }
    // The retired "sign" command gets its own note before the usage text but still exits with 2.
    if (command == QLatin1String("sign"))
        say(stderr,
            QStringLiteral("orvaupgrade-sign: \"sign\" kaldırıldı: yalnızca dosyanın imzası, eski bir sürümün "
                           "yeniden sunulmasını önlemez. Yerine \"release\" kullanınız.\n\n"));
    say(stderr, QString::fromUtf8(usage));
    return 2;
}
