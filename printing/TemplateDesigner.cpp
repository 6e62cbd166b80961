/*
 * Runs the modal template designer: a scaled canvas of one page in a scroll area, object and
 * page/band property panels in tabs beside it, a tool bar of commands and a row of zoom, grid,
 * snap, page choice and status text. Every view works on the one TemplateDocument member; edits go
 * through its undo stack, and its changed, cleanChanged and pathChanged signals refresh the page
 * selector, enabled commands, status and title. The canvas's selection and band signals retarget
 * the panels. Each successful save keeps a copy of the saved report, which design() hands back
 * after the dialog closes; closing, Escape and New all pass through confirmClose() first.
 */
#include "TemplateDesigner.h"

#include "DataFiles.h"
#include "DesignerCanvas.h"
#include "DesignerPanels.h"
#include "FileDialogs.h"
#include "MessageBoxes.h"
#include "OrvaError.h"
#include "ReportPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace {

// Lists every field of every dataset as "dataset.field" for the object panel, in dataset order
// then field order; a dataset "A" with fields "X" and "Y" gives "A.X", "A.Y". No datasets give an
// empty list.
FieldChoices fieldChoices(const ReportDatasets &datasets)
{
    FieldChoices choices;
    for (const ReportDataset *dataset : datasets) {
        for (const QString &field : dataset->fieldNames())
            choices.append(QStringLiteral("%1.%2").arg(dataset->name(), field));
    }
    return choices;
}

// The dataset names in the given order, for the page panel's choice of a band's dataset.
QStringList datasetNames(const ReportDatasets &datasets)
{
    QStringList names;
    for (const ReportDataset *dataset : datasets)
        names.append(dataset->name());
    return names;
}

} // namespace

