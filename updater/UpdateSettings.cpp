/*
 * Reads the updater's settings file into UpdateSettings. load checks that the file exists, opens
 * it and keeps it within 64 KiB. parse drops a UTF-8 byte order mark, and readIni turns the lines
 * into a table keyed by lower-case "section/key", holding each value with its line number. parse
 * then takes the values it needs from that table and checks their form. The first missing,
 * malformed, unknown or repeated entry ends the reading with an OrvaError naming the file and,
 * where known, the line.
 */
#include "UpdateSettings.h"

#include "OrvaError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

namespace {

// A settings file is a few lines; a larger one is not one.
const qint64 maximumFileBytes = 64 * 1024;

// One value as written, with its 1-based line in the file. An absent key looks up as a default
// Entry whose line is 0, so where() then names the file alone.
struct Entry
{
    QString value;
    int line = 0;
};

// The sections and keys there are, as they are written.
const QList<QPair<QString, QStringList>> &knownKeys()
{
    // Lookups below compare case-insensitively against these names, and the spelling kept is this
    // one, not the file's: "[ftp]" becomes section "FTP".
    static const QList<QPair<QString, QStringList>> keys = {
        {QStringLiteral("Web"), {QStringLiteral("Address")}},
        {QStringLiteral("FTP"),
         {QStringLiteral("Host"), QStringLiteral("Port"), QStringLiteral("Folder"), QStringLiteral("User"),
          QStringLiteral("Password"), QStringLiteral("Encryption")}},
        {QStringLiteral("Security"), {QStringLiteral("PublicKey"), QStringLiteral("CAFile")}},
    };
    return keys;
}

// A line of 0 or less stands for no particular line, as for a file that is too large or a key that
// is absent.
QString where(const QString &path, int line)
{
    return line > 0 ? QStringLiteral("%1, satır %2").arg(QDir::toNativeSeparators(path)).arg(line)
                    : QDir::toNativeSeparators(path);
}

OrvaError settingsError(const QString &path, int line, const QString &what)
{
    return OrvaError(QStringLiteral("Güncelleme ayar dosyası %1: %2").arg(where(path, line), what));
}

// A plain reader rather than QSettings: QSettings turns a value with a comma into a list, and
// a password may well hold one. Keys by "section/key" in lower case.
QHash<QString, Entry> readIni(const QByteArray &bytes, const QString &path)
{
    // Decoding the whole text at once lets hasError report an invalid byte sequence anywhere in
    // the file. A file saved in a single-byte code page is therefore refused rather than read with
    // replacement characters.
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError())
        throw OrvaError(QStringLiteral("Güncelleme ayar dosyası UTF-8 değil: %1").arg(QDir::toNativeSeparators(path)));

    QHash<QString, Entry> values;
    const QStringList *sectionKeys = nullptr;
    QString section;
    int lineNumber = 0;
    // Splitting on "\n" alone leaves a "\r" at the end of Windows line ends; trimmed() removes it
    // along with the other blanks.
    for (QString line : text.split(QLatin1Char('\n'))) {
        ++lineNumber;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                throw settingsError(path, lineNumber, QStringLiteral("bölüm adı \"]\" ile bitmiyor."));
            // The brackets are dropped and the name trimmed, so "[ FTP ]" names the FTP section.
            const QString name = line.mid(1, line.size() - 2).trimmed();
            // Reset first, so that an unknown section cannot leave the previous section's keys in
            // force.
            sectionKeys = nullptr;
            for (const auto &[known, keys] : knownKeys()) {
                if (known.compare(name, Qt::CaseInsensitive) == 0) {
                    section = known;
                    sectionKeys = &keys;
                }
            }
            if (!sectionKeys)
                throw settingsError(
                    path, lineNumber,
                    QStringLiteral("bilinmeyen bölüm [%1]. Geçerli bölümler: [Web], [FTP], [Security].").arg(name));
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Refuses both a line with no "=" (-1) and one that starts with it (0, an empty key). The
        // value is everything after the first "=", so a password may itself hold "=".
        if (equals <= 0)
            throw settingsError(path, lineNumber, QStringLiteral("\"anahtar=değer\" biçiminde değil."));
        if (!sectionKeys)
            throw settingsError(path, lineNumber, QStringLiteral("değer bir bölümün ([Web], [FTP]) altında değil."));
        const QString key = line.left(equals).trimmed();
        const auto known = std::find_if(sectionKeys->begin(), sectionKeys->end(),
                                        [&](const QString &k) { return k.compare(key, Qt::CaseInsensitive) == 0; });
        if (known == sectionKeys->end())
            throw settingsError(path, lineNumber,
                                QStringLiteral("[%1] bölümünde bilinmeyen anahtar \"%2\". Geçerli anahtarlar: %3.")
                                    .arg(section, key, sectionKeys->join(QStringLiteral(", "))));
        // Stored under the section and the known spelling, lowered, so "host" and "Host" in one
        // section count as a repeat. A second [FTP] header is accepted, but a key repeated under
        // it is not.
        const QString name = (section + QLatin1Char('/') + *known).toLower();
        if (values.contains(name))
            throw settingsError(path, lineNumber, QStringLiteral("[%1] %2 ikinci kez yazılmış.").arg(section, *known));
        // Blanks around the value are dropped, so a value can neither begin nor end with one.
        values.insert(name, {line.mid(equals + 1).trimmed(), lineNumber});
    }
    return values;
}

} // namespace

QString UpdateSettings::fileName()
{
    return QStringLiteral("OrvaUpGrade.ini");
}

