/*
 * The preview dialog and the scrolling page view it shows. ReportPreview keeps copies of the
 * template and datasets and owns the prepared report. It builds two toolbars and passes
 * &m_prepared to ReportPageView. The view lays the pages out one under the other in pixels (screen
 * dpi times zoom), paints only those meeting the exposed area, and caches rendered images of pages
 * near the current one. Its currentPageChanged and zoomChanged signals keep the dialog's page box
 * and zoom box in step. Start slot and page setup prepare the report again through prepare() and
 * showPrepared(); print, PDF and find read m_prepared as it stands.
 */
#include "ReportPreview.h"

#include "FileDialogs.h"
#include "MessageBoxes.h"
#include "OrvaError.h"
#include "PdfExport.h"
#include "PrinterOffsets.h"
#include "PrinterSettingsDialog.h"
#include "ReportEngine.h"
#include "ReportPrinting.h"
#include "SvgPictures.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

// Used as the top margin, between pages and on each side, so the content is the widest page plus 2
// * pageGap wide.
constexpr int pageGap = 12; // pixels around and between pages
// Lower bound of setZoom, and also of maximumZoom(), so even a huge sheet can still be shown at 10
// %.
constexpr double minimumZoom = 0.1;
// Whole pages are rendered as images: an A4 sheet at 400 % is already some 57 MB.
constexpr double largestZoom = 4.0;
// Each zoom-in or zoom-out step multiplies or divides by this: 100 % goes to 125 %, then to about
// 156 %.
constexpr double zoomStep = 1.25;
// The zoom box lists these first, as items 0 to 6; setUp adds page width and whole page after
// them.
const QList<int> zoomPercents = {25, 50, 75, 100, 150, 200, 400};
// Item 7 of the zoom box; it matches only while setUp adds "Sayfa genişliği" right after the
// percents.
const int pageWidthChoice = zoomPercents.size();
// Item 8, "Tüm sayfa", added last in setUp.
const int wholePageChoice = zoomPercents.size() + 1;
constexpr int toolIconSide = 24;

// Text as find compares it: Turkish lower case, with dotted and dotless i taken as one letter,
// so "kursiyer" finds "KURSİYER" and "KURSIYER" alike.
QString searchKey(const QString &text)
{
    // Built once and reused for every key, since find calls this for each text item.
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    // Under Turkish rules "I" lowers to dotless "ı"; the next two steps fold that, and any
    // leftover dot, into plain "i". The needle and each page text both go through here, so the
    // match works both ways.
    QString key = turkish.toLower(text);
    key.replace(QChar(0x0131), QLatin1Char('i'));
    key.remove(QChar(0x0307)); // a combining dot left over from "İ"
    return key;
}

} // namespace

// The dark viewport background sets off the white page images and their shadows; strong focus lets
// the view take the focus that ReportPreview's constructor gives it.
ReportPageView::ReportPageView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("pageView"));
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

// The report is not owned; ReportPreview passes its own m_prepared, which it replaces only through
// showPrepared, and that calls here again.
void ReportPageView::setReport(const PreparedReport *report)
{
    m_report = report;
    // layout() reuses its cache when dpi and page count match, so a new report with as many pages
    // would keep stale tops unless cleared here.
    m_layout = PageLayout();
    // A new report may hold a larger sheet and lower the allowed zoom, so the current zoom is cut
    // down to it and zoomChanged is sent only then.
    const double largest = maximumZoom();
    const bool zoomLimited = m_zoom > largest;
    if (zoomLimited)
        m_zoom = largest;
    m_cache.clear();
    // The mark and the last reported page belong to the old pages.
    m_highlightPage = -1;
    m_lastCurrent = -1;
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    Q_EMIT currentPageChanged(currentPage());
    if (zoomLimited)
        Q_EMIT zoomChanged(m_zoom);
}

int ReportPageView::pageCount() const
{
    return m_report ? int(m_report->pages.size()) : 0;
}

// At a 96 dpi screen and 150 % zoom, pages are drawn at 144 dpi.
double ReportPageView::dpi() const
{
    return logicalDpiY() * m_zoom;
}

