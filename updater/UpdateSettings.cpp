#include "UpdateSettings.h"

#include "OrvaError.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

namespace {

// A plain reader rather than QSettings: QSettings turns a value with a comma into a list, and
// a password may well hold one.
QHash<QString, QString> readIni(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        throw OrvaError(QStringLiteral("Güncelleme ayar dosyası bulunamadı: %1").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaError(QStringLiteral("Güncelleme ayar dosyası okunamadı: %1 (%2)").arg(path, file.errorString()));
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(file.readAll());
    if (utf8.hasError())
        throw OrvaError(QStringLiteral("Güncelleme ayar dosyası UTF-8 değil: %1").arg(path));

    QHash<QString, QString> values;
    QString section;
    int lineNumber = 0;
    for (QString line : text.split(QLatin1Char('\n'))) {
        ++lineNumber;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            throw OrvaError(
                QStringLiteral("Güncelleme ayar dosyasının %1. satırı \"anahtar=değer\" biçiminde değil: %2")
                    .arg(lineNumber)
                    .arg(path));
        }
        values.insert(section + QLatin1Char('/') + line.left(equals).trimmed().toLower(),
                      line.mid(equals + 1).trimmed());
    }
    return values;
}

} // namespace

QString UpdateSettings::fileName()
{
    return QStringLiteral("OrvaUpGrade.ini");
}

QString UpdateSettings::versionUrl() const
{
    QString base = webAddress;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/Version.txt");
}

UpdateSettings UpdateSettings::load(const QString &folder)
{
    const QString path = folder + QLatin1Char('/') + fileName();
    const QHash<QString, QString> values = readIni(path);
    const auto required = [&](const char *section, const char *key) {
        const QString name = QLatin1String(section) + QLatin1Char('/') + QLatin1String(key);
        const QString value = values.value(name.toLower());
        if (value.isEmpty())
            throw OrvaError(QStringLiteral("Güncelleme ayar dosyasında [%1] bölümünün \"%2\" değeri yok: %3")
                                .arg(QLatin1String(section), QLatin1String(key), path));
        return value;
    };

    UpdateSettings settings;
    settings.webAddress = required("Web", "Address");
    if (!settings.webAddress.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !settings.webAddress.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        throw OrvaError(QStringLiteral("Güncelleme ayar dosyasında [Web] Address bir web adresi değil "
                                       "(http:// ile başlamalı): %1")
                            .arg(path));
    settings.ftpHost = required("FTP", "Host");
    settings.ftpUser = required("FTP", "User");
    settings.ftpPassword = required("FTP", "Password");
    const QString port = values.value(QStringLiteral("ftp/port"));
    if (!port.isEmpty()) {
        bool ok = false;
        settings.ftpPort = port.toInt(&ok);
        if (!ok || settings.ftpPort < 1 || settings.ftpPort > 65535)
            throw OrvaError(QStringLiteral("Güncelleme ayar dosyasında [FTP] Port geçerli bir kapı numarası değil "
                                           "(\"%1\"): %2")
                                .arg(port, path));
    }
    const QString folderValue = values.value(QStringLiteral("ftp/folder"));
    if (!folderValue.isEmpty())
        settings.ftpFolder = folderValue;
    return settings;
}
