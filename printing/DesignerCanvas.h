#pragma once

#include "PageRenderer.h"
#include "TemplateDocument.h"

#include <QImage>
#include <QWidget>

// The designer's sheet: one page of the template at scale, its margins, bands and a
// millimetre grid, the objects drawn by the shared renderer with their expressions as
// written. Objects are selected, moved and resized with the mouse (snapping to the grid unless
// Alt is held) and the keyboard: arrows move by one grid step, Ctrl+arrows by 0.1 mm,
// Shift+arrows resize; Delete removes, Tab walks through the objects.
class DesignerCanvas : public QWidget
{
    Q_OBJECT

public:
    static constexpr double fineStep = 0.1; // millimetres, Ctrl+arrow

    explicit DesignerCanvas(TemplateDocument *document, QWidget *parent = nullptr);

    int pageIndex() const { return m_page; }
    void setPageIndex(int page);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    double gridStep() const { return m_grid; }
    void setGridStep(double millimetres);
    bool snapToGrid() const { return m_snap; }
    void setSnapToGrid(bool snap);

    ObjectRef selection() const { return m_selection; }
    void setSelection(ObjectRef ref);
    // The band the next new object goes into: the selected object's, or the one clicked last.
    int currentBand() const { return m_band; }

    // Millimetres on the sheet and widget pixels, both ways.
    double pixelsPerMm() const;
    QPointF toWidget(QPointF sheetMm) const;
    QPointF toSheet(QPointF widgetPoint) const;
    // An object's box on the sheet (millimetres) and on the widget.
    QRectF sheetBox(ObjectRef ref) const;
    QRect widgetBox(ObjectRef ref) const;
    // The object a click at POINT selects: the topmost under it.
    ObjectRef objectAt(QPointF widgetPoint) const;

    // Moves the selected object by DELTA millimetres; one undo step unless MERGEKEY joins it to
    // the step before.
    void moveSelection(QPointF delta, int mergeKey = TemplateDocument::NoMerge);
    void resizeSelection(QSizeF delta, int mergeKey = TemplateDocument::NoMerge);

    QSize sizeHint() const override;

Q_SIGNALS:
    void selectionChanged(ObjectRef ref);
    // The band, or the page and its first band, that new objects and the band settings go to.
    void currentBandChanged(int band);
    // Where the mouse is on the sheet, millimetres; for the status line.
    void pointerMoved(QPointF sheetMm);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    enum Handle { NoHandle, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left, Inside };

    const ReportPage *page() const;
    double bandTop(int band) const;
    QRectF bandRect(int band) const; // sheet millimetres
    int bandAt(QPointF sheetMm) const;
    QList<QRectF> handleRects(const QRectF &widgetBox) const;
    Handle handleAt(QPointF widgetPoint) const;
    double snapped(double value, bool snap) const;
    void updateSize();
    void invalidate();
    void renderContent();
    void selectNext(bool forward);

    TemplateDocument *m_document;
    PageRenderer m_renderer;
    QImage m_content; // the renderer's drawing of the sheet at the current zoom
    bool m_contentValid = false;
    int m_page = 0;
    int m_band = 0;
    double m_zoom = 1.0;
    double m_grid = 1.0;
    bool m_snap = true;
    ObjectRef m_selection;

    // A mouse drag in progress.
    Handle m_dragHandle = NoHandle;
    bool m_dragging = false;
    QPointF m_pressPoint;
    QRectF m_pressBox;
    int m_dragKey = 0;
    int m_keyKey = 0;
};
