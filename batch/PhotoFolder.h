#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class TraineeTable;

namespace PhotoFolder {

struct Result
{
    int attached = 0;
    QStringList withoutPhoto; // "SIRA 3 (TC 12345678901)" for each wanted row that got none
    QStringList warnings; // what the summary window would point out: notes, files of nobody...
    QByteArray report; // the summary as JSON
    // Why no photo was stored: a wanted trainee's picture that cannot be read, or two pictures
    // that fit one wanted trainee equally well. Empty when the photos were stored.
    QString error;
};

// Gives each row for which WANTED is true its photo from FOLDER, matched by identity number or
// name and framed around the face exactly as "Fotoğrafları Yükle" does, cropped and stored as
// the crop dialog stores a photo. Files are matched against every row, so a name two trainees
// share fits neither. PROGRESS is called as pictures are read and may throw to stop the work.
// A wanted trainee's picture that cannot be read, or two pictures that fit one wanted trainee
// equally well, store nothing: the result's error names the files, and its report says it too.
// Throws OrvaError when the folder cannot be read.
Result attach(TraineeTable &table, const QString &folder, const std::function<bool(int row)> &wanted,
              const std::function<void(int done, int total)> &progress);

} // namespace PhotoFolder
