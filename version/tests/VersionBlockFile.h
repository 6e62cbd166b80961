#pragma once

#include <QByteArray>
#include <QFile>
#include <QtEndian>

// Test helper: copies an executable and rewrites the file version in its version block, to show
// that GetBuildInfo reads the file on disk. Returns false when the copy or the block fails.
inline bool copyWithFileVersion(const QString &from, const QString &to, quint16 v1, quint16 v2, quint16 v3, quint16 v4)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = source.readAll();
    // The block starts with its name followed by the fixed-information signature.
    QByteArray head("OrvaVersionInfo", 16);
    head.append("\xBD\x04\xEF\xFE", 4);
    // The linker may keep a second copy of the data beside the section; both get the new numbers.
    qsizetype at = bytes.indexOf(head);
    if (at < 0)
        return false;
    for (; at >= 0; at = bytes.indexOf(head, at + 1)) {
        qToLittleEndian<quint32>((quint32(v1) << 16) | v2, bytes.data() + at + 24);
        qToLittleEndian<quint32>((quint32(v3) << 16) | v4, bytes.data() + at + 28);
    }
    QFile::remove(to);
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size())
        return false;
    target.close();
    return target.setPermissions(source.permissions());
}

// Test helper: the first N bytes of FROM written to TO.
inline bool copyHead(const QString &from, const QString &to, qint64 n)
{
    QFile source(from);
    QFile target(to);
    return source.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly) && target.write(source.read(n)) >= 0;
}
