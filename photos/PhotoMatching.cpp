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

// The longest runs of TEXT's characters that KEEP accepts, in order.
template<typename Keep> QStringList runs(const QString &text, Keep keep)
{
    QStringList result;
    QString run;
    for (const QChar c : text) {
        if (keep(c)) {
            run += c;
        } else if (!run.isEmpty()) {
            result << run;
            run.clear();
        }
    }
    if (!run.isEmpty())
        result << run;
    return result;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isIdentityNumber(const QString &text)
{
    return text.size() == identityNumberDigits && std::all_of(text.begin(), text.end(), isDigit);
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
        for (const QString &run : runs(word, isDigit))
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
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded += c == QChar(0x0131) ? QChar(u'i') : c.toLower();
    }
    return runs(folded, [](QChar c) { return c.isLetterOrNumber(); });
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
