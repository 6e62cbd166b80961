#pragma once

#include "AccountRow.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>

class TraineeTable;

// A table a template reads by name: fields by name, rows from first to last. Values are the
// stored ones (int, bool, QByteArray, QString, QDate) or a null QVariant.
class ReportDataset : public QObject
{
    Q_OBJECT

public:
    explicit ReportDataset(const QString &name, QObject *parent = nullptr);

    QString name() const { return objectName(); }
    virtual QStringList fieldNames() const = 0;
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, int field) const = 0;
    // True when the value was cut to its field's size when it was stored (a long name from a
    // workbook); what is printed then is not what the source said.
    virtual bool wasCut(int row, int field) const
    {
        Q_UNUSED(row);
        Q_UNUSED(field);
        return false;
    }

    // The field's index, without regard to case; -1 when the dataset has no such field.
    int fieldIndex(const QString &field) const;
};

// "frxDBDataset1": every field of the trainee table under its own name, in table order.
class TraineeDataset : public ReportDataset
{
    Q_OBJECT

public:
    explicit TraineeDataset(const TraineeTable *table, QObject *parent = nullptr);

    QStringList fieldNames() const override;
    int rowCount() const override;
    QVariant value(int row, int field) const override;
    bool wasCut(int row, int field) const override;

private:
    const TraineeTable *m_table;
};

// "frxDBDataset2": the logged-in centre's account row, only the account query's fields. With
// no row every field reads as empty text.
class AccountDataset : public ReportDataset
{
    Q_OBJECT

public:
    using Provider = std::function<AccountRow()>;

    explicit AccountDataset(QObject *parent = nullptr);

    // The row is read afresh each time a report is prepared.
    void setProvider(Provider provider) { m_provider = std::move(provider); }
    void setRow(const AccountRow &row);

    QStringList fieldNames() const override;
    int rowCount() const override { return 1; }
    QVariant value(int row, int field) const override;

private:
    Provider m_provider;
};

using ReportDatasets = QList<const ReportDataset *>;
