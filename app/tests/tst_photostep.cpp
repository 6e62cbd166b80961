/*
 * Tests the grid's photo step through the real windows. A double-click on a trainee row opens the
 * picture dialog, choosing a file there opens the crop dialog, and the crop saved there is stored
 * as a JPEG in the row's RESIM field. Each test gets a new TAna_Form with two rows, the first
 * holding earlierPhoto, and the picture dialog opens on one temporary folder. The click blocks
 * inside each modal loop, so the dialogs are driven from QTimer::singleShot callbacks queued
 * before the click that opens them.
 */
#include "Fonts.h"
#include "Frm_Ana_Form.h"
#include "Frm_Resim_Form.h"
#include "JpegFile.h"
#include "MessageBoxSpy.h"
#include "OrvaApp.h"
#include "PictureCropView.h"
#include "PictureFileDialog.h"
#include "StretchedImage.h"
#include "TraineeGrid.h"
#include "TraineeTable.h"
#include "VisualStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// QImage leaves its pixels uninitialised, so the fill is needed for the colour checks on
// thumbnails and crops.
QImage solid(QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Encodes in memory at quality 90 through a QBuffer; the JPEG quality check on stored photos reads
// the same 90 back.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

// A failed QVERIFY or QCOMPARE here returns only from this helper; the calling test goes on with
// the failure already recorded.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Takes the bytes by value because QBuffer needs a non-const array. The reader is given the "jpeg"
// format, so the bytes are decoded as JPEG.
QImage decodeJpeg(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    return reader.read();
}

// The global position is mapped from the local one, and sendEvent delivers the event
// synchronously, so the view has handled it before this returns.
void sendMouse(QWidget *target, QEvent::Type type, QPointF position, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, position, target->mapToGlobal(position), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A press at FROM, four moves in quarter steps, then a release at TO. For example, a drag from
// (0,0) to (40,8) moves through (10,2), (20,4), (30,6) and (40,8). Each move carries LeftButton as
// a held button, so the view sees a drag.
void drag(PictureCropView *view, QPointF from, QPointF to)
{
    QWidget *viewport = view->viewport();
    sendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        sendMouse(viewport, QEvent::MouseMove, from + (to - from) * step / 4.0, Qt::NoButton, Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Types FILE into the open picture dialog and presses its Open button, as an operator would.
void choose(QFileDialog *dialog, const QString &file)
{
    // Looks the widgets up by the object names of Qt's widget-based file dialog.
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QAbstractButton *open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (!name || !open) {
        dialog->reject(); // the checks after the double-click then fail instead of hanging
        return;
    }
    name->setText(file);
    QTest::mouseClick(open, Qt::LeftButton);
    // If the dialog is still open after Open, it is rejected so that its modal loop ends.
    if (dialog->isVisible())
        dialog->reject();
}

} // namespace

// Each test function drives the main window with a real click and double-click, and checks the
// rows' RESIM bytes, the current row and the message boxes afterwards.
class TestPhotoStep : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that cleanup can destroy the form and init can build a fresh one for
    // every test.
    std::unique_ptr<TAna_Form> form;
    // One folder serves the whole class, so files written by one test stay for the later ones;
    // each test writes under its own names.
    QTemporaryDir folder;
    QByteArray earlierPhoto;

    QTableView *view() const { return form->cxGrid1->view(); }

    // The cell's rectangle is in viewport coordinates, which is where the mouse events are sent.
    QRect cell(int row, int column) const { return view()->visualRect(view()->model()->index(row, column)); }

    // Double-clicks a cell of the grid; WHILEOPEN runs inside the picture dialog's modal loop.
    void doubleClickRow(int row, const std::function<void(PictureFileDialog *)> &whileOpen)
    {
        bool seen = false;
        // Queued before the click, this runs only once the event loop turns again, which is inside
        // the picture dialog's modal loop. There the dialog is the active modal widget. If no
        // dialog opened, seen stays false and the check at the end fails.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<PictureFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = true;
            whileOpen(dialog);
            // A dialog left open by WHILEOPEN is rejected, so that mouseDClick can return.
            if (dialog->isVisible())
                dialog->reject();
        });
        // A real double-click: a click, then the second press that the system reports as one.
        const QPoint at = cell(row, TraineeTable::ISIM).center();
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // Waits past the double-click interval, so that a click in the next step is not taken as
        // part of this double-click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QVERIFY2(seen, "no picture dialog");
    }

    QColor thumbnailColour(int row)
    {
        // repaint paints at once, so the grab shows the current thumbnail and not one still
        // waiting to be painted.
        view()->viewport()->repaint();
        const QImage grid = view()->viewport()->grab().toImage();
        // The grabbed image is in device pixels, so the logical cell centre is scaled by the
        // device pixel ratio on high-DPI screens.
        return grid.pixelColor(cell(row, TraineeTable::RESIM).center() * grid.devicePixelRatio());
    }

private Q_SLOTS:
    void initTestCase()
    {
        Fonts::registerWindowFonts();
        VisualStyle::apply(*qApp, QStringLiteral(ORVA_SOURCE_DIR "/app/style"));
        OrvaApp::setTitle(QStringLiteral("Orva Zidizi Yazdırma Programı V.:1.0"));
        // A 150 × 190 red JPEG. The tests compare it byte for byte to show that a row's photo was
        // left untouched.
        earlierPhoto = encoded(solid(QSize(150, 190), QColor(200, 40, 40)), "JPEG");
    }

    void init()
    {
        form = std::make_unique<TAna_Form>();
        TraineeTable *table = form->FDMemTable1;
        table->appendRow({{TraineeTable::SIRA, 1}, {TraineeTable::ISIM, QStringLiteral("AYŞE YILMAZ")}});
        // Called between the two appends; the tests expect row 0 to hold earlierPhoto and row 1 to
        // have none.
        table->storePhoto(earlierPhoto);
        table->appendRow({{TraineeTable::SIRA, 2}, {TraineeTable::ISIM, QStringLiteral("MEHMET ÖZTÜRK")}});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->OpenPictureDialog1->setDirectory(folder.path());
    }

    void cleanup() { form.reset(); }

    void cancelChangesNothing()
    {
        MessageBoxSpy spy;
        QStringList seen;
        doubleClickRow(0, [&](PictureFileDialog *dialog) {
            seen << dialog->objectName() << dialog->windowTitle();
            // The filter texts are only read when the combo exists; without it, seen has two
            // entries and the comparison below fails.
            if (auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
                seen << types->itemText(0) << types->itemText(types->count() - 1);
            dialog->reject();
        });
        QCOMPARE(seen,
                 QStringList({QStringLiteral("OpenPictureDialog1"), QStringLiteral("Resim Dosyası Seçimi"),
                              QStringLiteral("Tüm resimler"), QStringLiteral("Tüm dosyalar")}));
        // Lets any deferred handling of the rejection run before the check that no crop dialog
        // exists.
        QCoreApplication::processEvents();
        QCOMPARE(Resim_Form, nullptr);
        QVERIFY(spy.boxes().isEmpty());
        QCOMPARE(form->FDMemTable1->value(0, TraineeTable::RESIM).toByteArray(), earlierPhoto);
        QVERIFY(form->FDMemTable1->isNull(1, TraineeTable::RESIM));
        QCOMPARE(form->FDMemTable1->currentRow(), 0);
    }

    // The operator picks a JPEG that was saved as ".png"; it loads, and the cropped photo
    // replaces the row's earlier one; the grid shows the new thumbnail.
    void chosenPictureBecomesTheRowsPhoto()
    {
        const QString file = folder.filePath(QStringLiteral("kamera.png"));
        // JPEG bytes under a ".png" name: the picture must load even though its suffix does not
        // match its format.
        write(file, encoded(solid(QSize(900, 800), QColor(40, 160, 60)), "JPEG"));
        QColor before = thumbnailColour(0);
        // Before the step, the thumbnail shows the red earlierPhoto.
        QVERIFY2(before.red() > 150 && before.green() < 100, qPrintable(before.name()));

        QSize shownPicture;
        QRect selection;
        doubleClickRow(0, [&](PictureFileDialog *dialog) {
            // Queued inside the picture dialog's loop, this runs once choose has opened the crop
            // dialog and its own modal loop is handling events.
            QTimer::singleShot(0, this, [&] {
                TResim_Form *crop = Resim_Form;
                if (!crop)
                    return;
                shownPicture = crop->ImageEnView1->picture().size();
                // At zoom 0.5, the drag of 150 viewport pixels spans 300 picture pixels. The
                // height comes from the width at 15 : 19 (300 × 19 / 15 = 380), not from the
                // 20-pixel vertical move, which gives the 300 × 380 selection checked below.
                crop->ImageEnView1->setZoom(0.5);
                const QPointF from = crop->ImageEnView1->viewportAt(QPointF(100, 100));
                drag(crop->ImageEnView1, from, from + QPointF(150, 20));
                selection = crop->ImageEnView1->selection();
                QTest::mouseClick(crop->JvBitBtn5, Qt::LeftButton);
                QTest::mouseClick(crop->JvBitBtn3, Qt::LeftButton);
                // Closes the crop dialog if the buttons left it open, so that its modal loop ends.
                if (Resim_Form)
                    Resim_Form->close();
            });
            choose(dialog, file);
        });
        QCOMPARE(shownPicture, QSize(900, 800));
        QCOMPARE(selection, QRect(100, 100, 300, 380));
        QTRY_COMPARE(Resim_Form, nullptr);
        const QByteArray stored = form->FDMemTable1->value(0, TraineeTable::RESIM).toByteArray();
        QVERIFY(stored != earlierPhoto);
        // The stored JPEG has the selection's size, 300 × 380, so the crop is stored unscaled.
        QCOMPARE(decodeJpeg(stored).size(), QSize(300, 380));
        QCOMPARE(JpegFile::parse(stored).quality(), 90);
        QCOMPARE(form->FDMemTable1->currentRow(), 0);
        QVERIFY(form->FDMemTable1->isNull(1, TraineeTable::RESIM));
        const QColor after = thumbnailColour(0);
        // The thumbnail now shows the new green picture instead of the red one.
        QVERIFY2(after.green() > 120 && after.red() < 100, qPrintable(after.name()));
        QDir().mkpath(QStringLiteral(ORVA_GRAB_DIR));
        QVERIFY(form->cxGrid1->grab().save(
            QStringLiteral(ORVA_GRAB_DIR "/ana_form-new-photo-%1.png").arg(QGuiApplication::platformName())));
    }

    void unreadablePictureIsNamedAndNoCropDialogOpens()
    {
        const QString file = folder.filePath(QStringLiteral("bozuk.jpg"));
        write(file, QByteArray("Bu dosya bir resim değil."));
        bool cropDialogSeen = false;
        MessageBoxSpy boxes;
        doubleClickRow(1, [&](PictureFileDialog *dialog) {
            // Runs once the event loop turns after choose; a crop dialog existing at that point
            // would mean it opened despite the bad file.
            QTimer::singleShot(0, this, [&] { cropDialogSeen = Resim_Form != nullptr; });
            choose(dialog, file);
        });
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::Critical);
        // The message names the file with native separators, as the operator sees paths on their
        // system.
        QVERIFY2(boxes.boxes().first().text.contains(QDir::toNativeSeparators(file)),
                 qPrintable(boxes.boxes().first().text));
        QVERIFY(boxes.boxes().first().text.startsWith(QStringLiteral("Resim dosyası açılamadı")));
        QVERIFY(!cropDialogSeen);
        QCOMPARE(Resim_Form, nullptr);
        QVERIFY(form->FDMemTable1->isNull(1, TraineeTable::RESIM));
        QCOMPARE(form->FDMemTable1->value(0, TraineeTable::RESIM).toByteArray(), earlierPhoto);
    }

    void dialogPreviewsThePictureUnderTheCursor()
    {
        const QString file = folder.filePath(QStringLiteral("vesikalik.jpg"));
        write(file, encoded(solid(QSize(4000, 3000), QColor(60, 110, 190)), "JPEG"));
        write(folder.filePath(QStringLiteral("notlar.txt")), QByteArray("metin"));
        QString caption;
        QSize previewSize;
        QString emptyCaption;
        doubleClickRow(1, [&](PictureFileDialog *dialog) {
            // A click on the file in the list, once the dialog has read the folder.
            auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
            auto *files = dialog->findChild<QFileSystemModel *>();
            QVERIFY(list && files);
            QRect item;
            // The comma expression stores the item's rectangle and then tests it. QFileSystemModel
            // reads the folder in the background, so the check is retried until the file has a
            // visible row. The index is only looked up when the list shows that model directly.
            QTRY_VERIFY((item = list->visualRect(list->model() == files ? files->index(file) : QModelIndex()),
                         !item.isEmpty()));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
            QTRY_VERIFY(!dialog->previewCaption()->text().isEmpty());
            caption = dialog->previewCaption()->text();
            previewSize = dialog->previewPicture()->pixmap().deviceIndependentSize().toSize();
            QDir().mkpath(QStringLiteral(ORVA_GRAB_DIR));
            dialog->grab().save(
                QStringLiteral(ORVA_GRAB_DIR "/openpicturedialog1-%1.png").arg(QGuiApplication::platformName()));
            // A text file has no picture, so the caption changes to the no-preview text.
            dialog->showPreview(folder.filePath(QStringLiteral("notlar.txt")));
            emptyCaption = dialog->previewCaption()->text();
            dialog->reject();
        });
        // The size is written with a dot as the thousands separator.
        QCOMPARE(caption, QStringLiteral("4.000 × 3.000 piksel"));
        // The 4000 × 3000 picture is scaled by 1/20 to 200 × 150 for the preview, keeping its 4 :
        // 3 shape.
        QCOMPARE(previewSize, QSize(200, 150));
        QCOMPARE(emptyCaption, QStringLiteral("Önizleme yok"));
        QCOMPARE(Resim_Form, nullptr);
    }
};

QTEST_MAIN(TestPhotoStep)
#include "tst_photostep.moc"
