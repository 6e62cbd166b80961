/*
 * Drives TResim_Form through a Qt Test harness. Each case builds the form over a TraineeTable
 * whose row 0 already holds a photo, gives it a painted portrait, and then works the crop view
 * with synthesised mouse and wheel events or presses the buttons. The helpers turn picture
 * coordinates into whole viewport pixels and send press, move and release events in a real order,
 * so the selection arithmetic can be checked exactly. Results are read back from the view's
 * selection, from the Image2 preview, and from the JPEG bytes in the table's RESIM column, which
 * are decoded again for size and colour. init and cleanup run around every case, so each case
 * starts from the same table and ends with the form and Resim_Form gone.
 */
#include "CropGeometry.h"
#include "Fonts.h"
#include "Frm_Resim_Form.h"
#include "JpegFile.h"
#include "MessageBoxSpy.h"
#include "PictureCropView.h"
#include "StretchedImage.h"
#include "TraineeTable.h"
#include "VisualStyle.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFrame>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

namespace {

// A studio-like portrait: plain background, head and shoulders, and a fine pattern in one
// corner, so grabs show the selection and preview clearly and crops can be checked by colour.
QImage portrait(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient backdrop(0, 0, 0, size.height());
    backdrop.setColorAt(0, QColor(170, 196, 222));
    backdrop.setColorAt(1, QColor(96, 126, 160));
    painter.fillRect(image.rect(), backdrop);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = size.width();
    const double h = size.height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(46, 58, 78)); // jacket
    painter.drawRoundedRect(QRectF(w * 0.22, h * 0.62, w * 0.56, h * 0.5), w * 0.2, w * 0.2);
    painter.setBrush(QColor(236, 240, 244)); // collar
    painter.drawPolygon(
        QPolygonF({QPointF(w * 0.42, h * 0.62), QPointF(w * 0.58, h * 0.62), QPointF(w * 0.5, h * 0.74)}));
    painter.setBrush(QColor(222, 178, 146)); // face
    painter.drawEllipse(QRectF(w * 0.39, h * 0.28, w * 0.22, h * 0.36));
    painter.setBrush(QColor(70, 48, 34)); // hair
    painter.drawChord(QRectF(w * 0.38, h * 0.25, w * 0.24, h * 0.22), 0, 180 * 16);
    painter.end();
    // The checker is capped at 40 × 40 so that small pictures still get one. Neighbouring pixels
    // alternate black and white because (x + y) % 2 flips with each step in either direction, and
    // this is the pattern that must turn grey once it is resampled.
    for (int y = 0; y < qMin(40, size.height()); ++y)
        for (int x = 0; x < qMin(40, size.width()); ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return image;
}

// Encodes in memory at quality 90. init stores the result as the earlier photo, so later
// byte-for-byte comparisons show whether the table was rewritten.
QByteArray jpegOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// The format is named explicitly so the bytes are decoded as JPEG. Bytes that fail to decode give
// a null image, which then fails the size comparisons that follow.
QImage decodeJpeg(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    return reader.read();
}

// Builds the event with both the local and the global position and delivers it synchronously with
// sendEvent. The view has handled it before the call returns, so the test can read the selection
// at once.
void sendMouse(QWidget *target, QEvent::Type type, QPointF position, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, position, target->mapToGlobal(position), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Presses the left button at FROM, moves in steps to TO and releases there, as a hand would.
void drag(PictureCropView *view, QPointF from, QPointF to)
{
    QWidget *viewport = view->viewport();
    // A move without buttons comes first, so the view sees the pointer at the start point before
    // the press, as hovering would show it.
    sendMouse(viewport, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    sendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Eight intermediate moves, the last exactly at TO, so the release lands where the final move
    // was. For example, from 0 to 80 the moves pass through 10, 20 and so on up to 80.
    for (int step = 1; step <= 8; ++step)
        sendMouse(viewport, QEvent::MouseMove, from + (to - from) * step / 8.0, Qt::NoButton, Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void wheel(PictureCropView *view, int steps)
{
    const QPointF at(20, 20); // the zoom keeps the view's centre, wherever the mouse is
    // One wheel notch is an angle delta of 120, so STEPS notches send 120 × STEPS, and negative
    // values zoom out.
    QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &event);
}

// The viewport point of a picture point, rounded to the whole pixel a mouse would give.
QPointF onScreen(PictureCropView *view, QPointF picturePoint)
{
    // viewportAt may give fractions at zooms other than 100 %. Rounding puts the press on a whole
    // pixel, and the tests then compare against pictureAt of that pixel or against exact picture
    // sizes.
    const QPointF exact = view->viewportAt(picturePoint);
    return QPointF(std::round(exact.x()), std::round(exact.y()));
}

// Checks the 15 : 19 width-to-height shape within half a pixel. A width of 300 must be exactly 380
// high, while 350 wide allows 443 because 350 × 19 / 15 is 443.33.
void checkRatio(const QRect &selection)
{
    QVERIFY2(!selection.isEmpty(), "no selection");
    const double exact = selection.width() * 19.0 / 15.0;
    QVERIFY2(std::abs(selection.height() - exact) <= 0.5,
             qPrintable(QStringLiteral("%1 × %2").arg(selection.width()).arg(selection.height())));
}

} // namespace

// One table serves the whole run. form is a QPointer, so it turns null by itself when the dialog
// deletes itself on close; the QTRY_VERIFY(!form) checks rely on this.
class TestResimForm : public QObject
{
    Q_OBJECT

private:
    TraineeTable table;
    // The JPEG that init puts into row 0, kept so later checks can prove nothing overwrote it.
    QByteArray earlierPhoto;
    QPointer<TResim_Form> form;

    void open(const QImage &picture)
    {
        // The form is created over the shared table and then shown and exposed, so the geometry,
        // grab and focus checks see a real layout.
        form = new TResim_Form(&table);
        form->setPicture(picture);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fonts and style are applied once, before any form exists, so every form created later
        // picks them up.
        Fonts::registerWindowFonts();
        VisualStyle::apply(*qApp, QStringLiteral(ORVA_SOURCE_DIR "/app/style"));
    }

    void init()
    {
        // Row 0 gets a photo and row 1 gets none. With row 0 current, the later checks that row 1
        // stays null show that the form writes only to the current row.
        table.reset();
        earlierPhoto = jpegOf(portrait(QSize(150, 190)));
        table.appendRow({{TraineeTable::SIRA, 1}, {TraineeTable::ISIM, QStringLiteral("AYŞE YILMAZ")}});
        table.storePhoto(earlierPhoto);
        table.appendRow({{TraineeTable::SIRA, 2}, {TraineeTable::ISIM, QStringLiteral("MEHMET ÖZTÜRK")}});
        table.setCurrentRow(0);
    }

    void cleanup()
    {
        // Deleting a QPointer that has already gone null does nothing, so cases that closed the
        // form themselves pass through here too. The comparison then shows that destroying the
        // form clears the Resim_Form global.
        delete form;
        QCOMPARE(Resim_Form, nullptr);
    }

    void windowCaptionSizeAndFont()
    {
        open(portrait(QSize(300, 380)));
        // While the form is alive, the Resim_Form global points to it.
        QCOMPARE(Resim_Form, form.data());
        QCOMPARE(form->windowTitle(), QStringLiteral("Resim Kırp"));
        // 728 × 589 matches the outer edges of Panel1 below, which sits at 0, 500 with a size of
        // 728 × 89. Equal minimum and maximum sizes then fix the size.
        QCOMPARE(form->size(), QSize(728, 589));
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(form->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(!(form->windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(form->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(form->font().pixelSize(), 11);
        QVERIFY(form->testAttribute(Qt::WA_DeleteOnClose));
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        // Each row gives a child's objectName, its expected parent's objectName and its geometry
        // in parent coordinates. The three JvBitBtn rows are the buttons inside Panel1.
        QTest::newRow("Panel2") << QStringLiteral("Panel2") << QStringLiteral("Resim_Form") << QRect(0, 0, 361, 500);
        QTest::newRow("ImageEnView1") << QStringLiteral("ImageEnView1") << QStringLiteral("Panel2")
                                      << QRect(8, 8, 344, 486);
        QTest::newRow("Panel3") << QStringLiteral("Panel3") << QStringLiteral("Resim_Form") << QRect(367, 8, 354, 449);
        QTest::newRow("Panel1") << QStringLiteral("Panel1") << QStringLiteral("Resim_Form") << QRect(0, 500, 728, 89);
        QTest::newRow("JvBitBtn5") << QStringLiteral("JvBitBtn5") << QStringLiteral("Panel1") << QRect(277, 6, 75, 65);
        QTest::newRow("JvBitBtn3") << QStringLiteral("JvBitBtn3") << QStringLiteral("Panel1") << QRect(565, 6, 75, 65);
        QTest::newRow("JvBitBtn4") << QStringLiteral("JvBitBtn4") << QStringLiteral("Panel1") << QRect(646, 6, 75, 65);
    }
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        open(portrait(QSize(300, 380)));
        auto *control = form->findChild<QWidget *>(name);
        QVERIFY(control);
        QCOMPARE(control->parentWidget()->objectName(), parent);
        QCOMPARE(control->geometry(), geometry);
        QVERIFY(control->isVisible());
        // Only the buttons also get their icons checked; the panels and ImageEnView1 stop after
        // the geometry and visibility checks.
        if (auto *button = qobject_cast<QToolButton *>(control)) {
            QVERIFY(button->text().isEmpty());
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
            QCOMPARE(button->iconSize(), QSize(43, 43));
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
            // The picture is really drawn: its 43 px rendering is not blank.
            const QImage picture = button->icon().pixmap(QSize(43, 43)).toImage();
            int inked = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    inked += qAlpha(picture.pixel(x, y)) > 128;
            // More than 400 of the 1849 pixels in a 43 × 43 rendering must be mostly opaque, so an
            // empty or nearly blank icon fails.
            QVERIFY2(inked > 400, qPrintable(QString::number(inked)));
        }
    }

    void previewFillsItsBorderedBox()
    {
        open(portrait(QSize(300, 380)));
        QCOMPARE(form->Image2->objectName(), QStringLiteral("Image2"));
        QCOMPARE(form->Image2->parentWidget(), form->Panel3);
        QCOMPARE(form->Image2->size(), QSize(351, 445));
        QCOMPARE(form->Panel3->frameShape(), QFrame::Box);
        QVERIFY(form->Panel3->rect().contains(form->Image2->geometry()));

        // A cropped 1500 × 1900 photo is stretched into the whole box: its corners reach the
        // box's corners, and a line at 800 picture pixels lands at 800 / 1500 of the box's width.
        QImage picture(QSize(1600, 2000), QImage::Format_RGB32);
        picture.fill(QColor(200, 30, 30));
        QPainter painter(&picture);
        painter.fillRect(800, 0, 800, 1000, QColor(30, 160, 40));
        painter.fillRect(0, 1000, 1600, 1000, QColor(30, 50, 200));
        painter.end();
        // The 1600 × 2000 picture has a red top left, a green top right and a blue bottom half.
        // The 1500 × 1900 selection keeps the split at 800 and the fold at 1000 inside the crop.
        form->ImageEnView1->setPicture(picture);
        form->ImageEnView1->setSelection(QRect(0, 0, 1500, 1900));
        // JvBitBtn5Click copies the selection into Image2 at full resolution, and the grab then
        // shows how that image is stretched on screen.
        form->JvBitBtn5Click();
        QCOMPARE(form->Image2->image().size(), QSize(1500, 1900));
        const QImage shown = form->Image2->grab().toImage();
        const qreal ratio = shown.devicePixelRatio();
        QCOMPARE(shown.size() / ratio, QSize(351, 445));
        // Widget coordinates are scaled by the device pixel ratio, so the same checks hold on
        // high-density screens.
        const auto at = [&](int x, int y) { return shown.pixelColor(QPoint(x, y) * ratio); };
        const QColor red(200, 30, 30), green(30, 160, 40), blue(30, 50, 200);
        // The samples sit one pixel inside each corner of the 351 × 445 box, away from any
        // blending at the very edge.
        QCOMPARE(at(1, 1), red);
        QCOMPARE(at(349, 1), green);
        QCOMPARE(at(1, 443), blue);
        QCOMPARE(at(349, 443), blue);
        const int split = 800 * 351 / 1500; // 187
        QCOMPARE(at(split - 2, 100), red);
        QCOMPARE(at(split + 2, 100), green);
        const int fold = 1000 * 445 / 1900; // 234
        QCOMPARE(at(100, fold - 2), red);
        QCOMPARE(at(100, fold + 2), blue);
    }

    void buttonBarTabOrder()
    {
        open(portrait(QSize(300, 380)));
        // The focus chain runs JvBitBtn3, JvBitBtn4, JvBitBtn5, even though their x positions are
        // 565, 646 and 277.
        QCOMPARE(form->JvBitBtn3->nextInFocusChain(), form->JvBitBtn4);
        QCOMPARE(form->JvBitBtn4->nextInFocusChain(), form->JvBitBtn5);
        // Key focus only moves within the active window, so the test waits for activation before
        // setting focus.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->JvBitBtn3->setFocus();
        QTRY_VERIFY(form->JvBitBtn3->hasFocus());
        QTest::keyClick(form->JvBitBtn3, Qt::Key_Tab);
        QVERIFY(form->JvBitBtn4->hasFocus());
        QTest::keyClick(form->JvBitBtn4, Qt::Key_Tab);
        QVERIFY(form->JvBitBtn5->hasFocus());
    }

    void pictureStartsAtFullSize()
    {
        // Larger than the view: 100 %, its top left corner in view, scroll bars to reach the rest.
        open(portrait(QSize(1200, 900)));
        PictureCropView *view = form->ImageEnView1;
        QCOMPARE(view->zoom(), 1.0);
        QVERIFY(view->horizontalScrollBar()->isVisible());
        QVERIFY(view->verticalScrollBar()->isVisible());
        // At 100 % with both scroll bars at 0, viewport and picture coordinates coincide, so
        // pictureAt returns its argument.
        QCOMPARE(view->pictureAt(QPointF(0, 0)), QPointF(0, 0));
        QCOMPARE(view->pictureAt(QPointF(100, 50)), QPointF(100, 50));
        QVERIFY(view->selection().isEmpty());

        // Smaller than the view: centred, without scroll bars.
        view->setPicture(portrait(QSize(120, 90)));
        QCOMPARE(view->zoom(), 1.0);
        // Scroll bar visibility changes only once the layout has been processed, hence the QTRY.
        QTRY_VERIFY(!view->horizontalScrollBar()->isVisible());
        const QPointF centre = view->viewportAt(QPointF(60, 45));
        const QPointF middle = QRectF(view->viewport()->rect()).center();
        // The picture's centre pixel, 60, 45, must land within one pixel of the viewport's centre
        // on both axes.
        QVERIFY2(std::abs(centre.x() - middle.x()) <= 1 && std::abs(centre.y() - middle.y()) <= 1,
                 qPrintable(QStringLiteral("%1, %2").arg(centre.x()).arg(centre.y())));
    }

    void wheelZoomsByEightPercentAboutTheCentre()
    {
        open(portrait(QSize(2000, 1600)));
        PictureCropView *view = form->ImageEnView1;
        // Scrolling into the middle first means the zoom cannot keep the centre simply by staying
        // at the origin.
        view->horizontalScrollBar()->setValue(700);
        view->verticalScrollBar()->setValue(500);
        const QPointF middle = QRectF(view->viewport()->rect()).center();
        const QPointF before = view->pictureAt(middle);

        wheel(view, 1);
        // One notch multiplies the zoom by 1.08. The picture point under the viewport's centre may
        // then drift by at most 1.5 picture pixels, which allows for whole-pixel scroll positions.
        QCOMPARE(view->zoom(), 1.08);
        QPointF after = view->pictureAt(middle);
        QVERIFY2(QLineF(before, after).length() <= 1.5,
                 qPrintable(QStringLiteral("%1, %2").arg(after.x()).arg(after.y())));

        // Going back three notches from 1.08 leaves 1.08 / 1.08³ = 1 / 1.08², about 0.857.
        wheel(view, -3);
        QVERIFY(std::abs(view->zoom() - 1.0 / (1.08 * 1.08)) < 1e-9);
        after = view->pictureAt(middle);
        QVERIFY2(QLineF(before, after).length() <= 2,
                 qPrintable(QStringLiteral("%1, %2").arg(after.x()).arg(after.y())));

        // A fine-grained wheel zooms once its parts add up to a step.
        const double zoom = view->zoom();
        const QPointF at(20, 20);
        // 60 is half a notch. The first event leaves the zoom alone, and the second completes 120
        // and zooms by exactly one step.
        QWheelEvent part(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 60), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &part);
        QCOMPARE(view->zoom(), zoom);
        QApplication::sendEvent(view->viewport(), &part);
        QVERIFY(std::abs(view->zoom() - zoom * 1.08) < 1e-9);
    }

    // Away from 100 % the picture is resampled, not point-sampled: a one-pixel black and white
    // checker turns grey when reduced, and an edge between two pixels blends when enlarged.
    void zoomedDisplayIsResampledSmoothly_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("picturePoint");
        // At 37 % one period of the checker, two picture pixels, covers only 0.74 screen pixels.
        QTest::newRow("reduced to 37 %") << 0.37 << QPointF(20, 20);
        QTest::newRow("reduced to 8 %") << 0.08 << QPointF(20, 20); // the checker is 3 screen pixels
        QTest::newRow("enlarged to 400 %") << 4.0 << QPointF(1.0, 0.5); // the edge of pixels 0 and 1
    }
    void zoomedDisplayIsResampledSmoothly()
    {
        QFETCH(double, zoom);
        QFETCH(QPointF, picturePoint);
        open(portrait(QSize(900, 1140)));
        PictureCropView *view = form->ImageEnView1;
        // Scrolling to the minimum keeps the checker in the top-left corner in view at every zoom.
        view->setZoom(zoom);
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->minimum());
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
        // Lets the view repaint at the new zoom and scroll position before the grab.
        QCoreApplication::processEvents();
        const QImage shown = view->viewport()->grab().toImage();
        const QPoint at = (view->viewportAt(picturePoint) * shown.devicePixelRatio()).toPoint();
        const QColor colour = shown.pixelColor(at);
        // Grey means a middling red that about equals the blue. The pure black or white of point
        // sampling falls outside 60 to 200.
        QVERIFY2(colour.red() > 60 && colour.red() < 200 && std::abs(colour.red() - colour.blue()) < 20,
                 qPrintable(colour.name()));
    }

    // The selection is measured in the picture's pixels: a drag 300 picture pixels wide gives
    // 380 high whatever the zoom.
    void dragOf300PicturePixelsIs380High_data()
    {
        // Rows with wheelSteps 0 set the zoom directly. The others reach it by wheel, giving
        // inexact zooms such as 1.08⁻⁴ ≈ 0.735 and 1.08³ ≈ 1.26.
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("wheelSteps");
        QTest::newRow("100 %") << 1.0 << 0;
        QTest::newRow("50 %") << 0.5 << 0;
        QTest::newRow("200 %") << 2.0 << 0;
        QTest::newRow("4 wheel steps out") << 0.0 << -4;
        QTest::newRow("3 wheel steps in") << 0.0 << 3;
    }
    void dragOf300PicturePixelsIs380High()
    {
        QFETCH(double, zoom);
        QFETCH(int, wheelSteps);
        open(portrait(QSize(1000, 900)));
        PictureCropView *view = form->ImageEnView1;
        if (wheelSteps != 0)
            wheel(view, wheelSteps);
        else
            view->setZoom(zoom);
        // The zoom is read back so the wheel rows use the value the view actually reached.
        zoom = view->zoom();
        // Start at a picture point in view, and drag 300 picture pixels to the right as far
        // as whole screen pixels allow.
        const QPointF from = view->viewportAt(view->pictureAt(QPointF(10, 20)).toPoint());
        // At 0.5 the move is 150 screen pixels, and at 1.08³ ≈ 1.2597 it is round(377.9) = 378.
        // The 40 px downward part only makes the drag go downwards; the height must come from the
        // width.
        const QPointF to = from + QPointF(std::round(300 * zoom), 40);
        // Zoomed in, the mouse ends beyond the view's edge; the view keeps following it.
        drag(view, from, to);
        const QRect selection = view->selection();
        const double exactZoom = std::abs(zoom - 1.0) < 1e-12 || zoom == 0.5 || zoom == 2.0;
        if (exactZoom) {
            QCOMPARE(selection.size(), QSize(300, 380));
        } else {
            // One screen pixel is 1/zoom picture pixels: the drag is 300 to within that.
            QVERIFY2(std::abs(selection.width() - 300) <= std::ceil(1 / zoom),
                     qPrintable(QString::number(selection.width())));
            checkRatio(selection);
        }
        QCOMPARE(selection.topLeft(), view->pictureAt(from).toPoint());
        // Whatever the zoom, the height must equal CropGeometry::heightForWidth of the width.
        QCOMPARE(selection.height(), CropGeometry::heightForWidth(selection.width()));
    }

    void nearTheBottomTheSelectionNarrows_data()
    {
        QTest::addColumn<bool>("upwards");
        QTest::newRow("down to the last row") << false;
        QTest::newRow("up to the first row") << true;
    }
    void nearTheBottomTheSelectionNarrows()
    {
        QFETCH(bool, upwards);
        open(portrait(QSize(600, 500)));
        PictureCropView *view = form->ImageEnView1;
        view->setZoom(0.5);
        // The picture has 500 rows. Going down from row 380 leaves 120 rows, and going up from row
        // 120 leaves about as few, far short of the 380 that a 300-wide selection needs. The
        // height stops at the edge and the width shrinks to keep the shape.
        const QPointF start = onScreen(view, QPointF(100, upwards ? 120 : 380));
        drag(view, start, start + QPointF(150, upwards ? -10 : 10)); // 300 picture pixels wide
        const QRect selection = view->selection();
        QVERIFY(selection.width() < 300);
        if (upwards)
            QCOMPARE(selection.top(), 0);
        else
            QCOMPARE(selection.bottom(), 499);
        QCOMPARE(selection.left(), 100);
        checkRatio(selection);

        // The stored photo has the same shape.
        form->JvBitBtn5Click();
        QCOMPARE(form->Image2->image().size(), selection.size());
        form->JvBitBtn3Click();
        const QImage stored = decodeJpeg(table.value(0, TraineeTable::RESIM).toByteArray());
        QCOMPARE(stored.size(), selection.size());
    }

    void handlesResizeAndTheInsideMoves()
    {
        open(portrait(QSize(1000, 900)));
        PictureCropView *view = form->ImageEnView1;
        view->setZoom(0.5);
        // At 50 % each screen pixel is two picture pixels. The drag spans 150 picture pixels, and
        // 150 × 19 / 15 = 190.
        drag(view, onScreen(view, QPointF(100, 100)), onScreen(view, QPointF(250, 200)));
        QCOMPARE(view->selection(), QRect(100, 100, 150, 190));

        // The bottom right handle, pulled to the right: the top left stays, the ratio holds.
        QRectF shown = view->selectionOnViewport();
        QCOMPARE(view->handleAt(shown.bottomRight()), CropGeometry::Handle::BottomRight);
        // 75 more screen pixels at 50 % add 150 picture pixels, giving a width of 300 and a height
        // of 380.
        drag(view, shown.bottomRight(), shown.bottomRight() + QPointF(75, 10));
        QCOMPARE(view->selection(), QRect(100, 100, 300, 380));

        // The left side, pulled to the left.
        shown = view->selectionOnViewport();
        const QPointF leftMiddle(shown.left(), shown.center().y());
        QCOMPARE(view->handleAt(leftMiddle), CropGeometry::Handle::Left);
        // 25 screen pixels to the left move the left edge by 50, to 50. The width becomes 350 and
        // the height 443, from 443.33.
        drag(view, leftMiddle, leftMiddle - QPointF(25, 0));
        QCOMPARE(view->selection(), QRect(50, 100, 350, 443));
        checkRatio(view->selection());

        // A drag inside moves it, size kept, and stops at the picture's edge.
        shown = view->selectionOnViewport();
        QCOMPARE(view->handleAt(shown.center()), CropGeometry::Handle::Inside);
        // 20, 30 screen pixels are 40, 60 picture pixels, which move the top left from 50, 100 to
        // 90, 160.
        drag(view, shown.center(), shown.center() + QPointF(20, 30));
        QCOMPARE(view->selection(), QRect(90, 160, 350, 443));
        shown = view->selectionOnViewport();
        // 400 screen pixels down would be 800 picture pixels. The bottom stops at the picture's
        // last row, so the top becomes 900 − 443 = 457.
        drag(view, shown.center(), shown.center() + QPointF(0, 400));
        QCOMPARE(view->selection(), QRect(90, 900 - 443, 350, 443));

        // A click outside starts afresh: without a drag there is no selection.
        drag(view, onScreen(view, QPointF(600, 50)), onScreen(view, QPointF(600, 50)));
        QVERIFY(view->selection().isEmpty());
    }

    // Held past the view's edge, a drag scrolls the picture and the selection keeps growing
    // with it; letting go stops the scrolling.
    void dragPastTheEdgeScrolls()
    {
        open(portrait(QSize(1600, 2200)));
        PictureCropView *view = form->ImageEnView1;
        QWidget *viewport = view->viewport();
        // At 100 % with scroll 0, the picture point equals the viewport point, so the selection
        // starts at x 20.
        const QPointF from(20, 20);
        sendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        const QPointF outside(viewport->width() + 60, 200);
        // One move 60 px past the right edge and then no further events. Any growth after this
        // must come from the view's own repeated scrolling.
        sendMouse(viewport, QEvent::MouseMove, outside, Qt::NoButton, Qt::LeftButton);
        const int firstWidth = view->selection().width();
        QCOMPARE(view->horizontalScrollBar()->value(), 0);
        // QTRY keeps processing events, letting the scrolling run until the bar passes 200 or the
        // timeout ends.
        QTRY_VERIFY(view->horizontalScrollBar()->value() > 200);
        QVERIFY(view->selection().width() > firstWidth + 150);
        QCOMPARE(view->selection().left(), 20);
        // The right edge follows the picture point under the motionless mouse, and that point
        // changes as the view scrolls.
        QCOMPARE(QPointF(view->selection().right() + 1, 0).x(), std::round(view->pictureAt(outside).x()));
        sendMouse(viewport, QEvent::MouseButtonRelease, outside, Qt::LeftButton, Qt::NoButton);
        const int scrolled = view->horizontalScrollBar()->value();
        // Waiting 150 ms with events running would reveal any scrolling that continued after the
        // release.
        QTest::qWait(150);
        QCOMPARE(view->horizontalScrollBar()->value(), scrolled);
        checkRatio(view->selection());
    }

    // A camera photo: a 1500-wide selection of a 4000 × 3000 picture is stored as a baseline
    // colour JPEG of 1500 × 1900 at quality 90, holding that part of the picture.
    void cameraPhotoIsStoredAtFullResolution()
    {
        const QImage picture = portrait(QSize(4000, 3000));
        open(picture);
        PictureCropView *view = form->ImageEnView1;
        // At 20 % each screen pixel is five picture pixels. The 300 px drag covers 1500, and 1500
        // × 19 / 15 = 1900.
        view->setZoom(0.2);
        const QPointF from = onScreen(view, QPointF(1250, 300));
        drag(view, from, from + QPointF(300, 200));
        QCOMPARE(view->selection(), QRect(1250, 300, 1500, 1900));
        QTest::mouseClick(form->JvBitBtn5, Qt::LeftButton);
        QCOMPARE(form->Image2->image().size(), QSize(1500, 1900));
        // The preview is a 24-bit image.
        QCOMPARE(form->Image2->image().depth(), 24);

        QTest::mouseClick(form->JvBitBtn3, Qt::LeftButton);
        // Saving closes the form, which deletes itself, so the QPointer turns null.
        QTRY_VERIFY(!form);
        QCOMPARE(Resim_Form, nullptr);
        QCOMPARE(table.currentRow(), 0);
        const QByteArray bytes = table.value(0, TraineeTable::RESIM).toByteArray();
        const JpegFile jpeg = JpegFile::parse(bytes);
        QVERIFY(jpeg.valid);
        // In JPEG, marker 0xC0 starts a baseline frame, and three components mean colour.
        QCOMPARE(jpeg.frameMarker, 0xC0);
        QCOMPARE(jpeg.components, 3);
        QCOMPARE(jpeg.quality(), 90);
        const QImage stored = decodeJpeg(bytes);
        QCOMPARE(stored.size(), QSize(1500, 1900));
        // The face, not some other part of the picture: colours sampled across the photo.
        for (const QPoint at : {QPoint(750, 700), QPoint(100, 100), QPoint(750, 1800), QPoint(1400, 1000)}) {
            const QColor got = stored.pixelColor(at);
            const QColor expected = picture.pixelColor(at + QPoint(1250, 300));
            QVERIFY2(std::abs(got.red() - expected.red()) + std::abs(got.green() - expected.green())
                             + std::abs(got.blue() - expected.blue())
                         < 30,
                     qPrintable(got.name() + QLatin1Char(' ') + expected.name()));
        }
        // Row 1 was not current and must still have no photo.
        QVERIFY(table.isNull(1, TraineeTable::RESIM));
    }

    void cropTwiceStoresTheSecond()
    {
        open(portrait(QSize(800, 700)));
        PictureCropView *view = form->ImageEnView1;
        view->setZoom(0.5);
        // At 50 % the first drag covers 300 picture pixels and the second covers 150, so the
        // preview sizes tell the two crops apart.
        drag(view, onScreen(view, QPointF(0, 0)), onScreen(view, QPointF(300, 10)));
        QTest::mouseClick(form->JvBitBtn5, Qt::LeftButton);
        QCOMPARE(form->Image2->image().size(), QSize(300, 380));
        drag(view, onScreen(view, QPointF(400, 100)), onScreen(view, QPointF(550, 110)));
        QTest::mouseClick(form->JvBitBtn5, Qt::LeftButton);
        QCOMPARE(form->Image2->image().size(), QSize(150, 190));
        QTest::mouseClick(form->JvBitBtn3, Qt::LeftButton);
        QTRY_VERIFY(!form);
        // Only the second crop reaches the table.
        QCOMPARE(decodeJpeg(table.value(0, TraineeTable::RESIM).toByteArray()).size(), QSize(150, 190));
    }

    // The frame proposed around the face, or one drawn by hand, is stored by save alone, without
    // pressing crop first: the photo holds exactly that part of the picture.
    void saveWithoutCropStoresTheSelection_data()
    {
        QTest::addColumn<bool>("proposed");
        QTest::newRow("proposed frame") << true;
        QTest::newRow("drawn by hand") << false;
    }
    void saveWithoutCropStoresTheSelection()
    {
        QFETCH(bool, proposed);
        const QImage picture = portrait(QSize(900, 1140));
        // 420 × 19 / 15 = 532, so the proposed frame already has the crop shape.
        QRect expected(240, 180, 420, 532);
        if (proposed) {
            form = new TResim_Form(&table);
            // The two-argument setPicture passes the frame to the form along with the picture; no
            // mouse event is sent in this row.
            form->setPicture(picture, expected);
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form));
        } else {
            open(picture);
            form->ImageEnView1->setZoom(0.5);
            const QPointF from = onScreen(form->ImageEnView1, QPointF(100, 100));
            drag(form->ImageEnView1, from, from + QPointF(150, 20));
            expected = form->ImageEnView1->selection();
            checkRatio(expected);
        }
        // A null preview shows that JvBitBtn5 was never pressed, so the save must take the
        // selection itself.
        QVERIFY(form->Image2->image().isNull());
        // MessageBoxSpy records the boxes shown while it exists, and none may appear here.
        MessageBoxSpy spy;
        QTest::mouseClick(form->JvBitBtn3, Qt::LeftButton);
        QVERIFY2(spy.texts().isEmpty(), qPrintable(spy.texts().join(u'\n')));
        QTRY_VERIFY(!form);
        const QImage stored = decodeJpeg(table.value(0, TraineeTable::RESIM).toByteArray());
        QCOMPARE(stored.size(), expected.size());
        // Samples near the top left, at the centre and near the bottom right, each mapped back
        // into the picture by the selection's top left.
        for (const QPoint at : {QPoint(10, 10), expected.center() - expected.topLeft(),
                                QPoint(expected.width() - 10, expected.height() - 10)}) {
            const QColor got = stored.pixelColor(at);
            const QColor wanted = picture.pixelColor(at + expected.topLeft());
            QVERIFY2(std::abs(got.red() - wanted.red()) + std::abs(got.green() - wanted.green())
                             + std::abs(got.blue() - wanted.blue())
                         < 30,
                     qPrintable(got.name() + QLatin1Char(' ') + wanted.name()));
        }
        QVERIFY(table.isNull(1, TraineeTable::RESIM));
    }

    // Saving an empty preview would wipe the earlier photo: it is refused with a message, the
    // dialog stays open, and closing it then leaves the photo as it was.
    void saveWithAnEmptyPreviewWritesNothing_data()
    {
        QTest::addColumn<bool>("croppedWithoutSelection");
        QTest::newRow("never cropped") << false;
        QTest::newRow("cropped without a selection") << true;
    }
    void saveWithAnEmptyPreviewWritesNothing()
    {
        QFETCH(bool, croppedWithoutSelection);
        open(portrait(QSize(800, 700)));
        PictureCropView *view = form->ImageEnView1;
        if (croppedWithoutSelection) {
            // A first crop fills the preview. A click without a drag then clears the selection,
            // and cropping again must empty the preview.
            drag(view, onScreen(view, QPointF(10, 10)), onScreen(view, QPointF(200, 20)));
            QTest::mouseClick(form->JvBitBtn5, Qt::LeftButton);
            QVERIFY(!form->Image2->image().isNull());
            drag(view, onScreen(view, QPointF(250, 420)), onScreen(view, QPointF(250, 420)));
            QVERIFY(view->selection().isEmpty());
            QTest::mouseClick(form->JvBitBtn5, Qt::LeftButton);
            QVERIFY(form->Image2->image().isNull());
        }
        MessageBoxSpy spy;
        QTest::mouseClick(form->JvBitBtn3, Qt::LeftButton);
        // Exactly one box appears, and its text is the form's own nothingToSaveMessage.
        QCOMPARE(spy.texts(), QStringList(TResim_Form::nothingToSaveMessage()));
        QVERIFY(spy.texts().first().contains(QStringLiteral("kursiyerin kayıtlı fotoğrafı")));
        QCOMPARE(spy.boxes().first().icon, QMessageBox::Critical);
        QVERIFY(form);
        QVERIFY(form->isVisible());
        // Row 0 still holds, byte for byte, what init stored.
        QCOMPARE(table.value(0, TraineeTable::RESIM).toByteArray(), earlierPhoto);

        // JvBitBtn4 then closes the form without writing.
        QTest::mouseClick(form->JvBitBtn4, Qt::LeftButton);
        QTRY_VERIFY(!form);
        QCOMPARE(table.value(0, TraineeTable::RESIM).toByteArray(), earlierPhoto);
    }

    void closingAnyOtherWayStoresNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << QStringLiteral("button");
        QTest::newRow("title bar close box") << QStringLiteral("close box");
        QTest::newRow("Escape") << QStringLiteral("escape");
    }
    void closingAnyOtherWayStoresNothing()
    {
        QFETCH(QString, how);
        open(portrait(QSize(800, 700)));
        // A crop first fills the preview, so each way of closing has something it could have
        // stored.
        drag(form->ImageEnView1, onScreen(form->ImageEnView1, QPointF(10, 10)),
             onScreen(form->ImageEnView1, QPointF(200, 20)));
        QTest::mouseClick(form->JvBitBtn5, Qt::LeftButton);
        QVERIFY(!form->Image2->image().isNull());
        if (how == QLatin1String("button"))
            QTest::mouseClick(form->JvBitBtn4, Qt::LeftButton);
        else if (how == QLatin1String("close box"))
            form->close(); // what the window manager's close request ends in
        else
            QTest::keyClick(form, Qt::Key_Escape);
        QTRY_VERIFY(!form);
        QCOMPARE(Resim_Form, nullptr);
        // Both rows are as init left them.
        QCOMPARE(table.value(0, TraineeTable::RESIM).toByteArray(), earlierPhoto);
        QVERIFY(table.isNull(1, TraineeTable::RESIM));
    }

