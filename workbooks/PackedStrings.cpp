#include "PackedStrings.h"

#include <QtEndian>

namespace {

// Characters per block: 4 KiB, a hundred or so strings of a class list. Small, because a
// string kept (a trainee's name in the table) keeps its whole block.
constexpr qsizetype blockChars = 2048;
// A longer string gets its own allocation: packed, it would leave much of a block unused.
constexpr qsizetype longest = blockChars / 8;

} // namespace

QString PackedStrings::fromLatin1(const char *bytes, qsizetype count)
{
    char16_t *start = place(count);
    if (!start)
        return QString::fromLatin1(bytes, count);
    for (qsizetype i = 0; i < count; ++i)
        start[i] = char16_t(uchar(bytes[i]));
    return handOut(start, count);
}

QString PackedStrings::fromUtf16LittleEndian(const char *bytes, qsizetype count)
{
    char16_t *start = place(count);
    if (!start) {
        QString text(count, Qt::Uninitialized);
        qFromLittleEndian<quint16>(bytes, count, text.data());
        return text;
    }
    qFromLittleEndian<quint16>(bytes, count, start);
    return handOut(start, count);
}

QString PackedStrings::fromUtf8(QByteArrayView bytes)
{
    // Room for as many characters as the decoder may write: one per byte and one more.
    char16_t *start = bytes.isEmpty() ? nullptr : place(bytes.size() + 1);
    if (!start)
        return QString::fromUtf8(bytes);
    QChar *end = m_utf8.appendToBuffer(reinterpret_cast<QChar *>(start), bytes);
    return handOut(start, reinterpret_cast<char16_t *>(end) - start);
}

QString PackedStrings::copy(QStringView text)
{
    char16_t *start = place(text.size());
    if (!start)
        return text.toString();
    std::copy(text.utf16(), text.utf16() + text.size(), start);
    return handOut(start, text.size());
}

// Room for COUNT characters and their zero, or null for a string that takes its own allocation.
// The empty string needs no room at all.
char16_t *PackedStrings::place(qsizetype count)
{
    if (count == 0 || count > longest)
        return nullptr;
    if (m_block.isNull() || m_used + count + 1 > m_block.size()) {
        m_block = QString(blockChars, Qt::Uninitialized);
        m_used = 0;
    }
    // The raw pointer, not data(): the block is shared with the strings handed out, and its
    // unused end belongs to none of them.
    return m_block.data_ptr().data() + m_used;
}

QString PackedStrings::handOut(char16_t *start, qsizetype count)
{
    start[count] = 0;
    m_used += count + 1;
    QString::DataPointer &block = m_block.data_ptr();
    block.d_ptr()->ref();
    return QString(QString::DataPointer(block.d_ptr(), start, count));
}
