#pragma once

#include "PrintCheck.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

// "Baskı Öncesi Kontrol": the problems the check found, one per line (row, name, field, what is
// wrong), sortable by any column and copyable. "Devam Et" goes on to the preview, "Vazgeç" goes
// back with nothing printed.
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

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QList<PrintProblem> m_problems;
};