    void grabsWithSelectionAndPreview()
    {
        open(portrait(QSize(900, 1140)));
        PictureCropView *view = form->ImageEnView1;
        // 37 % fits much of the 900 × 1140 portrait into the view for the grabs.
        view->setZoom(0.37);
        view->horizontalScrollBar()->setValue(0);
        view->verticalScrollBar()->setValue(0);
        // mkpath creates the grab directory if it is missing.
        QDir().mkpath(QStringLiteral(ORVA_GRAB_DIR));
        QCoreApplication::processEvents(); // the scroll bars follow the new zoom
        const QString platform = QGuiApplication::platformName();
        // The platform name goes into the file name, so grabs made on different platforms do not
        // overwrite each other.
        QVERIFY(form->grab().save(QStringLiteral(ORVA_GRAB_DIR "/resim_form-empty-%1.png").arg(platform)));
        // The drag spans 360 picture pixels across the face, starting at 270, 200.
        drag(view, onScreen(view, QPointF(270, 200)), onScreen(view, QPointF(630, 260)));
        checkRatio(view->selection());
        QTest::mouseClick(form->JvBitBtn5, Qt::LeftButton);
        QCoreApplication::processEvents();
        const QImage grab = form->grab().toImage();
        QVERIFY(grab.save(QStringLiteral(ORVA_GRAB_DIR "/resim_form-selection-%1.png").arg(platform)));
        // The preview shows the face's skin colour in its middle, the frame is drawn light.
        const QPoint previewCentre = form->Image2->mapTo(form.data(), form->Image2->rect().center());
        const QColor face = grab.pixelColor(previewCentre * grab.devicePixelRatio());
        // portrait paints the face as 222, 178, 146, which has a high red and a blue below 180.
        // The backdrop's red is under 180 and the jacket's red is low, so neither would pass.
        QVERIFY2(face.red() > 180 && face.blue() < 180, qPrintable(face.name()));
    }
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot as a test
// case.
QTEST_MAIN(TestResimForm)
#include "tst_resim_form.moc"
