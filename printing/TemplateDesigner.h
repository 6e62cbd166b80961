#pragma once

#include "ReportDataset.h"
#include "TemplateDocument.h"

#include <QDialog>

#include <functional>

class DesignerCanvas;
class ObjectPanel;
class PagePanel;
class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QScrollArea;
class QTabWidget;
class QToolBar;

// "Form Düzenle": the template designer. It shows one page of the template at scale with its
// bands and objects, edits them with undo and redo, saves to the template's file or a new
// ".fr3" file, and previews the design over the live data.
class TemplateDesigner : public QDialog
{
    Q_OBJECT

public:
    // Opens on REPORT, which came from PATH (empty: not from a file); an empty report opens as
    // a new template. DATASETS are those a preview reads.
    TemplateDesigner(const ReportTemplate &report, const QString &path, const ReportDatasets &datasets,
                     QWidget *parent = nullptr);

    // The chooser's designer: shows the designer modally on REPORT and returns when it closes.
    // REPORT and PATH then hold what was saved last, if anything was; unsaved edits are not
    // carried back.
    static void design(QWidget *parent, ReportTemplate &report, QString &path, const ReportDatasets &datasets);

    TemplateDocument *document() { return &m_document; }
    DesignerCanvas *canvas() const { return m_canvas; }
    ObjectPanel *objectPanel() const { return m_objectPanel; }
    PagePanel *pagePanel() const { return m_pagePanel; }
    // Whether a save happened while the designer was open, and what it saved.
    bool wasSaved() const { return m_saved; }
    const ReportTemplate &savedReport() const { return m_savedReport; }

    // The commands. Save and save as return false when nothing was saved (cancelled or failed;
    // a failure is shown).
    bool save();
    bool saveAs();
    bool saveTo(const QString &path);
    void newTemplate();
    void preview();
    void addObject(const ReportObject &object);
    void addText();
    void addRichText();
    // A picture from a file the user picks; nothing is added when the user cancels.
    void addPicture();
    // A picture read from the trainee's photo field.
    void addFieldPicture();
    void addQrCode();
    void deleteSelection();
    void bringForward();
    void sendBackward();
    void bringToFront();
    void sendToBack();

    // Whether the window may close: asks about unsaved changes and saves when told to.
    bool confirmClose();

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QAction *action(const char *name, const QString &text, const QKeySequence &shortcut, std::function<void()> command);
    void updateTitle();
    void updateStatus();
    void updateActions();
    void updatePageSelector();
    void zoomTo(double zoom);
    void reorder(int newIndex);

    TemplateDocument m_document;
    ReportDatasets m_datasets;
    bool m_saved = false;
    ReportTemplate m_savedReport;
    QToolBar *m_toolBar;
    DesignerCanvas *m_canvas;
    QScrollArea *m_scroll;
    QTabWidget *m_tabs;
    ObjectPanel *m_objectPanel;
    PagePanel *m_pagePanel;
    QComboBox *m_zoom;
    QComboBox *m_pageSelector;
    QDoubleSpinBox *m_grid;
    QCheckBox *m_snap;
    QLabel *m_status;
    QPointF m_pointer; // on the sheet, millimetres
    bool m_zoomChosen = false;
};
