/*
 * Reads and writes the column mapping section of an INI file and explains its values. Reading goes
 * through SimpleIni: the bytes are turned into UTF-8, falling back to Windows-1254 or Latin-1,
 * then loaded, and File keeps each key of the section with its value trimmed and unquoted; value()
 * looks names up ignoring case. write() checks every pair first, merges them into the existing
 * file and replaces it through AtomicFile. kodlandir and wholeNumber turn a column's letters into
 * the number the import uses. unusable() runs that same conversion to say why a value would fail,
 * and caption() names the field as the settings tab shows it.
 */
#include "ColumnMapping.h"

#include "AtomicFile.h"
#include "DataFiles.h"
#include "IniText.h"
#include "OrvaError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <climits>

namespace ColumnMapping {

namespace {

using Ini = CSimpleIniA; // keys and sections compared without regard to (ASCII) case

// The bytes of the file as UTF-8: older files come in Windows-1254.
QByteArray asUtf8(const QByteArray &bytes)
{
    // With the Stateless flag, an incomplete sequence at the end counts as an error instead of
    // being held back for a later call, so hasError() judges the whole buffer.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    // Valid UTF-8 is returned as the very bytes given; the text is decoded here only to test it.
    if (!utf8.hasError())
        return bytes;
    QStringDecoder turkish("windows-1254");
    // The Windows-1254 decoder is valid only where Qt supports that code page; otherwise Latin-1
    // maps each byte to the character of the same value, so nothing is rejected.
    if (turkish.isValid())
        return QString(turkish(bytes)).toUtf8();
    return QString::fromLatin1(bytes).toUtf8();
}

void setUp(Ini &ini)
{
    // With Unicode on, SimpleIni reads the data as UTF-8. With quotes off, quotation marks stay in
    // values, and unquoted() strips them. With spaces off, lines are saved as key=value with no
    // blanks around the sign.
    ini.SetUnicode(true);
    ini.SetQuotes(false);
    ini.SetSpaces(false);
}

bool loadBytes(Ini &ini, const QByteArray &bytes)
{
    setUp(ini);
    const QByteArray data = asUtf8(bytes);
    // LoadData returns a negative SI_Error on failure; any other result counts as loaded.
    return ini.LoadData(data.constData(), size_t(data.size())) >= 0;
}

bool load(Ini &ini, const QString &path)
{
    setUp(ini);
    QFile file(path);
    // A file that cannot be opened leaves the ini empty and returns false; write() ignores that
    // and starts a fresh file.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return loadBytes(ini, file.readAll());
}

// A key's name exactly as the file spells it. QString::fromUtf8 would drop a byte order mark at
// its start, and "<BOM>StartLine" further down a file would then stand for StartLine, though
// the writer, like Windows, keeps it a key of its own: saving StartLine would not read back.
QString keyName(const char *bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return utf8(QByteArrayView(bytes));
}

QString unquoted(QString value)
{
    value = value.trimmed();
    // Only a matching pair is removed: 'A' gives A, but "A' and a lone quotation mark (size 1)
    // stay as they are. Blanks inside the quotes are kept, so " A " gives a blank, A and a blank.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
        && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

QString fileName()
{
    return QStringLiteral("ColoumSettings.ini");
}

QString sectionName()
{
    return QStringLiteral("EXCEL_COLOUMS");
}

QString defaultPath()
{
    return DataFiles::readPath(fileName());
}

QString savePath()
{
    return DataFiles::writableCopy(fileName());
}

QString missingValue()
{
    // The default for keys the file lacks; unusable() recognises exactly this text to report a
    // setting that was never saved.
    return QStringLiteral("Boş Geldi");
}

const QStringList &keys()
{
    // Indices 0 to 13 line up with the dialog's fourteen edits and with caption()'s list; 14 to 17
    // are the four flags, which Button3Click reaches as keys[14 + i]. The list is built once, on
    // the first call.
    static const QStringList list = {
        QStringLiteral("StartLine"), QStringLiteral("Coloum1"),  QStringLiteral("Coloum2"),  QStringLiteral("Coloum3"),
        QStringLiteral("Coloum4"),   QStringLiteral("Coloum5"),  QStringLiteral("Coloum6"),  QStringLiteral("Coloum7"),
        QStringLiteral("Coloum8"),   QStringLiteral("Coloum9"),  QStringLiteral("Coloum10"), QStringLiteral("Coloum11"),
        QStringLiteral("Coloum12"),  QStringLiteral("Coloum13"), QStringLiteral("EK1"),      QStringLiteral("EK2"),
        QStringLiteral("EK3"),       QStringLiteral("EK4")};
    return list;
}

File::File(const QString &path)
    : m_path(path)
{
    QFile file(path);
    // A file that cannot be opened leaves m_values empty, so every value() returns its default.
    if (file.open(QIODevice::ReadOnly))
        read(file.readAll());
}

File File::fromBytes(const QByteArray &bytes, const QString &path)
{
    // The Unread constructor bypasses the public one, which would open and read a file at the
    // default path.
    File result {Unread {}};
    result.m_path = path;
    result.read(bytes);
    return result;
}

void File::read(const QByteArray &bytes)
{
    Ini ini;
    // Data SimpleIni cannot parse leaves this reading without keys, the same as a missing file.
    if (!loadBytes(ini, bytes))
        return;
    Ini::TNamesDepend names;
    const QByteArray section = sectionName().toUtf8();
    ini.GetAllKeys(section.constData(), names);
    for (const auto &name : names) {
        // A null result means the key has no value, and such a key is skipped.
        const char *text = ini.GetValue(section.constData(), name.pItem, nullptr);
        // The name goes through keyName, so a leading byte order mark stays part of it. The value
        // is trimmed and unquoted, so a value of blank, "C", blank reads as C.
        if (text)
            m_values.append({keyName(name.pItem), unquoted(QString::fromUtf8(text))});
    }
}

QString File::value(const QString &key, const QString &defaultValue) const
{
    // The first stored name equal to KEY, ignoring case, wins. A name that starts with a byte
    // order mark never equals a plain key.
    for (const auto &[name, text] : m_values) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return text;
    }
    return defaultValue;
}

void write(const QString &path, const QList<QPair<QString, QString>> &values)
{
    const auto unwritable = [&path] {
        return OrvaError(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)));
    };
    // Every pair is checked before the file is loaded, so a single unsafe value throws with its
    // key named and the file untouched.
    for (const auto &[key, text] : values) {
        if (!IniText::isSafeKey(key) || !IniText::isSafeValue(text))
            throw OrvaError(QStringLiteral("%1 dosyasına yazılmadı: \"%2\" değeri satır sonu ya da NUL karakteri "
                                           "içeriyor. Değerler tek satır olmalı; dosya değiştirilmedi.")
                                .arg(QDir::toNativeSeparators(path), key));
    }
    Ini ini;
    // The existing file is loaded so that Save writes its other sections, keys and comments back;
    // a missing or unreadable file starts empty.
    load(ini, path);
    const QByteArray section = sectionName().toUtf8();
    // SetValue replaces a key already in the section, matched ignoring case, or appends it; a
    // negative result is a SimpleIni error.
    for (const auto &[key, text] : values) {
        const QByteArray keyBytes = key.toUtf8();
        // Values are written as they stand; the reader drops blanks and quotation marks.
        if (ini.SetValue(section.constData(), keyBytes.constData(), text.toUtf8().constData()) < 0)
            throw unwritable();
    }
    std::string data;
    // Saving into a string renders the whole document in memory, so nothing on disk changes before
    // AtomicFile runs.
    if (ini.Save(data) < 0)
        throw unwritable();

