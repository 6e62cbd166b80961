#include "VersionProtocol.h"

#include "AtomicFile.h"
#include "IniText.h"
#include "OrvaError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStringDecoder>

#include <algorithm>
#include <memory>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {

const QString versionKey = QStringLiteral("Version");
const int versionBytes = 7;
// The store holds one value; a larger file is read no further than this.
const qint64 maximumStoreBytes = 64 * 1024;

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

namespace {

QString decodedBody(const QByteArray &body, const QByteArray &contentType)
{
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charset.match(QString::fromLatin1(contentType));
    if (match.hasMatch()) {
        QStringDecoder decoder(match.captured(1).toLatin1().constData());
        if (decoder.isValid())
            return decoder(body);
    }
    // The decoder drops the byte order mark that Windows editors put in front of a saved
    // "Version.txt"; kept, it would become part of the version.
    QStringDecoder utf8(QStringConverter::Utf8);
    return utf8(body);
}

} // namespace

QString publishedVersion(const QByteArray &body, const QByteArray &contentType)
{
    return cut(decodedBody(body, contentType));
}

QString publishedLine(const QByteArray &body, const QByteArray &contentType)
{
    QString text = decodedBody(body, contentType);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IniText::isUnsafe(text.at(i))) {
            text.truncate(i);
            break;
        }
    }
    return text.trimmed();
}

QString Number::text() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(parts[0]).arg(parts[1]).arg(parts[2]).arg(parts[3]);
}

std::optional<Number> number(const QString &input)
{
    QString text = input;
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    const QStringList parts = text.split(QLatin1Char('.'));
    if (text.isEmpty() || parts.size() > 4)
        return std::nullopt;
    Number result;
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        // Digits only: toUInt() alone would take blanks, signs and "0x".
        if (part.isEmpty() || part.size() > 5
            || !std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        const uint value = part.toUInt();
        if (value > 65535)
            return std::nullopt;
        result.parts[size_t(i)] = quint16(value);
    }
    return result;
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

void write(const QString &version)
{
    // Digits and dots need no quoting in any store, so what is read back is what was written.
    static const QRegularExpression digitsAndDots(QStringLiteral("^[0-9.]+$"));
    if (!digitsAndDots.match(version).hasMatch())
        throw OrvaError(QStringLiteral("\"%1\" bir sürüm numarası değil; kaydedilmedi.").arg(version));
#ifdef Q_OS_WIN
    const auto store = recordedStore();
    store->setValue(versionKey, version);
    store->sync();
    if (store->status() != QSettings::NoError)
        throw OrvaError(QStringLiteral("Sürüm kaydedilemedi: %1 yazılamıyor.").arg(store->fileName()));
#else
    // Written through the one atomic save rather than QSettings, whose save misses a failed
    // final flush: a full disk would leave an empty file reported as written. The file holds
    // only this value, but any other line in it is kept.
    const QString path = location();
    QStringList lines;
    QFile old(path);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly))
            throw OrvaError(QStringLiteral("Sürüm kaydedilemedi: %1 okunamıyor (%2).")
                                .arg(QDir::toNativeSeparators(path), old.errorString()));
        lines = QString::fromUtf8(old.read(maximumStoreBytes)).split(QLatin1Char('\n'));
        while (!lines.isEmpty() && lines.constLast().trimmed().isEmpty())
            lines.removeLast();
    }
    // Keys above any section belong to [General], as QSettings reads them.
    bool inGeneral = true;
    for (QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')))
            inGeneral = trimmed == QLatin1String("[General]");
        else if (inGeneral && trimmed.section(QLatin1Char('='), 0, 0).trimmed() == versionKey)
            line.clear(); // every earlier Version line goes; the new one is added below
    }
    lines.removeAll(QString());
    const QString entry = versionKey + QLatin1Char('=') + version;
    const qsizetype general = lines.indexOf(QStringLiteral("[General]"));
    if (general < 0)
        lines = QStringList {QStringLiteral("[General]"), entry} + lines;
    else
        lines.insert(general + 1, entry);
    QDir().mkpath(QFileInfo(path).absolutePath());
    try {
        AtomicFile::save(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    } catch (const OrvaError &error) {
        throw OrvaError(QStringLiteral("Sürüm kaydedilemedi. %1").arg(error.message()));
    }
#endif
}

QString location()
{
    return recordedStore()->fileName();
}

} // namespace Recorded

} // namespace VersionProtocol
