#pragma once

#include "TraineeTable.h"

#include <QWidget>

#include <array>

class QTableView;
class TraineeGridModel;

// The trainee grid cxGrid1 with its one table view cxGrid1DBTableView1 over the trainee
// table. The operator may tick SEC and edit EK1 to EK4; every other column is read-only.
// A double-click on a data cell makes that row current and asks for the photo step. The
// view's context menu, and Ctrl+A, Ctrl+Shift+A, Ctrl+I and Ctrl+R, tick every row, none, turn
// every tick over, or tick exactly the rows that have a photo.
class TraineeGrid : public QWidget
{
    Q_OBJECT

public:
    struct Column
    {
        const char *name; // cxGrid1DBTableView1 plus the field name
        TraineeTable::Field field; // its caption is TraineeTable::caption(field)
        int width; // pixels
        bool editable;
        bool visible;
    };
    static const std::array<Column, TraineeTable::FieldCount> &columns();
    // The view column of a column name such as "cxGrid1DBTableView1TC"; -1 for none.
    static int columnIndex(const QString &columnName);
    static QString emptyText();

    static constexpr int rowHeight = 25;
    static constexpr int headerHeight = 30;

    explicit TraineeGrid(TraineeTable *table, QWidget *parent = nullptr);

    TraineeTable *table() const { return m_table; }
    QTableView *view() const { return m_view; }
    // True while the data area shows the empty-view text instead of rows.
    bool showsEmptyText() const;

Q_SIGNALS:
    void photoRequested(int row);

private:
    void followCurrentRow(int row);
    void applyCurrentRow();

    TraineeTable *m_table;
    TraineeGridModel *m_model;
    QTableView *m_view;
    bool m_followPending = false;
};
