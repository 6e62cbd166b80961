/*
 * Maps each UTF-16 unit to one byte, hashes those bytes with MD5 and returns the digest as capital
 * hexadecimal.
 */
#include "PasswordHash.h"

#include <QByteArray>
#include <QCryptographicHash>

QString PasswordHash(const QString &password)
{
    QByteArray bytes;
    bytes.reserve(password.size());
    for (const QChar unit : password)
        bytes.append(unit.unicode() < 0x80 ? char(unit.unicode()) : '?');
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}