TemplateDesigner::TemplateDesigner(const ReportTemplate &report, const QString &path, const ReportDatasets &datasets,
                                   QWidget *parent)
    : QDialog(parent)
    , m_datasets(datasets)
{
    setObjectName(QStringLiteral("frxDesigner1"));
    // A top-level window with its own minimise, maximise and close buttons rather than a bare
    // dialog frame.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(1200, 860);
    // Millimetres with the decimal comma in every panel, spin box and status text of the window,
    // whatever the system's language.
    setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));

    // An empty report object opens as a new template; it becomes one only when saved.
    m_document.reset(report.isEmpty() ? TemplateDocument::newTemplate() : report, path);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("designerToolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    // The canvas and both panels hold a pointer to m_document, so the member must outlive them; it
    // does, since the child widgets are destroyed before the members.
    m_canvas = new DesignerCanvas(&m_document, this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("canvasScroll"));
    m_scroll->setWidget(m_canvas);
    // Resizable so the canvas widget can be stretched to the viewport when its page is smaller
    // than the view.
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);

    m_objectPanel = new ObjectPanel(&m_document, fieldChoices(datasets), this);
    m_pagePanel = new PagePanel(&m_document, datasetNames(datasets), this);
    // Puts a panel in a frameless scroll area of its own; with the horizontal bar off the panel
    // keeps to the tab's width and only scrolls vertically.
    auto scrolled = [this](QWidget *panel) {
        auto *area = new QScrollArea(this);
        area->setWidget(panel);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return area;
    };
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("propertyTabs"));
    m_tabs->addTab(scrolled(m_objectPanel), tr("Nesne"));
    m_tabs->addTab(scrolled(m_pagePanel), tr("Sayfa ve Bant"));
    m_tabs->setMinimumWidth(360);

    auto *splitter = new QSplitter(this);
    splitter->setObjectName(QStringLiteral("designerSplitter"));
    splitter->addWidget(m_scroll);
    splitter->addWidget(m_tabs);
    // When the window grows, the canvas side takes all the extra width and the property tabs keep
    // theirs.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({900, 380});

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_status->setContentsMargins(6, 2, 6, 2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(splitter, 1);

    // The commands.
    QStyle *style = this->style();
    action("actionNew", tr("Yeni"), QKeySequence::New, [this] {
        newTemplate();
    })->setIcon(style->standardIcon(QStyle::SP_FileIcon));
    action("actionSave", tr("Kaydet"), QKeySequence::Save, [this] {
        save();
    })->setIcon(style->standardIcon(QStyle::SP_DialogSaveButton));
    action("actionSaveAs", tr("Farklı Kaydet…"), QKeySequence::SaveAs, [this] { saveAs(); });
    action("actionPreview", tr("Önizleme"), QKeySequence(Qt::Key_F5), [this] {
        preview();
    })->setIcon(style->standardIcon(QStyle::SP_FileDialogContentsView));
    m_toolBar->addSeparator();
    // Undo and redo come from the document's undo stack, so their text and enabled state follow
    // the stack; they bypass action() and so are not wrapped in MessageBoxes::runCommand.
    QAction *undo = m_document.undoStack()->createUndoAction(this, tr("Geri Al"));
    undo->setObjectName(QStringLiteral("actionUndo"));
    undo->setShortcut(QKeySequence::Undo);
    undo->setIcon(style->standardIcon(QStyle::SP_ArrowBack));
    QAction *redo = m_document.undoStack()->createRedoAction(this, tr("Yinele"));
    redo->setObjectName(QStringLiteral("actionRedo"));
    redo->setShortcuts({QKeySequence::Redo, QKeySequence(Qt::CTRL | Qt::Key_Y)});
    redo->setIcon(style->standardIcon(QStyle::SP_ArrowForward));
    m_toolBar->addAction(undo);
    m_toolBar->addAction(redo);
    m_toolBar->addSeparator();
    action("actionAddText", tr("Metin"), QKeySequence(), [this] { addText(); });
    action("actionAddRichText", tr("Zengin Metin"), QKeySequence(), [this] { addRichText(); });
    action("actionAddPicture", tr("Resim"), QKeySequence(), [this] { addPicture(); });
    action("actionAddFieldPicture", tr("Fotoğraf Alanı"), QKeySequence(), [this] { addFieldPicture(); });
    action("actionAddQrCode", tr("QR Kod"), QKeySequence(), [this] { addQrCode(); });
    action("actionDelete", tr("Sil"), QKeySequence(), [this] {
        deleteSelection();
    })->setIcon(style->standardIcon(QStyle::SP_TrashIcon));
    m_toolBar->addSeparator();
    // "Arkaya Gönder" puts the object behind everything on its band, the band's background
    // pictures included, and "Öne Getir" in front of everything: one press shows its effect,
    // where a step past one object may pass an object elsewhere on the band and change nothing
    // that can be seen. The single steps stay on the keyboard, the tool bar keeps to one row.
    action("actionBringToFront", tr("Öne Getir"), QKeySequence(Qt::CTRL | Qt::Key_BracketRight),
           [this] { bringToFront(); });
    action("actionSendToBack", tr("Arkaya Gönder"), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft),
           [this] { sendToBack(); });
    // The single steps are made through action(), which puts them on the tool bar; they are moved
    // to the dialog itself so their shortcuts still fire while no button shows.
    for (QAction *step :
         {action("actionBringForward", tr("Bir Adım Öne"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketRight),
                 [this] { bringForward(); }),
          action("actionSendBackward", tr("Bir Adım Arkaya"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketLeft),
                 [this] { sendBackward(); })}) {
        m_toolBar->removeAction(step);
        addAction(step);
    }
    m_toolBar->addSeparator();

    // View settings: zoom, grid, page.
    auto *viewBox = new QWidget(this);
    viewBox->setObjectName(QStringLiteral("viewBar"));
    auto *viewRow = new QHBoxLayout(viewBox);
    viewRow->setContentsMargins(6, 2, 6, 2);
    m_zoom = new QComboBox(viewBox);
    m_zoom->setObjectName(QStringLiteral("zoomBox"));
    // Each item shows "%50", "%75" and so on and carries the factor as data (50 gives 0.5);
    // zoomTo() and showEvent() look items up by that factor.
    for (int percent : {50, 75, 100, 125, 150, 200, 300})
        m_zoom->addItem(QStringLiteral("%%1").arg(percent), percent / 100.0);
    m_zoom->setCurrentIndex(m_zoom->findData(1.0));
    m_grid = new QDoubleSpinBox(viewBox);
    m_grid->setObjectName(QStringLiteral("gridStep"));
    // Grid step in millimetres, 0.1 to 20 in steps of 0.5, with the window's locale so the value
    // shows a decimal comma.
    m_grid->setRange(0.1, 20);
    m_grid->setDecimals(1);
    m_grid->setSingleStep(0.5);
    m_grid->setSuffix(QStringLiteral(" mm"));
    m_grid->setLocale(locale());
    m_grid->setValue(m_canvas->gridStep());
    m_snap = new QCheckBox(tr("Izgaraya yapıştır"), viewBox);
    m_snap->setObjectName(QStringLiteral("snapToGrid"));
    m_snap->setChecked(m_canvas->snapToGrid());
    m_pageSelector = new QComboBox(viewBox);
    m_pageSelector->setObjectName(QStringLiteral("pageSelector"));
    viewRow->addWidget(new QLabel(tr("Yakınlık"), viewBox));
    viewRow->addWidget(m_zoom);
    viewRow->addSpacing(8);
    viewRow->addWidget(new QLabel(tr("Izgara"), viewBox));
    viewRow->addWidget(m_grid);
    viewRow->addWidget(m_snap);
    viewRow->addWidget(m_pageSelector);
    viewRow->addSpacing(12);
    viewRow->addWidget(m_status, 1);
    viewRow->addStretch(1);
    layout->addWidget(viewBox);
    action("actionClose", tr("Kapat"), QKeySequence(), [this] {
        close();
    })->setIcon(style->standardIcon(QStyle::SP_DialogCloseButton));

    // Only a user's pick (activated) zooms; setting the current index from zoomTo() does not loop
    // back here.
    connect(m_zoom, &QComboBox::activated, this, [this] { zoomTo(m_zoom->currentData().toDouble()); });
    connect(m_grid, &QDoubleSpinBox::valueChanged, m_canvas, &DesignerCanvas::setGridStep);
    connect(m_snap, &QCheckBox::toggled, m_canvas, &DesignerCanvas::setSnapToGrid);
    // Changing page also retargets the page panel to the band the canvas now reports as current.
    connect(m_pageSelector, &QComboBox::activated, this, [this](int page) {
        m_canvas->setPageIndex(page);
        m_pagePanel->setTarget(page, m_canvas->currentBand());
    });

    // An invalid ref (nothing selected) still clears the object panel and refreshes the commands
    // and status, but leaves the tabs and scroll position alone.
    connect(m_canvas, &DesignerCanvas::selectionChanged, this, [this](ObjectRef ref) {
        m_objectPanel->setTarget(ref);
        if (ref.isValid()) {
            m_tabs->setCurrentIndex(0);
            // Tab may pick an object outside the view: bring its top-left corner in.
            const QRect box = m_canvas->widgetBox(ref);
            m_scroll->ensureVisible(box.left(), box.top(), 60, 60);
        }
        updateActions();
        updateStatus();
    });
    connect(m_canvas, &DesignerCanvas::currentBandChanged, this,
            [this](int band) { m_pagePanel->setTarget(m_canvas->pageIndex(), band); });
    // A band added from the page panel becomes its target at once, on the canvas's current page.
    connect(m_pagePanel, &PagePanel::bandAdded, this,
            [this](int band) { m_pagePanel->setTarget(m_canvas->pageIndex(), band); });
    connect(m_canvas, &DesignerCanvas::pointerMoved, this, [this](QPointF at) {
        m_pointer = at;
        updateStatus();
    });
    // Any document change can add or remove pages, move or remove the selected object, or change
    // its box, so all three views are refreshed.
    connect(&m_document, &TemplateDocument::changed, this, [this] {
        updatePageSelector();
        updateActions();
        updateStatus();
    });
    connect(m_document.undoStack(), &QUndoStack::cleanChanged, this, [this] { updateTitle(); });
    connect(&m_document, &TemplateDocument::pathChanged, this, [this] { updateTitle(); });

    // Enter confirms a value in the panels; it must never press a button of theirs.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    // Initial state: page selector filled, title set, commands enabled for the empty selection,
    // and the page panel on the first page's first band.
    updatePageSelector();
    updateTitle();
    updateActions();
    m_pagePanel->setTarget(0, 0);
    m_canvas->setFocus();
}

