/*
 * Builds, signs, splits and strictly reads release statements. Writing goes through body(), which
 * validates each field and emits the one allowed spelling, then signedFile(), which appends the
 * signature of exactly those bytes. Reading runs the other way: verify() has split() cut off the
 * last line, checks the signature over the bytes before it, and only then parses them with
 * parseBody(). The same isName() and isVersion() rules serve both directions.
 */
#include "ReleaseStatement.h"

#include "OrvaError.h"
#include "ReleaseSignature.h"

#include <QList>

#include <algorithm>
#include <array>

namespace {

const QByteArray signatureKey = QByteArrayLiteral("Signature=");
// Order matters: a key's index here is both its slot in parseBody()'s values and the position its
// line must take, Product first.
const std::array<const char *, 5> keys = {"Product", "Version", "File", "Size", "SHA256"};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLetterOrDigit(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c);
}

bool isNameCharacter(char c)
{
    return isLetterOrDigit(c) || c == '.' || c == '_' || c == '-';
}

// A name begins with a letter or digit, so that no "." or ".." and no hidden file is named.
bool isName(const QByteArray &text, int longest)
{
    // Example: "App-1.exe" passes, while ".x", "-x" and an empty name fail on the first character.
    return !text.isEmpty() && text.size() <= longest && isLetterOrDigit(text[0])
        && std::all_of(text.begin(), text.end(), isNameCharacter);
}

// One to four parts of digits, each 0..65535 and without leading zeros: one spelling a version.
bool isVersion(const QByteArray &text)
{
    const QList<QByteArray> parts = text.split('.');
    if (text.isEmpty() || parts.size() > 4)
        return false;
    for (const QByteArray &part : parts) {
        if (part.isEmpty() || part.size() > 5 || !std::all_of(part.begin(), part.end(), isDigit)
            || (part.size() > 1 && part[0] == '0') || part.toUInt() > 65535)
            return false;
    }
    return true;
}

OrvaError bodyError(int line, const QString &what)
{
    return OrvaError(QStringLiteral("satır %1: %2").arg(line).arg(what));
}

} // namespace

QString ReleaseStatement::fileNameFor(const QString &programFile)
{
    return programFile + QStringLiteral(".release");
}

QByteArray ReleaseStatement::body() const
{
    const QByteArray productBytes = product.toLatin1();
    const QByteArray versionBytes = version.toLatin1();
    const QByteArray fileBytes = fileName.toLatin1();
    // Comparing the Latin-1 and UTF-8 bytes rejects any character outside ASCII, whose two
    // encodings differ; isName() covers the rest.
    if (!isName(productBytes, 64) || productBytes != product.toUtf8())
        throw OrvaError(
            QStringLiteral("Ürün adı \"%1\" olamaz: harf, rakam, \".\", \"_\" ve \"-\" kullanılır.").arg(product));
    if (!isVersion(versionBytes) || versionBytes != version.toUtf8())
        throw OrvaError(
            QStringLiteral("\"%1\" bir sürüm numarası değil: 1 ile 4 arası, noktayla ayrılmış ve 0 ile 65535 "
                           "arası sayılar olmalı (örneğin 1.2.0.0).")
                .arg(version));
    if (!isName(fileBytes, 255) || fileBytes != fileName.toUtf8())
        throw OrvaError(
            QStringLiteral("Dosya adı \"%1\" olamaz: harf, rakam, \".\", \"_\" ve \"-\" kullanılır.").arg(fileName));
    if (size < 1 || size > maximumProgramBytes)
        throw OrvaError(QStringLiteral("Dosya boyutu %1 bayt olamaz: 1 bayt ile %2 bayt arası olmalı.")
                            .arg(size)
                            .arg(maximumProgramBytes));
    if (sha256.size() != 32)
        throw OrvaError(QStringLiteral("SHA-256 özeti 32 bayt olmalı."));
    // toHex() writes lower-case digits, the only form parseBody() accepts for SHA256.
    return formLine() + '\n' + "Product=" + productBytes + '\n' + "Version=" + versionBytes + '\n' + "File=" + fileBytes
        + '\n' + "Size=" + QByteArray::number(size) + '\n' + "SHA256=" + sha256.toHex() + '\n';
}

