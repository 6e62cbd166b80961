/*
 * Shows a TraineeTable as a grid widget. A proxy model supplies the captions and edit rights and
 * turns SEC into a check state. A delegate draws SEC as a check box and RESIM as a cached
 * thumbnail, and caps text editors at the field size. The view draws a text while the table has no
 * rows. The constructor wires the current row both ways: a move in the view sets the table's
 * current row, and a change in the table moves the view once, through a queued call. A
 * double-click emits photoRequested, and context-menu actions set ticks for every row.
 */
#include "TraineeGrid.h"

#include "Fonts.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QImageReader>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

using Field = TraineeTable::Field;

// The grid's view of the table: captions, what the operator may edit, SEC as a check box.
class TraineeGridModel : public QIdentityProxyModel
{
public:
    explicit TraineeGridModel(QObject *parent)
        : QIdentityProxyModel(parent)
        , m_headerFont(Fonts::designFont(QStringLiteral("Tahoma"), 8, true))
    { }

    const QFont &headerFont() const { return m_headerFont; }

    // Only horizontal sections inside the field range get a caption; other sections and roles fall
    // through to the source model.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
            && section < TraineeTable::FieldCount)
            return TraineeTable::caption(TraineeTable::Field(section));
        if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        // Through the model as well as on the header widget: a style sheet draws the captions
        // in the widget's inherited font otherwise.
        if (orientation == Qt::Horizontal && role == Qt::FontRole)
            return m_headerFont;
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Editability is removed from the source flags and added back only where columns() allows
        // it. SEC becomes checkable instead of editable, so clicking it opens no text editor.
        Qt::ItemFlags result = QIdentityProxyModel::flags(index) & ~Qt::ItemIsEditable;
        if (!index.isValid())
            return result;
        if (index.column() == TraineeTable::SEC)
            return result | Qt::ItemIsUserCheckable;
        // Reads the entry at the column's position in columns(), so that table must list its
        // entries in column order for the right editable flag to apply.
        if (TraineeGrid::columns()[size_t(index.column())].editable)
            return result | Qt::ItemIsEditable;
        return result;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (index.isValid() && index.column() == TraineeTable::SEC) {
            // The stored value is a bool read through EditRole and shown as a check state.
            if (role == Qt::CheckStateRole)
                return QIdentityProxyModel::data(index, Qt::EditRole).toBool() ? Qt::Checked : Qt::Unchecked;
            // SEC shows no text, so only the delegate's check box appears in the cell.
            if (role == Qt::DisplayRole || role == Qt::EditRole)
                return {};
        }
        return QIdentityProxyModel::data(index, role);
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // Refuses writes to cells that the flags above do not open, whatever the role.
        if (!(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
            return false;
        if (index.column() == TraineeTable::SEC) {
            if (role != Qt::CheckStateRole)
                return false;
            // SEC accepts only a check state and stores it as a bool: Qt::Checked stores true, and
            // any other state stores false.
            return QIdentityProxyModel::setData(index, value.toInt() == Qt::Checked, Qt::EditRole);
        }
        return QIdentityProxyModel::setData(index, value, role);
    }

private:
    QFont m_headerFont;
};

