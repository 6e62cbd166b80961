#pragma once

#include <QWidget>

class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;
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

    // Sertifika Yaz: the certificate form chooser, modal.
    void JvBitBtn7Click();

    // Kapat: asks before ending the program.
    void JvBitBtn5Click();

protected:
    // The frame's close box ends the program without a question.
    void closeEvent(QCloseEvent *event) override;

private:
    void showAccount();
    QToolButton *commandButton(const char *name, const QString &caption, const QString &icon, QPoint position);
};

// The one main window of the process; null before it is created and after it is destroyed.
extern TAna_Form *Ana_Form;
