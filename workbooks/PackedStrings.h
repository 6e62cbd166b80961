#pragma once

#include <QString>
#include <QStringDecoder>
#include <QStringView>

// Many strings (a workbook's shared strings, the texts of a sheet's cells) packed side by side in
// blocks of shared memory. Each string handed out is an ordinary QString that shares its block:
// one allocation serves a block of strings, and copying a string, as every cell that refers to
// it does, counts a reference on the block, which stays in cache while its strings are in use,
// instead of on a header of its own somewhere in megabytes of table. Each string keeps the
// terminating zero that Qt's strings carry. A block is freed with the last string that shares
// it; one that is changed gets a copy of its own first, as any shared QString does.
class PackedStrings
{
public:
    QString fromLatin1(const char *bytes, qsizetype count);
    QString fromUtf16LittleEndian(const char *bytes, qsizetype count);
    QString fromUtf8(QByteArrayView bytes); // as QString::fromUtf8 decodes them
    QString copy(QStringView text);

private:
    char16_t *place(qsizetype count);
    QString handOut(char16_t *start, qsizetype count);

    // Decodes as QString::fromUtf8 does: each string on its own, a byte order mark that
    // begins one dropped.
    QStringDecoder m_utf8 {QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    QString m_block; // the block being filled, its whole capacity as its size
    qsizetype m_used = 0;
};
