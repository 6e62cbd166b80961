#include "VersionProtocol.h"

#include "IniText.h"
#include "OrvaError.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStringDecoder>

#include <memory>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {

const QString versionKey = QStringLiteral("Version");
const int versionBytes = 7;

#ifndef Q_OS_WIN
// Windows-1254 (Turkish) for the bytes 0x80..0xFF; zero marks a byte the code page leaves unused.
// 0x00..0x7F are ASCII.
const char16_t cp1254High[128] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0,      0,      0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0,      0,      0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x011E, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x0130, 0x015E, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x011F, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0131, 0x015F, 0x00FF};

char toCp1254(char32_t c)
{
    if (c < 0x80)
        return char(c);
    for (int i = 0; i < 128; ++i) {
        if (cp1254High[i] != 0 && cp1254High[i] == c)
            return char(0x80 + i);
    }
    return '?';
}
#endif

std::unique_ptr<QSettings> recordedStore()
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Orva Zidizi"),
                                       QSettings::Registry64Format);
#else
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orva Zidizi"));
#endif
}

} // namespace

namespace VersionProtocol {

QString cut(const QString &input)
{
    QString text = input;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IniText::isUnsafe(text.at(i))) {
            text.truncate(i);
            break;
        }
    }
#ifdef Q_OS_WIN
    const std::wstring wide = text.toStdWString();
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(qMax(size, 0)), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), int(wide.size()), bytes.data(), size, nullptr, nullptr);
    bytes.resize(qMin<size_t>(bytes.size(), versionBytes));
    // A double-byte character split by the cut decodes to a replacement, as on the original.
    const int back = MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring result(size_t(qMax(back, 0)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), result.data(), back);
    return QString::fromStdWString(result);
#else
    // One byte a character: the first 7 characters, each through the code page and back.
    QString result;
    int taken = 0;
    for (auto it = text.cbegin(); it != text.cend() && taken < versionBytes; ++taken) {
        char32_t c = it->unicode();
        if (it->isHighSurrogate() && it + 1 != text.cend() && (it + 1)->isLowSurrogate()) {
            c = QChar::surrogateToUcs4(*it, *(it + 1));
            ++it;
        }
        ++it;
        const unsigned char byte = static_cast<unsigned char>(toCp1254(c));
        result.append(QChar(byte < 0x80 ? char16_t(byte) : cp1254High[byte - 0x80]));
    }
    return result;
#endif
}

QString publishedVersion(const QByteArray &body, const QByteArray &contentType)
{
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charset.match(QString::fromLatin1(contentType));
    if (match.hasMatch()) {
        QStringDecoder decoder(match.captured(1).toLatin1().constData());
        if (decoder.isValid())
            return cut(decoder(body));
    }
    // The decoder drops the byte order mark that Windows editors put in front of a saved
    // "Version.txt"; kept, it would become part of the version.
    QStringDecoder utf8(QStringConverter::Utf8);
    return cut(utf8(body));
}

namespace Recorded {

QString read()
{
    const auto store = recordedStore();
    const QVariant value = store->value(versionKey);
    if (!value.isValid())
        return {};
    if (value.typeId() != QMetaType::QString) {
        throw OrvaError(QStringLiteral("Kayıtlı sürüm okunamadı: %1 içindeki \"Version\" değeri metin değil "
                                       "(geçersiz veri türü).")
                            .arg(store->fileName()));
    }
    return cut(value.toString());
}

bool write(const QString &version)
{
    if (version.isEmpty() || !IniText::isSafeValue(version))
        return false;
    const auto store = recordedStore();
    if (!store->isWritable())
        return false;
    store->setValue(versionKey, version);
    store->sync();
    return store->status() == QSettings::NoError;
}

QString location()
{
    return recordedStore()->fileName();
}

} // namespace Recorded

} // namespace VersionProtocol
