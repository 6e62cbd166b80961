/*
 * Lists a folder and turns each picture into a photo ready to store. list() splits the folder's
 * files, sorted by name, into readable and unsupported formats. analyse() reads one picture,
 * frames it, crops it on white, encodes it and attaches notes. analyseAll() maps analyse() over
 * many files on the thread pool, with one shared detector. replaceCrop() later swaps in a crop
 * made by hand, and text() and code() render notes. A failure while reading a picture is caught
 * inside analyse() and kept in Photo::error instead of being thrown.
 */
#include "FolderPhotos.h"

#include "OrvaError.h"
#include "PhotoCrop.h"
#include "PictureFile.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentMap>

#include <new>

namespace FolderPhotos {

namespace {

// Photo formats of phones and cameras the picture reader does not take; named in the summary
// so that the operator knows why such a file was left out.
const char *const unsupportedSuffixes[] = {"heic", "heif", "avif", "jxl", "dng", "cr2", "cr3",
                                           "nef",  "arw",  "orf",  "rw2", "raf", "psd", "jp2"};

// The suffix is lowercased before the comparison, so "IMG.HEIC" matches "heic". A name without a
// dot gives an empty suffix and matches nothing.
bool isUnsupportedPicture(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const char *unsupported : unsupportedSuffixes) {
        if (suffix == QLatin1String(unsupported))
            return true;
    }
    return false;
}

QImage thumbnailOf(const QImage &photo)
{
    // A null image stays null. Otherwise the crop is scaled to fit inside 75 × 95 with its aspect
    // kept: a 372 × 480 crop takes the smaller factor, 95/480, and gives about 74 × 95. RGB32
    // drops any alpha.
    return photo.isNull() ? QImage()
                          : photo.scaled(thumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_RGB32);
}

// Removing the old SmallPhoto first keeps at most one such note when this runs again after
// replaceCrop(). A crop 150 px wide gets the note; one 200 px wide does not.
void noteSize(Photo &photo)
{
    photo.notes.removeAll(Note::SmallPhoto);
    if (photo.photoSize.width() < sharpPhotoWidth)
        photo.notes.append(Note::SmallPhoto);
}

} // namespace

Listing list(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        throw OrvaError(QStringLiteral("Fotoğraf klasörü bulunamadı: %1").arg(QDir::toNativeSeparators(folder)));
    if (!info.isReadable())
        throw OrvaError(QStringLiteral("Fotoğraf klasörü okunamıyor: %1").arg(QDir::toNativeSeparators(folder)));
    Listing listing;
    // QDir::Files leaves out folders, and since QDir::Hidden is not asked for, hidden files are
    // left out too. Files that are neither kind of picture are dropped without a word.
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    for (const QFileInfo &file : files) {
        // isPictureName() is checked first, so a suffix known to both lists counts as a picture.
        if (PictureFile::isPictureName(file.fileName()))
            listing.pictures.append(file.absoluteFilePath());
        else if (isUnsupportedPicture(file.fileName()))
            listing.unsupported.append(file.absoluteFilePath());
    }
    return listing;
}