    // A read-only file is refused there too, with its reason.
    try {
        AtomicFile::save(path, QByteArray(data.data(), qsizetype(data.size())));
    } catch (const OrvaError &error) {
        // The classic first line, then why ("disk dolu") and that the old file is whole.
        const QString heading = QStringLiteral("Dosya kaydedilemedi: %1\n").arg(QDir::toNativeSeparators(path));
        // For example, "Dosya kaydedilemedi: PATH" followed by "disk dolu" on the next line loses
        // its heading and becomes "Unable to write to PATH" followed by "disk dolu". A message
        // without that heading is kept whole under the new first line.
        QString reason = error.message();
        if (reason.startsWith(heading))
            reason.remove(0, heading.size());
        throw OrvaError(unwritable().message() + QLatin1Char('\n') + reason);
    }
}

QString settingsTab()
{
    return QStringLiteral("Satır / Sütun Ayarları");
}

QString caption(const QString &key)
{
    static const QStringList captions = {QStringLiteral("Vari Başlangıç Satırı"),
                                         QStringLiteral("Eğitim Türü"),
                                         QStringLiteral("Eğitim Baş. Tarihi"),
                                         QStringLiteral("Eğitim Bit. Tarihi"),
                                         QStringLiteral("T.C. Zidizi No"),
                                         QStringLiteral("Adı Soyadı"),
                                         QStringLiteral("Sertifika No"),
                                         QStringLiteral("Veriliş Tarihi"),
                                         QStringLiteral("Geçerlilik Tarihi"),
                                         QStringLiteral("Doğrulama Kodu"),
                                         QStringLiteral("Ek Bilgi 1"),
                                         QStringLiteral("Ek Bilgi 2"),
                                         QStringLiteral("Ek Bilgi 3"),
                                         QStringLiteral("Ek Bilgi 4")};
    // The first 14 keys pair with the captions by index, ignoring case: coloum11 gives Ek Bilgi 2.
    for (int i = 0; i < captions.size(); ++i) {
        if (keys().at(i).compare(key, Qt::CaseInsensitive) == 0)
            return captions.at(i);
    }
    // EK1 to EK4 reuse the four Ek Bilgi captions with a suffix: ek2 gives "Ek Bilgi 2 / Serbest
    // Metin". Any other key is returned as given.
    for (int i = 0; i < 4; ++i) {
        if (key.compare(QStringLiteral("EK%1").arg(i + 1), Qt::CaseInsensitive) == 0)
            return captions.at(10 + i) + QStringLiteral(" / Serbest Metin");
    }
    return key;
}