// Creates a named command on the tool bar; the shortcut is set only when one is given. The command
// is invoked through MessageBoxes::runCommand with this dialog, and the add commands throw
// OrvaError out of their lambdas into it.
QAction *TemplateDesigner::action(const char *name, const QString &text, const QKeySequence &shortcut,
                                  std::function<void()> command)
{
    auto *action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this,
            [this, command = std::move(command)] { MessageBoxes::runCommand(this, command); });
    m_toolBar->addAction(action);
    return action;
}

// Blocks in exec() until the dialog closes. The report copied back is the snapshot of the last
// successful save, not the document's state at closing, so edits after that save are dropped.
void TemplateDesigner::design(QWidget *parent, ReportTemplate &report, QString &path, const ReportDatasets &datasets)
{
    TemplateDesigner designer(report, path, datasets, parent);
    designer.setWindowState(designer.windowState() | Qt::WindowMaximized);
    designer.exec();
    if (designer.wasSaved()) {
        report = designer.savedReport();
        path = designer.document()->path();
    }
}

void TemplateDesigner::updateTitle()
{
    const QString path = m_document.path();
    const QString name = path.isEmpty() ? tr("Yeni şablon") : QFileInfo(path).fileName();
    // The "[*]" placeholder shows a modification mark only while setWindowModified() is given
    // true, which follows the document's modified state.
    setWindowTitle(QStringLiteral("Form Düzenle - %1[*]").arg(name));
    setWindowModified(m_document.isModified());
}

