/*
 * Reads the four-part build version of an executable. On Windows it reads the file's version
 * resource. Elsewhere it reads an ELF section named ".orva_version", whose block carries a magic
 * text, a fixed-info signature and two 32-bit version words. ElfReader walks the ELF header and
 * section table with length-checked reads. word decodes the block's numbers in the byte order that
 * ElfReader reports. Any failure leaves all four numbers at 0.
 */
#include "BuildInfo.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

#include <cstring>

namespace {

#ifndef Q_OS_WIN

// The block as the build writes it (cmake/VersionBlock.cpp.in), in the file's byte order.
const int blockMinimumSize = 16 + 4 * 13 + 2 * 2;
// Sixteen bytes including the terminating NUL; memcmp compares all sixteen, so the terminator must
// match too.
const char blockMagic[16] = "OrvaVersionInfo";
const quint32 fixedInfoSignature = 0xFEEF04BDu;

class ElfReader
{
public:
    explicit ElfReader(QFile &file)
        : m_file(file)
    { }

    // The contents of the section NAME; empty when the file is no ELF file or has no such section.
    QByteArray section(const QByteArray &name)
    {
        const QByteArray ident = read(0, 16);
        if (ident.size() != 16
            || !ident.startsWith("\x7f"
                                 "ELF"))
            return {};
        // In the ELF ident, byte 4 gives the class (2 means 64-bit) and byte 5 the data encoding
        // (2 means big-endian).
        m_wide = ident[4] == 2;
        m_bigEndian = ident[5] == 2;
        if ((ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2))
            return {};

        // In the ELF header, the section table's offset, its entry size and count, and the index
        // of the section-name table sit at different places for 32-bit and 64-bit files.
        const quint64 sectionTable = m_wide ? u64(0x28) : u32(0x20);
        const quint16 entrySize = u16(m_wide ? 0x3A : 0x2E);
        const quint16 count = u16(m_wide ? 0x3C : 0x30);
        const quint16 namesIndex = u16(m_wide ? 0x3E : 0x32);
        // Entries smaller than the standard 40 or 64 bytes are refused, because the name, offset
        // and size fields read inside each entry would fall outside it. m_ok is false if any
        // header read came back short.
        if (!m_ok || sectionTable == 0 || entrySize < (m_wide ? 64 : 40) || namesIndex >= count)
            return {};

        // Computed in 64 bits, so a large index times entrySize cannot wrap around a 16-bit value.
        const auto header = [&](quint16 index) { return sectionTable + quint64(index) * entrySize; };
        const auto offsetOf = [&](quint64 at) { return m_wide ? u64(at + 0x18) : u32(at + 0x10); };
        const auto sizeOf = [&](quint64 at) { return m_wide ? u64(at + 0x20) : u32(at + 0x14); };
        const quint64 namesAt = header(namesIndex);
        // The name table is read up to 1 MiB; a short read clears m_ok, and the loop then does not
        // run.
        const QByteArray names = read(offsetOf(namesAt), qMin<quint64>(sizeOf(namesAt), 1 << 20));
        for (quint16 i = 0; m_ok && i < count; ++i) {
            const quint64 at = header(i);
            const quint32 nameOffset = u32(at);
            // A name offset outside the table that was read is skipped rather than read.
            if (nameOffset >= quint32(names.size()))
                continue;
            if (qstrcmp(names.constData() + nameOffset, name.constData()) == 0)
                return read(offsetOf(at), qMin<quint64>(sizeOf(at), 4096));
        }
        return {};
    }

    bool bigEndian() const { return m_bigEndian; }

private:
    // A failed seek or a short read clears m_ok for good, which ends the search in section().
    QByteArray read(quint64 offset, quint64 size)
    {
        if (!m_file.seek(qint64(offset))) {
            m_ok = false;
            return {};
        }
        QByteArray bytes = m_file.read(qint64(size));
        if (quint64(bytes.size()) != size)
            m_ok = false;
        return bytes;
    }

    // Builds the value most significant byte first. For little-endian bytes 01 02, index 1 is
    // taken first, giving 0x0201.
    quint64 number(quint64 offset, int size)
    {
        const QByteArray bytes = read(offset, quint64(size));
        if (bytes.size() != size)
            return 0;
        quint64 value = 0;
        for (int i = 0; i < size; ++i) {
            const int index = m_bigEndian ? i : size - 1 - i;
            value = (value << 8) | quint8(bytes[index]);
        }
        return value;
    }
    quint16 u16(quint64 offset) { return quint16(number(offset, 2)); }
    quint32 u32(quint64 offset) { return quint32(number(offset, 4)); }
    quint64 u64(quint64 offset) { return number(offset, 8); }

    QFile &m_file;
    bool m_wide = false;
    bool m_bigEndian = false;
    bool m_ok = true;
};

// The caller must keep offset + 4 within bytes. GetBuildInfo does so through blockMinimumSize,
// which is 72 bytes, while the highest word it reads ends at byte 32.
quint32 word(const QByteArray &bytes, int offset, bool bigEndian)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i) {
        const int index = bigEndian ? i : 3 - i;
        value = (value << 8) | quint8(bytes[offset + index]);
    }
    return value;
}

#endif

} // namespace

void GetBuildInfo(const QString &AppName, quint16 &V1, quint16 &V2, quint16 &V3, quint16 &V4)
{
    // Cleared first, so every early return reports 0.0.0.0.
    V1 = V2 = V3 = V4 = 0;
#ifdef Q_OS_WIN
    const std::wstring path = AppName.toStdWString();
    DWORD handle = 0;
    // A size of 0 means the file has no version resource or cannot be read.
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0)
        return;
    QByteArray buffer(int(size), '\0');
    if (!GetFileVersionInfoW(path.c_str(), 0, size, buffer.data()))
        return;
    VS_FIXEDFILEINFO *info = nullptr;
    UINT length = 0;
    // The root block "\\" yields the VS_FIXEDFILEINFO; a shorter result than that structure is
    // refused.
    if (!VerQueryValueW(buffer.data(), L"\\", reinterpret_cast<void **>(&info), &length) || !info
        || length < sizeof(VS_FIXEDFILEINFO))
        return;
    // The high and low halves hold the parts in order: dwFileVersionMS 0x0001000A gives 1 and 10.
    V1 = HIWORD(info->dwFileVersionMS);
    V2 = LOWORD(info->dwFileVersionMS);
    V3 = HIWORD(info->dwFileVersionLS);
    V4 = LOWORD(info->dwFileVersionLS);
#else
    QFile file(AppName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    ElfReader elf(file);
    const QByteArray block = elf.section(".orva_version");
    // The block needs the minimum size, the magic and the fixed-info signature before any version
    // word is trusted.
    if (block.size() < blockMinimumSize || std::memcmp(block.constData(), blockMagic, sizeof blockMagic) != 0
        || word(block, 16, elf.bigEndian()) != fixedInfoSignature)
        return;
    // After the 16-byte magic come the signature at 16, a structure version at 20, then the file
    // version's high word at 24 and low word at 28.
    const quint32 versionMS = word(block, 24, elf.bigEndian());
    const quint32 versionLS = word(block, 28, elf.bigEndian());
    V1 = quint16(versionMS >> 16);
    V2 = quint16(versionMS & 0xFFFF);
    V3 = quint16(versionLS >> 16);
    V4 = quint16(versionLS & 0xFFFF);
#endif
}

QString formatBuildVersion(quint16 V1, quint16 V2, quint16 V3, quint16 V4)
{
    return QStringLiteral("%1.%2.%3.%4").arg(V1).arg(V2).arg(V3).arg(V4);
}