QString unusable(const QString &key, const QString &value)
{
    const bool startRow = key.compare(QStringLiteral("StartLine"), Qt::CaseInsensitive) == 0;
    // A blank value is judged before conversion, so three spaces report boş rather than a parse
    // failure.
    if (value.trimmed().isEmpty())
        return QStringLiteral("boş");
    int number = 0;
    try {
        // Letters are converted first, as the import does. For a column, B gives 2; for StartLine,
        // B is read as 2 as well.
        number = wholeNumber(kodlandir(value));
    } catch (const OrvaError &) {
        // Only the exact default text is reported as never saved; any other text that fails to
        // parse gets the row or column message.
        if (value == missingValue())
            return QStringLiteral("hiç kaydedilmemiş (\"%1\")").arg(value);
        return startRow ? QStringLiteral("\"%1\" bir satır numarası değil").arg(value)
                        : QStringLiteral("\"%1\" bir sütun harfi değil (A ile Z arası harfler)").arg(value);
    }
    // Values such as 0 and -3 parse but name no row or column.
    if (number < 1)
        return startRow ? QStringLiteral("\"%1\": satırlar 1'den başlar").arg(value)
                        : QStringLiteral("\"%1\": sütunlar 1'den (A) başlar").arg(value);
    // A worksheet ends at column XFD; a word typed as a column gives a number far past it.
    constexpr int lastColumn = 16384;
    // Two letters give at most 2626, which is under the limit, while ZZZ gives 262626 and is
    // refused. The start row has no upper bound here.
    if (!startRow && number > lastColumn)
        return QStringLiteral("\"%1\" bir sütun harfi değil (sütun %2 olur, çalışma sayfası %3 sütundur)")
            .arg(value)
            .arg(number)
            .arg(lastColumn);
    return QString();
}

QString kodlandir(const QString &text)
{
    QString result;
    // Each letter becomes at most two digits, so twice the length is always enough.
    result.reserve(text.size() * 2);
    // Ab3 gives 123. A character outside A to Z, such as Ç or *, is copied unchanged, which later
    // makes wholeNumber fail.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            result += QString::number(u - u'A' + 1);
        else if (u >= u'a' && u <= u'z')
            result += QString::number(u - u'a' + 1);
        else
            result += c;
    }
    return result;
}

int wholeNumber(const QString &text)
{
    // Leading blanks and a sign are allowed, as in the classic conversion; nothing else.
    bool ok = false;
    // toLongLong with base 10 accepts an optional sign and fails on anything else, including an
    // empty string. The 64-bit result lets values beyond int be caught rather than wrap.
    const qlonglong number = QStringView(text).trimmed().toLongLong(&ok, 10);
    // Trimming alone would also accept a trailing blank: " 12" passes here but "12 " is refused.
    const bool trailingBlank = !text.isEmpty() && text.back().isSpace();
    if (!ok || trailingBlank || number < INT_MIN || number > INT_MAX)
        throw OrvaError(QStringLiteral("'%1' geçerli bir tam sayı değil.").arg(text));
    return int(number);
}

} // namespace ColumnMapping
