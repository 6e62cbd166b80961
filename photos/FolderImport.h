#pragma once

#include "FolderPhotos.h"
#include "PhotoMatching.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class TraineeTable;

// A folder of photos matched to the rows of the trainee table and made ready to store: first
// the plan (which file belongs to whom, from the names alone), then, once the matched pictures
// are read and framed, the summary the operator decides on. Nothing here writes to the table.
namespace FolderImport {

struct Trainee
{
    int row = -1;
    QString sira;
    QString identity;
    QString name;
    bool hasPhoto = false;
};

// "SIRA 3 AYŞE KAYA"
QString describe(const Trainee &trainee);

struct Plan
{
    QString folder;
    QList<Trainee> trainees; // every row of the table, in its order
    QSet<int> leftOut; // rows keepRows() left out: no picture is read for them
    FolderPhotos::Listing listing;
    PhotoMatching::Result matching;

    // The pictures to read: the files matched to a trainee, in the folder's order.
    QStringList files() const;
    const Trainee *trainee(int row) const;
};

// Lists FOLDER and matches its pictures to every row of TABLE. Throws OrvaError when the folder
// cannot be read.
Plan plan(const QString &folder, const TraineeTable &table);

// Narrows PLAN to the rows WANTED keeps: files are still matched against the whole class, so a
// name two trainees share stays ambiguous, but only those rows' pictures are read and only
// those rows can be left without a photo.
void keepRows(Plan &plan, const std::function<bool(int row)> &wanted);

struct Entry
{
    int row = -1;
    PhotoMatching::By by = PhotoMatching::By::IdentityNumber;
    FolderPhotos::Photo photo;
    int rivals = 0; // other readable files that fit this trainee as well
};

enum class Problem { FitsNobody, FitsSeveral, BetterFileFound, Unreadable, UnsupportedFormat };

struct ProblemFile
{
    QString file;
    Problem problem = Problem::FitsNobody;
    QList<int> rows; // the trainees concerned
    QString text; // what the summary says about it, in Turkish
};

struct Summary
{
    QList<Entry> entries; // by row, then by file
    QList<ProblemFile> problems; // in the folder's order
    QList<int> withoutPhoto; // rows of the plan, not left out, that no readable picture fits
};

// The summary of PLAN once its files() are read: PHOTOS in the same order.
Summary summarise(const Plan &plan, const QList<FolderPhotos::Photo> &photos);

// How a file was matched, for the summary: "T.C. Kimlik No", "İsim"...
QString text(PhotoMatching::By by);
// A short name for reports: "identity-number", "whole-name"...
QString code(PhotoMatching::By by);
QString code(Problem problem);

} // namespace FolderImport
