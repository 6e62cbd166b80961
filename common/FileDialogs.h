#pragma once

#include <QString>

class QFileDialog;
class QModelIndex;
class QWidget;

// Every file dialog of the program: Qt's own dialog, the same on every desktop, in the program's
// words (file types named in Turkish, "Vazgeç" to leave), its size and type columns wide enough
// to read, opening in the folder last used for its kind of file, which the user's settings file
// remembers from one run to the next.
namespace FileDialogs {

// The kinds of file a folder is remembered for.
enum class Kind {
    Workbook, // the class's spreadsheet
    Photo, // a trainee's photo
    PhotoFolder, // a folder of photos
    Template, // a certificate or card template (.fr3)
    Picture, // a picture placed on a template
    Pdf, // a report saved as PDF
};

// The name of KIND's key in the settings file: "Workbook", "Photo"...
QString key(Kind kind);

// The folder last used for KIND; when none was used yet, or it is gone, the folder a user of
// that kind of file starts in (documents, pictures, the templates' folder).
QString startFolder(Kind kind);
// Remembers FOLDER for KIND in the user's settings file. Throws OrvaError when the file cannot
// be read or written.
void rememberFolder(Kind kind, const QString &folder);

// Remembers the folder of CHOSEN, a file or (for a folder dialog) a folder picked in DIALOG, for
// KIND; a settings file that cannot take it only warns, since the choice stands all the same.
void rememberChoice(const QFileDialog &dialog, Kind kind, const QString &chosen);

// Sets DIALOG up: Qt's own dialog with the program's words, types and columns, in KIND's start
// folder. Buttons and labels follow its accept mode and file mode, so set those first.
void prepare(QFileDialog &dialog, Kind kind);

// Shows DIALOG modally, prepared for KIND; once a file or folder is chosen, its folder is
// remembered for KIND. Returns the first chosen path, or an empty text when the user left.
QString choose(QFileDialog &dialog, Kind kind);

// A dialog for one existing file of KIND, matching FILTER ("Resimler (*.jpg *.png)").
QString openFile(QWidget *parent, Kind kind, const QString &caption, const QString &filter,
                 const char *objectName = nullptr);
// A dialog for the name to save a file of KIND under: SUGGESTED as the name, SUFFIX added when
// the name has none.
QString saveFile(QWidget *parent, Kind kind, const QString &caption, const QString &filter, const QString &suffix,
                 const QString &suggested = QString(), const char *objectName = nullptr);

// The type the file list shows for a file or folder at PATH: "Klasör", "Form şablonu", or the
// Turkish name of its content's type ("JPEG görüntüsü").
QString typeName(const QString &path);

// What the detail list shows in the size and date columns of Qt's file model at INDEX:
// "146,5 kB", "14.12.2026 20:44"; the model's own text in the other columns.
QString detailText(const QModelIndex &index);

} // namespace FileDialogs