// Finds the largest page's area in device pixels at 100 %. Area grows with the square of the zoom,
// so the limit is sqrt(maximumPagePixels / area). An A4 page at 96 dpi and ratio 1 is about 794 x
// 1123 = 891,000 pixels, giving sqrt(18.8) = 4.3, capped at 4.0. At ratio 2 the area is four times
// that, giving about 2.17, so 217 %.
double ReportPageView::maximumZoom() const
{
    double largest = 0.0; // image pixels at 100 %
    const double pixelsPerMm = logicalDpiY() * devicePixelRatioF() / 25.4;
    for (int i = 0; i < pageCount(); ++i) {
        const QSizeF size = m_report->pages[i].size * pixelsPerMm;
        largest = std::max(largest, size.width() * size.height());
    }
    // No pages, or only empty sizes: the plain 400 % limit.
    if (largest <= 0.0)
        return largestZoom;
    return std::max(minimumZoom, std::min(largestZoom, std::sqrt(maximumPagePixels / largest)));
}

// Every zoom source ends here: the clamp, then the page in view kept in view.
void ReportPageView::setZoom(double zoom)
{
    zoom = std::clamp(zoom, minimumZoom, maximumZoom());
    // Nothing to do when the clamped zoom equals the current one, so no zoomChanged is sent.
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    // Read before m_zoom changes, because currentPage() goes through the layout at the old
    // resolution.
    const int page = currentPage();
    m_zoom = zoom;
    // Cached images were drawn at the old dpi.
    m_cache.clear();
    updateScrollBars();
    showPage(page);
    Q_EMIT zoomChanged(m_zoom);
}

// Viewport width less both side gaps, over the current page's width at 100 %. A 1000 pixel
// viewport and an A4 page at 96 dpi (about 794 pixels) give 976 / 794 = 1.23. setZoom clamps the
// result, so a tiny viewport ends at minimumZoom.
double ReportPageView::pageWidthZoom() const
{
    if (!pageCount())
        return 1.0;
    const double widthAt100 = m_report->pages[currentPage()].size.width() / 25.4 * logicalDpiX();
    return (viewport()->width() - 2 * pageGap) / widthAt100;
}

// The smaller of the width fit and the height fit, so the page fits both ways.
double ReportPageView::wholePageZoom() const
{
    if (!pageCount())
        return 1.0;
    const QSizeF size = m_report->pages[currentPage()].size / 25.4 * logicalDpiX();
    return std::min((viewport()->width() - 2 * pageGap) / size.width(),
                    (viewport()->height() - 2 * pageGap) / size.height());
}

// Fills the cache of page positions when the dpi or the page count changes; m_layout is mutable so
// const callers can fill it. Sizes are rounded to whole pixels. Two A4 pages at 96 dpi are 794 x
// 1123 each, with tops at 12 and 1147, and the content is 818 x 2282.
const ReportPageView::PageLayout &ReportPageView::layout() const
{
    const double resolution = dpi();
    if (m_layout.dpi == resolution && m_layout.tops.size() == size_t(pageCount()))
        return m_layout;
    PageLayout layout;
    layout.dpi = resolution;
    int width = 0;
    int y = pageGap;
    for (int i = 0; i < pageCount(); ++i) {
        const QSizeF mm = m_report->pages[i].size;
        const QSize size(int(std::lround(mm.width() / 25.4 * resolution)),
                         int(std::lround(mm.height() / 25.4 * resolution)));
        layout.tops.push_back(y);
        layout.sizes.push_back(size);
        width = std::max(width, size.width());
        y += size.height() + pageGap;
    }
    layout.content = QSize(width + 2 * pageGap, y);
    m_layout = std::move(layout);
    return m_layout;
}

// Centres the page across the content width, or across the viewport when the viewport is wider.
// Coordinates are in content space, without the scroll offset. An index out of range gives a null
// rect.
QRect ReportPageView::pageRect(int index) const
{
    const PageLayout &pages = layout();
    if (index < 0 || index >= int(pages.tops.size()))
        return {};
    const int areaWidth = std::max(pages.content.width(), viewport()->width());
    const QSize size = pages.sizes[size_t(index)];
    return QRect(QPoint((areaWidth - size.width()) / 2, pages.tops[size_t(index)]), size);
}

QSize ReportPageView::contentSize() const
{
    return layout().content;
}

