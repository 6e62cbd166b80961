#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The column mapping file ColoumSettings.ini: in which spreadsheet row
// the trainees begin and which column feeds which field, or a fixed text for the extra fields.
namespace ColumnMapping {

QString fileName(); // "ColoumSettings.ini"
QString sectionName(); // "EXCEL_COLOUMS"
// The file in use: the program folder's, or the user's copy where the program folder is
// read-only (DataFiles).
QString defaultPath();
// Where the settings tab saves the mapping (DataFiles::writableCopy).
QString savePath();

// The text a missing key reads as where no other default is given: "Boş Geldi".
QString missingValue();

// Every key, in the order the settings tab writes them.
const QStringList &keys();

// One reading of the file. A missing file reads as a file without keys. Key names are
// compared without regard to case; a value is read without the blanks around it and without
// a pair of single or double quotation marks enclosing it. A file that is not valid UTF-8 is
// read as Windows-1254, the code page centres' older files were written in.
class File
{
public:
    explicit File(const QString &path = defaultPath());
    // The same reading of BYTES, the content of a file at PATH.
    static File fromBytes(const QByteArray &bytes, const QString &path = QString());

    QString value(const QString &key, const QString &defaultValue) const;
    const QString &path() const { return m_path; }

private:
    struct Unread
    {
    };
    explicit File(Unread) { }
    void read(const QByteArray &bytes);

    QString m_path;
    QList<QPair<QString, QString>> m_values; // the section's keys as found, last one wins
};

// Writes KEY=VALUE lines into the section, each value exactly as given, keeping every other
// section, key and comment of an existing file. The file is replaced in one step (AtomicFile),
// so a failed save leaves it as it was. Throws OrvaError "Unable to write to PATH" and, on the
// next line, why (such as "disk dolu") when it cannot be written,
// and refuses, writing nothing, a key or value with a line break or NUL (IniText), which would
// put text on a line of its own where it could define another key.
void write(const QString &path, const QList<QPair<QString, QString>> &values);

// Where the operator sets the mapping: the caption of the settings dialog's first tab.
QString settingsTab(); // "Satır / Sütun Ayarları"
// The field KEY sets, as the settings tab shows it ("Vari Başlangıç Satırı", "Ek Bilgi 2");
// KEY itself for a key the tab does not show.
QString caption(const QString &key);
// Why VALUE, written under StartLine or under a column key read as a column, cannot be used by
// the import ("boş", "\"*\" bir sütun harfi değil"); empty when it can. The start row and a
// column count from 1.
QString unusable(const QString &key, const QString &value);

// Column letters to digits: every letter A to Z, in either case, becomes its position in the
// alphabet in decimal (A 1, c 3, Z 26, AB 12); every other character stays as it is.
QString kodlandir(const QString &text);

// TEXT read as a whole decimal number, as the import reads the start row and the columns.
// Throws OrvaError naming the text when it is not one.
int wholeNumber(const QString &text);

} // namespace ColumnMapping
