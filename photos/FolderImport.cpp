/*
 * Pairs the photo files of a folder with the trainee rows of a TraineeTable and reports the
 * outcome. plan reads each row and the folder listing, then matches them with PhotoMatching.
 * keepRows can then narrow the plan to chosen rows. summarise takes the photos read for
 * Plan::files(), index for index, and sorts them into entries, per-file problems and rows left
 * without a photo. text and code give a display label and a fixed code for each match kind and
 * problem.
 */
#include "FolderImport.h"

#include "TraineeTable.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace FolderImport {

namespace {

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Rows the plan has no trainee for are skipped, not named.
QString describeRows(const Plan &plan, const QList<int> &rows)
{
    QStringList named;
    for (int row : rows) {
        if (const Trainee *trainee = plan.trainee(row))
            named << describe(*trainee);
    }
    return named.join(QStringLiteral(", "));
}

} // namespace

QString describe(const Trainee &trainee)
{
    // The trim removes the space left at the end when the name is empty.
    return QStringLiteral("SIRA %1 %2").arg(trainee.sira, trainee.name).trimmed();
}

QStringList Plan::files() const
{
    QStringList result;
    for (const PhotoMatching::Match &match : matching.matches)
        result << match.file;
    return result;
}

// The binary search holds only because plan appends rows in increasing order. A row not in the
// plan gives nullptr.
const Trainee *Plan::trainee(int row) const
{
    // The trainees are in the table's order.
    const auto found = std::lower_bound(trainees.begin(), trainees.end(), row,
                                        [](const Trainee &trainee, int wanted) { return trainee.row < wanted; });
    return found == trainees.end() || found->row != row ? nullptr : &*found;
}

Plan plan(const QString &folder, const TraineeTable &table)
{
    Plan result;
    result.folder = folder;
    result.listing = FolderPhotos::list(folder);
    QList<PhotoMatching::Trainee> matchable;
    // Each table row becomes one trainee keyed by its row index. The identity number and name are
    // trimmed before matching, so stray spaces in the table do not stop a match.
    for (int row = 0; row < table.rowCount(); ++row) {
        Trainee trainee;
        trainee.row = row;
        trainee.sira = table.value(row, TraineeTable::SIRA).toString();
        trainee.identity = table.value(row, TraineeTable::TC).toString().trimmed();
        trainee.name = table.value(row, TraineeTable::ISIM).toString().trimmed();
        trainee.hasPhoto = table.hasPhoto(row);
        result.trainees.append(trainee);
        matchable.append({row, trainee.identity, trainee.name});
    }
    result.matching = PhotoMatching::match(matchable, result.listing.pictures);
    return result;
}

// Dropped rows are recorded in leftOut, and their matches and passed-over files are removed. The
// trainees list keeps every row, so trainee() can still describe them. Unmatched files are left as
// they are.
void keepRows(Plan &plan, const std::function<bool(int row)> &wanted)
{
    const auto unwanted = [&wanted](const auto &item) { return !wanted(item.row); };
    for (const Trainee &trainee : plan.trainees) {
        if (unwanted(trainee))
            plan.leftOut.insert(trainee.row);
    }
    auto &matches = plan.matching.matches;
    matches.erase(std::remove_if(matches.begin(), matches.end(), unwanted), matches.end());
    auto &passedOver = plan.matching.passedOver;
    passedOver.erase(std::remove_if(passedOver.begin(), passedOver.end(), unwanted), passedOver.end());
}