void TemplateDesigner::updateStatus()
{
    const QLocale mm = locale();
    // The pointer at one decimal and the selected object's box at two, both formatted with the
    // window's Turkish locale, so 12.5 shows as "12,5".
    QString text = tr("X: %1 mm  Y: %2 mm").arg(mm.toString(m_pointer.x(), 'f', 1), mm.toString(m_pointer.y(), 'f', 1));
    if (const ReportObject *object = m_document.object(m_canvas->selection()))
        text += tr("    %1: sol %2, üst %3, %4 × %5 mm")
                    .arg(object->name)
                    .arg(mm.toString(object->box.left(), 'f', 2), mm.toString(object->box.top(), 'f', 2),
                         mm.toString(object->box.width(), 'f', 2), mm.toString(object->box.height(), 'f', 2));
    m_status->setText(text);
}

void TemplateDesigner::updateActions()
{
    // A selection counts only when its band exists. With three objects, index 2 disables both
    // forward commands and index 0 both backward ones; with no band, last is -1 and all five are
    // disabled.
    const ObjectRef selection = m_canvas->selection();
    const DataBand *band = m_document.band(selection.page, selection.band);
    const bool selected = band && selection.isValid();
    const int last = band ? int(band->objects.size()) - 1 : -1;
    auto enable = [this](const char *name, bool on) {
        if (auto *found = findChild<QAction *>(QLatin1String(name)))
            found->setEnabled(on);
    };
    enable("actionDelete", selected);
    enable("actionBringForward", selected && selection.index < last);
    enable("actionBringToFront", selected && selection.index < last);
    enable("actionSendBackward", selected && selection.index > 0);
    enable("actionSendToBack", selected && selection.index > 0);
}