QByteArray ReleaseStatement::signedFile(const QByteArray &secretKey) const
{
    const QByteArray text = body();
    // The signature covers exactly these bytes, which become everything above the Signature= line,
    // the part split() hands back.
    const QByteArray signature = ReleaseSignature::sign(secretKey, text.constData(), text.size());
    return text + signatureKey + ReleaseSignature::encode(signature) + '\n';
}

ReleaseStatement ReleaseStatement::parseBody(const QByteArray &body)
{
    if (body.size() > maximumFileBytes)
        throw OrvaError(QStringLiteral("bildirim %1 bayttan büyük.").arg(maximumFileBytes));
    if (!body.endsWith('\n'))
        throw bodyError(int(body.count('\n')) + 1, QStringLiteral("satır sonu (LF) ile bitmiyor."));
    QList<QByteArray> lines = body.split('\n');
    lines.removeLast(); // what follows the last line feed: nothing
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        if (line.contains('\r'))
            throw bodyError(i + 1,
                            QStringLiteral("Windows satır sonu (CR LF) içeriyor; bildirim FTP'ye ikili (binary) "
                                           "kipte yüklenmeli."));
        // Only printable ASCII, 0x20 to 0x7E, is allowed. CR is tested first so that it gets its
        // own message.
        if (std::any_of(line.begin(), line.end(), [](char c) { return uchar(c) < 0x20 || uchar(c) > 0x7E; }))
            throw bodyError(i + 1, QStringLiteral("ASCII dışı ya da denetim karakteri içeriyor."));
    }
    if (lines.isEmpty() || lines[0] != formLine()) {
        // A first line of the same family but another form version gets a message naming both
        // forms instead of the generic one.
        if (!lines.isEmpty() && lines[0].startsWith("OrvaUpGrade-Release "))
            throw bodyError(1,
                            QStringLiteral("bildirim biçimi \"%1\" bu güncelleyicinin okuyabildiği \"%2\" değil.")
                                .arg(QString::fromLatin1(lines[0]), QString::fromLatin1(formLine())));
        throw bodyError(
            1,
            QStringLiteral("\"%1\" ile başlamıyor; bir yayın bildirimi değil.").arg(QString::fromLatin1(formLine())));
    }

    std::array<QByteArray, keys.size()> values;
    std::array<bool, keys.size()> seen {};
    size_t next = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype equals = line.indexOf('=');
        // An index of -1 means there is no "=", and 0 means an empty key; both are refused.
        if (equals <= 0)
            throw bodyError(i + 1, QStringLiteral("\"Anahtar=değer\" biçiminde değil."));
        const QByteArray key = line.left(equals);
        const auto known = std::find_if(keys.begin(), keys.end(), [&](const char *k) { return key == k; });
        if (known == keys.end())
            throw bodyError(i + 1, QStringLiteral("bilinmeyen anahtar \"%1\".").arg(QString::fromLatin1(key)));
        const size_t index = size_t(known - keys.begin());
        // The repeat test comes before the order test, so a second Product is called a duplicate
        // rather than misplaced. It also catches any known key after SHA256.
        if (seen[index])
            throw bodyError(i + 1, QStringLiteral("%1 ikinci kez yazılmış.").arg(QLatin1String(keys[index])));
        if (index != next)
            throw bodyError(i + 1,
                            QStringLiteral("%1 yerine %2 bekleniyordu; anahtarlar Product, Version, File, Size, "
                                           "SHA256 sırasıyla yazılır.")
                                .arg(QLatin1String(keys[index]), QLatin1String(keys[next])));
        seen[index] = true;
        values[index] = line.mid(equals + 1);
        ++next;
    }
    // The error names the line after the last one, where the missing key was expected.
    if (next < keys.size())
        throw bodyError(int(lines.size()) + 1, QStringLiteral("%1 eksik.").arg(QLatin1String(keys[next])));

    ReleaseStatement statement;
    if (!isName(values[0], 64))
        throw bodyError(2, QStringLiteral("ürün adı \"%1\" geçersiz.").arg(QString::fromLatin1(values[0])));
    statement.product = QString::fromLatin1(values[0]);
    if (!isVersion(values[1]))
        throw bodyError(3, QStringLiteral("\"%1\" bir sürüm numarası değil.").arg(QString::fromLatin1(values[1])));
    statement.version = QString::fromLatin1(values[1]);
    if (!isName(values[2], 255))
        throw bodyError(4, QStringLiteral("dosya adı \"%1\" geçersiz.").arg(QString::fromLatin1(values[2])));
    statement.fileName = QString::fromLatin1(values[2]);
    const QByteArray &size = values[3];
    // A first digit of '0' is refused, which rules out both "0" and leading zeros, so the least
    // size is 1. Nineteen digits can still exceed qint64 (9999999999999999999, for example), and
    // toLongLong() then clears sizeOk.
    bool sizeOk =
        !size.isEmpty() && size.size() <= 19 && std::all_of(size.begin(), size.end(), isDigit) && size[0] != '0';
    statement.size = sizeOk ? size.toLongLong(&sizeOk) : 0;
    if (!sizeOk || statement.size > maximumProgramBytes)
        throw bodyError(5,
                        QStringLiteral("boyut \"%1\" geçersiz: 1 ile %2 arası bir bayt sayısı olmalı.")
                            .arg(QString::fromLatin1(size))
                            .arg(maximumProgramBytes));
    const QByteArray &hash = values[4];
    if (hash.size() != 64
        || !std::all_of(hash.begin(), hash.end(), [](char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }))
        throw bodyError(6, QStringLiteral("SHA256 64 küçük onaltılık rakam olmalı."));
    // 64 hex digits give the 32 bytes that body() requires.
    statement.sha256 = QByteArray::fromHex(hash);
    return statement;
}

