#pragma once

#include <QBitArray>
#include <QString>

// A QR code symbol: automatic encoding of the text's UTF-8 bytes, error correction L, the
// smallest version that holds it, no quiet zone.
struct QrSymbol
{
    int modules = 0;
    QBitArray dark; // modules × modules, row by row
};

// Throws OrvaError when the text is too long for any QR code.
QrSymbol encodeQr(const QString &text);