QString UpdateSettings::exampleFileName()
{
    return QStringLiteral("OrvaUpGrade.ini.example");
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
    const QString path = QDir(folder).filePath(fileName());
    QFile file(path);
    // Checked apart from open() so that a missing file gets the message telling how to create it
    // from the example file.
    if (!file.exists())
        throw OrvaError(QStringLiteral("Güncelleme ayar dosyası bulunamadı: %1\nProgram klasöründeki %2 dosyasını %3 "
                                       "adıyla kopyalayıp yayıncının sunucu bilgilerini yazınız.")
                            .arg(QDir::toNativeSeparators(path), exampleFileName(), fileName()));
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaError(QStringLiteral("Güncelleme ayar dosyası okunamadı: %1 (%2)")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    // Measured before reading. Reading one byte past the limit lets parse still refuse a file that
    // grew after it was measured.
    if (file.size() > maximumFileBytes)
        throw settingsError(path, 0, QStringLiteral("çok büyük (%1 bayttan büyük).").arg(maximumFileBytes));
    return parse(file.read(maximumFileBytes + 1), path);
}

UpdateSettings UpdateSettings::parse(const QByteArray &input, const QString &path)
{
    // Checked again here because parse can also be called directly with any bytes.
    if (input.size() > maximumFileBytes)
        throw settingsError(path, 0, QStringLiteral("çok büyük (%1 bayttan büyük).").arg(maximumFileBytes));
    QByteArray bytes = input;
    // Left in place, the mark would stick to the first line, and a "[Web]" at the top would no
    // longer start with "[".
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QHash<QString, Entry> values = readIni(bytes, path);
    const auto entry = [&](const char *section, const char *key) {
        return values.value((QLatin1String(section) + QLatin1Char('/') + QLatin1String(key)).toLower());
    };
    const auto has = [&](const char *section, const char *key) {
        return values.contains((QLatin1String(section) + QLatin1Char('/') + QLatin1String(key)).toLower());
    };
    // An absent key and an empty value both count as missing. Only the empty one has a line to
    // name.
    const auto required = [&](const char *section, const char *key) {
        const QString value = entry(section, key).value;
        if (value.isEmpty())
            throw settingsError(
                path, entry(section, key).line,
                QStringLiteral("[%1] bölümünün \"%2\" değeri yok.").arg(QLatin1String(section), QLatin1String(key)));
        return value;
    };
    // A value runs to the line end, so a trailing "; note" becomes part of it. The hint is added
    // when the refused value holds ";" or "#": "Port=2121 ; test" fails toInt and gets it.
    const auto wrong = [&](const char *section, const char *key, const QString &what) {
        QString message = QStringLiteral("[%1] %2 %3 (\"%4\").")
                              .arg(QLatin1String(section), QLatin1String(key), what, entry(section, key).value);
        if (entry(section, key).value.contains(u';') || entry(section, key).value.contains(u'#'))
            message += QStringLiteral(" Açıklamalar kendi satırlarında \";\" ile başlar; değerin arkasına yazılamaz.");
        return settingsError(path, entry(section, key).line, message);
    };

    UpdateSettings settings;
    settings.webAddress = required("Web", "Address");
    if (!settings.webAddress.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !settings.webAddress.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        throw wrong("Web", "Address", QStringLiteral("bir web adresi değil, http:// ya da https:// ile başlamalı"));
    if (settings.webAddress.contains(QLatin1Char(' ')))
        throw wrong("Web", "Address", QStringLiteral("boşluk içeremez"));
    settings.ftpHost = required("FTP", "Host");
    settings.ftpUser = required("FTP", "User");
    settings.ftpPassword = required("FTP", "Password");
    // Checked only when present; otherwise ftpPort keeps 21. toInt refuses "21a" and the empty
    // text, and the range refuses 0 and 70000.
    if (has("FTP", "Port")) {
        bool ok = false;
        settings.ftpPort = entry("FTP", "Port").value.toInt(&ok);
        if (!ok || settings.ftpPort < 1 || settings.ftpPort > 65535)
            throw wrong("FTP", "Port", QStringLiteral("1 ile 65535 arasında bir kapı numarası olmalı"));
    }
    // Present but empty is an error, while an absent Folder keeps the default.
    if (has("FTP", "Folder"))
        settings.ftpFolder = required("FTP", "Folder");
    // The FTP login carries a password: it travels encrypted unless the file says otherwise.
    if (has("FTP", "Encryption")) {
        const QString encryption = entry("FTP", "Encryption").value;
        // Only "off", in any case, turns TLS off. "require" keeps the default, and any other word,
        // the empty one included, is refused.
        if (encryption.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
            settings.ftpTls = false;
        else if (encryption.compare(QLatin1String("require"), Qt::CaseInsensitive) != 0)
            throw wrong("FTP", "Encryption", QStringLiteral("require ya da off olmalı"));
    }

    if (has("Security", "PublicKey")) {
        // Kept as written with its line, unchecked here; an empty "PublicKey=" is kept as an empty
        // text.
        settings.legacyPublicKey = entry("Security", "PublicKey").value;
        settings.legacyPublicKeyLine = entry("Security", "PublicKey").line;
    }
    if (has("Security", "CAFile")) {
        const QString name = required("Security", "CAFile");
        // A relative name is taken from the settings file's folder, not the working directory, and
        // cleanPath folds "..". "../certs/ca.pem" beside /opt/orva/OrvaUpGrade.ini gives
        // /opt/certs/ca.pem; an absolute name stays as given.
        settings.caFile = QDir::cleanPath(QFileInfo(path).absoluteDir().absoluteFilePath(name));
        // Checked now, so a wrong path is reported against its own line before any connection is
        // tried.
        if (!QFileInfo(settings.caFile).isFile())
            throw wrong("Security", "CAFile", QStringLiteral("dosyası bulunamadı: %1").arg(settings.caFile));
    }
    return settings;
}