Photo analyse(const QString &file, const FaceDetector &detector)
{
    Photo photo;
    photo.file = file;
    try {
        QImage cropped;
        // A camera's JPEG is read reduced to find the face, then only the frame in full: most of
        // a 12-megapixel picture is never decoded at full size.
        const PictureFile::Reduced reduced = PictureFile::loadReduced(file, FaceDetector::searchSide);
        if (!reduced.picture.isNull()) {
            photo.pictureSize = reduced.fullSize;
            photo.framing = FaceFraming::propose(reduced.picture, reduced.scale, reduced.fullSize, detector);
            // A scale of 1.0 means the reduced picture is already full size, so it is cropped
            // directly. Otherwise only the frame's region is read at full size, and all of it is
            // kept.
            if (reduced.scale == 1.0) {
                cropped = PhotoCrop::crop(reduced.picture, photo.framing.frame, Qt::white);
            } else {
                const QImage region = PictureFile::loadRegion(file, photo.framing.frame);
                if (!region.isNull())
                    cropped = PhotoCrop::crop(region, region.rect(), Qt::white);
            }
        }
        // This is the fallback when the reduced read or the region read gave nothing. The framing
        // is proposed again only if the reduced read failed; otherwise the frame already proposed
        // stays, since loadRegion() took it in full-size coordinates.
        if (cropped.isNull()) {
            const QImage picture = PictureFile::load(file);
            photo.pictureSize = picture.size();
            if (reduced.picture.isNull())
                photo.framing = FaceFraming::propose(picture, detector);
            // Transparent parts on white, as on the printed card.
            cropped = PhotoCrop::crop(picture, photo.framing.frame, Qt::white);
        }
        photo.frame = photo.framing.frame;
        photo.jpeg = PhotoCrop::encodeJpeg(cropped);
        photo.photoSize = cropped.size();
        photo.thumbnail = thumbnailOf(cropped);
    } catch (const OrvaError &e) {
        photo.error = e.message();
        return photo;
    } catch (const std::bad_alloc &) {
        photo.error = QStringLiteral("Resim için bellek yetmedi: %1").arg(QDir::toNativeSeparators(file));
        return photo;
    }

    const FaceFraming::Proposal &framing = photo.framing;
    // NoFaceDetector and NoFace exclude each other, and so do Dark and Bright. A brightness of 40
    // gives Dark, 230 gives Bright, and anything from 60 to 205 gives neither.
    if (!framing.detectorAvailable)
        photo.notes.append(Note::NoFaceDetector);
    else if (framing.faces == 0)
        photo.notes.append(Note::NoFace);
    if (framing.faces > 1)
        photo.notes.append(Note::SeveralFaces);
    if (framing.moved)
        photo.notes.append(Note::FaceAtEdge);
    noteSize(photo);
    if (framing.brightness < darkBelow)
        photo.notes.append(Note::Dark);
    else if (framing.brightness > brightAbove)
        photo.notes.append(Note::Bright);
    return photo;
}

void replaceCrop(Photo &photo, const QImage &cropped, const QByteArray &jpeg)
{
    photo.jpeg = jpeg;
    photo.photoSize = cropped.size();
    photo.thumbnail = thumbnailOf(cropped);
    // What was said about the proposed frame no longer holds; what was said of the picture does.
    for (Note note : {Note::NoFace, Note::SeveralFaces, Note::FaceAtEdge, Note::FramedByHand})
        photo.notes.removeAll(note);
    photo.notes.prepend(Note::FramedByHand);
    noteSize(photo);
}

QFuture<Photo> analyseAll(const QStringList &files)
{
    // Loads the cascades before the threads start, so that a missing file is found once.
    const FaceDetector &detector = FaceDetector::shared();
    // Every worker thread uses the same detector by reference.
    return QtConcurrent::mapped(files, [&detector](const QString &file) { return analyse(file, detector); });
}

QString text(Note note, const Photo &photo)
{
    switch (note) {
    case Note::NoFaceDetector:
        return QStringLiteral("Yüz bulma kullanılamıyor; çerçeve resmin ortasında.");
    case Note::NoFace:
        return QStringLiteral("Yüz bulunamadı; çerçeve resmin ortasında.");
    case Note::SeveralFaces:
        // The face count and the size are read from the photo at the time of asking, so after
        // replaceCrop() the small-photo text shows the new crop's size.
        return QStringLiteral("%1 yüz bulundu; en büyüğü çerçevelendi.").arg(photo.framing.faces);
    case Note::FaceAtEdge:
        return QStringLiteral("Yüz resmin kenarına yakın; çerçeve yüzü ortalayamadı.");
    case Note::SmallPhoto:
        return QStringLiteral("Fotoğraf küçük: %1 × %2 piksel; kartta net basılması için en az %3 piksel genişlik "
                              "gerekir.")
            .arg(photo.photoSize.width())
            .arg(photo.photoSize.height())
            .arg(sharpPhotoWidth);
    case Note::Dark:
        return QStringLiteral("Resim çok karanlık.");
    case Note::Bright:
        return QStringLiteral("Resim çok parlak.");
    case Note::FramedByHand:
        return QStringLiteral("Çerçeve elle ayarlandı.");
    }
    // Reached only for a value outside the enum; it gives an empty text.
    return {};
}

// The short names used in reports. Like text(), it covers each Note value.
QString code(Note note)
{
    switch (note) {
    case Note::NoFaceDetector:
        return QStringLiteral("no-face-detector");
    case Note::NoFace:
        return QStringLiteral("no-face");
    case Note::SeveralFaces:
        return QStringLiteral("several-faces");
    case Note::FaceAtEdge:
        return QStringLiteral("face-at-edge");
    case Note::SmallPhoto:
        return QStringLiteral("small");
    case Note::Dark:
        return QStringLiteral("dark");
    case Note::Bright:
        return QStringLiteral("bright");
    case Note::FramedByHand:
        return QStringLiteral("framed-by-hand");
    }
    return {};
}

} // namespace FolderPhotos