void TemplateDesigner::updatePageSelector()
{
    const int pages = int(m_document.report().pages.size());
    // Rebuilt only when the page count changed, with signals blocked so clearing and refilling
    // tells no listener of the passing index changes.
    if (m_pageSelector->count() != pages) {
        const QSignalBlocker blocker(m_pageSelector);
        m_pageSelector->clear();
        for (int i = 0; i < pages; ++i)
            m_pageSelector->addItem(tr("Sayfa %1").arg(i + 1));
    }
    m_pageSelector->setCurrentIndex(m_canvas->pageIndex());
    // A one-page template needs no choice, so the selector is hidden.
    m_pageSelector->setVisible(pages > 1);
}

void TemplateDesigner::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first showing picks the zoom; later showings keep whatever the user chose.
    if (m_zoomChosen)
        return;
    m_zoomChosen = true;
    // A landscape certificate is wider than the view at 100 %: start at the largest step that
    // shows the whole width, but not below 50 %.
    const QSize needed = m_canvas->sizeHint();
    // The factor at which the canvas's width would just fill the viewport. At zoom 1.0, a canvas
    // hint of 1400 px and a 900 px viewport give 0.64, so 0.5 is chosen; an 1100 px viewport gives
    // 0.79 and so 0.75. A fit above 1 is capped to 100 %.
    const double fit = m_canvas->zoom() * m_scroll->viewport()->width() / std::max(1, needed.width());
    double zoom = 0.5;
    for (int i = 0; i < m_zoom->count(); ++i) {
        const double step = m_zoom->itemData(i).toDouble();
        if (step <= std::min(1.0, fit))
            zoom = std::max(zoom, step);
    }
    zoomTo(zoom);
}

void TemplateDesigner::zoomTo(double zoom)
{
    m_canvas->setZoom(zoom);
    // The combo box follows only when the factor is one of its items; other factors still zoom the
    // canvas.
    const int index = m_zoom->findData(zoom);
    if (index >= 0)
        m_zoom->setCurrentIndex(index);
}

// Shows the OrvaError and returns false, leaving m_saved and the snapshot as they were. On success
// the snapshot is taken after the save, so it is what design() returns.
bool TemplateDesigner::saveTo(const QString &path)
{
    try {
        m_document.save(path);
    } catch (const OrvaError &error) {
        MessageBoxes::error(this, error.message());
        return false;
    }
    m_saved = true;
    m_savedReport = m_document.report();
    return true;
}

bool TemplateDesigner::save()
{
    // A template never saved has no path and goes through the file dialog.
    if (m_document.path().isEmpty())
        return saveAs();
    // A template of a read-only program folder is saved as the user's own copy.
    return saveTo(DataFiles::savePath(m_document.path()));
}

bool TemplateDesigner::saveAs()
{
    // Beside the template being edited; a new one in the folder templates were saved to last.
    const QString path = FileDialogs::saveFile(this, FileDialogs::Kind::Template, tr("Şablonu Farklı Kaydet"),
                                               tr("Şablon dosyaları (*.fr3)"), QStringLiteral("fr3"),
                                               DataFiles::savePath(m_document.path()), "saveAsDialog");
    if (path.isEmpty())
        return false;
    return saveTo(path);
}

void TemplateDesigner::newTemplate()
{
    // Unsaved changes are offered for saving first; cancelling, or a save that fails or is
    // cancelled, keeps the current template.
    if (!confirmClose())
        return;
    m_document.reset(TemplateDocument::newTemplate(), QString());
    // The new template's views start on page 0 and band 0, as at opening.
    m_canvas->setPageIndex(0);
    m_pagePanel->setTarget(0, 0);
}

