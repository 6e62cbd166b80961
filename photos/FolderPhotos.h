#pragma once

#include "FaceDetector.h"
#include "FaceFraming.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// A folder of photos made ready for the trainee rows: each picture read upright, framed
// around its face, cropped and encoded as the crop dialog stores a photo, with notes on what
// the operator should look at. Nothing here writes to the trainee table.
namespace FolderPhotos {

// The width a photo needs to print sharp in the card's photo box (15.7 mm) at 300 dpi.
constexpr int sharpPhotoWidth = 186;
// Mean brightness (0 to 255) of the face below which a picture is called dark, and above which
// bright.
constexpr double darkBelow = 60;
constexpr double brightAbove = 205;
// The size of the summary's thumbnails, 15 : 19.
constexpr QSize thumbnailSize {75, 95};

struct Listing
{
    QStringList pictures; // full paths of the files in a format the picture reader takes, by name
    QStringList unsupported; // pictures in a format it does not take (a phone's HEIC, a camera's raw)
};

// The files of FOLDER, not of its subfolders; hidden files are left out. Throws OrvaError when
// the folder cannot be read.
Listing list(const QString &folder);

enum class Note { NoFaceDetector, NoFace, SeveralFaces, FaceAtEdge, SmallPhoto, Dark, Bright, FramedByHand };

struct Photo
{
    QString file;
    QString error; // why the picture could not be read; empty when it was
    QSize pictureSize; // upright
    FaceFraming::Proposal framing;
    QRect frame; // what the photo was cut from
    QByteArray jpeg; // the photo as stored: JPEG, quality 90
    QSize photoSize;
    QImage thumbnail;
    QList<Note> notes;

    bool readable() const { return error.isEmpty(); }
};

// Reads FILE, proposes the frame around its face, cuts and encodes the photo. A picture that
// cannot be read gives a Photo with its error and nothing else.
Photo analyse(const QString &file, const FaceDetector &detector = FaceDetector::shared());

// The operator cut PHOTO again by hand (in the crop dialog) into CROPPED, stored as JPEG.
void replaceCrop(Photo &photo, const QImage &cropped, const QByteArray &jpeg);

// Analyses FILES in parallel on the global thread pool; the results keep the files' order.
// Cancelling the future stops it after the pictures being read.
QFuture<Photo> analyseAll(const QStringList &files);

// What a note tells the operator, in Turkish.
QString text(Note note, const Photo &photo);
// A short name for the note in reports: "no-face", "small"...
QString code(Note note);

} // namespace FolderPhotos
