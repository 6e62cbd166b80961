#include "UserSettingsFile.h"

#include "AtomicFile.h"
#include "OrvaError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <string>

#define SI_NO_CONVERSION
#include <SimpleIni.h>

namespace UserSettingsFile {

namespace {

using Ini = CSimpleIniCaseA;

// A settings file is a few kilobytes; a larger one is not one.
constexpr qint64 maximumBytes = 1 << 20;

// The file as it stands into INI; a missing file has no keys. Throws OrvaError when it is there
// but cannot be read, so that a save never drops what it holds.
void readFile(Ini &ini, const QString &file, const QString &what)
{
    ini.SetUnicode(true);
    ini.SetQuotes(false);
    ini.SetSpaces(false);
    QFile input(file);
    if (!input.exists())
        return;
    const QString shown = QDir::toNativeSeparators(file);
    if (!input.open(QIODevice::ReadOnly))
        throw OrvaError(QStringLiteral("%1 okunamadı: %2 (%3).").arg(what, shown, input.errorString()));
    const QString tooLarge = QStringLiteral("%1 okunamadı: %2 (%3 bayttan büyük).").arg(what, shown).arg(maximumBytes);
    if (input.size() > maximumBytes)
        throw OrvaError(tooLarge);
    // What the file holds, up to one byte past the limit, in pieces: a read of the whole limit
    // would allocate a megabyte for a file of a few lines.
    QByteArray bytes;
    while (bytes.size() <= maximumBytes) {
        const QByteArray piece = input.read(qMin<qint64>(64 * 1024, maximumBytes + 1 - bytes.size()));
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    if (bytes.size() > maximumBytes)
        throw OrvaError(tooLarge);
    if (ini.LoadData(bytes.constData(), size_t(bytes.size())) < 0)
        throw OrvaError(QStringLiteral("%1 okunamadı: %2 (geçerli bir ayar dosyası değil).").arg(what, shown));
}

} // namespace

QString path()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orva Zidizi"),
                     QStringLiteral("OrvaKimlik"))
        .fileName();
}

QHash<QByteArray, QByteArray> section(const char *section, const QString &what)
{
    Ini ini;
    readFile(ini, path(), what);
    QHash<QByteArray, QByteArray> values;
    if (const Ini::TKeyVal *keys = ini.GetSection(section)) {
        for (const auto &[key, value] : *keys)
            values.insert(QByteArray(key.pItem), QByteArray(value));
    }
    return values;
}

void setValues(const char *section, const QList<QPair<QByteArray, QByteArray>> &values, const QString &what)
{
    const QString file = path();
    Ini ini;
    readFile(ini, file, what);
    bool changed = false;
    for (const auto &[key, value] : values) {
        if (const char *stored = ini.GetValue(section, key.constData(), nullptr); stored && value == stored)
            continue;
        ini.SetValue(section, key.constData(), value.constData());
        changed = true;
    }
    if (!changed)
        return;
    std::string bytes;
    if (ini.Save(bytes) < 0)
        throw OrvaError(QStringLiteral("%1 kaydedilemedi: %2.").arg(what, QDir::toNativeSeparators(file)));
    QDir().mkpath(QFileInfo(file).absolutePath());
    AtomicFile::save(file, QByteArray(bytes.data(), qsizetype(bytes.size())));
}

} // namespace UserSettingsFile
