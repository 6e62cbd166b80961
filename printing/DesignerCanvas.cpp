/*
 * Shows one page of a report template as an editable sheet, drawn at 96 dpi times the zoom, offset
 * by a left gutter that holds the band names. Objects can be selected, dragged, resized, nudged
 * with keys and deleted. Object boxes are kept in millimetres relative to their band and the
 * printable area; sheetBox, toWidget and toSheet convert between those, sheet millimetres and
 * widget pixels. The printed content is rendered once into m_content and reused until invalidate
 * marks it stale, which the document's changed signal and the page and zoom setters do. Grid,
 * bands and margins are painted around that image on each paint, and outlines and handles over it.
 * Edits go back through the document's setObject with an interaction key, so all steps of one
 * drag, or of one held arrow key, share a key.
 */
#include "DesignerCanvas.h"

#include "ReportEngine.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr double mmPerInch = 25.4;
constexpr double screenDpi = 96.0; // the sheet is shown at 96 dpi times the zoom
constexpr int gutterLeft = 120; // room for the band names beside the sheet
// The space above and below the sheet and to its right.
constexpr int gutter = 24;
// The side of a square resize handle in widget pixels, centred on a corner or an edge's midpoint.
constexpr int handleSize = 7;
constexpr double minimumBox = 0.5; // millimetres: smaller boxes could no longer be grabbed

const QColor workspaceColour(0x8a, 0x92, 0x9c);
const QColor bandColour(0x2a, 0x7a, 0xd6);
const QColor selectionColour(0x10, 0x60, 0xe0);

} // namespace

