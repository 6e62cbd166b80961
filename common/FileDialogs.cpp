#include "FileDialogs.h"

#include "AtomicFile.h"
#include "DataFiles.h"
#include "IniText.h"
#include "OrvaError.h"
#include "UserSettingsFile.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

Q_LOGGING_CATEGORY(fileDialogs, "orva.filedialogs")

const char section[] = "FileDialogFolders";

// What the errors call the file.
QString what()
{
    return QStringLiteral("Ayar dosyası");
}

QString existing(const QString &folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

QString firstFolder(std::initializer_list<QString> folders)
{
    for (const QString &folder : folders) {
        if (!existing(folder).isEmpty())
            return folder;
    }
    return QDir::homePath();
}

QString standard(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}

// The program's own names for the files it works with; the content's type for any other.
class TurkishTypes : public QFileIconProvider
{
public:
    QString type(const QFileInfo &info) const override { return FileDialogs::typeName(info.filePath()); }
};

// The size and date columns in Turkish, whatever the system's language, as the program writes
// sizes and dates elsewhere. Drawn by the detail view itself, which keeps Qt's file model.
class TurkishDetails : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() == 1 || index.column() == 3)
            option->text = FileDialogs::detailText(index);
    }
};

// Shared by every dialog for the whole run: a dialog holds its icon provider by pointer.
TurkishTypes *turkishTypes()
{
    static TurkishTypes provider;
    return &provider;
}

// Shows a prepared DIALOG; once a file or folder is chosen, its folder is remembered for KIND.
QString run(QFileDialog &dialog, FileDialogs::Kind kind)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString chosen = dialog.selectedFiles().constFirst();
    FileDialogs::rememberChoice(dialog, kind, chosen);
    return chosen;
}

} // namespace

