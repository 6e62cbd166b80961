/*
 * Implements the datasets a template reads by name. The base class finds a field's index by
 * comparing names without regard to case. The trainee dataset passes rows, values and cut flags
 * through to a TraineeTable it only points at. The account dataset always has one row, and its
 * values come from a provider function that is called again on every read.
 */
#include "ReportDataset.h"

#include "TraineeTable.h"

ReportDataset::ReportDataset(const QString &name, QObject *parent)
    : QObject(parent)
{
    setObjectName(name);
}

int ReportDataset::fieldIndex(const QString &field) const
{
    const QStringList names = fieldNames();
    for (int i = 0; i < names.size(); ++i) {
        // The field list is rebuilt on every call, and the first match wins. If two names differ
        // only in case, the earlier one is always returned.
        if (names.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

TraineeDataset::TraineeDataset(const TraineeTable *table, QObject *parent)
    : ReportDataset(QStringLiteral("frxDBDataset1"), parent)
    , m_table(table)
{ }

QStringList TraineeDataset::fieldNames() const
{
    QStringList names;
    for (const TraineeTable::FieldInfo &info : TraineeTable::fields())
        names.append(QLatin1String(info.name));
    return names;
}

int TraineeDataset::rowCount() const
{
    return m_table->rowCount();
}

QVariant TraineeDataset::value(int row, int field) const
{
    return m_table->value(row, TraineeTable::Field(field));
}

bool TraineeDataset::wasCut(int row, int field) const
{
    // Indexes outside the table or the field range read as not cut, instead of being passed on to
    // the table.
    if (row < 0 || row >= m_table->rowCount() || field < 0 || field >= TraineeTable::FieldCount)
        return false;
    return m_table->wasCut(row, TraineeTable::Field(field));
}

AccountDataset::AccountDataset(QObject *parent)
    : ReportDataset(QStringLiteral("frxDBDataset2"), parent)
{ }

void AccountDataset::setRow(const AccountRow &row)
{
    // The row is captured by copy. This replaces any provider set earlier, and a later setProvider
    // replaces it in turn.
    m_provider = [row] { return row; };
}

QStringList AccountDataset::fieldNames() const
{
    return AccountRow::fieldNames();
}

QVariant AccountDataset::value(int, int field) const
{
    // Without a provider, a default AccountRow is read. The row argument is ignored because the
    // dataset has only one row.
    const AccountRow row = m_provider ? m_provider() : AccountRow();
    return row.value(AccountRow::fieldNames().at(field));
}
