#pragma once

#include "PageRenderer.h"
#include "PreparedReport.h"
#include "ReportDataset.h"
#include "ReportEngine.h"
#include "ReportTemplate.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QMap>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QSpinBox;
class QStatusBar;
class QToolBar;
class QAction;

// The pages of a prepared report one under the other, drawn by the shared renderer at the
// screen's resolution times the zoom. Only visible pages are rendered, and only a few are kept.
class ReportPageView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit ReportPageView(QWidget *parent = nullptr);

    void setReport(const PreparedReport *report);
    int pageCount() const;

    double zoom() const { return m_zoom; } // 1.0 is 100 %
    // Clamped to what the view allows for this report (maximumZoom()).
    void setZoom(double zoom);
    // The largest zoom: 400 %, less when the largest page would pass maximumPagePixels.
    double maximumZoom() const;
    double pageWidthZoom() const;
    double wholePageZoom() const;

    int currentPage() const; // 0-based: the page at the middle of the view
    void showPage(int page);

    // A rectangle (millimetres) of a page to mark, as a find result; a null rectangle clears it.
    void setHighlight(int page, const QRectF &area);

    // The resolution a page is drawn at, dots per inch.
    double dpi() const;
    // Whole pages are drawn as images: one may hold at most this many pixels, some 64 MB (an A4
    // sheet at 400 % on an ordinary screen), so the zoom of a larger sheet stops earlier.
    static constexpr double maximumPagePixels = 16.0 * 1024 * 1024;
    // Page INDEX as the view draws it, for tests and grabs.
    QImage pageImage(int index);

Q_SIGNALS:
    void currentPageChanged(int page);
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Where the pages lie one under the other at the current resolution; worked out once per
    // report and zoom, so finding a page is a search, not a walk over every page before it.
    struct PageLayout
    {
        double dpi = 0.0;
        std::vector<int> tops; // content coordinates
        std::vector<QSize> sizes; // pixels
        QSize content;
    };
    const PageLayout &layout() const;
    QRect pageRect(int index) const; // in content coordinates
    QSize contentSize() const;
    int pageAt(int contentY) const; // the first page whose bottom (and gap) reaches Y
    void updateScrollBars();

    const PreparedReport *m_report = nullptr;
    mutable PageLayout m_layout;
    double m_zoom = 1.0;
    PageRenderer m_renderer;
    QMap<int, QImage> m_cache;
    int m_highlightPage = -1;
    QRectF m_highlight;
    int m_lastCurrent = -1;
};

// The modal, maximised preview: page navigation, zoom, find, print, export to PDF, page setup.
class ReportPreview : public QDialog
{
    Q_OBJECT

public:
    // Prepares REPORT over DATASETS; throws OrvaError when it cannot be prepared.
    ReportPreview(const ReportTemplate &report, const ReportDatasets &datasets, QWidget *parent = nullptr);
    // Shows PREPARED, which REPORT gave over DATASETS (prepared already, to be checked first).
    ReportPreview(const ReportTemplate &report, const ReportDatasets &datasets, PreparedReport prepared,
                  QWidget *parent = nullptr);
    ~ReportPreview() override;

    const PreparedReport &preparedReport() const { return m_prepared; }
    ReportPageView *pageView() const { return m_view; }

    // The slot of the first sheet where the first band prints (1: the top); the pages are
    // prepared again. Throws OrvaError for a slot the sheet does not have.
    void setStartSlot(int slot);
    int startSlot() const { return m_options.startSlot; }

    // The template's name (its file's name without the extension), which titles the window,
    // the print job, the PDF and the file name the PDF export proposes.
    void setDocumentName(const QString &name);
    QString documentName() const { return m_documentName; }
    // What a print job and a PDF are called: the name and today's date.
    QString documentTitle() const;

    // Asks for the printer (the system's default preselected) and prints on it; with no
    // printer installed, throws OrvaError saying so.
    void printReport();
    // Prints on PRINTER as it is set (range, copies, file), moved by the offset saved for it,
    // under the document's title; the status line and printed() confirm it.
    void printOn(QPrinter &printer);
    void exportPdf();
    void pageSetup();
    void printerSettings();
    void findNext();

Q_SIGNALS:
    // A print job went to the printer in full, or the PDF was saved; MESSAGE says what and
    // where, for a status line.
    void printed(const QString &message);

private:
    void setUp();
    void updateTitle();
    void prepare();
    void showPrepared();
    void updatePageControls();
    void updateZoomText();
    void applyZoomChoice(int index);

    ReportTemplate m_template;
    ReportDatasets m_datasets;
    ReportEngine::PrepareOptions m_options;
    PreparedReport m_prepared;
    ReportPageView *m_view;
    QToolBar *m_toolBar;
    QSpinBox *m_pageNumber;
    QLabel *m_pageCount;
    QComboBox *m_zoom;
    QLineEdit *m_find;
    QSpinBox *m_startSlot;
    QStatusBar *m_statusBar;
    QAction *m_printAction = nullptr;
    QString m_documentName;
    int m_findPage = 0;
    int m_findItem = -1;
};
