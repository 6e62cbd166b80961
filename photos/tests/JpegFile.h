#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>

// Reads the markers of a JPEG file directly, without a decoder's help, so tests can check what
// kind of JPEG was written: the frame type (SOF0 baseline, SOF2 progressive...), its size and
// components, and the quantisation tables, from which the quality setting follows.
struct JpegFile
{
    bool valid = false;
    int frameMarker = 0; // 0xC0 baseline, 0xC1 extended, 0xC2 progressive...
    int precision = 0;
    int width = 0;
    int height = 0;
    int components = 0;
    QList<int> markers; // every marker before the first scan, in order
    QMap<int, QList<int>> quantTables; // table id -> 64 values in the file's zig-zag order

    static JpegFile parse(const QByteArray &bytes);

    // The libjpeg quality (1..100) whose scaled standard tables (ITU T.81 Annex K) equal the
    // file's tables, or -1 when none does.
    int quality() const;

    // The standard luminance (id 0) or chrominance (id 1) table scaled for QUALITY, in zig-zag
    // order, as libjpeg writes it.
    static QList<int> standardTable(int id, int quality);

    // JPEG bytes with an EXIF APP1 segment carrying ORIENTATION (1..8) right after SOI.
    static QByteArray withExifOrientation(const QByteArray &jpeg, int orientation);
};
