#include "QrEncoder.h"

#include "OrvaError.h"

#include <qrencode.h>

#include <memory>

QrSymbol encodeQr(const QString &text)
{
    QrSymbol symbol;
    if (text.isEmpty())
        return symbol;
    const QByteArray bytes = text.toUtf8();
    // QR_MODE_8 as the hint lets the encoder switch between numeric, alphanumeric and byte
    // segments itself; case-sensitive so the text comes back letter for letter. That encoder
    // reads a C string and would end the code at a NUL character, so a text holding one is
    // encoded as bytes from first to last.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        bytes.contains('\0') ? QRcode_encodeData(
            int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0, QR_ECLEVEL_L)
                             : QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1),
        &QRcode_free);
    if (!code)
        throw OrvaError(QStringLiteral("QR kodu oluşturulamadı (%1 bayt): %2").arg(bytes.size()).arg(text.left(40)));
    symbol.modules = code->width;
    symbol.dark.resize(code->width * code->width);
    for (int i = 0; i < code->width * code->width; ++i)
        symbol.dark.setBit(i, code->data[i] & 1);
    return symbol;
}
