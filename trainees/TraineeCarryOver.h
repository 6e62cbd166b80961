#pragma once

#include "TraineeTable.h"

#include <QList>
#include <QString>

#include <vector>

// What an operator's work on a class (photos and print ticks, which no file keeps) becomes when
// the class is imported again: each row's work moves to the new row with the same T.C. Kimlik
// No. A row whose number is empty, missing from the new rows or found more than once on either
// side carries nothing, and is named instead, so that no photo lands on the wrong trainee.
namespace TraineeCarryOver {

struct Move
{
    int from; // row of the old table
    int to; // row of the new table
};

// An old row holding a photo or a tick whose work does not move.
struct Left
{
    int row; // row of the old table
    QString tc;
    QString name;
    QString reason; // Turkish, for the operator
};

struct Plan
{
    int rowsWithWork = 0; // old rows holding a photo or a tick
    int photos = 0;
    int ticks = 0;
    std::vector<Move> moves;
    QList<Left> left;
};

// True when ROW holds what the operator added by hand: a photo or a tick.
bool holdsWork(const TraineeTable::Record &row);

// Matches the old rows holding work to the NEWROWS by T.C. Kimlik No (blanks around it ignored).
Plan plan(const TraineeTable &old, const TraineeTable &newRows);

// Copies the photo and the tick of each move's old row onto its new row.
void apply(const Plan &plan, const TraineeTable &old, TraineeTable &newRows);

// The rows that carry nothing, one line each: row number, T.C., name and why.
QString leftList(const Plan &plan);

} // namespace TraineeCarryOver
