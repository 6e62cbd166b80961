#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TraineeTable;

namespace PhotoFolder {

struct Result
{
    int attached = 0;
    QStringList withoutPhoto; // "SIRA 3 (TC 12345678901)" for each wanted row that got none
};

// Gives each row for which WANTED is true the picture in FOLDER whose name without extension is
// the row's TC: read and stored as the crop dialog reads and stores a photo (orientation
// applied, JPEG quality 90), but uncropped, transparent parts on white. Files that are no
// picture by their extension are passed over. Throws OrvaError naming the file for a picture
// that cannot be read, and naming both when two pictures carry the same identity number.
Result attach(TraineeTable &table, const QString &folder, const std::function<bool(int row)> &wanted);

} // namespace PhotoFolder
