// orvaupgrade-sign: the publisher's tool for signed releases. It makes the Ed25519 key pair once,
// signs each release of the program file, and checks a signature the way the updater does.
#include "OrvaError.h"
#include "ReleaseSignature.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace {

const char usage[] = "Kullanım: orvaupgrade-sign KOMUT ...\n"
                     "\n"
                     "  keygen GİZLİ-ANAHTAR-DOSYASI\n"
                     "      Yeni bir anahtar çifti yapar. Gizli anahtarı yalnızca sahibinin okuyabileceği\n"
                     "      GİZLİ-ANAHTAR-DOSYASI'na yazar (var olan bir dosyanın üzerine yazmaz) ve\n"
                     "      OrvaUpGrade.ini'nin [Security] bölümüne girecek satırı yazdırır:\n"
                     "      PublicKey=...\n"
                     "  public GİZLİ-ANAHTAR-DOSYASI\n"
                     "      Gizli anahtarın açık anahtar satırını yeniden yazdırır.\n"
                     "  sign GİZLİ-ANAHTAR-DOSYASI DOSYA\n"
                     "      DOSYA'nın imzasını DOSYA.sig olarak yazar; ikisi FTP klasörüne birlikte konur.\n"
                     "  verify AÇIK-ANAHTAR DOSYA\n"
                     "      DOSYA.sig'i güncelleyicinin yaptığı gibi denetler.\n"
                     "\n"
                     "Çıkış kodu: 0 tamam, 1 hata (ileti standart hatada), 2 yanlış komut satırı.\n";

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
    const std::optional<QByteArray> key = ReleaseSignature::decode(file.read(1024), ReleaseSignature::secretKeyBytes);
    if (!key || ReleaseSignature::publicKeyOf(*key).isEmpty())
        throw OrvaError(
            QStringLiteral("%1 bir gizli anahtar dosyası değil (orvaupgrade-sign keygen yazar).").arg(path));
    return *key;
}

QString publicKeyLine(const QByteArray &publicKey)
{
    return QStringLiteral("PublicKey=") + QString::fromLatin1(ReleaseSignature::encode(publicKey)) + u'\n';
}

int keygen(const QString &path)
{
    const ReleaseSignature::KeyPair pair = ReleaseSignature::generate();
    QFile file(path);
    // Created new, for its owner alone, before a byte of the key is written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        throw OrvaError(QStringLiteral("Gizli anahtar dosyası yazılamadı: %1 (%2). Var olan bir anahtar dosyasının "
                                       "üzerine yazılmaz.")
                            .arg(path, file.errorString()));
    const QByteArray text = ReleaseSignature::encode(pair.secretKey) + '\n';
    if (file.write(text) != text.size() || !file.flush())
        throw OrvaError(QStringLiteral("Gizli anahtar dosyası yazılamadı: %1 (%2)").arg(path, file.errorString()));
    file.close();
    say(stdout, publicKeyLine(pair.publicKey));
    say(stderr,
        QStringLiteral("Gizli anahtar %1 dosyasında. Onu kimseyle paylaşmayın ve yedekleyin: kaybolursa "
                       "yeni anahtarla imzalanan sürümler her merkezde yeni PublicKey ister.\n")
            .arg(path));
    return 0;
}

int sign(const QString &keyPath, const QString &path)
{
    const QByteArray secretKey = readSecretKey(keyPath);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaError(QStringLiteral("İmzalanacak dosya okunamadı: %1 (%2)").arg(path, file.errorString()));
    const QByteArray content = file.readAll();
    if (content.size() != file.size())
        throw OrvaError(QStringLiteral("İmzalanacak dosya okunamadı: %1").arg(path));
    const QByteArray signature = ReleaseSignature::sign(secretKey, content.constData(), content.size());
    const QString signaturePath = path + QStringLiteral(".sig");
    QSaveFile out(signaturePath);
    const QByteArray text = ReleaseSignature::encode(signature) + '\n';
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        throw OrvaError(QStringLiteral("İmza dosyası yazılamadı: %1 (%2)").arg(signaturePath, out.errorString()));
    say(stdout, QStringLiteral("%1 yazıldı.\n").arg(signaturePath));
    return 0;
}

int verify(const QString &publicKeyText, const QString &path)
{
    QString text = publicKeyText;
    if (text.startsWith(QLatin1String("PublicKey="), Qt::CaseInsensitive))
        text = text.mid(10);
    const std::optional<QByteArray> publicKey =
        ReleaseSignature::decode(text.toLatin1(), ReleaseSignature::publicKeyBytes);
    if (!publicKey)
        throw OrvaError(QStringLiteral("\"%1\" bir açık anahtar değil.").arg(publicKeyText));
    QFile signatureFile(path + QStringLiteral(".sig"));
    if (!signatureFile.open(QIODevice::ReadOnly))
        throw OrvaError(QStringLiteral("İmza dosyası okunamadı: %1 (%2)")
                            .arg(signatureFile.fileName(), signatureFile.errorString()));
    switch (ReleaseSignature::verifyFile(*publicKey, path,
                                         signatureFile.read(ReleaseSignature::maximumSignatureFileBytes + 1))) {
    case ReleaseSignature::FileCheck::Valid:
        say(stdout, QStringLiteral("%1: imza geçerli.\n").arg(path));
        return 0;
    case ReleaseSignature::FileCheck::Invalid:
        throw OrvaError(QStringLiteral("%1: imza geçersiz; dosya ya da imza değişmiş, ya da başka bir anahtarla "
                                       "imzalanmış.")
                            .arg(path));
    case ReleaseSignature::FileCheck::Unreadable:
        break;
    }
    throw OrvaError(QStringLiteral("%1 okunamadı.").arg(path));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const QString command = arguments.value(0);
    try {
        if ((command == QLatin1String("keygen") || command == QLatin1String("public")) && arguments.size() == 2) {
            if (command == QLatin1String("keygen"))
                return keygen(arguments[1]);
            say(stdout, publicKeyLine(ReleaseSignature::publicKeyOf(readSecretKey(arguments[1]))));
            return 0;
        }
        if (command == QLatin1String("sign") && arguments.size() == 3)
            return sign(arguments[1], arguments[2]);
        if (command == QLatin1String("verify") && arguments.size() == 3)
            return verify(arguments[1], arguments[2]);
    } catch (const OrvaError &error) {
        say(stderr, QStringLiteral("orvaupgrade-sign: %1\n").arg(error.message()));
        return 1;
    }
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        say(stdout, QString::fromUtf8(usage));
        return 0;
    }
    say(stderr, QString::fromUtf8(usage));
    return 2;
}
