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
    // segments itself; case-sensitive so the text comes back letter for letter.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1), &QRcode_free);
    if (!code)
        throw OrvaError(QStringLiteral("QR kodu oluşturulamadı (%1 bayt): %2").arg(bytes.size()).arg(text.left(40)));
    symbol.modules = code->width;
    symbol.dark.resize(code->width * code->width);
    for (int i = 0; i < code->width * code->width; ++i)
        symbol.dark.setBit(i, code->data[i] & 1);
    return symbol;
}
