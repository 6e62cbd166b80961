/*
 * Drives a shown TraineeGrid over a TraineeTable with real key presses, mouse clicks and screen
 * grabs to check what the operator sees and can change. Each test gets a fresh table and grid from
 * init, and the inner view is found by an object name the grid must keep. Layout, captions and
 * widths are read from the view. Editing and ticking are judged by the table's values afterwards.
 * Empty-view text and photo thumbnails are judged by pixels of a grabbed viewport, using
 * darkPixels and solidJpeg as helpers.
 */
#include "Fonts.h"
#include "TraineeGrid.h"
#include "TraineeTable.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using Field = TraineeTable::Field;

namespace {

// Counts pixels whose grey level is below 110 inside the area, clipped to the image so pixel() is
// never asked for a point outside it; drawn text gives many such pixels, a blank background none.
int darkPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            count += qGray(image.pixel(x, y)) < 110;
    return count;
}

// Encodes a single-colour picture as JPEG at quality 90, giving photo bytes of a known colour and
// shape; a height greater than the width makes a portrait.
QByteArray solidJpeg(const QColor &colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

void fillRow(TraineeTable &table)
{
    // One row with every field set except RESIM and EGITIMCI; SEC is given as the text "False",
    // and the editing test expects whatever this stores to stay unchanged.
    table.appendRow({{Field::SIRA, 1},
                     {Field::SEC, QStringLiteral("False")},
                     {Field::EGITIMTURU, QStringLiteral("İlk Yardım")},
                     {Field::EGITIMBASTAR, QDate(2024, 3, 5)},
                     {Field::EGITIMBITTAR, QDate(2024, 3, 7)},
                     {Field::TC, QStringLiteral("12345678901")},
                     {Field::ISIM, QStringLiteral("Ayşe Yılmaz")},
                     {Field::SERTIFIKANO, QStringLiteral("S-001")},
                     {Field::VERTARIH, QDate(2024, 3, 8)},
                     {Field::GECTARIH, QDate(2027, 3, 8)},
                     {Field::DOGRULAMAKODU, QStringLiteral("ABC123")},
                     {Field::EK1, QStringLiteral("e1")},
                     {Field::EK2, QStringLiteral("e2")},
                     {Field::EK3, QStringLiteral("e3")},
                     {Field::EK4, QStringLiteral("e4")}});
}

} // namespace

class TestTraineeGrid : public QObject
{
    Q_OBJECT

private:
    // Recreated by init for every test; the grid is built on table.get().
    std::unique_ptr<TraineeTable> table;
    std::unique_ptr<TraineeGrid> grid;
    // The grid's inner table view, a child of the grid, looked up again in each init.
    QTableView *view = nullptr;

    // Pixel rectangle of a cell in viewport coordinates, used as the target of clicks and pixel
    // reads.
    QRect cellRect(int row, int column) const { return view->visualRect(view->model()->index(row, column)); }

private Q_SLOTS:
    // Registers the window fonts once for the whole run, before any grid exists, so the header's
    // Tahoma family can be checked.
    void initTestCase() { Fonts::registerWindowFonts(); }