void TemplateDesigner::preview()
{
    // The preview runs modally over the document's current state, saved or not, and the datasets
    // given at construction.
    ReportPreview preview(m_document.report(), m_datasets, this);
    preview.exec();
}

void TemplateDesigner::addObject(const ReportObject &object)
{
    int page = m_canvas->pageIndex();
    // A page index past the template's pages adds nothing.
    if (page >= int(m_document.report().pages.size()))
        return;
    int band = m_canvas->currentBand();
    if (!m_document.band(page, band)) {
        // Objects live on bands: a page without one gets the designer's default band.
        m_document.undoStack()->beginMacro(tr("%1 ekle").arg(object.name));
        band = m_document.insertBand(page, TemplateDocument::newTemplate().pages.front().bands.front());
        m_document.insertObject(page, band, object, tr("%1 ekle").arg(object.name));
        m_document.undoStack()->endMacro();
    } else {
        m_document.insertObject(page, band, object, tr("%1 ekle").arg(object.name));
    }
    m_canvas->setFocus();
}

namespace {

// New objects go near the band's top-left corner, each a little lower and to the right of one
// already there, so that none hides another.
QRectF freePlace(const DataBand *band, QSizeF size)
{
    // Steps by 5 mm each way until no object's top-left corner is the point. Objects at (5,2) and
    // (10,7), in either order, end at (15,12). Only exact corner matches count, and a null band
    // gives (5,2).
    QPointF at(5.0, 2.0);
    bool taken = true;
    while (taken && band) {
        taken = false;
        for (const ReportObject &object : band->objects) {
            if (object.box.topLeft() == at) {
                at += QPointF(5.0, 5.0);
                taken = true;
            }
        }
    }
    return QRectF(at, size);
}

} // namespace

void TemplateDesigner::addText()
{
    TextObject text;
    text.font = TemplateDocument::defaultFont();
    const DataBand *band = m_document.band(m_canvas->pageIndex(), m_canvas->currentBand());
    addObject({m_document.uniqueName(QStringLiteral("Memo")), freePlace(band, QSizeF(50.0, 6.0)), text});
    // After adding, focus moves to the panel's text box so the user can type the text at once.
    m_objectPanel->textContent->setFocus();
}

void TemplateDesigner::addRichText()
{
    RichTextObject rich;
    RichParagraph paragraph;
    paragraph.spans.append({tr("Zengin metin"), TemplateDocument::defaultFont()});
    rich.paragraphs.append(paragraph);
    const DataBand *band = m_document.band(m_canvas->pageIndex(), m_canvas->currentBand());
    addObject({m_document.uniqueName(QStringLiteral("Rich")), freePlace(band, QSizeF(80.0, 10.0)), rich});
}

void TemplateDesigner::addPicture()
{
    const QString path = FileDialogs::openFile(this, FileDialogs::Kind::Picture, tr("Resim Dosyası Seç"),
                                               tr("Resimler (*.jpg *.jpeg *.png)"), "pictureFileDialog");
    if (path.isEmpty())
        return;
    // Read and checked before anything is added, so a bad file adds nothing.
    QFile file(path);
    // Reading fails loudly before the document is touched, so no undo step is made for a bad file.
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaError(tr("Resim dosyası açılamadı: %1 (%2).").arg(path, file.errorString()));
    PictureObject picture;
    picture.data = file.readAll();
    picture.image = QImage::fromData(picture.data);
    // A null image check also guards the height division below, since a decoded image has a
    // nonzero width; the data must also begin with one of the two signatures listed.
    if (picture.image.isNull() || !(picture.data.startsWith("\xFF\xD8\xFF") || picture.data.startsWith("\x89PNG")))
        throw OrvaError(tr("Resim dosyası okunamadı: %1 (JPEG ya da PNG olmalı).").arg(path));
    picture.smooth = true;
    // 40 mm wide, as tall as the picture's proportions make it.
    const double width = 40.0;
    // An 800 × 600 picture gives 40 × 600 / 800 = 30 mm; a very wide one whose height rounds below
    // 1 mm is raised to 1 mm below.
    const double height = roundMillimetres(width * picture.image.height() / picture.image.width());
    const DataBand *band = m_document.band(m_canvas->pageIndex(), m_canvas->currentBand());
    addObject({m_document.uniqueName(QStringLiteral("Picture")), freePlace(band, QSizeF(width, std::max(1.0, height))),
               picture});
}

