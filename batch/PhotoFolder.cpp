/*
 * Matches a folder of pictures to the wanted rows of a TraineeTable and stores the framed JPEGs in
 * RESIM. attach() builds a plan from the folder and the table, narrows it to the wanted rows,
 * reads every picture in parallel through readAll and summarises the matches. It then either stops
 * with an error or writes the photos. In both cases reportOf builds a JSON report from the same
 * plan and summary.
 */
#include "PhotoFolder.h"

#include "FolderImport.h"
#include "TraineeTable.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace PhotoFolder {

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// SIRA goes into JSON as a number when its text is an integer and as the text otherwise: "12"
// gives 12, "12a" gives "12a".
QJsonValue number(const QString &sira)
{
    bool ok = false;
    const int value = sira.toInt(&ok);
    return ok ? QJsonValue(value) : QJsonValue(sira);
}

QJsonObject traineeJson(const FolderImport::Trainee &trainee)
{
    return {{QStringLiteral("SIRA"), number(trainee.sira)},
            {QStringLiteral("TC"), trainee.identity},
            {QStringLiteral("ISIM"), trainee.name}};
}

QJsonObject rectJson(const QRect &rect)
{
    return {{QStringLiteral("x"), rect.x()},
            {QStringLiteral("y"), rect.y()},
            {QStringLiteral("width"), rect.width()},
            {QStringLiteral("height"), rect.height()}};
}

// "stored" is true only when the run had no error and the entry had no rival, matching what
// attach() writes to the table.
QByteArray reportOf(const FolderImport::Plan &plan, const FolderImport::Summary &summary, const QString &error)
{
    QJsonArray matches;
    for (const FolderImport::Entry &entry : summary.entries) {
        QJsonObject match = traineeJson(*plan.trainee(entry.row));
        const FolderPhotos::Photo &photo = entry.photo;
        match.insert(QStringLiteral("file"), QFileInfo(photo.file).fileName());
        match.insert(QStringLiteral("by"), FolderImport::code(entry.by));
        match.insert(QStringLiteral("stored"), error.isEmpty() && entry.rivals == 0);
        match.insert(QStringLiteral("picture"),
                     QJsonObject {{QStringLiteral("width"), photo.pictureSize.width()},
                                  {QStringLiteral("height"), photo.pictureSize.height()}});
        match.insert(QStringLiteral("frame"), rectJson(photo.frame));
        match.insert(QStringLiteral("faces"), photo.framing.faces);
        if (!photo.framing.face.isEmpty())
            match.insert(QStringLiteral("face"), rectJson(photo.framing.face.toRect()));
        QJsonArray notes;
        for (FolderPhotos::Note note : photo.notes)
            notes.append(QJsonObject {{QStringLiteral("code"), FolderPhotos::code(note)},
                                      {QStringLiteral("text"), FolderPhotos::text(note, photo)}});
        if (entry.rivals > 0)
            notes.append(QJsonObject {
                {QStringLiteral("code"), QStringLiteral("several-files")},
                {QStringLiteral("text"), QStringLiteral("Bu kursiyere %1 dosya uyuyor.").arg(entry.rivals + 1)}});
        match.insert(QStringLiteral("notes"), notes);
        matches.append(match);
    }
    QJsonArray problems;
    for (const FolderImport::ProblemFile &problem : summary.problems) {
        QJsonArray rows;
        for (int row : problem.rows)
            rows.append(number(plan.trainee(row) ? plan.trainee(row)->sira : QString()));
        problems.append(QJsonObject {{QStringLiteral("file"), QFileInfo(problem.file).fileName()},
                                     {QStringLiteral("problem"), FolderImport::code(problem.problem)},
                                     {QStringLiteral("SIRA"), rows},
                                     {QStringLiteral("text"), problem.text}});
    }
    QJsonArray without;
    for (int row : summary.withoutPhoto)
        without.append(traineeJson(*plan.trainee(row)));
    QJsonObject report {{QStringLiteral("folder"), shown(QFileInfo(plan.folder).absoluteFilePath())},
                        {QStringLiteral("matches"), matches},
                        {QStringLiteral("problems"), problems},
                        {QStringLiteral("withoutPhoto"), without}};
    if (!error.isEmpty())
        report.insert(QStringLiteral("error"), error);
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

// Reads PLAN's pictures in parallel, reporting progress; stops them all before anything thrown
// by PROGRESS leaves.
QList<FolderPhotos::Photo> readAll(const FolderImport::Plan &plan,
                                   const std::function<void(int done, int total)> &progress)
{
    const QStringList files = plan.files();
    QFuture<FolderPhotos::Photo> future = FolderPhotos::analyseAll(files);
    try {
        // Polls every 50 ms, with progressValue() counting finished pictures; the last call passes
        // done equal to total, so ConsoleProgress always draws the final step.
        while (!future.isFinished()) {
            progress(future.progressValue(), int(files.size()));
            QThread::msleep(50);
        }
        progress(int(files.size()), int(files.size()));
    } catch (...) {
        future.cancel();
        future.waitForFinished();
        throw;
    }
    return future.results();
}

} // namespace