    void init()
    {
        table = std::make_unique<TraineeTable>();
        grid = std::make_unique<TraineeGrid>(table.get());
        // A fixed 1000 × 300 size keeps cell positions and the empty-view text area the same on
        // every run.
        grid->resize(1000, 300);
        grid->show();
        // Keyboard tests and shortcuts need the window shown and active, so init waits for both
        // and fails the test otherwise.
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        grid->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(grid.get()));
        view = grid->findChild<QTableView *>(QStringLiteral("cxGrid1DBTableView1"));
        QVERIFY(view);
    }

    void cleanup()
    {
        // The grid is destroyed before the table it was built on, so it never outlives the model
        // it shows.
        grid.reset();
        table.reset();
    }

    void columnsCaptionsAndSizes()
    {
        QCOMPARE(grid->objectName(), QStringLiteral("cxGrid1"));
        const QStringList captions = {QStringLiteral("SIRA"),
                                      QStringLiteral("SEÇ"),
                                      QStringLiteral("RESİM"),
                                      QStringLiteral("EĞİTİM TÜRÜ"),
                                      QStringLiteral("EĞT. BAŞ. TARİHİ"),
                                      QStringLiteral("EĞT. BİT. TARİHİ"),
                                      QStringLiteral("T.C. KİMLİK NO"),
                                      QStringLiteral("İSİM SOYİSİM"),
                                      QStringLiteral("SERTİFİKA NO"),
                                      QStringLiteral("VERİLİŞ TARİHİ"),
                                      QStringLiteral("GEÇ. TARİHİ"),
                                      QStringLiteral("DOĞRULAMA KODU"),
                                      QStringLiteral("EĞİTİMCİ İSMİ"),
                                      QStringLiteral("EK1"),
                                      QStringLiteral("EK2"),
                                      QStringLiteral("EK3"),
                                      QStringLiteral("EK4")};
        QCOMPARE(view->model()->columnCount(), captions.size());
        for (int i = 0; i < captions.size(); ++i) {
            QCOMPARE(view->model()->headerData(i, Qt::Horizontal).toString(), captions[i]);
            // columnIndex maps the view's object name joined with a field's name to that field's
            // column, checked here against the caption order.
            const QString fieldName = QLatin1String(TraineeTable::fieldInfo(Field(i)).name);
            QCOMPARE(TraineeGrid::columnIndex(QStringLiteral("cxGrid1DBTableView1") + fieldName), i);
        }
        // Only these columns have fixed widths; the others are not checked.
        const QList<QPair<Field, int>> widths = {{Field::EGITIMBASTAR, 110},
                                                 {Field::EGITIMBITTAR, 110},
                                                 {Field::VERTARIH, 110},
                                                 {Field::GECTARIH, 110},
                                                 {Field::DOGRULAMAKODU, 518}};
        for (const auto &[field, width] : widths)
            QCOMPARE(view->columnWidth(field), width);
        QVERIFY(view->isColumnHidden(Field::EGITIMCI));
        // EGITIMCI is the only hidden column; the other 16 are visible.
        for (int i = 0; i < captions.size(); ++i)
            QCOMPARE(view->isColumnHidden(i), i == Field::EGITIMCI);

        QCOMPARE(view->horizontalHeader()->height(), 30);
        QVERIFY(view->horizontalHeader()->font().bold());
        QCOMPARE(view->horizontalHeader()->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(view->horizontalHeader()->font().pixelSize(), 11);
        QVERIFY(!view->verticalHeader()->isVisible());
        fillRow(*table);
        // Row height can only be checked once a row exists.
        QCOMPARE(view->rowHeight(0), 25);
        // Dates show as day.month.year with two-digit day and month, so QDate(2024, 3, 8) reads
        // 08.03.2024.
        QCOMPARE(view->model()->index(0, Field::VERTARIH).data().toString(), QStringLiteral("08.03.2024"));
    }

    void onlySecAndExtraFieldsAreEditable_data()
    {
        QTest::addColumn<int>("column");
        // One data row per visible column, named after its field.
        for (int column = 0; column < TraineeTable::FieldCount; ++column) {
            if (column != Field::EGITIMCI)
                QTest::newRow(TraineeTable::fieldInfo(Field(column)).name) << column;
        }
    }
    void onlySecAndExtraFieldsAreEditable()
    {
        QFETCH(int, column);
        fillRow(*table);
        // The photo goes to the current row, row 0, so RESIM also holds a value the edits must
        // leave alone.
        table->storePhoto(solidJpeg(Qt::blue, {30, 38}));
        QVector<QVariant> before;
        for (int field = 0; field < TraineeTable::FieldCount; ++field)
            before.append(table->value(0, Field(field)));

        const QModelIndex cell = view->model()->index(0, column);
        view->setCurrentIndex(cell);
        view->setFocus();
        // F2, then typing straight into the cell, then a click on the current cell.
        QTest::keyClick(view, Qt::Key_F2);
        // Keys go to whatever has focus: the editor if F2 opened one, otherwise the view itself.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Yeni"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The editor commits from the event loop.
        QCoreApplication::processEvents();
        // Selecting the cell again and typing "Q" with no F2 covers editing started by a key
        // press; on an editable cell this "Q" replaces the "Yeni" of the first edit.
        view->setCurrentIndex(cell);
        QTest::keyClicks(view, QStringLiteral("Q"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();

        // EK1 to EK4 take text; every other field, SEC included, must keep its value and lack
        // ItemIsEditable, because SEC changes only by ticking.
        const bool textEditable = column >= Field::EK1 && column <= Field::EK4;
        for (int field = 0; field < TraineeTable::FieldCount; ++field) {
            const QVariant now = table->value(0, Field(field));
            if (field == column && textEditable)
                QCOMPARE(now.toString(), QStringLiteral("Q"));
            else
                QVERIFY2(now == before[field], TraineeTable::fieldInfo(Field(field)).name);
        }
        QCOMPARE(bool(view->model()->flags(cell) & Qt::ItemIsEditable), textEditable);
    }

    void secIsTickedByClickAndSpace()
    {
        fillRow(*table);
        // The tick box sits at the cell's centre, so the ticking clicks aim there.
        const QRect box = cellRect(0, Field::SEC);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
        QCOMPARE(table->value(0, Field::SEC).toBool(), true);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
        QCOMPARE(table->value(0, Field::SEC).toBool(), false);
        view->setCurrentIndex(view->model()->index(0, Field::SEC));
        QTest::keyClick(view, Qt::Key_Space);
        QCOMPARE(table->value(0, Field::SEC).toBool(), true);
        // A click beside the box, in the same cell, does not tick.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(box.left() + 2, box.center().y()));
        QCOMPARE(table->value(0, Field::SEC).toBool(), true);
    }

    void extraFieldEditorKeepsTheFieldSize()
    {
        fillRow(*table);
        view->setCurrentIndex(view->model()->index(0, Field::EK2));
        view->setFocus();
        QTest::keyClick(view, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        // The editor limits input to 20 characters, so of the 30 typed only the first 20 are kept.
        QCOMPARE(editor->maxLength(), 20);
        QTest::keyClicks(editor, QString(30, QLatin1Char('x')));
        QTest::keyClick(editor, Qt::Key_Return);
        // QTRY_COMPARE polls because the editor commits from the event loop.
        QTRY_COMPARE(table->value(0, Field::EK2).toString(), QString(20, QLatin1Char('x')));
    }

    void emptyViewTextShowsUntilARowArrives()
    {
        // A 240-pixel-wide strip centred in the viewport and three rows tall from the top, where
        // the empty-view text is expected.
        const auto textArea = [this] {
            const int middle = view->viewport()->width() / 2;
            return QRect(middle - 120, 0, 240, 3 * TraineeGrid::rowHeight);
        };
        QVERIFY(grid->showsEmptyText());
        // More than 80 dark pixels counts as text drawn.
        QVERIFY2(darkPixels(view->viewport()->grab().toImage(), textArea()) > 80, "no empty-view text drawn");

        table->appendRow({{Field::SIRA, 1}});
        QVERIFY(!grid->showsEmptyText());
        // With a row present, the same strip holds no dark pixel at all.
        QCOMPARE(darkPixels(view->viewport()->grab().toImage(), textArea()), 0);

        // reset empties the table, which must bring the text back.
        table->reset();
        QVERIFY(grid->showsEmptyText());
        QVERIFY(darkPixels(view->viewport()->grab().toImage(), textArea()) > 80);
    }

    void doubleClickMakesTheRowCurrentAndAsksForThePhoto()
    {
        // EK1 is filled so the double-click is tried on an editable cell as well as on ISIM.
        for (int i = 1; i <= 3; ++i)
            table->appendRow({{Field::SIRA, i}, {Field::EK1, QStringLiteral("ek")}});
        // appendRow makes the newest row current, so a double-click on row 1 has to move it.
        QCOMPARE(table->currentRow(), 2);
        QSignalSpy photo(grid.get(), &TraineeGrid::photoRequested);
        for (int column : {int(Field::ISIM), int(Field::EK1)}) {
            // A real double-click: a click, then the second press that the system reports as one.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellRect(1, column).center());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cellRect(1, column).center());
            // Waiting past the double-click interval keeps the next pass's first click from
            // pairing with this one.
            QTest::qWait(QApplication::doubleClickInterval() + 50);
            // takeFirst removes the emission, so each pass must see exactly one request of its
            // own, for row 1.
            QCOMPARE(photo.count(), 1);
            QCOMPARE(photo.takeFirst().first().toInt(), 1);
            QCOMPARE(table->currentRow(), 1);
            // A double-click never opens an editor, even on an editable cell.
            QVERIFY(!qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        }
    }

    void theNewestRowIsCurrentAndInView()
    {
        for (int i = 1; i <= 200; ++i)
            table->appendRow({{Field::SIRA, i}});
        // QTRY_COMPARE waits for the view's current index to follow the table; 200 rows run far
        // past the 300-pixel window, so the row being visible shows that the view scrolled to it.
        QTRY_COMPARE(view->currentIndex().row(), 199);
        QVERIFY(view->viewport()->rect().intersects(cellRect(199, Field::SIRA)));
        // The operator's click moves the table's current row.
        view->scrollToTop();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellRect(3, Field::ISIM).center());
        QCOMPARE(table->currentRow(), 3);
        // The view's current index catches up with the table only after events are processed.
        QCoreApplication::processEvents();
        QCOMPARE(view->currentIndex().row(), 3);
    }

    void photoIsShownAsAThumbnail()
    {
        fillRow(*table);
        table->appendRow({{Field::SIRA, 2}});
        // storePhoto writes to the current row, so row 0 is made current first and row 1 keeps no
        // photo.
        table->setCurrentRow(0);
        // A 600 × 760 red portrait, far larger than the cell, so the thumbnail must be scaled
        // down.
        table->storePhoto(solidJpeg(QColor(220, 20, 20), {600, 760}));
        const QImage shot = view->viewport()->grab().toImage();
        const QRect cell = cellRect(0, Field::RESIM);
        const QColor centre = shot.pixelColor(cell.center());
        // Red means red above 180 with green and blue below 70; the colour's name is printed on
        // failure.
        QVERIFY2(centre.red() > 180 && centre.green() < 70 && centre.blue() < 70, qPrintable(centre.name()));
        // The portrait picture keeps its proportions: the cell's left edge stays background.
        const QColor edge = shot.pixelColor(cell.left() + 3, cell.center().y());
        QVERIFY2(!(edge.red() > 180 && edge.green() < 70), qPrintable(edge.name()));
        // A row without a photo shows nothing there.
        const QColor empty = shot.pixelColor(cellRect(1, Field::RESIM).center());
        QVERIFY2(!(empty.red() > 180 && empty.green() < 70), qPrintable(empty.name()));

        // A new photo replaces the thumbnail at once.
        table->storePhoto(solidJpeg(QColor(20, 20, 220), {600, 760}));
        // No events are processed before this grab, so the new thumbnail must be in place as soon
        // as storePhoto returns.
        const QColor replaced = view->viewport()->grab().toImage().pixelColor(cell.center());
        QVERIFY2(replaced.blue() > 180 && replaced.red() < 70, qPrintable(replaced.name()));
    }

    // A class of five: two with a photo, one ticked. Each command by its key, then each from
    // the context menu, gives the ticks it names; the grid redraws them.
    void ticksForTheWholeClass_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<bool>>("ticks");
        // Before any command the ticks are F, T, F, F, F, and rows 2 and 4 have photos.
        QTest::newRow("all") << QKeySequence(Qt::CTRL | Qt::Key_A) << QStringLiteral("tickAllAction")
                             << QList<bool> {true, true, true, true, true};
        QTest::newRow("none") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A) << QStringLiteral("tickNoneAction")
                              << QList<bool> {false, false, false, false, false};
        // Invert flips each row: F, T, F, F, F becomes T, F, T, T, T.
        QTest::newRow("invert") << QKeySequence(Qt::CTRL | Qt::Key_I) << QStringLiteral("invertTicksAction")
                                << QList<bool> {true, false, true, true, true};
        // With a photo sets ticks to match photos exactly, so row 1's tick is cleared: F, F, T, F,
        // T.
        QTest::newRow("with a photo") << QKeySequence(Qt::CTRL | Qt::Key_R) << QStringLiteral("tickWithPhotoAction")
                                      << QList<bool> {false, false, true, false, true};
    }
    void ticksForTheWholeClass()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, action);
        QFETCH(QList<bool>, ticks);

        // Rebuilds the same class each time, so the key pass and the menu pass start alike;
        // processEvents lets the view catch up before the spy is attached.
        const auto fill = [this] {
            table->reset();
            for (int row = 0; row < 5; ++row)
                table->appendRow({{Field::SIRA, row + 1}, {Field::SEC, row == 1}});
            table->setCurrentRow(2);
            table->storePhoto(solidJpeg(Qt::red, {15, 19}));
            table->setCurrentRow(4);
            table->storePhoto(solidJpeg(Qt::red, {15, 19}));
            QCoreApplication::processEvents();
        };
        const auto ticked = [this] {
            QList<bool> result;
            for (int row = 0; row < table->rowCount(); ++row)
                result << table->value(row, Field::SEC).toBool();
            return result;
        };

        fill();
        const QList<bool> before = ticked();
        view->setFocus();
        QSignalSpy changes(view->model(), &QAbstractItemModel::dataChanged);
        // The key sequence fires the shortcut of the action attached to the view, the same QAction
        // the menu pass triggers.
        QTest::keySequence(view, keys);
        QCOMPARE(ticked(), ticks);
        // One signal for the class, not one per row, and it covers every row that changed, so
        // the view repaints them all.
        QCOMPARE(changes.size(), 1);
        // For "all", rows 0, 2, 3 and 4 change, so the single signal's range must span rows 0 to
        // 4.
        const QModelIndex from = changes.first().at(0).toModelIndex();
        const QModelIndex to = changes.first().at(1).toModelIndex();
        QCOMPARE(from.column(), int(Field::SEC));
        for (int row = 0; row < 5; ++row) {
            if (before[row] != ticks[row])
                QVERIFY2(row >= from.row() && row <= to.row(), qPrintable(QString::number(row)));
        }

        fill();
        // ActionsContextMenu makes the view's own actions its context menu, so finding the action
        // in view->actions() stands for finding it in the menu.
        QCOMPARE(view->contextMenuPolicy(), Qt::ActionsContextMenu);
        QAction *command = view->findChild<QAction *>(action);
        QVERIFY(command);
        QVERIFY(view->actions().contains(command));
        QCOMPARE(command->shortcut(), keys);
        // trigger() runs the command as a menu pick would, with no key involved.
        command->trigger();
        QCOMPARE(ticked(), ticks);
    }
};

QTEST_MAIN(TestTraineeGrid)
#include "tst_traineegrid.moc"