namespace {

// Draws SEC as a centred check box and RESIM as a picture fitted into the cell; limits the
// text editors to their field's size.
class TraineeGridDelegate : public QStyledItemDelegate
{
public:
    explicit TraineeGridDelegate(QAbstractItemModel *model, QObject *parent)
        : QStyledItemDelegate(parent)
    {
        // Thumbnails are decoded once per row and picture; any change of a row's photo or a
        // reset of the table drops them.
        QObject::connect(model, &QAbstractItemModel::dataChanged, this,
                         [this](const QModelIndex &from, const QModelIndex &to) {
                             // Drops the cached thumbnails of every row in the changed range,
                             // because any of those rows may have a new photo.
                             for (int row = from.row(); row <= to.row(); ++row)
                                 m_thumbnails.remove(row);
                         });
        QObject::connect(model, &QAbstractItemModel::modelReset, this, [this] { m_thumbnails.clear(); });
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() == TraineeTable::SEC) {
            paintBackground(painter, option, index);
            QStyleOptionViewItem check(option);
            check.rect = checkRect(option);
            // Clears the incoming on, off and focus states before setting on or off from the check
            // state, so no focus frame is drawn around the box.
            check.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_HasFocus);
            check.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
            style(option)->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, option.widget);
            return;
        }
        if (index.column() == TraineeTable::RESIM) {
            paintBackground(painter, option, index);
            // A 1-pixel inset keeps the picture off the cell's grid lines.
            const QRect area = option.rect.adjusted(1, 1, -1, -1);
            const QPixmap picture = thumbnail(index, area.size());
            if (!picture.isNull()) {
                // The pixmap carries the device pixel ratio, so its logical size is used for
                // layout. With a ratio of 2, a 108×80-pixel thumbnail takes 54×40 of the cell.
                const QSize shown = picture.deviceIndependentSize().toSize();
                // Centres the picture: in a 54-wide area a 40-wide picture starts 7 pixels in.
                painter->drawPixmap(QRect(QPoint(area.x() + (area.width() - shown.width()) / 2,
                                                 area.y() + (area.height() - shown.height()) / 2),
                                          shown),
                                    picture);
            }
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        // Only a checkable SEC cell is handled here; every other cell keeps the default behaviour.
        if (index.column() != TraineeTable::SEC || !(index.flags() & Qt::ItemIsUserCheckable))
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Presses and double-clicks inside the box are consumed but change nothing; the toggle
            // waits for the release.
            return mouse->button() == Qt::LeftButton && checkRect(option).contains(mouse->position().toPoint());
        }
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A release toggles only with the left button and only inside the box, so a click
            // elsewhere in the cell just selects it.
            if (mouse->button() != Qt::LeftButton || !checkRect(option).contains(mouse->position().toPoint()))
                return false;
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Select)
                return false;
            break;
        }
        default:
            return false;
        }
        // Sets the opposite state through the model's setData, which the proxy turns into a bool.
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        const auto &info = TraineeTable::fieldInfo(Field(index.column()));
        // A field size of 0 or less leaves the editor's length unlimited.
        if (auto *line = qobject_cast<QLineEdit *>(editor); line && info.size > 0)
            line->setMaxLength(info.size);
        return editor;
    }

private:
    static QStyle *style(const QStyleOptionViewItem &option)
    {
        // Falls back to the application style when the option has no widget.
        return option.widget ? option.widget->style() : QApplication::style();
    }

    // Draws only the item background, with the selection and hover look but without text, icon or
    // check, so the custom content is painted over it.
    void paintBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        QStyleOptionViewItem background(option);
        initStyleOption(&background, index);
        background.text.clear();
        background.icon = QIcon();
        background.features &= ~(QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay
                                 | QStyleOptionViewItem::HasDecoration);
        style(option)->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
    }

    static QRect checkRect(const QStyleOptionViewItem &option)
    {
        QStyle *s = style(option);
        const QSize size(s->pixelMetric(QStyle::PM_IndicatorWidth, &option, option.widget),
                         s->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget));
        // The box is the style's indicator size, centred in the cell.
        return QStyle::alignedRect(option.direction, Qt::AlignCenter, size, option.rect);
    }

    QPixmap thumbnail(const QModelIndex &index, const QSize &area) const
    {
        // The cache is keyed by row and is valid only for the same area, so a resized column
        // decodes the picture again.
        const auto cached = m_thumbnails.constFind(index.row());
        if (cached != m_thumbnails.constEnd() && cached->area == area)
            return cached->pixmap;

        QPixmap pixmap;
        QByteArray bytes = index.data(Qt::EditRole).toByteArray();
        if (!bytes.isEmpty() && area.isValid()) {
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer);
            reader.setAutoTransform(true);
            // reader.size() is the stored size. With auto-transform and a 90° rotation, width and
            // height are swapped to get the shown size.
            QSize full = reader.size();
            if (reader.transformation() & QImageIOHandler::TransformationRotate90)
                full.transpose();
            const qreal ratio = qApp->devicePixelRatio();
            if (full.isValid()) {
                // Decode straight at the cell's size: a camera photo in every row stays cheap.
                const QSize target = full.scaled(area * ratio, Qt::KeepAspectRatio);
                QSize decode = target;
                // The scaled size applies to the stored image, so for a rotated picture it is
                // swapped back.
                if (reader.transformation() & QImageIOHandler::TransformationRotate90)
                    decode.transpose();
                // Decoding is only ever reduced, never enlarged. The 1×1 floor keeps a very thin
                // picture from asking for a zero size.
                if (decode.width() < full.width())
                    reader.setScaledSize(decode.expandedTo(QSize(1, 1)));
            }
            QImage image = reader.read();
            if (!image.isNull()) {
                // A final scale makes the picture fit exactly: a reduced decode can miss by a
                // pixel, and a small picture is enlarged here.
                image = image.scaled(area * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                pixmap = QPixmap::fromImage(image);
                pixmap.setDevicePixelRatio(ratio);
            }
        }
        // Failed or empty pictures are cached as a null pixmap too, so they are not decoded again
        // on every paint.
        m_thumbnails.insert(index.row(), {area, pixmap});
        return pixmap;
    }

    struct Thumbnail
    {
        QSize area;
        QPixmap pixmap;
    };
    // mutable because thumbnail() fills the cache from the const paint().
    mutable QHash<int, Thumbnail> m_thumbnails;
};

