#include "PrinterOffsets.h"

#include "AtomicFile.h"
#include "OrvaError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <cmath>

namespace PrinterOffsets {

namespace {

// Keys compared as written: two printers whose names differ in case are two printers.
using Ini = CSimpleIniCaseA;

const char section[] = "PrinterOffsets";

// The user's own settings file of the program (~/.config/Orva Zidizi/OrvaKimlik.ini), where
// QSettings puts it: earlier versions wrote it through QSettings, and tests move it there.
QString settingsPath()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orva Zidizi"),
                     QStringLiteral("OrvaKimlik"))
        .fileName();
}

// A printer's name may hold any character: it is percent-encoded, and then spelt in the file
// as QSettings spells a key ("%" itself as "%25"), so files it wrote read the same.
QByteArray key(const QString &printer, const char *axis)
{
    QByteArray spelt;
    for (const char c : QUrl::toPercentEncoding(printer)) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == '.')
            spelt += c;
        else
            spelt += '%' + QByteArray::number(uchar(c), 16).toUpper().rightJustified(2, '0');
    }
    return spelt + '\\' + axis;
}

// The settings file as it stands; a missing one has no keys. Throws OrvaError when it is there
// but cannot be read, so that a save never drops what it holds.
void readFile(Ini &ini, const QString &path)
{
    ini.SetUnicode(true);
    ini.SetQuotes(false);
    ini.SetSpaces(false);
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaError(QStringLiteral("Yazıcı ayarları okunamadı: %1 (%2).")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    // A file of a few printers' offsets is a few kilobytes; a larger one is not one.
    constexpr qint64 maximumBytes = 1 << 20;
    if (file.size() > maximumBytes)
        throw OrvaError(QStringLiteral("Yazıcı ayarları okunamadı: %1 (%2 bayttan büyük).")
                            .arg(QDir::toNativeSeparators(path))
                            .arg(maximumBytes));
    // What the file holds, up to one byte past the limit, in pieces: a read of the whole limit
    // would allocate a megabyte for a file of a few lines.
    QByteArray bytes;
    while (bytes.size() <= maximumBytes) {
        const QByteArray piece = file.read(qMin<qint64>(64 * 1024, maximumBytes + 1 - bytes.size()));
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    if (bytes.size() > maximumBytes)
        throw OrvaError(QStringLiteral("Yazıcı ayarları okunamadı: %1 (%2 bayttan büyük).")
                            .arg(QDir::toNativeSeparators(path))
                            .arg(maximumBytes));
    if (ini.LoadData(bytes.constData(), size_t(bytes.size())) < 0)
        throw OrvaError(QStringLiteral("Yazıcı ayarları okunamadı: %1 (geçerli bir ayar dosyası değil).")
                            .arg(QDir::toNativeSeparators(path)));
}

double normalised(double value)
{
    if (!std::isfinite(value))
        return 0.0;
    const double stepped = std::round(std::clamp(value, -limit, limit) / step) * step;
    return stepped == 0.0 ? 0.0 : stepped; // no "-0"
}

} // namespace

QPointF normalised(QPointF offset)
{
    return QPointF(normalised(offset.x()), normalised(offset.y()));
}

QPointF load(const QString &printer)
{
    Ini ini;
    try {
        readFile(ini, settingsPath());
    } catch (const OrvaError &) {
        return {}; // printing goes on unshifted; saving an offset says what is wrong
    }
    const auto value = [&ini, &printer](const char *axis) {
        return QString::fromUtf8(ini.GetValue(section, key(printer, axis).constData(), "0")).toDouble();
    };
    return normalised(QPointF(value("Horizontal"), value("Vertical")));
}

void save(const QString &printer, QPointF offset)
{
    offset = normalised(offset);
    const QString path = settingsPath();
    Ini ini;
    readFile(ini, path);
    for (const auto &[axis, value] : {std::pair {"Horizontal", offset.x()}, std::pair {"Vertical", offset.y()}}) {
        const QByteArray text = QByteArray::number(value, 'f', 1); // on the 0.1 mm step
        ini.SetValue(section, key(printer, axis).constData(), text.constData());
    }
    std::string bytes;
    if (ini.Save(bytes) < 0)
        throw OrvaError(QStringLiteral("Yazıcı ayarları kaydedilemedi: %1.").arg(QDir::toNativeSeparators(path)));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Every other key of the file stays as it was; the whole file is replaced in one step.
    AtomicFile::save(path, QByteArray(bytes.data(), qsizetype(bytes.size())));
}

QPointF onPage(QPointF offset, QSizeF pageSize)
{
    if (pageSize.width() <= pageSize.height())
        return offset;
    return QPointF(-offset.y(), offset.x());
}

} // namespace PrinterOffsets
