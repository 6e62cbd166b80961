/*
 * Wraps libsodium's Ed25519 calls. Each function that uses the library first calls start(), which
 * initialises libsodium once and throws if that failed. Key and signature lengths are checked
 * before any buffer reaches libsodium. encode() and decode() carry keys and signatures as base64
 * text.
 */
#include "ReleaseSignature.h"

#include "OrvaError.h"

#include <sodium.h>

namespace ReleaseSignature {

namespace {

void start()
{
    // The function-local static runs sodium_init() once, on first use, and keeps its result (0 or
    // 1 on success). A failed start therefore makes every later call throw too.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw OrvaError(QStringLiteral("İmza kitaplığı (libsodium) başlatılamadı."));
}

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

} // namespace

KeyPair generate()
{
    start();
    KeyPair pair;
    pair.publicKey.resize(publicKeyBytes);
    pair.secretKey.resize(secretKeyBytes);
    crypto_sign_ed25519_keypair(reinterpret_cast<unsigned char *>(pair.publicKey.data()),
                                reinterpret_cast<unsigned char *>(pair.secretKey.data()));
    return pair;
}

QByteArray publicKeyOf(const QByteArray &secretKey)
{
    start();
    // A secret key of the wrong length gives an empty key here, whereas sign() throws.
    if (secretKey.size() != secretKeyBytes)
        return {};
    QByteArray key(publicKeyBytes, Qt::Uninitialized);
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char *>(key.data()), bytes(secretKey));
    return key;
}

QByteArray sign(const QByteArray &secretKey, const char *data, qsizetype size)
{
    start();
    if (secretKey.size() != secretKeyBytes)
        throw OrvaError(QStringLiteral("Gizli anahtar %1 bayt olmalı.").arg(secretKeyBytes));
    QByteArray signature(signatureBytes, Qt::Uninitialized);
    // No length is asked back, since the signature buffer is always signatureBytes long.
    crypto_sign_ed25519_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                                 reinterpret_cast<const unsigned char *>(data), static_cast<unsigned long long>(size),
                                 bytes(secretKey));
    return signature;
}

bool verify(const QByteArray &publicKey, const char *data, qsizetype size, const QByteArray &signature)
{
    start();
    // A wrong-sized key or signature is simply not valid, so an empty built-in key makes every
    // check fail.
    if (publicKey.size() != publicKeyBytes || signature.size() != signatureBytes)
        return false;
    return crypto_sign_ed25519_verify_detached(bytes(signature), reinterpret_cast<const unsigned char *>(data),
                                               static_cast<unsigned long long>(size), bytes(publicKey))
        == 0;
}

QByteArray encode(const QByteArray &data)
{
    return data.toBase64();
}

std::optional<QByteArray> decode(const QByteArray &text, int expectedBytes)
{
    const QByteArray trimmed = text.trimmed();
    // Four base64 characters for every three bytes, padding included.
    if (trimmed.size() != (expectedBytes + 2) / 3 * 4)
        return std::nullopt;
    // Worked: 32 bytes need (32+2)/3*4 = 44 characters, and 64 bytes need 88. After that length
    // test, decoding must also abort on any non-base64 character and yield exactly EXPECTEDBYTES.
    const auto result = QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
    if (!result || result.decoded.size() != expectedBytes)
        return std::nullopt;
    return result.decoded;
}

} // namespace ReleaseSignature