// Binary search over the sorted tops. With the two A4 pages above, Y = 1140 gives page 0 (its
// bottom plus gap is 1146) and Y = 1147 gives page 1. A Y below every page gives pageCount(),
// which callers clamp or use as a loop bound.
int ReportPageView::pageAt(int contentY) const
{
    const PageLayout &pages = layout();
    // Page I reaches down to tops[I] + height + gap: the first page reaching Y.
    int low = 0;
    int high = int(pages.tops.size());
    while (low < high) {
        const int middle = (low + high) / 2;
        if (pages.tops[size_t(middle)] + pages.sizes[size_t(middle)].height() - 1 + pageGap >= contentY)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// The ranges shrink to zero when the content fits. One arrow or wheel step moves 40 pixels, and
// one page step moves one viewport.
void ReportPageView::updateScrollBars()
{
    const QSize content = contentSize();
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, content.height() - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(40);
}

// The page under the middle of the viewport, clamped to a valid index, or 0 with no pages.
int ReportPageView::currentPage() const
{
    const int middle = verticalScrollBar()->value() + viewport()->height() / 2;
    return std::clamp(pageAt(middle), 0, std::max(0, pageCount() - 1));
}

// Scrolls so the page's top gap sits at the top of the viewport.
void ReportPageView::showPage(int page)
{
    if (!pageCount())
        return;
    page = std::clamp(page, 0, pageCount() - 1);
    const QRect rect = pageRect(page);
    // Past the last page the scroll bar stops; the page still counts as shown.
    verticalScrollBar()->setValue(rect.top() - pageGap);
    // setValue calls scrollContentsBy only when the value moves; forcing a call with a reset
    // m_lastCurrent makes sure currentPageChanged goes out after a zoom, when the value may stay
    // the same.
    m_lastCurrent = -1;
    scrollContentsBy(0, 0);
    // Near the end the scroll bar stops before the page reaches the top, so the middle of the view
    // can still lie on an earlier page; the signal then carries the page that was asked for.
    if (currentPage() != page && verticalScrollBar()->value() == verticalScrollBar()->maximum())
        Q_EMIT currentPageChanged(page);
}

// AREA is in millimetres of the page; paintEvent scales it by the current dpi, so the mark follows
// zoom changes.
void ReportPageView::setHighlight(int page, const QRectF &area)
{
    m_highlightPage = area.isNull() ? -1 : page;
    m_highlight = area;
    viewport()->update();
}

// Pages are rendered at dpi times the device pixel ratio and tagged with that ratio, so they stay
// sharp on high-density screens yet are painted at logical size. Before a new image is stored,
// cached pages more than one away from the current page are dropped. The new image is stored even
// when it is far away, and goes at the next render if it is still far.
QImage ReportPageView::pageImage(int index)
{
    const auto found = m_cache.constFind(index);
    if (found != m_cache.constEnd())
        return *found;
    const double ratio = devicePixelRatioF();
    QImage image = m_renderer.renderImage(m_report->pages[index], dpi() * ratio);
    image.setDevicePixelRatio(ratio);
    // Keep the pages around the visible ones; drop those far away.
    const int current = currentPage();
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (std::abs(it.key() - current) > 1)
            it = m_cache.erase(it);
        else
            ++it;
    }
    m_cache.insert(index, image);
    return image;
}

// Maps the exposed rectangle into content coordinates and walks the pages from the first one
// reaching its top, stopping once a page starts below it.
void ReportPageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRect visible = event->rect().translated(offset);
    for (int i = pageAt(visible.top()); i < pageCount(); ++i) {
        const QRect rect = pageRect(i);
        if (rect.top() > visible.bottom())
            break;
        if (!rect.intersects(visible))
            continue;
        const QRect onScreen = rect.translated(-offset);
        // A translucent shadow 3 pixels down and right, drawn before the page so the page covers
        // most of it.
        painter.fillRect(onScreen.translated(3, 3), QColor(0, 0, 0, 90));
        painter.drawImage(onScreen.topLeft(), pageImage(i));
        painter.setPen(QColor(80, 80, 80));
        // Shrunk by one pixel so the border lies on the image's last row and column.
        painter.drawRect(onScreen.adjusted(0, 0, -1, -1));
        if (i == m_highlightPage) {
            // At 96 dpi and 100 % this is about 3.78 pixels per millimetre, so an item 10 mm from
            // the left is marked 38 pixels in. The mark is padded by 2 pixels across and 1 down.
            const double pxPerMm = dpi() / 25.4;
            const QRectF mark(onScreen.left() + m_highlight.left() * pxPerMm,
                              onScreen.top() + m_highlight.top() * pxPerMm, m_highlight.width() * pxPerMm,
                              m_highlight.height() * pxPerMm);
            painter.fillRect(mark.adjusted(-2, -1, 2, 1), QColor(255, 200, 0, 90));
            painter.setPen(QPen(QColor(230, 120, 0), 1));
            painter.drawRect(mark.adjusted(-2, -1, 2, 1));
        }
    }
}

