#include "PhotoMatching.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace PhotoMatching {

namespace {

constexpr int identityNumberDigits = 11;
// An identity that is not an 11-digit number must be at least this long to be looked for as a
// word, so that a stray "1" in the TC field matches no file.
constexpr int shortestIdentityWord = 6;

using Index = QHash<QString, QList<int>>;

void add(Index &index, const QString &key, int row)
{
    QList<int> &rows = index[key];
    if (!rows.contains(row))
        rows.append(row);
}

// The runs of ASCII digits in WORD.
QStringList digitRuns(const QString &word)
{
    QStringList runs;
    QString run;
    for (const QChar c : word) {
        if (c >= u'0' && c <= u'9') {
            run += c;
        } else if (!run.isEmpty()) {
            runs << run;
            run.clear();
        }
    }
    if (!run.isEmpty())
        runs << run;
    return runs;
}

bool isIdentityNumber(const QString &text)
{
    return text.size() == identityNumberDigits
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString sortedKey(QStringList words)
{
    std::sort(words.begin(), words.end());
    return words.join(u' ');
}

struct Indexes
{
    Index identityNumbers;
    Index identityWords;
    Index wholeNames;
    Index sortedNames;
    Index longNames; // names of two words or more, for a run among other words
};

Indexes indexesOf(const QList<Trainee> &trainees)
{
    Indexes indexes;
    for (const Trainee &trainee : trainees) {
        const QString identity = words(trainee.identity).join(QString());
        if (isIdentityNumber(identity))
            add(indexes.identityNumbers, identity, trainee.row);
        else if (identity.size() >= shortestIdentityWord)
            add(indexes.identityWords, identity, trainee.row);
        const QStringList name = words(trainee.name);
        if (name.isEmpty())
            continue;
        add(indexes.wholeNames, name.join(QString()), trainee.row);
        add(indexes.sortedNames, sortedKey(name), trainee.row);
        if (name.size() >= 2)
            add(indexes.longNames, name.join(QString()), trainee.row);
    }
    return indexes;
}

void addAll(QList<int> &rows, const QList<int> &more)
{
    for (int row : more) {
        if (!rows.contains(row))
            rows.append(row);
    }
}

// The trainees FILEWORDS fit, at the best way any of them fits, and that way.
std::pair<QList<int>, By> candidates(const Indexes &indexes, const QStringList &fileWords)
{
    QList<int> rows;
    for (const QString &word : fileWords) {
        for (const QString &run : digitRuns(word))
            addAll(rows, indexes.identityNumbers.value(run));
        addAll(rows, indexes.identityWords.value(word));
    }
    if (!rows.isEmpty())
        return {rows, By::IdentityNumber};

    const QString whole = fileWords.join(QString());
    if (const auto found = indexes.wholeNames.constFind(whole); found != indexes.wholeNames.constEnd())
        return {*found, By::WholeName};
    if (const auto found = indexes.sortedNames.constFind(sortedKey(fileWords)); found != indexes.sortedNames.constEnd())
        return {*found, By::NameInOtherOrder};

    // Among other words, a name that lies within a longer one found there is the longer one's
    // part ("Ali Can" in "Ali Can Demir").
    struct Span
    {
        int row, first, last;
    };
    QList<Span> spans;
    for (int first = 0; first < fileWords.size(); ++first) {
        QString run;
        for (int last = first; last < fileWords.size(); ++last) {
            run += fileWords[last];
            for (int row : indexes.longNames.value(run))
                spans.append({row, first, last});
        }
    }
    for (const Span &span : spans) {
        const bool inside = std::any_of(spans.begin(), spans.end(), [&span](const Span &other) {
            return other.row != span.row && other.first <= span.first && other.last >= span.last
                && other.last - other.first > span.last - span.first;
        });
        if (!inside && !rows.contains(span.row))
            rows.append(span.row);
    }
    return {rows, By::NameAmongOtherWords};
}

} // namespace

QStringList words(const QString &text)
{
    // Decomposed, an accented letter is its plain letter and a mark to drop: İ is I and a dot,
    // ş is s and a cedilla. The dotless ı has no such form.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QStringList result;
    QString word;
    for (QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c == QChar(0x0131))
            c = u'i';
        if (c.isLetterOrNumber()) {
            word += c.toLower();
        } else if (!word.isEmpty()) {
            result << word;
            word.clear();
        }
    }
    if (!word.isEmpty())
        result << word;
    return result;
}

Result match(const QList<Trainee> &trainees, const QStringList &files)
{
    const Indexes indexes = indexesOf(trainees);
    Result result;
    QList<Match> found;
    for (const QString &file : files) {
        const auto [rows, by] = candidates(indexes, words(QFileInfo(file).completeBaseName()));
        if (rows.size() == 1)
            found.append({file, rows.first(), by});
        else
            result.unmatched.append({file, rows});
    }

    // A trainee keeps the files that fit it best.
    QHash<int, By> best;
    for (const Match &match : found) {
        const auto known = best.constFind(match.row);
        if (known == best.constEnd() || match.by < *known)
            best.insert(match.row, match.by);
    }
    for (const Match &match : found)
        (match.by == best.value(match.row) ? result.matches : result.passedOver).append(match);
    return result;
}

} // namespace PhotoMatching
