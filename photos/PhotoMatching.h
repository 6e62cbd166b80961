#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Which trainee a photo file belongs to, by its name alone.
//
// A file belongs to a trainee whose identity number its name holds: an 11-digit number as a
// run of digits of its own ("12345678901.jpg", "foto_12345678901.JPEG", "12345678901 Ayşe
// Kaya.png"), or any other identity text as a whole word. Otherwise it belongs to a trainee
// whose name its name spells, regardless of case, of Turkish and other accented letters (İ/i,
// I/ı, Ş/ş, Ğ/ğ, Ç/ç, Ö/ö, Ü/ü, â...) and of the blanks, underscores, dashes and dots between
// words: best the whole name ("Ayşe Kaya.jpg", "AYSE_KAYA.jpg", "aysekaya.png"), then the same
// words in another order ("Kaya Ayşe.jpg"), then the name among other words ("foto - Ayşe Kaya
// (2).jpg", for names of two words or more). A file that fits several trainees equally well
// belongs to none of them.
namespace PhotoMatching {

struct Trainee
{
    int row = -1;
    QString identity; // the TC field
    QString name; // the ISIM field
};

// How a file was matched, best first.
enum class By { IdentityNumber, WholeName, NameInOtherOrder, NameAmongOtherWords };

struct Match
{
    QString file;
    int row = -1;
    By by = By::IdentityNumber;
};

struct Unmatched
{
    QString file;
    QList<int> rows; // the trainees it fits equally well; empty when it fits nobody
};

struct Result
{
    // Each file with the trainee it belongs to, in the order of FILES. A trainee has more than
    // one match only when several files fit it equally well.
    QList<Match> matches;
    // Files that fit a trainee for whom a better-fitting file was found.
    QList<Match> passedOver;
    QList<Unmatched> unmatched;
};

// The words of TEXT as the matching compares them: lower case, accents and Turkish letters
// folded to plain Latin letters, split at anything that is neither letter nor digit.
QStringList words(const QString &text);

// Matches FILES (file names or paths; only the name before the extension counts) to TRAINEES.
Result match(const QList<Trainee> &trainees, const QStringList &files);

} // namespace PhotoMatching