// The scroll ranges depend on the viewport size; the zoom stays as it was.
void ReportPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void ReportPageView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // One step per wheel event, whatever the delta's size: zoom in when it is positive,
        // otherwise zoom out.
        setZoom(event->angleDelta().y() > 0 ? m_zoom * zoomStep : m_zoom / zoomStep);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

// The base class is not called: paintEvent maps everything through the scroll bar values, so
// repainting the whole viewport is enough. currentPageChanged goes out only when the page in the
// middle changes.
void ReportPageView::scrollContentsBy(int, int)
{
    viewport()->update();
    const int page = currentPage();
    if (page != m_lastCurrent) {
        m_lastCurrent = page;
        Q_EMIT currentPageChanged(page);
    }
}

// ReportEngine::prepare runs with default options before the dialog exists, so an OrvaError leaves
// no half-built preview.
ReportPreview::ReportPreview(const ReportTemplate &report, const ReportDatasets &datasets, QWidget *parent)
    : ReportPreview(report, datasets, ReportEngine::prepare(report, datasets), parent)
{ }

// The child widgets are created here so setUp can lay them out. showPrepared needs the view and
// the page box, and updateZoomText needs the items setUp puts in the zoom box, hence the order.
ReportPreview::ReportPreview(const ReportTemplate &report, const ReportDatasets &datasets, PreparedReport prepared,
                             QWidget *parent)
    : QDialog(parent)
    , m_template(report)
    , m_datasets(datasets)
    , m_prepared(std::move(prepared))
    , m_view(new ReportPageView(this))
    , m_toolBar(new QToolBar(this))
    , m_pageNumber(new QSpinBox(this))
    , m_pageCount(new QLabel(this))
    , m_zoom(new QComboBox(this))
    , m_find(new QLineEdit(this))
    , m_startSlot(new QSpinBox(this))
    , m_statusBar(new QStatusBar(this))
{
    setUp();
    showPrepared();
    updateZoomText();
    m_view->setFocus();
}

