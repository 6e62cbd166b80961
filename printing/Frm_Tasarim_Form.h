#pragma once

#include "ReportDataset.h"
#include "ReportTemplate.h"
#include "TraineeTable.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QListWidget;
class QToolButton;

// "Sertifika Formları": lists the program folder's template files, and the user's own where
// the program folder is read-only; a double-click or Enter previews one, "Form Düzenle" opens it
// in the designer. A file the designer saved under a new name is listed when it closes.
class TTasarim_Form : public QDialog
{
    Q_OBJECT

public:
    // DATASETS are those the main window publishes; templates are resolved against them when
    // prepared. FOLDER is where the templates are listed: the program folder unless a caller
    // says otherwise.
    explicit TTasarim_Form(const ReportDatasets &datasets, QWidget *parent = nullptr, const QString &folder = {});
    ~TTasarim_Form() override;

    // The designer, registered by the program. It opens modally on REPORT, which came from the
    // file PATH (empty: from no file), and previews over DATASETS; when it returns, REPORT and
    // PATH hold what it saved last.
    using Designer = std::function<void(QWidget *parent, ReportTemplate &report, QString &path,
                                        const ReportDatasets &datasets)>;
    static void setDesigner(Designer designer);

    QLabel *const Label1;
    QListWidget *const IEFileListBox1;
    QToolButton *const JvBitBtn2; // Form Düzenle
    QToolButton *const JvBitBtn1; // Kapat

    // The chooser's report object: the template loaded last, empty at first.
    const ReportTemplate &frxReport1() const { return m_report; }
    // The table whose row a problem of the check before printing shows: the main window's, the
    // chooser's parent; null without one.
    TraineeTable *traineeTable() const { return m_table; }
    void setTraineeTable(TraineeTable *table) { m_table = table; }
    // The file the report object was loaded from or saved to last; empty when none.
    QString reportPath() const { return m_reportPath; }
    QString folder() const { return m_folder; }

    void IEFileListBox1DblClick();
    void JvBitBtn2Click();
    void JvBitBtn1Click();

Q_SIGNALS:
    // A document went to a printer or a file; MESSAGE says where, for the main window's status
    // line, which outlives the preview.
    void documentPrinted(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    // Lists the folders' templates afresh and selects the line of PATH, if listed.
    void fillList(const QString &path);
    void showTrainee(int row);
    QString selectedPath() const;
    void showReport();

    ReportDatasets m_datasets;
    QString m_folder;
    ReportTemplate m_report;
    QString m_reportPath;
    QPointer<TraineeTable> m_table;
};

// The chooser while it is open; null otherwise.
extern TTasarim_Form *Tasarim_Form;
