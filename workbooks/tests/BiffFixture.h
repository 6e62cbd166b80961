#pragma once

// Hand-written BIFF records in an OLE2 compound file (written by libgsf), for the cases the
// writers at hand do not make: Excel 5.0/95 streams, stream names in other letter cases, one
// stream beside another, shared string tables whose count is wrong. Rows and columns count
// from 0 here, as in the records.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QtEndian>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <cstring>

namespace Biff {

inline QByteArray u8(int value)
{
    return QByteArray(1, char(value));
}
inline QByteArray u16(int value)
{
    char bytes[2];
    qToLittleEndian(quint16(value), bytes);
    return QByteArray(bytes, 2);
}
inline QByteArray u32(quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}
inline QByteArray f64(double value)
{
    QByteArray bytes(8, Qt::Uninitialized);
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}

inline QByteArray record(int type, const QByteArray &body)
{
    return u16(type) + u16(int(body.size())) + body;
}

// Version 0x0500 (Excel 5.0/95) or 0x0600 (Excel 97 and later); kind 5 globals, 0x10 sheet.
inline QByteArray bof(int version, int kind)
{
    QByteArray body = u16(version) + u16(kind) + u16(0x1234) + u16(1995);
    if (version == 0x0600)
        body += u32(0) + u32(0x0600);
    return record(0x0809, body);
}
inline QByteArray eof()
{
    return record(0x000A, {});
}

// A string of Excel 5.0/95: a 16-bit byte count and bytes in the workbook's code page.
inline QByteArray label5(int row, int column, int style, const QByteArray &bytes)
{
    return record(0x0204, u16(row) + u16(column) + u16(style) + u16(int(bytes.size())) + bytes);
}
// The same with formatting runs (two bytes each in Excel 5.0/95).
inline QByteArray rstring5(int row, int column, const QByteArray &bytes)
{
    return record(0x00D6, u16(row) + u16(column) + u16(0) + u16(int(bytes.size())) + bytes + u8(1) + u8(0) + u8(1));
}
inline QByteArray number(int row, int column, int style, double value)
{
    return record(0x0203, u16(row) + u16(column) + u16(style) + f64(value));
}
inline QByteArray labelSst(int row, int column, quint32 index)
{
    return record(0x00FD, u16(row) + u16(column) + u16(0) + u32(index));
}
// Formatting without a value over columns FIRST to LAST.
inline QByteArray mulBlank(int row, int first, int last)
{
    QByteArray body = u16(row) + u16(first);
    for (int column = first; column <= last; ++column)
        body += u16(1);
    return record(0x00BE, body + u16(last));
}
// A shared string table claiming COUNT strings, holding STRINGS (Latin-1, compressed).
inline QByteArray sst(quint32 count, const QList<QByteArray> &strings)
{
    QByteArray body = u32(count) + u32(count);
    for (const QByteArray &text : strings)
        body += u16(int(text.size())) + u8(0) + text;
    return record(0x00FC, body);
}

// A workbook stream of one sheet: GLOBALS between the globals' BOF and the sheet's BOUNDSHEET,
// then the sheet with CELLS.
inline QByteArray workbook(int version, const QByteArray &globals, const QByteArray &cells)
{
    const QByteArray name = "Sayfa1";
    const QByteArray nameField = version == 0x0600 ? u8(int(name.size())) + u8(0) + name : u8(int(name.size())) + name;
    const QByteArray head = bof(version, 5) + globals;
    const int boundSheetSize = 4 + 4 + 2 + int(nameField.size());
    const quint32 sheetOffset = quint32(head.size() + boundSheetSize + 4);
    const QByteArray stream = head + record(0x0085, u32(sheetOffset) + u8(0) + u8(0) + nameField) + eof();
    return stream + bof(version, 0x10) + cells + eof();
}

// Writes PATH as a compound file holding STREAMS (name, content).
inline bool writeCompound(const QString &path, const QList<QPair<QByteArray, QByteArray>> &streams)
{
    gsf_init();
    GError *error = nullptr;
    GsfOutput *file = gsf_output_stdio_new(QFile::encodeName(path).constData(), &error);
    if (!file) {
        g_clear_error(&error);
        return false;
    }
    GsfOutfile *compound = gsf_outfile_msole_new(file);
    bool written = compound != nullptr;
    for (const auto &[name, content] : streams) {
        if (!written)
            break;
        GsfOutput *child = gsf_outfile_new_child(compound, name.constData(), FALSE);
        written = child
            && gsf_output_write(child, size_t(content.size()), reinterpret_cast<const guint8 *>(content.constData()))
            && gsf_output_close(child);
        if (child)
            g_object_unref(child);
    }
    if (compound) {
        written = gsf_output_close(GSF_OUTPUT(compound)) && written;
        g_object_unref(compound);
    }
    written = (gsf_output_is_closed(file) || gsf_output_close(file)) && written;
    g_object_unref(file);
    return written;
}

} // namespace Biff