// The table view: fixed row and header heights, and the empty-view text.
class TraineeGridView : public QTableView
{
public:
    using QTableView::QTableView;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QTableView::paintEvent(event);
        // The text is drawn only when the model exists and has no rows.
        if (!model() || model()->rowCount() > 0)
            return;
        QPainter painter(viewport());
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::Text));
        // The text sits centred in a band three rows high at the top of the viewport.
        const QRect textArea(0, 0, viewport()->width(), 3 * TraineeGrid::rowHeight);
        painter.drawText(textArea, Qt::AlignCenter, TraineeGrid::emptyText());
    }
};

} // namespace

// Each entry holds an object name, a field, a width, whether the operator may edit the cell, and
// whether the column is visible. SEC's edit entry is never read, because flags() handles SEC
// first. EGITIMCI is the only hidden column.
const std::array<TraineeGrid::Column, TraineeTable::FieldCount> &TraineeGrid::columns()
{
    static const std::array<Column, TraineeTable::FieldCount> table = {{
        {"cxGrid1DBTableView1SIRA", TraineeTable::SIRA, 45, false, true},
        {"cxGrid1DBTableView1SEC", TraineeTable::SEC, 40, true, true},
        {"cxGrid1DBTableView1RESIM", TraineeTable::RESIM, 56, false, true},
        {"cxGrid1DBTableView1EGITIMTURU", TraineeTable::EGITIMTURU, 170, false, true},
        {"cxGrid1DBTableView1EGITIMBASTAR", TraineeTable::EGITIMBASTAR, 110, false, true},
        {"cxGrid1DBTableView1EGITIMBITTAR", TraineeTable::EGITIMBITTAR, 110, false, true},
        {"cxGrid1DBTableView1TC", TraineeTable::TC, 105, false, true},
        {"cxGrid1DBTableView1ISIM", TraineeTable::ISIM, 170, false, true},
        {"cxGrid1DBTableView1SERTIFIKANO", TraineeTable::SERTIFIKANO, 120, false, true},
        {"cxGrid1DBTableView1VERTARIH", TraineeTable::VERTARIH, 110, false, true},
        {"cxGrid1DBTableView1GECTARIH", TraineeTable::GECTARIH, 110, false, true},
        {"cxGrid1DBTableView1DOGRULAMAKODU", TraineeTable::DOGRULAMAKODU, 518, false, true},
        {"cxGrid1DBTableView1EGITIMCI", TraineeTable::EGITIMCI, 223, false, false},
        {"cxGrid1DBTableView1EK1", TraineeTable::EK1, 170, true, true},
        {"cxGrid1DBTableView1EK2", TraineeTable::EK2, 140, true, true},
        {"cxGrid1DBTableView1EK3", TraineeTable::EK3, 170, true, true},
        {"cxGrid1DBTableView1EK4", TraineeTable::EK4, 170, true, true},
    }};
    return table;
}

// A linear search by object name; returns the column's field, or -1 when no entry has that name.
int TraineeGrid::columnIndex(const QString &columnName)
{
    for (const Column &column : columns()) {
        if (columnName == QLatin1String(column.name))
            return column.field;
    }
    return -1;
}

QString TraineeGrid::emptyText()
{
    return QStringLiteral("Henüz Veri Aktarılmadı!");
}

