#pragma once

#include "ReportTemplate.h"

#include <QWidget>

#include <array>
#include <optional>

class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QStatusBar;
class QToolButton;
class PictureFileDialog;
class AccountDatabase;
class AccountDataSource;
class AccountDataset;
class AccountQuery;
class ReportDataset;
class TraineeDataset;
class TraineeGrid;
class TraineeTable;

// The main window. It lives for the whole process and owns what more than one dialog uses;
// dialogs reach it through Ana_Form.
class TAna_Form : public QWidget
{
    Q_OBJECT

public:
    explicit TAna_Form(QWidget *parent = nullptr);
    ~TAna_Form() override;

    static QString caption();

    // The centre's account: the connection ADOConnection1 with the account query ADOQuery1
    // and its read-only link DataSource2. Opened while the window is created; an error there
    // ends the construction with an OrvaError.
    AccountDatabase *const account;
    AccountQuery *const ADOQuery1;
    AccountDataSource *const DataSource2;

    // The trainee table and its grid.
    TraineeTable *const FDMemTable1;
    TraineeGrid *const cxGrid1;

    QFrame *const Panel1;
    QFrame *const Panel2;
    QFrame *const Panel3;
    // Full path of the workbook of the most recent import; read-only for the operator.
    QLineEdit *const Edit1;
    QLabel *const Label1;
    QLabel *const Label2;
    // The centre's name and responsible manager, blank while the account query is closed or empty.
    QLabel *const Label3; // "Eğt. Merkezi :"
    QLabel *const Label4; // "Mesul Müdür :"
    QLabel *const cxDBLabel1; // KURS_ADI
    QLabel *const cxDBLabel2; // MESUL_MUDUR
    QToolButton *const JvBitBtn1; // Ayarlar
    QToolButton *const JvBitBtn2; // Aktar
    QToolButton *const JvBitBtn8; // Fotoğrafları Yükle
    QToolButton *const JvBitBtn7; // Sertifika Yaz
    QToolButton *const JvBitBtn4; // Bilgi
    QToolButton *const JvBitBtn5; // Kapat
    // The import's file dialog: one object, set up again before each showing.
    QFileDialog *const OpenDialog1;

    // Ayarlar: the settings dialog, modal.
    void JvBitBtn1Click();
    // Aktar: asks for a workbook and imports its trainees.
    void JvBitBtn2Click();
    // The report datasets templates read: "frxDBDataset1" over the trainee table and
    // "frxDBDataset2" over the centre's account row, which its owner hands over with
    // frxDBDataset2->setProvider() or setRow().
    TraineeDataset *const frxDBDataset1;
    AccountDataset *const frxDBDataset2;
    QList<const ReportDataset *> reportDatasets() const;

    // Fotoğrafları Yükle: asks for a folder of photos, matches its pictures to the trainee rows,
    // frames each around its face and shows the summary, from which the chosen photos are stored.
    void JvBitBtn8Click();
    // The folder dialog of "Fotoğrafları Yükle"; it keeps the folder chosen last.
    QFileDialog *const OpenDialog2;

    // Sertifika Yaz: the certificate form chooser, modal.
    void JvBitBtn7Click();

    // The four standard layouts as designs: identity cards, the first-aider certificate, the
    // refresher certificate and the AED certificate. Nothing prints them from here; printing
    // goes through the chooser's files. Each is read from its file in the program folder when
    // first asked for (empty when the file is missing).
    const ReportTemplate &frxReport1() const { return standardDesign(0); }
    const ReportTemplate &frxReport2() const { return standardDesign(1); }
    const ReportTemplate &frxReport3() const { return standardDesign(2); }
    const ReportTemplate &frxReport4() const { return standardDesign(3); }

    // Kapat: asks before ending the program, and once more when the class holds photos or ticks.
    void JvBitBtn5Click();

    // Whether the program may end now: true at once when the trainee table holds no photo and
    // no tick; otherwise the operator is told what would be lost and answers. Every way out asks
    // it: "Kapat", the frame's close box and the update from the About dialog.
    bool confirmEnding();

    // The line under the grid: how many trainees, ticked and with a photo, kept current as the
    // table changes; a temporary message stands at its left for a few seconds.
    QStatusBar *const statusLine;
    QLabel *const traineeCounts;

    // What the About dialog lists: the column mapping, the account database (or the connection
    // file) and the folders of the templates this run reads and writes.
    QList<QPair<QString, QString>> filesInUse() const;

    // The picture dialog of the photo step, with a preview of the picture under the cursor.
    PictureFileDialog *const OpenPictureDialog1;
    // A double-click on a grid row: asks for a picture and opens the crop dialog, its
    // selection proposed around the face, which stores the cropped photo in that row. A file
    // that is not a readable picture is named in an error box and no crop dialog opens.
    void cxGrid1DBTableView1CellDblClick();

public Q_SLOTS:
    void showStatusMessage(const QString &message);

protected:
    // The frame's close box ends the program; a class with photos or ticks is asked about first.
    void closeEvent(QCloseEvent *event) override;

private:
    void showAccount();
    void showTraineeCounts();
    QToolButton *commandButton(const char *name, const QString &caption, const QString &icon, QPoint position);
    const ReportTemplate &standardDesign(int index) const;

    mutable std::array<std::optional<ReportTemplate>, 4> m_standardDesigns;
};

// The one main window of the process; null before it is created and after it is destroyed.
extern TAna_Form *Ana_Form;
