#include "PhotoFolder.h"

#include "OrvaError.h"
#include "PhotoCrop.h"
#include "PictureFile.h"
#include "TraineeTable.h"

#include <QDir>
#include <QHash>
#include <QImageReader>

namespace PhotoFolder {

namespace {

// The picture whole, as the crop dialog would store a selection of all of it; transparent
// parts on white, as on the printed card.
QByteArray jpegOf(const QString &path)
{
    const QImage picture = PictureFile::load(path);
    return PhotoCrop::encodeJpeg(PhotoCrop::crop(picture, picture.rect(), Qt::white));
}

} // namespace

Result attach(TraineeTable &table, const QString &folder, const std::function<bool(int row)> &wanted)
{
    QDir dir(folder);
    if (!dir.exists())
        throw OrvaError(QStringLiteral("Fotoğraf klasörü bulunamadı: %1").arg(QDir::toNativeSeparators(folder)));

    QSet<QString> readable;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        readable.insert(QString::fromLatin1(format).toLower());
    QHash<QString, QString> pictures; // identity number -> file
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &file : files) {
        if (!readable.contains(file.suffix().toLower()))
            continue;
        const QString key = file.completeBaseName();
        if (const auto other = pictures.constFind(key); other != pictures.constEnd())
            throw OrvaError(
                QStringLiteral("Aynı TC numarası için iki fotoğraf var, hangisinin kullanılacağı belli değil: %1 ve %2")
                    .arg(QDir::toNativeSeparators(*other), QDir::toNativeSeparators(file.filePath())));
        pictures.insert(key, file.filePath());
    }

    Result result;
    for (int row = 0; row < table.rowCount(); ++row) {
        if (!wanted(row))
            continue;
        const QString tc = table.value(row, TraineeTable::TC).toString().trimmed();
        const auto picture = tc.isEmpty() ? pictures.constEnd() : pictures.constFind(tc);
        if (picture == pictures.constEnd()) {
            result.withoutPhoto.append(
                QStringLiteral("SIRA %1 (TC %2)")
                    .arg(table.value(row, TraineeTable::SIRA).toString(), tc.isEmpty() ? QStringLiteral("boş") : tc));
            continue;
        }
        const QByteArray jpeg = jpegOf(*picture);
        table.setCurrentRow(row);
        table.storePhoto(jpeg);
        ++result.attached;
    }
    return result;
}

} // namespace PhotoFolder