DesignerCanvas::DesignerCanvas(TemplateDocument *document, QWidget *parent)
    : QWidget(parent)
    , m_document(document)
{
    setObjectName(QStringLiteral("designCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // After any document change, the page index falls back to 0 if the page is gone and the
    // selection is dropped if its object no longer resolves. The cached rendering and the size are
    // then redone.
    connect(m_document, &TemplateDocument::changed, this, [this] {
        if (m_page >= int(m_document->report().pages.size()))
            m_page = 0;
        if (!m_document->object(m_selection))
            setSelection({});
        invalidate();
    });
    // setPageIndex clears the selection, so the page is switched first and the hinted object is
    // selected afterwards.
    connect(m_document, &TemplateDocument::selectionHint, this, [this](ObjectRef ref) {
        if (ref.isValid() && ref.page != m_page)
            setPageIndex(ref.page);
        setSelection(ref);
    });
    // Sizes the widget for the starting page before it is first shown.
    updateSize();
}

const ReportPage *DesignerCanvas::page() const
{
    const auto &pages = m_document->report().pages;
    // Null when the index is out of range, including when the report has no pages. The callers
    // here check for it.
    return m_page >= 0 && size_t(m_page) < pages.size() ? &pages[size_t(m_page)] : nullptr;
}

void DesignerCanvas::setPageIndex(int page)
{
    // The band resets to 0 on every call, but currentBandChanged is sent only when the page index
    // actually changes.
    const bool changed = page != m_page;
    m_page = page;
    m_band = 0;
    setSelection({});
    invalidate();
    if (changed)
        Q_EMIT currentBandChanged(m_band);
}

void DesignerCanvas::setZoom(double zoom)
{
    // Limits the zoom to 10 %–800 %. invalidate re-renders, because the cached image is drawn at
    // the zoom's resolution.
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    invalidate();
}

void DesignerCanvas::setGridStep(double millimetres)
{
    // Steps under 0.1 mm are raised to 0.1, which keeps the snapping division and the dot-thinning
    // loop in paintEvent away from zero. A repaint is enough, because the grid is not part of the
    // cached image.
    m_grid = std::max(0.1, millimetres);
    update();
}

void DesignerCanvas::setSnapToGrid(bool snap)
{
    // Read only during drags in mouseMoveEvent, so nothing needs repainting.
    m_snap = snap;
}

void DesignerCanvas::setSelection(ObjectRef ref)
{
    // A reference to an object that no longer exists counts as no selection.
    if (ref.isValid() && !m_document->object(ref))
        ref = {};
    // Selecting makes the object's band current even if the same object was already selected, so
    // the band signal can fire without selectionChanged.
    if (ref.isValid() && ref.band != m_band) {
        m_band = ref.band;
        Q_EMIT currentBandChanged(m_band);
    }
    // The early return avoids both a repaint and a repeated selectionChanged.
    if (ref == m_selection)
        return;
    m_selection = ref;
    update();
    Q_EMIT selectionChanged(m_selection);
}

double DesignerCanvas::pixelsPerMm() const
{
    // At zoom 1 this is 96 / 25.4 ≈ 3.78 pixels per millimetre.
    return m_zoom * screenDpi / mmPerInch;
}

QPointF DesignerCanvas::toWidget(QPointF sheetMm) const
{
    // Example at zoom 1: the sheet point 10, 10 mm lands at 120 + 37.8 = 157.8 and 24 + 37.8 =
    // 61.8.
    return QPointF(gutterLeft, gutter) + sheetMm * pixelsPerMm();
}

QPointF DesignerCanvas::toSheet(QPointF widgetPoint) const
{
    // The inverse of toWidget. Points in the gutter give negative millimetres.
    return (widgetPoint - QPointF(gutterLeft, gutter)) / pixelsPerMm();
}

double DesignerCanvas::bandTop(int band) const
{
    const ReportPage *sheet = page();
    if (!sheet)
        return 0.0;
    // ReportEngine::designBandTops gives each band's top for the design layout. Bands out of range
    // get 0.
    const std::vector<double> tops = ReportEngine::designBandTops(*sheet);
    return band >= 0 && size_t(band) < tops.size() ? tops[size_t(band)] : 0.0;
}

QRectF DesignerCanvas::bandRect(int band) const
{
    const ReportPage *sheet = page();
    if (!sheet || band < 0 || size_t(band) >= sheet->bands.size())
        return {};
    const QRectF printable = sheet->settings.printableArea();
    // A band spans the printable width, and its height is its own, not clipped to the paper.
    return QRectF(printable.left(), bandTop(band), printable.width(), sheet->bands[size_t(band)].height);
}

int DesignerCanvas::bandAt(QPointF sheetMm) const
{
    const ReportPage *sheet = page();
    if (!sheet)
        return -1;
    for (int b = 0; b < int(sheet->bands.size()); ++b) {
        const QRectF area = bandRect(b);
        // The range is half-open, so a point exactly on a boundary belongs to the lower band.
        // Margins and the space below the last band give -1.
        if (sheetMm.y() >= area.top() && sheetMm.y() < area.bottom())
            return b;
    }
    return -1;
}

QRectF DesignerCanvas::sheetBox(ObjectRef ref) const
{
    const ReportObject *object = m_document->object(ref);
    // Objects of other pages have no place on the sheet being shown.
    if (!object || ref.page != m_page)
        return {};
    const ReportPage *sheet = page();
    // Boxes are stored relative to the printable area's left edge and their band's top, and
    // shifting by both gives sheet millimetres.
    return object->box.translated(sheet->settings.printableArea().left(), bandTop(ref.band));
}

QRect DesignerCanvas::widgetBox(ObjectRef ref) const
{
    const QRectF box = sheetBox(ref);
    // An empty result from sheetBox stands for an unknown object or one on another page.
    if (box.isNull())
        return {};
    // toAlignedRect grows the box outward to whole pixels, so a fractional box never comes out
    // smaller than it is.
    return QRectF(toWidget(box.topLeft()), toWidget(box.bottomRight())).toAlignedRect();
}

ObjectRef DesignerCanvas::objectAt(QPointF widgetPoint) const
{
    const ReportPage *sheet = page();
    if (!sheet)
        return {};
    // Later bands and later objects lie on top.
    for (int b = int(sheet->bands.size()) - 1; b >= 0; --b) {
        const auto &objects = sheet->bands[size_t(b)].objects;
        for (int i = int(objects.size()) - 1; i >= 0; --i) {
            const ObjectRef ref {m_page, b, i};
            QRectF box(toWidget(sheetBox(ref).topLeft()), toWidget(sheetBox(ref).bottomRight()));
            // Hair-thin objects can still be caught.
            box = box.adjusted(-2, -2, 2, 2);
            if (box.contains(widgetPoint))
                return ref;
        }
    }
    return {};
}

QSize DesignerCanvas::sizeHint() const
{
    const ReportPage *sheet = page();
    // Without a page, a default PageSettings still gives the widget a paper-sized area.
    const QSizeF paper = sheet ? sheet->settings.pageSize() : PageSettings().pageSize();
    double height = paper.height();
    if (sheet) {
        // Bands taller than the sheet still show in full.
        const std::vector<double> tops = ReportEngine::designBandTops(*sheet);
        if (!tops.empty())
            height = std::max(height, tops.back() + sheet->bands.back().height);
    }
    // Example at zoom 1 with a 210 mm wide sheet: ceil(210 × 3.78) = 794 pixels, plus 120 + 24 of
    // gutter, makes 938.
    return QSize(int(std::ceil(paper.width() * pixelsPerMm())) + gutterLeft + gutter,
                 int(std::ceil(height * pixelsPerMm())) + 2 * gutter);
}

void DesignerCanvas::updateSize()
{
    setMinimumSize(sizeHint());
    // The minimum follows the hint, but the widget is only ever grown here, so a larger size set
    // from outside is kept.
    resize(std::max(width(), sizeHint().width()), std::max(height(), sizeHint().height()));
}

void DesignerCanvas::invalidate()
{
    // Only marks the cache stale; paintEvent rebuilds it on the next paint, so several changes in
    // a row render once.
    m_contentValid = false;
    updateSize();
    update();
}

void DesignerCanvas::renderContent()
{
    const ReportPage *sheet = page();
    if (!sheet) {
        m_content = QImage();
        m_contentValid = true;
        return;
    }
    // designPage prepares the page's content for the design view, and m_renderer then draws it at
    // the chosen dpi.
    const PreparedPage prepared = ReportEngine::designPage(*sheet);
    const double dpi = screenDpi * m_zoom;
    const QSizeF paper = sheet->settings.pageSize();
    // The width is the paper width in pixels at this zoom, matching pixelsPerMm. The height is the
    // canvas height less the top and bottom gutters, so bands that reach past the paper are drawn
    // as well.
    const QSize size(int(std::ceil(paper.width() / mmPerInch * dpi)), int(std::ceil(sizeHint().height() - 2 * gutter)));
    m_content = QImage(size, QImage::Format_ARGB32_Premultiplied);
    // The resolution is stored in dots per metre; at zoom 1 that is 96 / 0.0254 ≈ 3780.
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    m_content.setDotsPerMeterX(dotsPerMeter);
    m_content.setDotsPerMeterY(dotsPerMeter);
    // Starting transparent lets the white page, grid, band tints and margin lines painted earlier
    // show through around the content.
    m_content.fill(Qt::transparent);
    QPainter painter(&m_content);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    m_renderer.paint(painter, prepared, dpi);
    painter.end();
    m_contentValid = true;
}

QList<QRectF> DesignerCanvas::handleRects(const QRectF &box) const
{
    const double h = handleSize;
    // Each handle is a handleSize square centred on its point, reaching 3.5 px to each side of it.
    auto at = [h](QPointF centre) { return QRectF(centre.x() - h / 2, centre.y() - h / 2, h, h); };
    const QPointF c = box.center();
    // In the order of Handle, from TopLeft.
    return {
        at(box.topLeft()),     at(QPointF(c.x(), box.top())),    at(box.topRight()),   at(QPointF(box.right(), c.y())),
        at(box.bottomRight()), at(QPointF(c.x(), box.bottom())), at(box.bottomLeft()), at(QPointF(box.left(), c.y()))};
}

DesignerCanvas::Handle DesignerCanvas::handleAt(QPointF point) const
{
    if (!m_selection.isValid())
        return NoHandle;
    const QRectF box = widgetBox(m_selection);
    // Well inside the box is a move even where a small box's handles overlap it.
    if (box.adjusted(3, 3, -3, -3).contains(point))
        return Inside;
    // handleRects lists the handles in the same order as Handle starting at TopLeft, so index i
    // maps to Handle(TopLeft + i). The two orders must stay in step.
    const QList<QRectF> handles = handleRects(box);
    for (int i = 0; i < handles.size(); ++i) {
        // Each handle gets 2 px of slack on every side, so a 7 px handle catches an 11 px square.
        if (handles[i].adjusted(-2, -2, 2, 2).contains(point))
            return Handle(TopLeft + i);
    }
    // A 2 px ring just outside the box also counts as a move; anything farther away is no handle.
    return box.adjusted(-2, -2, 2, 2).contains(point) ? Inside : NoHandle;
}

double DesignerCanvas::snapped(double value, bool snap) const
{
    // Even without snapping, values are rounded by roundMillimetres.
    if (!snap)
        return roundMillimetres(value);
    // Example with a 2.5 mm grid: 6.3 / 2.5 = 2.52 rounds to 3, giving 7.5 mm.
    return roundMillimetres(std::round(value / m_grid) * m_grid);
}

void DesignerCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // WA_OpaquePaintEvent is set, so the whole widget is filled before anything else is drawn.
    painter.fillRect(rect(), workspaceColour);
    const ReportPage *sheet = page();
    if (!sheet)
        return;
    if (!m_contentValid)
        renderContent();

    const double scale = pixelsPerMm();
    const QSizeF paper = sheet->settings.pageSize();
    const QRectF pageRect(toWidget(QPointF(0, 0)), QSizeF(paper.width() * scale, paper.height() * scale));
    // A translucent copy offset by 3 px serves as the page's shadow.
    painter.fillRect(pageRect.translated(3, 3), QColor(0, 0, 0, 60));
    painter.fillRect(pageRect, Qt::white);

    // The grid: dots at the grid step, thinned out until they are at least 6 px apart.
    const QRectF printable = sheet->settings.printableArea();
    double step = m_grid;
    // Example: a 1 mm grid at zoom 0.25 would put dots 0.94 px apart, so the step doubles to 2, 4
    // and then 8 mm, 7.56 px apart.
    while (step * scale < 6.0)
        step *= 2.0;
    QList<QPointF> dots;
    // The 1e-9 slack keeps the last row and column of dots when repeated additions land a hair
    // past the printable edge.
    for (double y = printable.top(); y <= printable.bottom() + 1e-9; y += step) {
        for (double x = printable.left(); x <= printable.right() + 1e-9; x += step)
            dots.append(toWidget(QPointF(x, y)));
    }
    painter.setPen(QPen(QColor(0xc8, 0xcc, 0xd2), 1));
    painter.drawPoints(dots.constData(), int(dots.size()));

    // Bands: a light tint, their outline, and their names beside the sheet.
    QFont labelFont = font();
    labelFont.setPixelSize(11);
    painter.setFont(labelFont);
    for (int b = 0; b < int(sheet->bands.size()); ++b) {
        const QRectF area = bandRect(b);
        const QRectF onScreen(toWidget(area.topLeft()), toWidget(area.bottomRight()));
        QColor tint = bandColour;
        // The current band gets a stronger tint and a white label.
        tint.setAlpha(b == m_band ? 22 : 12);
        painter.fillRect(onScreen, tint);
        painter.setPen(QPen(bandColour, 1));
        painter.drawRect(onScreen.adjusted(0, 0, -1, -1));
        const DataBand &band = sheet->bands[size_t(b)];
        // Names are right-aligned in the left gutter between 4 px and 10 px before the sheet, with
        // the dataset on a second line when there is one.
        const QRectF label(4, onScreen.top(), gutterLeft - 10, 30);
        painter.setPen(b == m_band ? Qt::white : QColor(0xf0, 0xf2, 0xf5));
        const QString text = band.dataset.isEmpty() ? band.name : band.name + QLatin1Char('\n') + band.dataset;
        painter.drawText(label, Qt::AlignRight | Qt::AlignTop, text);
    }

    // Margins.
    painter.setPen(QPen(QColor(0x9a, 0xa0, 0xa8), 1, Qt::DashLine));
    painter.drawRect(QRectF(toWidget(printable.topLeft()), toWidget(printable.bottomRight())));

    // The cached content goes over the white page, grid, bands and margins, and under the
    // outlines.
    painter.drawImage(pageRect.topLeft(), m_content);

    // Every object's outline, so that an empty text or a field picture can be found.
    for (int b = 0; b < int(sheet->bands.size()); ++b) {
        const auto &objects = sheet->bands[size_t(b)].objects;
        for (int i = 0; i < int(objects.size()); ++i) {
            const ObjectRef ref {m_page, b, i};
            // Shrinking the right and bottom edges by a pixel keeps the 1 px pen inside the box.
            const QRectF box = QRectF(widgetBox(ref)).adjusted(0, 0, -1, -1);
            const auto *picture = std::get_if<PictureObject>(&objects[size_t(i)].content);
            // A field picture gets a tinted placeholder with its field name in brackets. The font
            // size is a quarter of the box height, kept between 7 and 11 px.
            if (picture && picture->isFieldPicture()) {
                painter.fillRect(box, QColor(0xe8, 0xee, 0xf6, 200));
                painter.setPen(QColor(0x44, 0x55, 0x66));
                QFont small = labelFont;
                small.setPixelSize(std::clamp(int(box.height() / 4), 7, 11));
                painter.setFont(small);
                painter.drawText(box, Qt::AlignCenter | Qt::TextWrapAnywhere,
                                 QStringLiteral("[%1]").arg(picture->field));
                painter.setFont(labelFont);
            }
            painter.setPen(QPen(QColor(0x70, 0x78, 0x80), 1, Qt::DotLine));
            painter.drawRect(box);
        }
    }

    // The selection and its eight handles are drawn last, over everything else.
    if (m_selection.isValid() && m_selection.page == m_page) {
        const QRectF box = QRectF(widgetBox(m_selection)).adjusted(0, 0, -1, -1);
        painter.setPen(QPen(selectionColour, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
        painter.setBrush(Qt::white);
        for (const QRectF &handle : handleRects(box))
            painter.drawRect(handle);
    }
}

void DesignerCanvas::mousePressEvent(QMouseEvent *event)
{
    // Taking focus on any button lets the arrow keys and Tab act on the sheet afterwards.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF point = event->position();
    // A handle of the selected object comes first; otherwise the click hit-tests all objects,
    // topmost first.
    Handle handle = handleAt(point);
    if (handle == NoHandle || handle == Inside) {
        const ObjectRef hit = objectAt(point);
        if (hit.isValid()) {
            setSelection(hit);
            // A newly hit object is moved by the same drag, never resized.
            handle = Inside;
        } else {
            setSelection({});
            // A click on empty sheet clears the selection but can still make the band under it
            // current.
            const int band = bandAt(toSheet(point));
            if (band >= 0 && band != m_band) {
                m_band = band;
                update();
                Q_EMIT currentBandChanged(m_band);
            }
            handle = NoHandle;
        }
    }
    m_dragHandle = handle;
    m_dragging = false;
    m_pressPoint = point;
    // The box at press time is the base for the whole drag. Each move recomputes from it instead
    // of adding up small steps, so rounding does not accumulate.
    if (const ReportObject *object = m_document->object(m_selection))
        m_pressBox = object->box;
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF point = event->position();
    // The pointer's sheet position is emitted on every move, with or without a drag.
    Q_EMIT pointerMoved(toSheet(point));
    // With no drag in progress, the move only sets the cursor shape to match what handleAt finds.
    if (!(event->buttons() & Qt::LeftButton) || m_dragHandle == NoHandle) {
        switch (handleAt(point)) {
        case TopLeft:
        case BottomRight:
            setCursor(Qt::SizeFDiagCursor);
            break;
        case TopRight:
        case BottomLeft:
            setCursor(Qt::SizeBDiagCursor);
            break;
        case Top:
        case Bottom:
            setCursor(Qt::SizeVerCursor);
            break;
        case Left:
        case Right:
            setCursor(Qt::SizeHorCursor);
            break;
        case Inside:
            setCursor(Qt::SizeAllCursor);
            break;
        case NoHandle:
            unsetCursor();
            break;
        }
        return;
    }
    const ReportObject *object = m_document->object(m_selection);
    if (!object)
        return;
    if (!m_dragging) {
        // Moves under 3 px from the press are ignored, so a plain click selects without nudging
        // the box.
        if ((point - m_pressPoint).manhattanLength() < 3)
            return;
        m_dragging = true;
        // One interaction key per drag, shared by every setObject call of that drag.
        m_dragKey = m_document->newInteraction();
    }
    const QPointF delta = (point - m_pressPoint) / pixelsPerMm();
    // Holding Alt turns snapping off for this move only.
    const bool snap = m_snap && !(event->modifiers() & Qt::AltModifier);
    double left = m_pressBox.left(), top = m_pressBox.top(), right = m_pressBox.right(), bottom = m_pressBox.bottom();
    const Handle h = m_dragHandle;
    if (h == Inside) {
        // A move snaps only the top-left corner and carries the press-time size along, so the box
        // keeps its size.
        const double newLeft = snapped(left + delta.x(), snap);
        const double newTop = snapped(top + delta.y(), snap);
        right = newLeft + m_pressBox.width();
        bottom = newTop + m_pressBox.height();
        left = newLeft;
        top = newTop;
    } else {
        // Each dragged edge is clamped so the box stays at least minimumBox wide and high. For
        // example, dragging the right edge past the left one leaves it at left + 0.5 mm.
        if (h == TopLeft || h == Left || h == BottomLeft)
            left = std::min(snapped(left + delta.x(), snap), right - minimumBox);
        if (h == TopRight || h == Right || h == BottomRight)
            right = std::max(snapped(right + delta.x(), snap), left + minimumBox);
        if (h == TopLeft || h == Top || h == TopRight)
            top = std::min(snapped(top + delta.y(), snap), bottom - minimumBox);
        if (h == BottomLeft || h == Bottom || h == BottomRight)
            bottom = std::max(snapped(bottom + delta.y(), snap), top + minimumBox);
    }
    // The copy keeps everything but the box, which stays relative to the band as m_pressBox was.
    ReportObject changed = *object;
    changed.box = QRectF(roundMillimetres(left), roundMillimetres(top), roundMillimetres(right - left),
                         roundMillimetres(bottom - top));
    // The history label differs for a move and a resize.
    m_document->setObject(m_selection, changed, m_dragKey,
                          h == Inside ? tr("%1 taşı").arg(object->name) : tr("%1 boyutlandır").arg(object->name));
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent *)
{
    // Clearing the handle ends the drag, and the next drag asks for a new interaction key.
    m_dragHandle = NoHandle;
    m_dragging = false;
}

void DesignerCanvas::moveSelection(QPointF delta, int mergeKey)
{
    const ReportObject *object = m_document->object(m_selection);
    if (!object)
        return;
    ReportObject changed = *object;
    // Keyboard moves add the delta without snapping; only roundMillimetres is applied.
    changed.box.moveTopLeft(
        QPointF(roundMillimetres(object->box.left() + delta.x()), roundMillimetres(object->box.top() + delta.y())));
    m_document->setObject(m_selection, changed, mergeKey, tr("%1 taşı").arg(object->name));
}

void DesignerCanvas::resizeSelection(QSizeF delta, int mergeKey)
{
    const ReportObject *object = m_document->object(m_selection);
    if (!object)
        return;
    ReportObject changed = *object;
    // The top left stays where it is, and width and height never fall below minimumBox.
    changed.box.setWidth(std::max(minimumBox, roundMillimetres(object->box.width() + delta.width())));
    changed.box.setHeight(std::max(minimumBox, roundMillimetres(object->box.height() + delta.height())));
    m_document->setObject(m_selection, changed, mergeKey, tr("%1 boyutlandır").arg(object->name));
}

void DesignerCanvas::selectNext(bool forward)
{
    const ReportPage *sheet = page();
    if (!sheet)
        return;
    QList<ObjectRef> all;
    // All objects of the page in band order, the same order the outlines are painted in.
    for (int b = 0; b < int(sheet->bands.size()); ++b) {
        for (int i = 0; i < int(sheet->bands[size_t(b)].objects.size()); ++i)
            all.append({m_page, b, i});
    }
    if (all.isEmpty())
        return;
    const int at = int(all.indexOf(m_selection));
    // Wraps in both directions. With 3 objects, forward from index 2 gives (2 + 1 + 3) % 3 = 0 and
    // backward from 0 gives (0 − 1 + 3) % 3 = 2. With no selection on this page, it starts at the
    // first or the last object.
    const int next =
        at < 0 ? (forward ? 0 : int(all.size()) - 1) : (at + (forward ? 1 : -1) + int(all.size())) % int(all.size());
    setSelection(all[next]);
}

bool DesignerCanvas::focusNextPrevChild(bool)
{
    // Tab walks through the objects, not out of the sheet.
    return false;
}

void DesignerCanvas::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // Backtab, or Tab with Shift, goes backwards.
        selectNext(key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    if (key == Qt::Key_Escape) {
        // Escape only clears the selection and nothing else.
        setSelection({});
        return;
    }
    if (!m_selection.isValid()) {
        // Without a selection, keys other than Tab and Escape go to the base class.
        QWidget::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        // The document removes the object, and the changed handler in the constructor clears the
        // selection if the reference no longer resolves.
        m_document->removeObject(m_selection);
        return;
    }
    QPointF direction;
    switch (key) {
    case Qt::Key_Left:
        direction = QPointF(-1, 0);
        break;
    case Qt::Key_Right:
        direction = QPointF(1, 0);
        break;
    case Qt::Key_Up:
        direction = QPointF(0, -1);
        break;
    case Qt::Key_Down:
        direction = QPointF(0, 1);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Ctrl takes the small fineStep instead of one grid step.
    const double step = (event->modifiers() & Qt::ControlModifier) ? fineStep : m_grid;
    // A held key is one step of the history; each separate press is its own.
    if (!event->isAutoRepeat() || m_keyKey == 0)
        m_keyKey = m_document->newInteraction();
    // Shift with an arrow key changes the width or height instead of moving the box.
    if (event->modifiers() & Qt::ShiftModifier)
        resizeSelection(QSizeF(direction.x() * step, direction.y() * step), m_keyKey);
    else
        moveSelection(direction * step, m_keyKey);
}
