#pragma once

#include "FolderImport.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class TraineeTable;

// The summary of a folder of photos, before anything is stored: each match with its proposed
// frame as a thumbnail and the notes on it, the files that fit nobody or more than one
// trainee, and the trainees left without a photo. The operator unticks what should not be
// stored, adjusts a frame in the crop dialog by double-clicking its match, and saves: the
// ticked photos go into their rows, and a message says how many. A row that has a photo is
// replaced only when ticked, and starts unticked, as does a picture in which no face was found. Created for each folder, shown modally, destroyed when it closes.
class TFotoYukle_Form : public QDialog
{
    Q_OBJECT

public:
    // Columns of the match list.
    enum Column { TickColumn, SiraColumn, NameColumn, IdentityColumn, FrameColumn, FileColumn, ByColumn, NotesColumn };

    TFotoYukle_Form(TraineeTable *table, FolderImport::Plan plan, FolderImport::Summary summary,
                    QWidget *parent = nullptr);
    ~TFotoYukle_Form() override;

    static QString caption();
    // What save says once it has stored STORED photos, REPLACED of them over an earlier one.
    static QString storedMessage(int stored, int replaced);
    // How many files the list of problem files shows without scrolling.
    static constexpr int visibleProblemRows = 5;

    QLabel *const Label1; // the folder and the counts
    QTableWidget *const matchList;
    QTableWidget *const problemList;
    QListWidget *const withoutPhotoList;
    QPushButton *const tickAllButton;
    QPushButton *const tickNoneButton;
    QPushButton *const saveButton;
    QPushButton *const cancelButton;

    const QList<FolderImport::Entry> &entries() const { return m_summary.entries; }
    bool isTicked(int entry) const;
    // Ticks or unticks one match; ticking one of several files of a trainee unticks the others.
    void setTicked(int entry, bool ticked);

    // Opens the crop dialog on a match's picture with its frame; saving there replaces the
    // match's photo, which is then ticked. Nothing reaches the trainee table until save.
    void adjust(int entry);
    // Stores the ticked photos into their rows, says how many, then closes.
    void saveClick();

private:
    void fillMatch(int entry);
    void updateCounts();
    QStringList notesOf(const FolderImport::Entry &entry) const;

    TraineeTable *m_table;
    FolderImport::Plan m_plan;
    FolderImport::Summary m_summary;
    bool m_filling = false;
};

// The open summary; null when none is open.
extern TFotoYukle_Form *FotoYukle_Form;