void ReportPreview::setUp()
{
    setObjectName(QStringLiteral("ReportPreview"));
    updateTitle();
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setModal(true);
    // Screen-sized also where no window manager honours the maximised state.
    if (const QScreen *screen = (parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen()))
        setGeometry(screen->availableGeometry());
    setWindowState(Qt::WindowMaximized);
    setSizeGripEnabled(false);

    m_toolBar->setObjectName(QStringLiteral("previewToolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolBar->setIconSize(QSize(toolIconSide, toolIconSide));
    // Each toolbar action made here gets an icon, an object name and a shortcut, and runs its slot
    // through MessageBoxes::runCommand with this dialog.
    auto action = [this](const char *name, const QString &text, QStyle::StandardPixmap icon, const QKeySequence &key,
                         auto slot) {
        QAction *a = m_toolBar->addAction(style()->standardIcon(icon), text);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, [this, slot] { MessageBoxes::runCommand(this, slot); });
        return a;
    };
    m_printAction = action("actionPrint", QStringLiteral("Yazdır"), QStyle::SP_DialogSaveButton, QKeySequence::Print,
                           [this] { printReport(); });
    m_printAction->setIcon(SvgPictures::icon(QStringLiteral(":/printing/yazdir.svg"), toolIconSide));
    QAction *exportAction = action("actionExportPdf", QStringLiteral("PDF olarak kaydet"), QStyle::SP_DriveFDIcon,
                                   QKeySequence::Save, [this] { exportPdf(); });
    exportAction->setIcon(SvgPictures::icon(QStringLiteral(":/printing/pdf.svg"), toolIconSide));
    action("actionPageSetup", QStringLiteral("Sayfa Yapısı"), QStyle::SP_FileDialogDetailedView, QKeySequence(),
           [this] { pageSetup(); });
    m_toolBar->addSeparator();
    action("actionFirstPage", QStringLiteral("İlk"), QStyle::SP_MediaSkipBackward,
           QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { m_view->showPage(0); });
    action("actionPreviousPage", QStringLiteral("Önceki"), QStyle::SP_MediaSeekBackward, QKeySequence(Qt::Key_PageUp),
           [this] { m_view->showPage(m_view->currentPage() - 1); });
    m_pageNumber->setObjectName(QStringLiteral("pageNumberBox"));
    m_pageNumber->setAccelerated(true);
    m_toolBar->addWidget(m_pageNumber);
    m_pageCount->setObjectName(QStringLiteral("pageCountLabel"));
    m_toolBar->addWidget(m_pageCount);
    action("actionNextPage", QStringLiteral("Sonraki"), QStyle::SP_MediaSeekForward, QKeySequence(Qt::Key_PageDown),
           [this] { m_view->showPage(m_view->currentPage() + 1); });
    action("actionLastPage", QStringLiteral("Son"), QStyle::SP_MediaSkipForward, QKeySequence(Qt::CTRL | Qt::Key_End),
           [this] { m_view->showPage(m_view->pageCount() - 1); });
    m_toolBar->addSeparator();
    action("actionZoomOut", QStringLiteral("Uzaklaştır"), QStyle::SP_ArrowDown, QKeySequence::ZoomOut,
           [this] { m_view->setZoom(m_view->zoom() / zoomStep); });
    m_zoom->setObjectName(QStringLiteral("zoomBox"));
    for (int percent : zoomPercents)
        m_zoom->addItem(QStringLiteral("%%1").arg(percent));
    m_zoom->addItem(QStringLiteral("Sayfa genişliği"));
    m_zoom->addItem(QStringLiteral("Tüm sayfa"));
    m_toolBar->addWidget(m_zoom);
    action("actionZoomIn", QStringLiteral("Yakınlaştır"), QStyle::SP_ArrowUp, QKeySequence::ZoomIn,
           [this] { m_view->setZoom(m_view->zoom() * zoomStep); });
    // Made by the helper on the first bar so it gets its shortcut and its handler, then moved to
    // the second bar.
    QAction *findNextAction = action("actionFindNext", QStringLiteral("Bul"), QStyle::SP_FileDialogContentsView,
                                     QKeySequence::FindNext, [this] { findNext(); });
    // The search sits on the second row, so "Kapat" stays on the first at 1280 pixels.
    m_toolBar->removeAction(findNextAction);
    m_toolBar->addSeparator();
    QAction *close = m_toolBar->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Kapat"));
    close->setObjectName(QStringLiteral("actionClose"));
    // Close accepts the dialog directly, without runCommand.
    connect(close, &QAction::triggered, this, &QDialog::accept);

    // A second row for what concerns the sheet and the printer.
    auto *sheetBar = new QToolBar(this);
    sheetBar->setObjectName(QStringLiteral("sheetToolBar"));
    sheetBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction *printerSettings =
        sheetBar->addAction(style()->standardIcon(QStyle::SP_ComputerIcon), QStringLiteral("Yazıcı Ayarları"));
    printerSettings->setObjectName(QStringLiteral("actionPrinterSettings"));
    // The lambda calls this->printerSettings because the local QAction pointer of the same name
    // hides the member function.
    connect(printerSettings, &QAction::triggered, this,
            [this] { MessageBoxes::runCommand(this, [this] { this->printerSettings(); }); });
    sheetBar->addSeparator();
    // On a sheet of several cards, printing may start lower down, so a part-used sheet can be
    // fed again.
    auto *startLabel = new QLabel(QStringLiteral(" Başlangıç konumu "), this);
    startLabel->setObjectName(QStringLiteral("startSlotLabel"));
    sheetBar->addWidget(startLabel);
    m_startSlot->setObjectName(QStringLiteral("startSlotBox"));
    // Only a sheet of more than one slot can start lower down. Keyboard tracking is off, so
    // valueChanged, and with it a new preparation, fires only when an entry is committed, not on
    // each keystroke.
    const int slots = ReportEngine::slotsPerPage(m_template);
    m_startSlot->setRange(1, slots);
    m_startSlot->setEnabled(slots > 1);
    m_startSlot->setKeyboardTracking(false);
    m_startSlot->setToolTip(
        QStringLiteral("İlk sayfada baskının başlayacağı yer (1: en üst); üstündeki yerler boş kalır."));
    sheetBar->addWidget(m_startSlot);
    sheetBar->addSeparator();
    m_find->setObjectName(QStringLiteral("findEdit"));
    m_find->setPlaceholderText(QStringLiteral("Metin ara"));
    m_find->setMinimumWidth(160);
    m_find->setMaximumWidth(240);
    sheetBar->addWidget(m_find);
    sheetBar->addAction(findNextAction);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(sheetBar);
    layout->addWidget(m_view, 1);
    m_statusBar->setObjectName(QStringLiteral("previewStatusBar"));
    m_statusBar->setSizeGripEnabled(false);
    layout->addWidget(m_statusBar);

    // Without a printer the print dialog could only fail: say so, and leave the PDF export.
    if (!ReportPrinting::printerInstalled()) {
        m_printAction->setEnabled(false);
        m_printAction->setToolTip(ReportPrinting::noPrinterMessage());
        m_statusBar->showMessage(ReportPrinting::noPrinterMessage());
    }

    // The page argument is not used; updatePageControls reads currentPage() itself.
    connect(m_view, &ReportPageView::currentPageChanged, this, [this] { updatePageControls(); });
    connect(m_view, &ReportPageView::zoomChanged, this, [this] { updateZoomText(); });
    // The page box is 1-based, and the view's pages are 0-based.
    connect(m_pageNumber, &QSpinBox::editingFinished, this, [this] { m_view->showPage(m_pageNumber->value() - 1); });
    // activated fires only on the user's choice, not when updateZoomText sets the index, so the
    // two do not call each other.
    connect(m_zoom, &QComboBox::activated, this, [this](int index) { applyZoomChoice(index); });
    connect(m_find, &QLineEdit::returnPressed, this,
            [this] { MessageBoxes::runCommand(this, [this] { findNext(); }); });
    // New search text starts the search again at the first item of the first page and clears the
    // old mark.
    connect(m_find, &QLineEdit::textChanged, this, [this] {
        m_findPage = 0;
        m_findItem = -1;
        m_view->setHighlight(-1, {});
    });
    // setStartSlot throws OrvaError when preparing fails; runCommand is given that call.
    connect(m_startSlot, &QSpinBox::valueChanged, this,
            [this](int slot) { MessageBoxes::runCommand(this, [this, slot] { setStartSlot(slot); }); });
}

ReportPreview::~ReportPreview()
{
    // The page box loses the focus while the toolbar is torn down and reports an edit then,
    // when the page view may already be gone: stop listening first.
    disconnect(m_pageNumber, nullptr, this, nullptr);
}

void ReportPreview::setDocumentName(const QString &name)
{
    m_documentName = name.trimmed();
    updateTitle();
}

// With no name set, the title is "Belge" followed by today's date as dd.MM.yyyy.
QString ReportPreview::documentTitle() const
{
    const QString name = m_documentName.isEmpty() ? QStringLiteral("Belge") : m_documentName;
    return name + QLatin1Char(' ') + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

void ReportPreview::updateTitle()
{
    setWindowTitle(m_documentName.isEmpty() ? QStringLiteral("Önizleme")
                                            : m_documentName + QStringLiteral(" - Önizleme"));
}

// Uses m_options, so a start slot or page setup change takes effect here.
void ReportPreview::prepare()
{
    // Prepared before the old pages are dropped, so a failure leaves the preview as it was.
    PreparedReport prepared = ReportEngine::prepare(m_template, m_datasets, m_options);
    m_prepared = std::move(prepared);
    showPrepared();
}

// The same slot returns at once, without preparing again.
void ReportPreview::setStartSlot(int slot)
{
    if (slot == m_options.startSlot)
        return;
    // Kept so a failed preparation leaves the options matching the pages still shown.
    const ReportEngine::PrepareOptions previous = m_options;
    m_options.startSlot = slot;
    try {
        prepare();
    } catch (const OrvaError &) {
        m_options = previous;
        throw;
    }
    // Keeps the box in step when this is called from code, without its valueChanged running a
    // second preparation.
    const QSignalBlocker blocker(m_startSlot);
    m_startSlot->setValue(slot);
}

void ReportPreview::showPrepared()
{
    m_view->setReport(&m_prepared);
    // At least 1, so an empty report still leaves the page box a valid range.
    m_pageNumber->setRange(1, std::max(1, m_view->pageCount()));
    m_pageCount->setText(QStringLiteral(" / %1 ").arg(m_view->pageCount()));
    updatePageControls();
}

void ReportPreview::updatePageControls()
{
    // Signals are blocked so setting the value here is not taken as the user's choice.
    const QSignalBlocker blocker(m_pageNumber);
    m_pageNumber->setValue(m_view->currentPage() + 1);
}

// Rounds the zoom to a whole percent. A listed percent is selected; any other, such as 123 % from
// page width or 125 % from one zoom-in step, makes the box editable to show "%123", since it is
// not an item.
void ReportPreview::updateZoomText()
{
    const int percent = int(std::lround(m_view->zoom() * 100));
    const int index = zoomPercents.indexOf(percent);
    if (index >= 0) {
        m_zoom->setCurrentIndex(index);
    } else {
        m_zoom->setEditable(true);
        m_zoom->setEditText(QStringLiteral("%%1").arg(percent));
    }
}

// Items 0 to 6 are the fixed percents, 7 is page width and 8 is whole page. Editable mode is
// switched off so the list shows again; updateZoomText switches it back on if the result is not a
// listed percent.
void ReportPreview::applyZoomChoice(int index)
{
    if (index == pageWidthChoice)
        m_view->setZoom(m_view->pageWidthZoom());
    else if (index == wholePageChoice)
        m_view->setZoom(m_view->wholePageZoom());
    else if (index >= 0 && index < zoomPercents.size())
        m_view->setZoom(zoomPercents.at(index) / 100.0);
    m_zoom->setEditable(false);
    updateZoomText();
}

// Searches only text items, with both sides folded by searchKey. The loop makes pages + 1 passes.
// With 3 pages and the last hit at page 1, item 4: pass 0 scans page 1 from item 5, then pages 2
// and 0, and pass 3 scans page 1 from item 0, so hits before the last one are found when the
// search wraps.
void ReportPreview::findNext()
{
    const QString wanted = m_find->text();
    if (wanted.isEmpty())
        return;
    const QString key = searchKey(wanted);
    const int pages = int(m_prepared.pages.size());
    // From just after the last hit to the end, then from the start round to it.
    for (int pass = 0; pass <= pages; ++pass) {
        const int page = (m_findPage + pass) % pages;
        const auto &items = m_prepared.pages[page].items;
        const int from = pass == 0 ? m_findItem + 1 : 0;
        for (int i = from; i < int(items.size()); ++i) {
            const auto *text = std::get_if<TextItem>(&items[i]);
            if (text && searchKey(text->plainText()).contains(key)) {
                m_findPage = page;
                m_findItem = i;
                m_view->showPage(page);
                // textBounds gives the millimetre rectangle that setHighlight expects.
                m_view->setHighlight(page, PageRenderer::textBounds(*text));
                return;
            }
        }
    }
    // On no hit the mark goes and the position stays, so the next search starts where the last one
    // ended.
    m_view->setHighlight(-1, {});
    MessageBoxes::information(this, QStringLiteral("\"%1\" bulunamadı.").arg(wanted));
}

// The check repeats the disabled action's, since the method is public. The first page's layout
// preselects its paper in the dialog, and the range is limited to the report's pages.
void ReportPreview::printReport()
{
    if (!ReportPrinting::printerInstalled())
        throw OrvaError(ReportPrinting::noPrinterMessage());
    // The system's default printer, one copy, collated, every page.
    QPrinter printer(QPrinter::HighResolution);
    printer.setCopyCount(1);
    printer.setCollateCopies(true);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setDocName(documentTitle());
    if (!m_prepared.pages.empty())
        printer.setPageLayout(PdfExport::pageLayout(m_prepared.pages.front()));
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("printDialog"));
    dialog.setMinMax(1, m_view->pageCount());
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCollateCopies
                      | QAbstractPrintDialog::PrintCurrentPage | QAbstractPrintDialog::PrintShowPageSize);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // "Current page" becomes a one-page range, 1-based as fromPage and toPage are, of the page at
    // the middle of the view.
    if (printer.printRange() == QPrinter::CurrentPage) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(m_view->currentPage() + 1, m_view->currentPage() + 1);
    }
    printOn(printer);
}