Summary summarise(const Plan &plan, const QList<FolderPhotos::Photo> &photos)
{
    Summary summary;
    QHash<QString, ProblemFile> problems; // by file, listed in the folder's order below

    const QList<PhotoMatching::Match> &matches = plan.matching.matches;
    // photos[i] belongs to matches[i], so the photos must be read in the order of Plan::files().
    // Anything beyond the shorter list is ignored.
    for (int i = 0; i < matches.size() && i < photos.size(); ++i) {
        const PhotoMatching::Match &match = matches[i];
        const FolderPhotos::Photo &photo = photos[i];
        if (!photo.readable()) {
            // An unreadable file becomes a problem, not an entry, so its row can end up in
            // withoutPhoto.
            problems.insert(match.file, {match.file, Problem::Unreadable, {match.row}, photo.error});
            continue;
        }
        summary.entries.append({match.row, match.by, photo, 0});
    }
    // The rivals count is how many other readable files were matched to the same row. With two
    // files for row 4, each one has a rivals count of 1.
    QHash<int, int> filesPerRow;
    for (const Entry &entry : summary.entries)
        ++filesPerRow[entry.row];
    for (Entry &entry : summary.entries)
        entry.rivals = filesPerRow.value(entry.row) - 1;
    // The sort is stable, so files for the same row keep their matching order.
    std::stable_sort(summary.entries.begin(), summary.entries.end(),
                     [](const Entry &a, const Entry &b) { return a.row < b.row; });

    for (const PhotoMatching::Unmatched &unmatched : plan.matching.unmatched) {
        // A file fitting no row is told apart from one fitting several by whether its list of
        // candidate rows is empty.
        if (unmatched.rows.isEmpty())
            problems.insert(unmatched.file,
                            {unmatched.file,
                             Problem::FitsNobody,
                             {},
                             QStringLiteral("Hiçbir kursiyerin T.C. Kimlik No'suna ya da adına uymuyor.")});
        else
            problems.insert(
                unmatched.file,
                {unmatched.file, Problem::FitsSeveral, unmatched.rows,
                 QStringLiteral("Birden çok kursiyere uyuyor: %1.").arg(describeRows(plan, unmatched.rows))});
    }
    // A passed-over file fit a row that got a better-fitting file. The message names the files
    // that were kept for that row.
    for (const PhotoMatching::Match &passed : plan.matching.passedOver) {
        QStringList better;
        for (const PhotoMatching::Match &match : matches) {
            if (match.row == passed.row)
                better << fileName(match.file);
        }
        problems.insert(passed.file,
                        {passed.file,
                         Problem::BetterFileFound,
                         {passed.row},
                         QStringLiteral("%1 için daha iyi uyan dosya kullanıldı: %2.")
                             .arg(describeRows(plan, {passed.row}), better.join(QStringLiteral(", ")))});
    }
    for (const QString &file : plan.listing.unsupported) {
        problems.insert(file,
                        {file,
                         Problem::UnsupportedFormat,
                         {},
                         QStringLiteral("Bu resim biçimi (%1) okunamıyor; resmi JPEG olarak kaydedip yeniden "
                                        "deneyin.")
                             .arg(QFileInfo(file).suffix().toUpper())});
    }
    // In the folder's order: the pictures as listed, then the formats left out.
    for (const QString &file : plan.listing.pictures + plan.listing.unsupported) {
        // Problems are keyed by file, so a later insert for the same file replaces an earlier one.
        // Walking the listing, not the hash, gives the folder's order, and files without a problem
        // are skipped.
        if (const auto found = problems.constFind(file); found != problems.constEnd())
            summary.problems.append(*found);
    }

    // A row counts as without a photo when no readable file was matched to it and it was not left
    // out. The table's own hasPhoto is not consulted here.
    for (const Trainee &trainee : plan.trainees) {
        if (!filesPerRow.contains(trainee.row) && !plan.leftOut.contains(trainee.row))
            summary.withoutPhoto.append(trainee.row);
    }
    return summary;
}

// Gives a Turkish label for display; code gives a fixed lowercase code instead. A value outside
// the listed cases gives an empty string.
QString text(PhotoMatching::By by)
{
    switch (by) {
    case PhotoMatching::By::IdentityNumber:
        return QStringLiteral("T.C. Kimlik No");
    case PhotoMatching::By::WholeName:
        return QStringLiteral("İsim");
    case PhotoMatching::By::NameInOtherOrder:
        return QStringLiteral("İsim (başka sırada)");
    case PhotoMatching::By::NameAmongOtherWords:
        return QStringLiteral("İsim (başka sözcüklerle)");
    }
    return {};
}

QString code(PhotoMatching::By by)
{
    switch (by) {
    case PhotoMatching::By::IdentityNumber:
        return QStringLiteral("identity-number");
    case PhotoMatching::By::WholeName:
        return QStringLiteral("whole-name");
    case PhotoMatching::By::NameInOtherOrder:
        return QStringLiteral("name-in-other-order");
    case PhotoMatching::By::NameAmongOtherWords:
        return QStringLiteral("name-among-other-words");
    }
    return {};
}

QString code(Problem problem)
{
    switch (problem) {
    case Problem::FitsNobody:
        return QStringLiteral("fits-nobody");
    case Problem::FitsSeveral:
        return QStringLiteral("fits-several");
    case Problem::BetterFileFound:
        return QStringLiteral("better-file-found");
    case Problem::Unreadable:
        return QStringLiteral("unreadable");
    case Problem::UnsupportedFormat:
        return QStringLiteral("unsupported-format");
    }
    return {};
}

} // namespace FolderImport