void TemplateDesigner::addFieldPicture()
{
    PictureObject picture;
    // Takes its image from the field RESIM of the dataset frxDBDataset1 when the report runs,
    // rather than holding data of its own.
    picture.dataset = QStringLiteral("frxDBDataset1");
    picture.field = QStringLiteral("RESIM");
    picture.smooth = true;
    const DataBand *band = m_document.band(m_canvas->pageIndex(), m_canvas->currentBand());
    // The crop dialog's portrait shape, 15:19.
    addObject({m_document.uniqueName(QStringLiteral("Picture")), freePlace(band, QSizeF(15.7, 19.5)), picture});
}

void TemplateDesigner::addQrCode()
{
    const DataBand *band = m_document.band(m_canvas->pageIndex(), m_canvas->currentBand());
    // The QR code's content is an expression over the DOGRULAMAKODU field of frxDBDataset1.
    addObject({m_document.uniqueName(QStringLiteral("Barcode2D")), freePlace(band, QSizeF(15.0, 15.0)),
               QrCodeObject {QStringLiteral("<frxDBDataset1.\"DOGRULAMAKODU\">")}});
}

void TemplateDesigner::deleteSelection()
{
    m_document.removeObject(m_canvas->selection());
    m_canvas->setFocus();
}

void TemplateDesigner::reorder(int newIndex)
{
    const ObjectRef selection = m_canvas->selection();
    const DataBand *band = m_document.band(selection.page, selection.band);
    if (!band || !selection.isValid())
        return;
    // Clamped to the band's range, so bringToFront's int maximum becomes the last index (3 with
    // four objects) and sendBackward from index 0 stays 0. The undo text follows the direction of
    // the move.
    newIndex = std::clamp(newIndex, 0, int(band->objects.size()) - 1);
    m_document.reorderObject(selection, newIndex, newIndex > selection.index ? tr("Öne getir") : tr("Arkaya gönder"));
}

void TemplateDesigner::bringForward()
{
    reorder(m_canvas->selection().index + 1);
}

void TemplateDesigner::sendBackward()
{
    reorder(m_canvas->selection().index - 1);
}

void TemplateDesigner::bringToFront()
{
    reorder(std::numeric_limits<int>::max());
}

void TemplateDesigner::sendToBack()
{
    reorder(0);
}

bool TemplateDesigner::confirmClose()
{
    if (!m_document.isModified())
        return true;
    const QString path = m_document.path();
    const QString name = path.isEmpty() ? tr("Yeni şablon") : QFileInfo(path).fileName();
    // Yes answers with the save's own result, so a failed or cancelled save keeps the window open;
    // No closes and discards; Cancel or closing the box keeps it.
    switch (MessageBoxes::askYesNoCancel(
        this, tr("Form Düzenle"),
        tr("\"%1\" şablonunda kaydedilmemiş değişiklikler var. Kaydetmek istiyor musunuz?").arg(name))) {
    case QMessageBox::Yes:
        return save();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void TemplateDesigner::reject()
{
    // Escape and the dialog's reject path go through close(), so unsaved changes are asked about
    // there too.
    close();
}

void TemplateDesigner::closeEvent(QCloseEvent *event)
{
    if (!confirmClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // Ends exec() directly rather than through the base closeEvent, which would call reject() and
    // so close() again.
    QDialog::done(QDialog::Rejected);
}