namespace FileDialogs {

QString key(Kind kind)
{
    switch (kind) {
    case Kind::Workbook:
        return QStringLiteral("Workbook");
    case Kind::Photo:
        return QStringLiteral("Photo");
    case Kind::PhotoFolder:
        return QStringLiteral("PhotoFolder");
    case Kind::Template:
        return QStringLiteral("Template");
    case Kind::Picture:
        return QStringLiteral("Picture");
    case Kind::Pdf:
        return QStringLiteral("Pdf");
    }
    return QString();
}

QString startFolder(Kind kind)
{
    QHash<QByteArray, QByteArray> values;
    try {
        values = UserSettingsFile::section(section, what());
    } catch (const OrvaError &error) {
        // The dialog still opens, in the kind's usual folder; remembering the next folder says
        // what is wrong with the file.
        qCWarning(fileDialogs).noquote() << error.message();
    }
    const QString remembered = existing(QString::fromUtf8(values.value(key(kind).toUtf8())));
    if (!remembered.isEmpty())
        return remembered;
    switch (kind) {
    case Kind::Photo:
    case Kind::PhotoFolder:
    case Kind::Picture:
        return firstFolder({standard(QStandardPaths::PicturesLocation)});
    case Kind::Template:
        return firstFolder({DataFiles::writeFolder()});
    case Kind::Workbook:
    case Kind::Pdf:
        return firstFolder({standard(QStandardPaths::DocumentsLocation)});
    }
    return QDir::homePath();
}

void rememberFolder(Kind kind, const QString &folder)
{
    const QString absolute = QFileInfo(folder).absoluteFilePath();
    // A name that would break the line of its key is not kept; the dialog starts elsewhere.
    if (folder.isEmpty() || !IniText::isSafeValue(absolute))
        return;
    UserSettingsFile::setValues(section, {{key(kind).toUtf8(), absolute.toUtf8()}}, what());
}

void rememberChoice(const QFileDialog &dialog, Kind kind, const QString &chosen)
{
    try {
        rememberFolder(kind, dialog.fileMode() == QFileDialog::Directory ? chosen : QFileInfo(chosen).absolutePath());
    } catch (const OrvaError &error) {
        // The file was chosen all the same; only the next dialog starts elsewhere.
        qCWarning(fileDialogs).noquote() << error.message();
    }
}

QString typeName(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("Klasör");
    const QString suffix = info.suffix().toLower();
    // The program's own files and the ones it reads, as the program calls them elsewhere; the
    // content alone would call a template an XML or HTML document.
    static const QList<std::pair<QString, QString>> own {
        {QStringLiteral("fr3"), QStringLiteral("Form şablonu")},
        {QStringLiteral("xls"), QStringLiteral("Excel çalışma kitabı")},
        {QStringLiteral("xlsx"), QStringLiteral("Excel çalışma kitabı")},
        {QStringLiteral("xlsm"), QStringLiteral("Excel çalışma kitabı")},
        {QStringLiteral("ods"), QStringLiteral("OpenDocument çalışma kitabı")},
        {QStringLiteral("pdf"), QStringLiteral("PDF belgesi")},
        {QStringLiteral("jpg"), QStringLiteral("JPEG resmi")},
        {QStringLiteral("jpeg"), QStringLiteral("JPEG resmi")},
        {QStringLiteral("png"), QStringLiteral("PNG resmi")},
        {QStringLiteral("bmp"), QStringLiteral("BMP resmi")},
        {QStringLiteral("txt"), QStringLiteral("Metin belgesi")},
    };
    for (const auto &[known, name] : own) {
        if (suffix == known)
            return name;
    }
    // The shared MIME database names types in the default locale's language: Turkish once the
    // program's translation is installed. Matched by name only: the list shows while it fills.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    if (!mime.isDefault() && !mime.comment().isEmpty())
        return mime.comment();
    return suffix.isEmpty() ? QStringLiteral("Dosya") : QStringLiteral("%1 dosyası").arg(suffix.toUpper());
}

QString detailText(const QModelIndex &index)
{
    const auto *files = qobject_cast<const QFileSystemModel *>(index.model());
    if (!files || (index.column() != 1 && index.column() != 3))
        return index.data().toString();
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    if (index.column() == 1)
        return files->isDir(index)
            ? QString()
            : turkish.formattedDataSize(files->size(index), 1, QLocale::DataSizeTraditionalFormat);
    return turkish.toString(files->lastModified(index), QStringLiteral("dd.MM.yyyy HH:mm"));
}

void prepare(QFileDialog &dialog, Kind kind)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(turkishTypes());
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Konum:"));
    dialog.setLabelText(QFileDialog::FileName,
                        dialog.fileMode() == QFileDialog::Directory ? QStringLiteral("Klasör:")
                                                                    : QStringLiteral("Dosya adı:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Dosya türü:"));
    dialog.setLabelText(QFileDialog::Accept,
                        dialog.acceptMode() == QFileDialog::AcceptSave    ? QStringLiteral("Kaydet")
                            : dialog.fileMode() == QFileDialog::Directory ? QStringLiteral("Seç")
                                                                          : QStringLiteral("Aç"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Vazgeç"));
    dialog.setDirectory(startFolder(kind));
    if (dialog.width() < 860)
        dialog.resize(860, std::max(dialog.height(), 480));
    // The places beside the list wide enough for their names ("Bilgisayar").
    if (auto *splitter = dialog.findChild<QSplitter *>(QStringLiteral("splitter")); splitter && splitter->count() == 2)
        splitter->setSizes({150, dialog.width() - 150});
    // The detail columns: a size such as "1,2 MB" and a type such as "Excel çalışma kitabı"
    // are read whole; the name keeps the rest.
    if (auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        if (!dynamic_cast<TurkishDetails *>(details->itemDelegate()))
            details->setItemDelegate(new TurkishDetails(details));
        QHeaderView *header = details->header();
        const QFontMetrics metrics(details->font());
        header->setMinimumSectionSize(metrics.horizontalAdvance(QStringLiteral("Boyut")) + 24);
        header->resizeSection(0, metrics.horizontalAdvance(QStringLiteral("M")) * 24);
        header->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("1.023,9 kB")) + 24);
        header->resizeSection(2, metrics.horizontalAdvance(QStringLiteral("OpenDocument çalışma kitabı")) + 24);
        const int dateTitle = metrics.horizontalAdvance(details->model()->headerData(3, Qt::Horizontal).toString());
        header->resizeSection(3,
                              std::max(metrics.horizontalAdvance(QStringLiteral("31.12.2026 23:59")), dateTitle) + 24);
    }
}

QString choose(QFileDialog &dialog, Kind kind)
{
    prepare(dialog, kind);
    return run(dialog, kind);
}

QString openFile(QWidget *parent, Kind kind, const QString &caption, const QString &filter, const char *objectName)
{
    QFileDialog dialog(parent, caption);
    if (objectName)
        dialog.setObjectName(QLatin1String(objectName));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(filter);
    return choose(dialog, kind);
}

QString saveFile(QWidget *parent, Kind kind, const QString &caption, const QString &filter, const QString &suffix,
                 const QString &suggested, const char *objectName)
{
    QFileDialog dialog(parent, caption);
    if (objectName)
        dialog.setObjectName(QLatin1String(objectName));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    prepare(dialog, kind);
    if (!suggested.isEmpty()) {
        const QFileInfo info(suggested);
        if (info.isAbsolute() && QFileInfo(info.absolutePath()).isDir())
            dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    QString chosen = run(dialog, kind);
    if (!chosen.isEmpty() && !suffix.isEmpty() && !chosen.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
        chosen += QLatin1Char('.') + suffix;
    return chosen;
}

} // namespace FileDialogs