ReleaseStatement::Signed ReleaseStatement::split(const QByteArray &file)
{
    if (file.size() > maximumFileBytes)
        throw OrvaError(QStringLiteral("dosya %1 bayttan büyük; bir yayın bildirimi değil.").arg(maximumFileBytes));
    // The signature is the last line; everything before it, byte for byte, is what it signs.
    const qsizetype lastLine = file.size() >= 2 ? file.lastIndexOf('\n', file.size() - 2) + 1 : 0;
    const QByteArray line = file.mid(lastLine);
    if (!line.startsWith(signatureKey) || !line.endsWith('\n'))
        throw OrvaError(QStringLiteral("sonunda imza satırı (Signature=) yok."));
    const std::optional<QByteArray> signature = ReleaseSignature::decode(
        line.mid(signatureKey.size(), line.size() - signatureKey.size() - 1), ReleaseSignature::signatureBytes);
    // One spelling here too: the base64 exactly as it is written, without blanks around it.
    if (!signature || ReleaseSignature::encode(*signature) + '\n' != line.mid(signatureKey.size()))
        throw OrvaError(QStringLiteral("imza satırı bir Ed25519 imzası değil."));
    // The body keeps every byte exactly as signed, final line feed included.
    return {file.left(lastLine), *signature};
}

ReleaseStatement ReleaseStatement::verify(const QByteArray &file, const QByteArray &publicKey)
{
    const Signed parts = split(file);
    // The signature is checked before parseBody() reads anything, and an empty PUBLICKEY fails
    // here like any wrong-sized key.
    if (!ReleaseSignature::verify(publicKey, parts.body.constData(), parts.body.size(), parts.signature))
        throw OrvaError(
            QStringLiteral("yayıncının imzasını taşımıyor: imza, güncelleyicideki yayıncı anahtarıyla "
                           "doğrulanmadı (başka bir anahtarla imzalanmış ya da imzadan sonra değiştirilmiş)."));
    return parseBody(parts.body);
}
