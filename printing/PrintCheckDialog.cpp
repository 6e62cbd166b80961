/*
 * Lists the problems found by the check before printing, one table line each, and ends as accepted
 * ("Devam Et") or rejected ("Vazgeç"), which the caller reads from exec(). Each line's trainee row
 * is kept in the UserRole data of its number cell, so a double-click still finds the right trainee
 * after the operator re-sorts by any column. Copying, by button or by the copy shortcut, reads the
 * cells back in the order shown and formats them through PrintCheck::toText, so the clipboard
 * holds what the table displays.
 */
#include "PrintCheckDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Sorts by the number, not by its text: row 10 after row 9; problems of every document first.
class NumberItem : public QTableWidgetItem
{
public:
    explicit NumberItem(const QString &text)
        : QTableWidgetItem(text)
    { }

    // Two numbers compare as numbers, so "9" comes before "10". A number against a text that does
    // not parse (an empty text fails) puts the unparsed one first. Two unparsed texts compare as
    // text.
    bool operator<(const QTableWidgetItem &other) const override
    {
        bool ok = false;
        bool otherOk = false;
        const qlonglong mine = text().toLongLong(&ok);
        const qlonglong theirs = other.text().toLongLong(&otherOk);
        if (ok && otherOk)
            return mine < theirs;
        // Exactly one side parsed: the result is true when this side is the unparsed one. For
        // example, "" against "3" gives true, so the line for every document heads an ascending
        // sort.
        if (ok != otherOk)
            return !ok; // an empty number (every document) sorts first
        return text() < other.text();
    }
};

} // namespace

PrintCheckDialog::PrintCheckDialog(const QList<PrintProblem> &problems, QWidget *parent)
    : QDialog(parent)
    , summaryLabel(new QLabel(this))
    , problemTable(new QTableWidget(int(problems.size()), 4, this))
    , copyButton(new QPushButton(QStringLiteral("Kopyala"), this))
    , continueButton(new QPushButton(QStringLiteral("Devam Et"), this))
    , cancelButton(new QPushButton(QStringLiteral("Vazgeç"), this))
    , m_problems(problems)
{
    setObjectName(QStringLiteral("PrintCheckDialog"));
    setWindowTitle(QStringLiteral("Baskı Öncesi Kontrol"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(1040, 420);

    // Counts distinct trainees, not problems. A row below zero is a problem of every document and
    // is left out, so three problems on row 5 plus one with row -1 read as 4 problems in 1
    // trainee.
    QSet<int> trainees;
    for (const PrintProblem &problem : problems) {
        if (problem.row >= 0)
            trainees.insert(problem.row);
    }
    summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    summaryLabel->setWordWrap(true);
    summaryLabel->setText(
        QStringLiteral("Yazdırmadan önce %1 sorun bulundu (%2 kursiyerde). Düzeltmek için Vazgeç'e basın; "
                       "böyle yazdırmak için Devam Et'e. Bir soruna çift tıklayınca kursiyerin satırı tabloda "
                       "seçilir.")
            .arg(problems.size())
            .arg(trainees.size()));

    problemTable->setObjectName(QStringLiteral("problemTable"));
    problemTable->setHorizontalHeaderLabels(
        {QStringLiteral("Sıra"), QStringLiteral("Ad Soyad"), QStringLiteral("Alan"), QStringLiteral("Sorun")});
    problemTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    problemTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    problemTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    problemTable->verticalHeader()->setVisible(false);
    problemTable->setWordWrap(true);
    // Cells are filled while sorting is still off; with sorting on, each setItem could re-sort the
    // table and move a half-filled line to another index.
    for (int row = 0; row < problems.size(); ++row) {
        const PrintProblem &problem = problems.at(row);
        auto *number = new NumberItem(problem.number);
        number->setData(Qt::UserRole, problem.row); // follows the line through any sorting
        problemTable->setItem(row, 0, number);
        problemTable->setItem(row, 1, new QTableWidgetItem(problem.name));
        problemTable->setItem(row, 2, new QTableWidgetItem(problem.field));
        auto *message = new QTableWidgetItem(problem.message);
        message->setToolTip(problem.message); // the whole text, where the column cuts it
        problemTable->setItem(row, 3, message);
    }
    // Listed in the check's order (every document first, then the trainees as they print) until
    // the operator sorts by a column.
    problemTable->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    problemTable->setSortingEnabled(true);
    problemTable->horizontalHeader()->setSortIndicatorShown(true);
    problemTable->horizontalHeader()->setStretchLastSection(true);
    problemTable->resizeColumnsToContents();
    // The problem column keeps at least 360 pixels even when every message is short.
    problemTable->setColumnWidth(3, std::max(problemTable->columnWidth(3), 360));
    problemTable->resizeRowsToContents();

    copyButton->setObjectName(QStringLiteral("copyButton"));
    copyButton->setToolTip(QStringLiteral("Seçili satırları (seçim yoksa hepsini) panoya kopyalar."));
    continueButton->setObjectName(QStringLiteral("continueButton"));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Going back is the safe answer: Enter and Escape both take it.
    cancelButton->setDefault(true);
    // Without this, a button holding focus would take Enter in place of Vazgeç.
    continueButton->setAutoDefault(false);
    copyButton->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(copyButton);
    buttons->addStretch(1);
    buttons->addWidget(continueButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(summaryLabel);
    layout->addWidget(problemTable, 1);
    layout->addLayout(buttons);

    // The signal's first argument is the line as shown now, which after sorting need not match the
    // index in problems; choose reads the trainee row from that line's cell.
    connect(problemTable, &QTableWidget::cellDoubleClicked, this, [this](int line) { choose(line); });
    connect(copyButton, &QPushButton::clicked, this, &PrintCheckDialog::copySelection);
    connect(continueButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    cancelButton->setFocus();
}

QString PrintCheckDialog::selectedText() const
{
    // selectedRows lists only fully selected lines, and row selection makes every selected line
    // full; with none selected, every line is copied.
    QList<int> rows;
    for (const QModelIndex &index : problemTable->selectionModel()->selectedRows())
        rows.append(index.row());
    if (rows.isEmpty()) {
        for (int row = 0; row < problemTable->rowCount(); ++row)
            rows.append(row);
    }
    // Line indices follow the shown order, so sorting them puts the copy in reading order whatever
    // order the selection was made in.
    std::sort(rows.begin(), rows.end());
    // In the order shown, so a sorted list copies as it reads.
    QList<PrintProblem> shown;
    for (int row : rows) {
        const auto cell = [this, row](int column) { return problemTable->item(row, column)->text(); };
        shown.append({PrintProblem::Kind::TextOverflow, row, cell(0), cell(1), cell(2), cell(3)});
    }
    return PrintCheck::toText(shown);
}

void PrintCheckDialog::copySelection()
{
    QApplication::clipboard()->setText(selectedText());
}

void PrintCheckDialog::choose(int line)
{
    // A line with no number cell, or with a negative row (a problem of every document), emits
    // nothing.
    const QTableWidgetItem *number = problemTable->item(line, 0);
    const int row = number ? number->data(Qt::UserRole).toInt() : -1;
    if (row >= 0)
        Q_EMIT traineeChosen(row);
}

void PrintCheckDialog::keyPressEvent(QKeyEvent *event)
{
    // The copy shortcut reaching the dialog copies as the button does and is accepted so it goes
    // no further; every other key keeps QDialog's handling, such as Escape rejecting.
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