TraineeGrid::TraineeGrid(TraineeTable *table, QWidget *parent)
    : QWidget(parent)
    , m_table(table)
    , m_model(new TraineeGridModel(this))
    , m_view(new TraineeGridView(this))
{
    setObjectName(QStringLiteral("cxGrid1"));
    m_model->setSourceModel(table);

    m_view->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    m_view->setModel(m_model);
    // The delegate is parented to the view but listens to the proxy, whose signals carry the
    // view's row numbers.
    m_view->setItemDelegate(new TraineeGridDelegate(m_model, m_view));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double-click belongs to the photo step, so editing starts by a click on the current
    // cell, F2 or typing.
    m_view->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    // With sorting off, view rows equal table rows, which the current-row sync and the thumbnail
    // cache depend on.
    m_view->setSortingEnabled(false);
    m_view->setWordWrap(false);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView *rows = m_view->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // A fixed row height keeps thumbnails at one cell size, so the cache stays valid.
    rows->setMinimumSectionSize(rowHeight);
    rows->setDefaultSectionSize(rowHeight);

    QHeaderView *header = m_view->horizontalHeader();
    header->setFont(m_model->headerFont());
    header->setFixedHeight(headerHeight);
    header->setHighlightSections(false);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    for (const Column &column : columns()) {
        m_view->setColumnWidth(column.field, column.width);
        m_view->setColumnHidden(column.field, !column.visible);
    }

    // Ticks for a whole class: the view's context menu and the same keys.
    struct TickCommand
    {
        const char *name;
        const char *caption; // UTF-8
        QKeySequence keys;
        TraineeTable::Ticks ticks;
    };
    const TickCommand tickCommands[] = {
        {"tickAllAction", "Tümünü İşaretle", QKeySequence(Qt::CTRL | Qt::Key_A), TraineeTable::Ticks::All},
        {"tickNoneAction", "Hiçbirini İşaretleme", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
         TraineeTable::Ticks::None},
        {"invertTicksAction", "İşaretleri Tersine Çevir", QKeySequence(Qt::CTRL | Qt::Key_I),
         TraineeTable::Ticks::Invert},
        {"tickWithPhotoAction", "Fotoğrafı Olanları İşaretle", QKeySequence(Qt::CTRL | Qt::Key_R),
         TraineeTable::Ticks::WithPhoto},
    };
    for (const TickCommand &command : tickCommands) {
        auto *action = new QAction(QString::fromUtf8(command.caption), m_view);
        action->setObjectName(QLatin1String(command.name));
        action->setShortcut(command.keys);
        // The keys act only while focus is inside the view.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setShortcutVisibleInContextMenu(true);
        // The value is copied into the lambda because the commands array goes out of scope when
        // the constructor returns.
        const TraineeTable::Ticks ticks = command.ticks;
        connect(action, &QAction::triggered, this, [this, ticks] { m_table->setTicks(ticks); });
        m_view->addAction(action);
    }
    // The context menu lists the actions added to the view above.
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);

    // The view's current row goes to the table. The reverse path through followCurrentRow stops
    // when the view already stands on that row, so the two do not loop.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    m_table->setCurrentRow(current.row());
            });
    connect(m_table, &TraineeTable::currentRowChanged, this, &TraineeGrid::followCurrentRow);
    // A double-click first makes its row current, so a handler of photoRequested finds that row in
    // the table.
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        m_table->setCurrentRow(index.row());
        Q_EMIT photoRequested(index.row());
    });
    // The empty-view text depends on the row count, which the view does not repaint for.
    connect(m_model, &QAbstractItemModel::rowsInserted, m_view->viewport(), qOverload<>(&QWidget::update));
    connect(m_model, &QAbstractItemModel::modelReset, m_view->viewport(), qOverload<>(&QWidget::update));
}

bool TraineeGrid::showsEmptyText() const
{
    return m_table->rowCount() == 0;
}

void TraineeGrid::followCurrentRow(int row)
{
    // An import makes every appended row current in turn; moving the view (and scrolling it)
    // once, when control returns to the event loop, shows the same and keeps a long import
    // from spending its time laying out the view.
    if (row < 0 || m_followPending)
        return;
    // The flag folds any number of row changes before the event loop runs into one queued call.
    m_followPending = true;
    QMetaObject::invokeMethod(this, &TraineeGrid::applyCurrentRow, Qt::QueuedConnection);
}

void TraineeGrid::applyCurrentRow()
{
    // Cleared first, so a change made after this call schedules a new one.
    m_followPending = false;
    // The table's current row at run time is used, so only the last of the folded changes counts.
    const int row = m_table->currentRow();
    if (row < 0 || m_view->currentIndex().row() == row)
        return;
    // The current column is kept if there is one; otherwise SIRA is used.
    const int column = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : int(TraineeTable::SIRA);
    const QModelIndex target = m_model->index(row, column);
    m_view->setCurrentIndex(target);
    m_view->scrollTo(target);
}
