#pragma once

#include "ReportDataset.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

// Where expressions read their fields: the datasets a report is prepared over, each at its
// current row (the first row unless a band moves it).
class DataContext
{
public:
    explicit DataContext(ReportDatasets datasets)
        : m_datasets(std::move(datasets))
    { }

    // By name, without regard to case; null when there is none.
    const ReportDataset *find(const QString &name) const;
    int row(const ReportDataset *dataset) const { return m_rows.value(dataset, 0); }
    void setRow(const ReportDataset *dataset, int row) { m_rows.insert(dataset, row); }

private:
    ReportDatasets m_datasets;
    QHash<const ReportDataset *, int> m_rows;
};

// One compiled expression of the template language (see docs/templates.md): field references,
// string and number literals, FormatDateTime, comparison, and/or/not, + to join texts.
class Expression
{
public:
    struct Node;

    // How deep brackets, "not" and function arguments may nest. Templates need a handful of
    // levels; the limit keeps parsing and evaluating within a small, fixed stack.
    static constexpr int maximumNesting = 64;

    // Parses SOURCE and binds its field references to the context's datasets. Throws
    // OrvaError for a syntax error, an unknown function, dataset or field, a number that is none,
    // or nesting deeper than maximumNesting.
    static Expression compile(const QString &source, const DataContext &context);

    QVariant evaluate(const DataContext &context) const;
    // The value as a filter sees it: true, 'True' (any case) or a number other than 0.
    bool isTrue(const DataContext &context) const;

    // The field of a bare field reference, for pictures bound to a blob field.
    const ReportDataset *fieldDataset() const;
    int fieldIndex() const;

    // Every field the expression reads, as "dataset.FIELD" in the datasets' own spelling, each
    // once, in order of appearance.
    QStringList fields() const;

private:
    std::shared_ptr<const Node> m_root;
};

// A text with expressions in square brackets, e.g. "Belge No : [frxDBDataset1."SERTIFIKANO"]".
class BracketText
{
public:
    static BracketText compile(const QString &text, const DataContext &context);
    QString evaluate(const DataContext &context, const QString &dateFormat = {}) const;
    bool hasExpressions() const;
    // Every field its expressions read, as Expression::fields gives them.
    QStringList fields() const;

private:
    struct Part
    {
        QString literal;
        std::shared_ptr<Expression> expression;
    };
    std::vector<Part> m_parts;
};

// Delphi's FormatDateTime specifiers: d dd ddd dddd, m mm mmm mmmm (minutes right after an
// hour), yy yyyy, h hh, n nn, s ss, z zzz, quoted literals. '/' and ':' print as themselves:
// nothing follows the system's date settings. Month and day names are Turkish.
QString formatDateTime(const QString &format, const QDateTime &value);

// How a value prints: dates with DATEFORMAT (dd.mm.yyyy when empty), booleans as True/False,
// pictures and nulls as nothing.
QString displayText(const QVariant &value, const QString &dateFormat = {});
