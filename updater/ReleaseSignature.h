#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Signed releases: the publisher signs the program file with an Ed25519 secret key (libsodium)
// and publishes the signature beside it as "<file>.sig"; the updater installs a downloaded file
// only when the signature verifies with the publisher's public key.
//
// Text forms, so that keys and signatures survive e-mail, INI files and FTP's text mode: a
// public key is the base64 of its 32 bytes ("PublicKey=" in OrvaUpGrade.ini); a ".sig" file is
// the base64 of the 64-byte signature on one line; a secret key file is the base64 of the
// 64-byte secret key on one line.
namespace ReleaseSignature {

constexpr int publicKeyBytes = 32;
constexpr int secretKeyBytes = 64;
constexpr int signatureBytes = 64;
// A ".sig" file is one line of base64; anything longer than this is not one.
constexpr int maximumSignatureFileBytes = 1024;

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

enum class FileCheck { Valid, Invalid, Unreadable };
// Whether the ".sig" text SIGNATUREFILE is a valid signature of the file at PATH by PUBLICKEY.
// A malformed ".sig" is Invalid; a file that cannot be read is Unreadable.
FileCheck verifyFile(const QByteArray &publicKey, const QString &path, const QByteArray &signatureFile);

} // namespace ReleaseSignature
