/*
 * Decides which old rows' hand-added work (a photo or a tick) can move to a freshly imported
 * table, and copies it there. plan() first counts every old trimmed T.C. and maps each new T.C. to
 * its single row, then checks each old row holding work: it either becomes a Move or a Left entry
 * with a reason. apply() and leftList() only read a Plan, so apply() must get the same two tables
 * that plan() was given, or its row numbers point at other rows.
 */
#include "TraineeCarryOver.h"

#include <QHash>

namespace TraineeCarryOver {

namespace {

using Field = TraineeTable::Field;

QString tcOf(const TraineeTable::Record &row)
{
    // A null T.C. and a blank one both become the empty string, so they share one key in the
    // hashes of plan().
    return row.isNull(Field::TC) ? QString() : row.text(Field::TC).trimmed();
}

QString nameOf(const TraineeTable::Record &row)
{
    return row.isNull(Field::ISIM) ? QString() : row.text(Field::ISIM).trimmed();
}

bool ticked(const TraineeTable::Record &row)
{
    // A null SEC counts as unticked.
    return !row.isNull(Field::SEC) && row.boolean(Field::SEC);
}

} // namespace

bool holdsWork(const TraineeTable::Record &row)
{
    return !row.picture(Field::RESIM).isEmpty() || ticked(row);
}

Plan plan(const TraineeTable &old, const TraineeTable &newRows)
{
    Plan result;
    // Counts every old row, not only those holding work, so a number that also stands on a row
    // without work still keeps the work from moving.
    QHash<QString, int> oldCount;
    for (int row = 0; row < old.rowCount(); ++row)
        ++oldCount[tcOf(old.record(row))];
    // Each new number with its row, or -1 when it stands on more than one row.
    QHash<QString, int> newRow;
    QHash<QString, QString> newTcByName;
    for (int row = 0; row < newRows.rowCount(); ++row) {
        const TraineeTable::Record &record = newRows.record(row);
        const QString tc = tcOf(record);
        // Rows 3 and 7 with the same number: row 3 stores 3, row 7 finds the key and stores -1,
        // and any later row keeps -1.
        newRow[tc] = newRow.contains(tc) ? -1 : row;
        if (!nameOf(record).isEmpty())
            newTcByName.insert(nameOf(record), tc);
    }

    for (int row = 0; row < old.rowCount(); ++row) {
        const TraineeTable::Record &record = old.record(row);
        if (!holdsWork(record))
            continue;
        ++result.rowsWithWork;
        result.photos += record.picture(Field::RESIM).isEmpty() ? 0 : 1;
        result.ticks += ticked(record) ? 1 : 0;
        const QString tc = tcOf(record);
        QString reason;
        // The checks run in order: an empty number, a number repeated in the old table, a number
        // missing from the new rows, a number repeated in the new rows. The first that applies
        // gives the reason.
        if (tc.isEmpty()) {
            reason = QStringLiteral("T.C. Kimlik No boş");
        } else if (oldCount.value(tc) > 1) {
            reason = QStringLiteral("bu T.C. Kimlik No eski listede %1 satırda var").arg(oldCount.value(tc));
        } else if (!newRow.contains(tc)) {
            const QString renamed = newTcByName.value(nameOf(record));
            reason = !nameOf(record).isEmpty() && !renamed.isEmpty()
                ? QStringLiteral("T.C. Kimlik No değişmiş: yeni listede aynı isim %1 ile").arg(renamed)
                : QStringLiteral("yeni listede yok");
        } else if (newRow.value(tc) < 0) {
            reason = QStringLiteral("bu T.C. Kimlik No yeni listede birden çok satırda var");
        } else {
            // Only a number found once on each side reaches this point; the row then needs no Left
            // entry.
            result.moves.push_back({row, newRow.value(tc)});
            continue;
        }
        result.left.append({row, tc, nameOf(record), reason});
    }
    return result;
}

void apply(const Plan &plan, const TraineeTable &old, TraineeTable &newRows)
{
    // Only sets values and never clears them, so a new row keeps its own photo or tick when the
    // old row has none.
    for (const Move &move : plan.moves) {
        const TraineeTable::Record &from = old.record(move.from);
        if (!from.picture(Field::RESIM).isEmpty())
            newRows.setValue(move.to, Field::RESIM, from.picture(Field::RESIM));
        if (ticked(from))
            newRows.setValue(move.to, Field::SEC, true);
    }
}

QString leftList(const Plan &plan)
{
    QStringList lines;
    for (const Left &left : plan.left) {
        // The row number is shown counted from 1.
        lines.append(QStringLiteral("Satır %1: %2 %3 — %4")
                         .arg(left.row + 1)
                         .arg(left.tc.isEmpty() ? QStringLiteral("(T.C. yok)") : left.tc,
                              left.name.isEmpty() ? QStringLiteral("(isim yok)") : left.name, left.reason));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace TraineeCarryOver
