#pragma once

#include <QByteArray>
#include <QString>

// What the publisher vouches for in a release: a short text file beside the program on the FTP
// server, "<file>.release", signed with the publisher's Ed25519 key (ReleaseSignature). The
// updater installs a program only when the statement's signature verifies with the key built
// into it and the statement names this product, the version the web server announces, the
// file it downloads and that file's exact size and SHA-256. A signature over the program's
// bytes alone would let anyone serve an older signed program as the newest.
//
//   OrvaUpGrade-Release 1
//   Product=OrvaKimlik
//   Version=1.2.0.0
//   File=OrvaKimlik.Exe
//   Size=48213504
//   SHA256=9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08
//   Signature=<base64 of the 64-byte Ed25519 signature of every byte above this line>
//
// The form is strict, so that one statement has one spelling: the lines in this order, each
// ending in a line feed alone, no blanks, no other or repeated key, ASCII only. Version: one to
// four parts of 0 to 65535 without leading zeros. File: letters, digits, ".", "_" and "-".
// Size: 1 byte to maximumProgramBytes, in decimal without leading zeros. SHA256: 64 lower-case
// hexadecimal digits.
struct ReleaseStatement
{
    // The first line; a statement of another form version is refused, not guessed at.
    static QByteArray formLine() { return QByteArrayLiteral("OrvaUpGrade-Release 1"); }
    // A statement file is read no further than this.
    static constexpr qint64 maximumFileBytes = 4096;
    static constexpr qint64 maximumProgramBytes = qint64(1) << 30;
    // "OrvaKimlik.Exe" → "OrvaKimlik.Exe.release".
    static QString fileNameFor(const QString &programFile);

    QString product;
    QString version;
    QString fileName;
    qint64 size = 0;
    QByteArray sha256; // 32 bytes

    // The lines the signature covers, in the one spelling above. Throws OrvaError for a value
    // the form does not allow.
    QByteArray body() const;
    // The whole file: BODY and its "Signature=" line made with SECRETKEY.
    QByteArray signedFile(const QByteArray &secretKey) const;

    // Reads the lines above the signature line strictly. Throws OrvaError naming the line and
    // what is wrong with it.
    static ReleaseStatement parseBody(const QByteArray &body);

    // A statement file cut into the bytes that are signed and the signature. Throws OrvaError
    // when FILE is larger than maximumFileBytes or does not end in one signature line.
    struct Signed
    {
        QByteArray body;
        QByteArray signature; // 64 bytes
    };
    static Signed split(const QByteArray &file);

    // The statement in FILE when its signature verifies with PUBLICKEY; only then is the body
    // read. Throws OrvaError saying which: no statement, not the publisher's signature, or a
    // malformed body.
    static ReleaseStatement verify(const QByteArray &file, const QByteArray &publicKey);
};