void ReportPreview::printOn(QPrinter &printer)
{
    // Set again because a caller may pass a printer that printReport did not set up.
    printer.setDocName(documentTitle());
    // The offset of the printer chosen in the dialog, as the print settings saved it.
    const int pages = ReportPrinting::print(printer, m_prepared, PrinterOffsets::load(printer.printerName()));
    // PDF output to a file names the file; anything else names the printer. Both give the page
    // count that ReportPrinting::print returned.
    const QString message = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()
        ? QStringLiteral("\"%1\" %2 sayfa olarak %3 dosyasına yazdırıldı.")
              .arg(documentTitle())
              .arg(pages)
              .arg(QDir::toNativeSeparators(printer.outputFileName()))
        : QStringLiteral("\"%1\" %2 sayfa olarak %3 yazıcısına gönderildi.")
              .arg(documentTitle())
              .arg(pages)
              .arg(printer.printerName());
    m_statusBar->showMessage(message);
    Q_EMIT printed(message);
}

void ReportPreview::printerSettings()
{
    // With no pages, an A4 sheet (210 x 297 mm) is used for the calibration page.
    const QSizeF sheet = m_prepared.pages.empty() ? QSizeF(210, 297) : m_prepared.pages.front().size;
    PrinterSettingsDialog dialog(sheet, this);
    dialog.exec();
}

