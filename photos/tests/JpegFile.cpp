/*
 * Reads just enough of a JPEG's segment headers to check what an encoder wrote: its markers, frame
 * header and quantisation tables, and the quality setting those tables match. It also builds a
 * JPEG with one orientation entry inserted, so tests can give the readers turned files.
 */
#include "JpegFile.h"

namespace {

// Annex K, tables K.1 and K.2, in natural (row by row) order.
// clang-format off
constexpr int luminance[64] = {
    16, 11, 10, 16,  24,  40,  51,  61,
    12, 12, 14, 19,  26,  58,  60,  55,
    14, 13, 16, 24,  40,  57,  69,  56,
    14, 17, 22, 29,  51,  87,  80,  62,
    18, 22, 37, 56,  68, 109, 103,  77,
    24, 35, 55, 64,  81, 104, 113,  92,
    49, 64, 78, 87, 103, 121, 120, 101,
    72, 92, 95, 98, 112, 100, 103,  99};
constexpr int chrominance[64] = {
    17, 18, 24, 47, 99, 99, 99, 99,
    18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99,
    47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99};
// clang-format on
// The natural position of each zig-zag index.
constexpr int naturalOrder[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                  35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                  58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Gives -1 past the end, so a truncated file fails the marker and length checks instead of reading
// beyond the array.
int byteAt(const QByteArray &bytes, qsizetype at)
{
    return at < bytes.size() ? quint8(bytes[at]) : -1;
}

int wordAt(const QByteArray &bytes, qsizetype at)
{
    return at + 1 < bytes.size() ? (byteAt(bytes, at) << 8) | byteAt(bytes, at + 1) : -1;
}

} // namespace

JpegFile JpegFile::parse(const QByteArray &bytes)
{
    JpegFile file;
    if (wordAt(bytes, 0) != 0xFFD8)
        return file;
    qsizetype at = 2;
    // Each segment needs at least its marker and two length bytes.
    while (at + 4 <= bytes.size()) {
        if (byteAt(bytes, at) != 0xFF)
            return file;
        const int marker = byteAt(bytes, at + 1);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // The length counts its own two bytes but not the marker, so a length of 18 at offset 2
        // ends the segment at 2 + 2 + 18 = 22.
        const int length = wordAt(bytes, at + 2);
        if (length < 2 || at + 2 + length > bytes.size())
            return file;
        file.markers.append(marker);
        const qsizetype body = at + 4;
        const qsizetype end = at + 2 + length;
        if (marker == 0xDB) {
            // A quantisation segment may hold several tables: the high nibble of each table's
            // first byte picks one or two bytes per entry, the low nibble its id; entries stay in
            // the file's zig-zag order.
            for (qsizetype p = body; p < end;) {
                const int precisionAndId = byteAt(bytes, p++);
                const bool sixteenBit = (precisionAndId >> 4) != 0;
                QList<int> values;
                for (int i = 0; i < 64; ++i) {
                    values.append(sixteenBit ? wordAt(bytes, p) : byteAt(bytes, p));
                    p += sixteenBit ? 2 : 1;
                }
                file.quantTables.insert(precisionAndId & 0x0F, values);
            }
        } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            file.frameMarker = marker;
            file.precision = byteAt(bytes, body);
            file.height = wordAt(bytes, body + 1);
            file.width = wordAt(bytes, body + 3);
            file.components = byteAt(bytes, body + 5);
        } else if (marker == 0xDA) {
            file.valid = file.frameMarker != 0;
            return file;
        }
        at = end;
    }
    return file;
}

QList<int> JpegFile::standardTable(int id, int quality)
{
    // libjpeg's jpeg_quality_scaling and jpeg_add_quant_table with force_baseline.
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    const int *basic = id == 0 ? luminance : chrominance;
    QList<int> zigzag;
    // Quality 75 gives scale 50, so the first luminance entry 16 becomes (16 × 50 + 50) / 100 = 8;
    // quality 100 gives scale 0 and every entry is clamped up to 1.
    for (int i = 0; i < 64; ++i)
        zigzag.append(qBound(1, (basic[naturalOrder[i]] * scale + 50) / 100, 255));
    return zigzag;
}

int JpegFile::quality() const
{
    if (!quantTables.contains(0))
        return -1;
    // Returns the lowest quality whose tables match; a missing chrominance table is not compared.
    for (int q = 1; q <= 100; ++q) {
        if (quantTables.value(0) == standardTable(0, q)
            && (!quantTables.contains(1) || quantTables.value(1) == standardTable(1, q)))
            return q;
    }
    return -1;
}

QByteArray JpegFile::withExifOrientation(const QByteArray &jpeg, int orientation)
{
    // "Exif\0\0", a big-endian TIFF header, one IFD with the one Orientation entry.
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("MM\0\x2A\0\0\0\x08", 8);
    exif += QByteArray("\0\x01", 2); // one entry
    exif += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // tag 0x0112, SHORT, count 1
    exif += char(0);
    exif += char(orientation);
    exif += QByteArray("\0\0", 2);
    exif += QByteArray("\0\0\0\0", 4); // no next IFD
    // The segment length counts its two length bytes plus the payload; the segment goes straight
    // after the start-of-image marker.
    QByteArray segment("\xFF\xE1", 2);
    const int length = int(exif.size()) + 2;
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += exif;
    return jpeg.left(2) + segment + jpeg.mid(2);
}
