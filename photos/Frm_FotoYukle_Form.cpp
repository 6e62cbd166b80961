/*
 * The summary window of a folder import. It shows a table of matched photos with one tick each, a
 * list of problem files, and a list of trainees who will be left without a photo. It owns the plan
 * and summary moved into it, and the ticks are the only state the operator changes.
 * Double-clicking a row reopens the picture in the crop dialog and replaces that entry's photo.
 * Save writes each ticked entry's JPEG into the table's RESIM column and closes the window.
 * FotoYukle_Form points to the live window.
 */
#include "Frm_FotoYukle_Form.h"

#include "Fonts.h"
#include "FormControls.h"
#include "Frm_Resim_Form.h"
#include "MessageBoxes.h"
#include "PictureFile.h"
#include "TraineeTable.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

// Set by the constructor, and cleared by the destructor only while it still points to the window
// being destroyed.
TFotoYukle_Form *FotoYukle_Form = nullptr;

namespace {

const QColor noteBackground(255, 243, 205);

// Enabled and selectable but not editable. fillMatch() adds the checkable flag only to the tick
// cell.
QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

QGroupBox *titled(const QString &title, QWidget *content)
{
    auto *box = new QGroupBox(title);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(content);
    return box;
}

} // namespace

TFotoYukle_Form::TFotoYukle_Form(TraineeTable *table, FolderImport::Plan plan, FolderImport::Summary summary,
                                 QWidget *parent)
    : QDialog(parent)
    , Label1(new QLabel(this))
    , matchList(new QTableWidget(this))
    , problemList(new QTableWidget(this))
    , withoutPhotoList(new QListWidget(this))
    , tickAllButton(FormControls::button("tickAllButton", QStringLiteral("Tümünü İşaretle"), {}, this))
    , tickNoneButton(FormControls::button("tickNoneButton", QStringLiteral("Hiçbirini İşaretleme"), {}, this))
    , saveButton(FormControls::button("saveButton", QStringLiteral("Kaydet"), {}, this, 0, true))
    , cancelButton(FormControls::button("cancelButton", QStringLiteral("Vazgeç"), {}, this))
    , m_table(table)
    , m_plan(std::move(plan))
    , m_summary(std::move(summary))
{
    FotoYukle_Form = this;
    setObjectName(QStringLiteral("FotoYukle_Form"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption());
    setFont(Fonts::designFont(QStringLiteral("Tahoma"), 8));
    resize(1000, 720);

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);

    matchList->setObjectName(QStringLiteral("matchList"));
    // Column indices come from the form's column constants, with NotesColumn the last one.
    matchList->setColumnCount(NotesColumn + 1);
    matchList->setHorizontalHeaderLabels({QStringLiteral("Kaydet"), QStringLiteral("SIRA"),
                                          QStringLiteral("İSİM SOYİSİM"), QStringLiteral("T.C. KİMLİK NO"),
                                          QStringLiteral("Çerçeve"), QStringLiteral("Dosya"), QStringLiteral("Eşleşme"),
                                          QStringLiteral("Notlar")});
    matchList->setSelectionBehavior(QAbstractItemView::SelectRows);
    matchList->setSelectionMode(QAbstractItemView::SingleSelection);
    matchList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    matchList->setWordWrap(true);
    matchList->setIconSize(FolderPhotos::thumbnailSize);
    matchList->verticalHeader()->hide();
    matchList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is the thumbnail's 95 px plus 8, which is 103 px, so every thumbnail fits.
    matchList->verticalHeader()->setDefaultSectionSize(FolderPhotos::thumbnailSize.height() + 8);
    matchList->horizontalHeader()->setStretchLastSection(true);
    matchList->horizontalHeader()->setFont(Fonts::designFont(QStringLiteral("Tahoma"), 8, true));
    // These widths run up to ByColumn; the notes column stretches as the last section. The frame
    // column is 75 + 14 = 89 px wide.
    const int widths[] = {52, 40, 170, 100, FolderPhotos::thumbnailSize.width() + 14, 190, 110};
    for (int column = 0; column <= ByColumn; ++column)
        matchList->setColumnWidth(column, widths[column]);
    // Entry i is shown on table row i. Nothing sorts the table, and setTicked(), adjust() and
    // saveClick() all rely on that order.
    matchList->setRowCount(int(m_summary.entries.size()));
    for (int entry = 0; entry < m_summary.entries.size(); ++entry)
        fillMatch(entry);

    problemList->setObjectName(QStringLiteral("problemList"));
    problemList->setColumnCount(2);
    problemList->setHorizontalHeaderLabels({QStringLiteral("Dosya"), QStringLiteral("Neden")});
    problemList->verticalHeader()->hide();
    problemList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    problemList->setSelectionBehavior(QAbstractItemView::SelectRows);
    problemList->setWordWrap(true);
    problemList->horizontalHeader()->setStretchLastSection(true);
    problemList->setColumnWidth(0, 190);
    problemList->setRowCount(int(m_summary.problems.size()));
    for (int row = 0; row < m_summary.problems.size(); ++row) {
        const FolderImport::ProblemFile &problem = m_summary.problems[row];
        problemList->setItem(row, 0, readOnlyItem(QFileInfo(problem.file).fileName()));
        problemList->item(row, 0)->setToolTip(QDir::toNativeSeparators(problem.file));
        problemList->setItem(row, 1, readOnlyItem(problem.text));
        problemList->item(row, 1)->setToolTip(problem.text);
    }
    // A reason wraps only when the column is narrow; the rows follow the column's width.
    problemList->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Room for several files at once, not one row under the header.
    problemList->setMinimumHeight(problemList->horizontalHeader()->sizeHint().height()
                                  + visibleProblemRows * problemList->verticalHeader()->defaultSectionSize()
                                  + problemList->horizontalScrollBar()->sizeHint().height()
                                  + 2 * problemList->frameWidth());

    withoutPhotoList->setObjectName(QStringLiteral("withoutPhotoList"));
    withoutPhotoList->setSpacing(2);
    // Giving this list the same height keeps the two side-by-side lists level.
    withoutPhotoList->setMinimumHeight(problemList->minimumHeight());
    // Trainees who already have a stored photo are skipped, so this count can be lower than
    // withoutPhoto's size.
    for (int row : m_summary.withoutPhoto) {
        const FolderImport::Trainee *trainee = m_plan.trainee(row);
        // A trainee who keeps the photo stored earlier is not left without one.
        if (trainee && !trainee->hasPhoto)
            withoutPhotoList->addItem(FolderImport::describe(*trainee));
    }

    auto *lists = new QHBoxLayout;
    // The problem list and the trainee list share the width in a 3 : 2 ratio.
    lists->addWidget(
        titled(QStringLiteral("Eşleşmeyen ya da birden çok kursiyere uyan dosyalar (%1)").arg(problemList->rowCount()),
               problemList),
        3);
    lists->addWidget(
        titled(QStringLiteral("Fotoğrafsız kalacak kursiyerler (%1)").arg(withoutPhotoList->count()), withoutPhotoList),
        2);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(tickAllButton);
    buttons->addWidget(tickNoneButton);
    buttons->addStretch(1);
    buttons->addWidget(saveButton);
    buttons->addWidget(cancelButton);
    for (QPushButton *button : {tickAllButton, tickNoneButton, saveButton, cancelButton})
        button->setMinimumSize(120, 30);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(
        titled(QStringLiteral("Eşleşen fotoğraflar (%1) — çerçeveyi değiştirmek için satıra çift tıklayın")
                   .arg(m_summary.entries.size()),
               matchList),
        3);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);

    // m_filling is true while the code itself sets items or check states. That lets only the
    // operator's clicks reach setTicked(), whose own setCheckState() calls would otherwise come
    // back here.
    connect(matchList, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_filling && item->column() == TickColumn)
            setTicked(item->row(), item->checkState() == Qt::Checked);
    });
    connect(matchList, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { MessageBoxes::runCommand(this, [this, row] { adjust(row); }); });
    connect(tickAllButton, &QPushButton::clicked, this, [this] {
        for (int entry = 0; entry < m_summary.entries.size(); ++entry) {
            // Of several files for one trainee none is chosen for the operator.
            if (m_summary.entries[entry].rivals == 0)
                setTicked(entry, true);
        }
    });
    connect(tickNoneButton, &QPushButton::clicked, this, [this] {
        for (int entry = 0; entry < m_summary.entries.size(); ++entry)
            setTicked(entry, false);
    });
    connect(saveButton, &QPushButton::clicked, this,
            [this] { MessageBoxes::runCommand(this, [this] { saveClick(); }); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    updateCounts();
    // Centres the window on the parent.
    if (parent)
        move(parent->geometry().center() - rect().center());
}

TFotoYukle_Form::~TFotoYukle_Form()
{
    if (FotoYukle_Form == this)
        FotoYukle_Form = nullptr;
}

QString TFotoYukle_Form::caption()
{
    return QStringLiteral("Fotoğrafları Yükle");
}

// The notes come in this order: the stored-photo warning, then the count of rival files, then the
// photo's own notes. With rivals = 2 the text names 3 files, because the entry's own file is
// counted too.
QStringList TFotoYukle_Form::notesOf(const FolderImport::Entry &entry) const
{
    QStringList notes;
    const FolderImport::Trainee *trainee = m_plan.trainee(entry.row);
    if (trainee && trainee->hasPhoto)
        notes << QStringLiteral("Kayıtlı bir fotoğrafı var; işaretlerseniz yenisiyle değiştirilir.");
    if (entry.rivals > 0)
        notes << QStringLiteral("Bu kursiyere %1 dosya uyuyor; kaydedilecek olanı işaretleyin.").arg(entry.rivals + 1);
    for (FolderPhotos::Note note : entry.photo.notes)
        notes << FolderPhotos::text(note, entry.photo);
    return notes;
}

// Rebuilds every cell of one row. When the row already has a tick cell, as it does after adjust(),
// that tick state is kept.
void TFotoYukle_Form::fillMatch(int entry)
{
    const FolderImport::Entry &match = m_summary.entries[entry];
    const FolderImport::Trainee *trainee = m_plan.trainee(match.row);
    // setItem() fires itemChanged, so m_filling must be set before the first item is placed.
    m_filling = true;
    auto *tick = new QTableWidgetItem;
    tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // The first tick is set only when no other file fits the trainee, the trainee has no stored
    // photo, and no face was found missing. So a trainee who already has a photo starts unticked.
    const bool ticked = matchList->item(entry, TickColumn)
        ? matchList->item(entry, TickColumn)->checkState() == Qt::Checked
        : match.rivals == 0 && !(trainee && trainee->hasPhoto)
            && !match.photo.notes.contains(FolderPhotos::Note::NoFace);
    tick->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    matchList->setItem(entry, TickColumn, tick);
    matchList->setItem(entry, SiraColumn, readOnlyItem(trainee ? trainee->sira : QString()));
    matchList->setItem(entry, NameColumn, readOnlyItem(trainee ? trainee->name : QString()));
    matchList->setItem(entry, IdentityColumn, readOnlyItem(trainee ? trainee->identity : QString()));
    auto *frame = readOnlyItem(QString());
    frame->setData(Qt::DecorationRole, QPixmap::fromImage(match.photo.thumbnail));
    frame->setToolTip(
        QStringLiteral("%1 × %2 piksel").arg(match.photo.photoSize.width()).arg(match.photo.photoSize.height()));
    matchList->setItem(entry, FrameColumn, frame);
    auto *file = readOnlyItem(QFileInfo(match.photo.file).fileName());
    file->setToolTip(QDir::toNativeSeparators(match.photo.file));
    matchList->setItem(entry, FileColumn, file);
    matchList->setItem(entry, ByColumn, readOnlyItem(FolderImport::text(match.by)));
    const QStringList notes = notesOf(match);
    auto *notesItem = readOnlyItem(notes.join(u'\n'));
    notesItem->setToolTip(notes.join(u'\n'));
    if (!notes.isEmpty())
        notesItem->setBackground(noteBackground);
    matchList->setItem(entry, NotesColumn, notesItem);
    m_filling = false;
}

bool TFotoYukle_Form::isTicked(int entry) const
{
    const QTableWidgetItem *item = matchList->item(entry, TickColumn);
    return item && item->checkState() == Qt::Checked;
}

// An index out of range is ignored. Ticking an entry unticks every other entry for the same
// trainee row, so only one photo per trainee is marked to be saved.
void TFotoYukle_Form::setTicked(int entry, bool ticked)
{
    if (entry < 0 || entry >= m_summary.entries.size())
        return;
    m_filling = true;
    matchList->item(entry, TickColumn)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    if (ticked) {
        const int row = m_summary.entries[entry].row;
        for (int other = 0; other < m_summary.entries.size(); ++other) {
            if (other != entry && m_summary.entries[other].row == row)
                matchList->item(other, TickColumn)->setCheckState(Qt::Unchecked);
        }
    }
    m_filling = false;
    updateCounts();
}

void TFotoYukle_Form::updateCounts()
{
    int ticked = 0;
    for (int entry = 0; entry < m_summary.entries.size(); ++entry)
        ticked += isTicked(entry) ? 1 : 0;
    // The label is rich text, so the folder path is HTML-escaped. The picture count adds
    // unsupported files to readable ones, and the problem and trainee counts are taken from the
    // lists as shown.
    Label1->setText(QStringLiteral("<b>Klasör:</b> %1<br>%2 resim dosyası; %3 eşleşme, %4 sorunlu dosya, %5 kursiyer "
                                   "fotoğrafsız. <b>%6 fotoğraf kaydedilecek.</b>")
                        .arg(QDir::toNativeSeparators(m_plan.folder).toHtmlEscaped())
                        .arg(m_plan.listing.pictures.size() + m_plan.listing.unsupported.size())
                        .arg(m_summary.entries.size())
                        .arg(problemList->rowCount())
                        .arg(withoutPhotoList->count())
                        .arg(ticked));
    saveButton->setText(QStringLiteral("Kaydet (%1)").arg(ticked));
}

// Reloads the full picture from its file and opens the crop dialog at the entry's current frame.
void TFotoYukle_Form::adjust(int entry)
{
    if (entry < 0 || entry >= m_summary.entries.size())
        return;
    const QString file = m_summary.entries[entry].photo.file;
    const QImage picture = PictureFile::load(file);
    auto *dialog = new TResim_Form(m_table, this);
    dialog->setPicture(picture, m_summary.entries[entry].photo.frame);
    // When the crop dialog saves, the entry's photo is replaced, its row is refilled and the entry
    // is ticked, which unticks any rival files for the same trainee. The captured index stays
    // valid because this window never adds or removes entries.
    dialog->setSaveTarget([this, entry](const QImage &photo, const QByteArray &jpeg) {
        FolderPhotos::replaceCrop(m_summary.entries[entry].photo, photo, jpeg);
        fillMatch(entry);
        setTicked(entry, true);
    });
    dialog->exec();
}

QString TFotoYukle_Form::storedMessage(int stored, int replaced)
{
    // With nothing stored there is a single message saying no row was ticked. The replaced count
    // is added only when it is above zero.
    if (stored == 0)
        return QStringLiteral("Hiçbir fotoğraf kaydedilmedi: kaydedilecek satır işaretlenmemişti.");
    QString text = QStringLiteral("%1 fotoğraf kursiyer satırlarına kaydedildi.").arg(stored);
    if (replaced > 0)
        text += QStringLiteral("\n%1 kursiyerin önceki fotoğrafı yenisiyle değiştirildi.").arg(replaced);
    return text;
}

void TFotoYukle_Form::saveClick()
{
    int stored = 0;
    int replaced = 0;
    for (int entry = 0; entry < m_summary.entries.size(); ++entry) {
        if (!isTicked(entry))
            continue;
        const int row = m_summary.entries[entry].row;
        const FolderImport::Trainee *trainee = m_plan.trainee(row);
        m_table->setValue(row, TraineeTable::RESIM, m_summary.entries[entry].photo.jpeg);
        ++stored;
        // A replacement is counted from hasPhoto as it was when the plan was made.
        replaced += trainee && trainee->hasPhoto ? 1 : 0;
    }
    MessageBoxes::information(this, storedMessage(stored, replaced));
    // accept() closes the window, and WA_DeleteOnClose then deletes it.
    accept();
}
