#pragma once

#include "PrintCheck.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

// "Baskı Öncesi Kontrol": the problems the check found, one per line (row, name, field, what is
// wrong), sortable by any column and copyable. "Devam Et" goes on to the preview, "Vazgeç" goes
// back with nothing printed. A double-click on a trainee's problem asks for that trainee's row
// to be shown in the grid.
class PrintCheckDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PrintCheckDialog(const QList<PrintProblem> &problems, QWidget *parent = nullptr);

    // The selected lines (all of them when none is selected) as tab-separated text, as the
    // clipboard receives them.
    QString selectedText() const;
    void copySelection();

    QLabel *summaryLabel;
    QTableWidget *problemTable;
    QPushButton *copyButton;
    QPushButton *continueButton;
    QPushButton *cancelButton;

Q_SIGNALS:
    // The trainee table's row of the problem the operator double-clicked.
    void traineeChosen(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void choose(int line);

    QList<PrintProblem> m_problems;
};