Result attach(TraineeTable &table, const QString &folder, const std::function<bool(int row)> &wanted,
              const std::function<void(int done, int total)> &progress)
{
    FolderImport::Plan plan = FolderImport::plan(folder, table);
    // The plan is narrowed before readAll calls plan.files(), so the set of pictures read follows
    // the narrowed plan.
    FolderImport::keepRows(plan, wanted);
    const FolderImport::Summary summary = FolderImport::summarise(plan, readAll(plan, progress));

    Result result;
    // Without an operator to choose, a picture that cannot be read or two that fit one trainee
    // equally well stop the work rather than print a card with a guess.
    for (const FolderImport::ProblemFile &problem : summary.problems) {
        // Only the first unreadable file's text becomes the error; any others appear in the
        // report.
        if (problem.problem == FolderImport::Problem::Unreadable && result.error.isEmpty())
            result.error = problem.text;
    }
    // The loop ends at the first error, so an unreadable file takes precedence over a tie between
    // two pictures.
    for (int i = 0; i < summary.entries.size() && result.error.isEmpty(); ++i) {
        const FolderImport::Entry &entry = summary.entries[i];
        if (entry.rivals > 0)
            result.error =
                QStringLiteral("Aynı kursiyere iki fotoğraf eşit derecede uyuyor, hangisinin kullanılacağı belli değil "
                               "(%1): %2 ve %3")
                    .arg(FolderImport::describe(*plan.trainee(entry.row)), shown(entry.photo.file),
                         shown(summary.entries.value(i + 1).photo.file));
    }
    // The report is built before the early return, so it is available to the caller even when the
    // work stops.
    result.report = reportOf(plan, summary, result.error);
    if (!result.error.isEmpty())
        return result;

    for (const FolderImport::Entry &entry : summary.entries) {
        // The table is written only when there is no error: either every match is stored or none
        // is.
        table.setValue(entry.row, TraineeTable::RESIM, entry.photo.jpeg);
        ++result.attached;
        const QString where = QStringLiteral("%1 (%2)").arg(FolderImport::describe(*plan.trainee(entry.row)),
                                                            QFileInfo(entry.photo.file).fileName());
        for (FolderPhotos::Note note : entry.photo.notes)
            result.warnings << QStringLiteral("%1: %2").arg(where, FolderPhotos::text(note, entry.photo));
    }
    // No unreadable file can reach this point, since one would have stopped the work above, so
    // these warnings concern the other problems.
    for (const FolderImport::ProblemFile &problem : summary.problems)
        result.warnings << QStringLiteral("%1: %2").arg(QFileInfo(problem.file).fileName(), problem.text);
    // An empty identity is shown as "boş" so that the line still reads as complete.
    for (int row : summary.withoutPhoto) {
        const FolderImport::Trainee &trainee = *plan.trainee(row);
        result.withoutPhoto << QStringLiteral("SIRA %1 (TC %2)")
                                   .arg(trainee.sira,
                                        trainee.identity.isEmpty() ? QStringLiteral("boş") : trainee.identity);
    }
    return result;
}

} // namespace PhotoFolder
