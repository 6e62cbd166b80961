#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The publisher's Ed25519 keys and signatures (libsodium). What is signed is a release
// statement (ReleaseStatement), never a program's bytes alone.
//
// Text forms, so that keys and signatures survive e-mail, CMake options and text files: a
// public key is the base64 of its 32 bytes (the CMake option ORVA_UPDATE_PUBLIC_KEY); a
// signature is the base64 of its 64 bytes; a secret key file is the base64 of the 64-byte
// secret key on one line.
namespace ReleaseSignature {

constexpr int publicKeyBytes = 32;
constexpr int secretKeyBytes = 64;
constexpr int signatureBytes = 64;

struct KeyPair
{
    QByteArray publicKey;
    QByteArray secretKey;
};

// A fresh key pair from the system's random source. Throws OrvaError when libsodium cannot start.
KeyPair generate();
// The public key inside a secret key.
QByteArray publicKeyOf(const QByteArray &secretKey);

QByteArray sign(const QByteArray &secretKey, const char *data, qsizetype size);
bool verify(const QByteArray &publicKey, const char *data, qsizetype size, const QByteArray &signature);

// BYTES in base64; and back, when TEXT (blanks and line ends at its ends allowed) is the base64
// of exactly EXPECTEDBYTES bytes.
QByteArray encode(const QByteArray &bytes);
std::optional<QByteArray> decode(const QByteArray &text, int expectedBytes);

} // namespace ReleaseSignature