void ReportPreview::exportPdf()
{
    // The document's title as the file's name, less what a file name may not hold.
    QString fileName = documentTitle();
    fileName.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("-"));
    const QString path = FileDialogs::saveFile(this, FileDialogs::Kind::Pdf, QStringLiteral("PDF olarak kaydet"),
                                               QStringLiteral("PDF dosyaları (*.pdf)"), QStringLiteral("pdf"),
                                               fileName + QStringLiteral(".pdf"), "exportPdfDialog");
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    PdfExport::save(m_prepared, path, documentTitle());
    const QString message = QStringLiteral("PDF kaydedildi: %1").arg(QDir::toNativeSeparators(path));
    m_statusBar->showMessage(message);
    Q_EMIT printed(message);
}

void ReportPreview::pageSetup()
{
    // With no pages in the template there are no settings to start the dialog from.
    if (m_template.isEmpty())
        return;
    // The dialog starts from the first page's paper, orientation and margins, but the choice is
    // written to every page of the template copy.
    const PageSettings &settings = m_template.pages.front().settings;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(
        QPageLayout(QPageSize(settings.paper, QPageSize::Millimeter, settings.paperName),
                    settings.orientation == PageOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                    settings.margins, QPageLayout::Millimeter));
    QPageSetupDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("pageSetupDialog"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The report is laid out again on the chosen sheet; the template file is not touched.
    const QPageLayout layout = printer.pageLayout();
    for (ReportPage &page : m_template.pages) {
        page.settings.paperName = layout.pageSize().name();
        page.settings.paper = layout.pageSize().size(QPageSize::Millimeter);
        page.settings.orientation =
            layout.orientation() == QPageLayout::Landscape ? PageOrientation::Landscape : PageOrientation::Portrait;
        page.settings.margins = layout.margins(QPageLayout::Millimeter);
    }
    // Another sheet may hold another number of slots.
    const int slots = ReportEngine::slotsPerPage(m_template);
    // A sheet with fewer slots lowers the start slot: 8 with a new maximum of 4 becomes 4.
    m_options.startSlot = std::min(m_options.startSlot, slots);
    {
        // Blocked so the change does not run setStartSlot and prepare a second time; the single
        // prepare() below covers it.
        const QSignalBlocker blocker(m_startSlot);
        m_startSlot->setRange(1, slots);
        m_startSlot->setValue(m_options.startSlot);
        m_startSlot->setEnabled(slots > 1);
    }
    prepare();
}
