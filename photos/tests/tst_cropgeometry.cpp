/*
 * Tests the 15 : 19 selection arithmetic of CropGeometry: how a height is rounded from a width and
 * back, drawing a selection from two mouse points, resizing it by each handle, and moving it. Each
 * data-driven slot is paired with a _data slot whose columns QFETCH reads by name and type. The
 * expected rectangles follow two rules that the final random test checks together: the selection
 * stays inside the picture, and its height equals heightForWidth of its width.
 */
#include "CropGeometry.h"

#include <QRandomGenerator>
#include <QTest>

using CropGeometry::Handle;

// Registers Handle as a metatype so it can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(CropGeometry::Handle)

class TestCropGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void heightFollowsWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // The expected heights are width × 19 / 15 rounded to the nearest integer: 7 gives 8.87
        // and so 9, 11 gives 13.93 and so 14, and a width of 0 gives 0.
        QTest::newRow("300 becomes 380") << 300 << 380;
        QTest::newRow("1500 becomes 1900") << 1500 << 1900;
        QTest::newRow("15 becomes 19") << 15 << 19;
        QTest::newRow("rounded down: 1 × 19/15 = 1.27") << 1 << 1;
        QTest::newRow("rounded up: 2 × 19/15 = 2.53") << 2 << 3;
        QTest::newRow("rounded up: 7 × 19/15 = 8.87") << 7 << 9;
        QTest::newRow("rounded down: 11 × 19/15 = 13.93") << 11 << 14;
        QTest::newRow("rounded down: 4001 × 19/15 = 5067.93") << 4001 << 5068;
        QTest::newRow("nothing") << 0 << 0;
    }
    void heightFollowsWidth()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QCOMPARE(CropGeometry::heightForWidth(width), height);
        // QCOMPARE compares doubles fuzzily, so this checks that the constant is 19 / 15 to double
        // precision.
        QCOMPARE(CropGeometry::heightToWidth, 1.2666666666666666);
    }

    void widestWidthForEveryHeight()
    {
        // For each height from 0 to 5000, the width returned must be the widest that fits: its
        // rounded height is at most that height, and one pixel more exceeds it. The failing height
        // is printed as the message.
        for (int height = 0; height <= 5000; ++height) {
            const int width = CropGeometry::widthForHeight(height);
            QVERIFY2(CropGeometry::heightForWidth(width) <= height, qPrintable(QString::number(height)));
            QVERIFY2(CropGeometry::heightForWidth(width + 1) > height, qPrintable(QString::number(height)));
        }
    }

    void drawing_data()
    {
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("selection");
        const QSize big(1000, 1000);
        // The width is end x minus start x = 300, and the height follows as 380. The end point's y
        // takes no part.
        QTest::newRow("300 wide, down and right")
            << QPointF(10, 10) << QPointF(310, 50) << big << QRect(10, 10, 300, 380);
        QTest::newRow("the height ignores the mouse")
            << QPointF(10, 10) << QPointF(310, 900) << big << QRect(10, 10, 300, 380);
        // Dragged up and left, the width is 400 − 100 = 300. The bottom edge stays at the start's
        // y of 500, so the top is 500 − 380 = 120.
        QTest::newRow("up and left") << QPointF(400, 500) << QPointF(100, 450) << big << QRect(100, 120, 300, 380);
        // Fractional coordinates round to the nearest pixel edge: 10.4 goes to 10 and 10.6 to 11.
        QTest::newRow("fractional points land on pixel edges")
            << QPointF(10.4, 10.6) << QPointF(310.4, 20) << big << QRect(10, 11, 300, 380);
        // 100 rows left below the start: the widest 15 : 19 rectangle that fits is 79 × 100.
        QTest::newRow("narrowed at the bottom row")
            << QPointF(100, 700) << QPointF(400, 710) << QSize(1000, 800) << QRect(100, 700, 79, 100);
        // 50 rows above the start: 39 × 49 (40 wide would need 51 rows).
        QTest::newRow("narrowed at the top row")
            << QPointF(100, 50) << QPointF(400, 40) << big << QRect(100, 1, 39, 49);
        // The width is cut to 1000 − 900 = 100. Its height is 127, because 100 × 19 / 15 = 126.67
        // rounds up.
        QTest::newRow("cut at the right edge")
            << QPointF(900, 10) << QPointF(1200, 20) << big << QRect(900, 10, 100, 127);
        QTest::newRow("cut at the left edge") << QPointF(100, 10) << QPointF(-300, 20) << big << QRect(0, 10, 100, 127);
        // The start is clamped to (0, 0). A width of 250 gives 316.67, which rounds to 317.
        QTest::newRow("started outside the picture")
            << QPointF(-50, -20) << QPointF(250, 100) << big << QRect(0, 0, 250, 317);
        // A 0.3-pixel drag has no whole-pixel width, so it gives an empty QRect; an empty picture
        // size does the same.
        QTest::newRow("no width, no selection") << QPointF(10, 10) << QPointF(10.3, 300) << big << QRect();
        QTest::newRow("no picture") << QPointF(10, 10) << QPointF(300, 300) << QSize() << QRect();
    }
    void drawing()
    {
        QFETCH(QPointF, start);
        QFETCH(QPointF, end);
        QFETCH(QSize, picture);
        QFETCH(QRect, selection);
        QCOMPARE(CropGeometry::drawn(start, end, picture), selection);
    }

    void resizing_data()
    {
        QTest::addColumn<Handle>("handle");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("selection");
        // Every row starts from a 150 × 190 selection at 100, 100 (right and bottom edges 250, 290).
        const QSize big(1000, 1000);
        // Moving to (400, 300) changes the width to 300 and the height to 200. The wider change
        // wins, and 300 wide brings its own height of 380.
        QTest::newRow("corner follows the wider move")
            << Handle::BottomRight << QPointF(400, 300) << big << QRect(100, 100, 300, 380);
        // Here the height change wins: 500 rows give a width of 395, since 395 wide rounds to 500
        // rows and 396 to 502.
        QTest::newRow("corner follows the taller move")
            << Handle::BottomRight << QPointF(260, 600) << big << QRect(100, 100, 395, 500);
        // The anchor is the bottom right at (250, 290). A width of 200 gives a height of 253, so
        // the top is 290 − 253 = 37.
        QTest::newRow("top left corner keeps the bottom right")
            << Handle::TopLeft << QPointF(50, 50) << big << QRect(50, 37, 200, 253);
        // Dragged left of the anchor's x = 100, the selection flips to the other side: 50 wide and
        // 63 high (63.33 rounded), with its top kept at 100.
        QTest::newRow("corner dragged past its anchor flips")
            << Handle::BottomRight << QPointF(50, 150) << big << QRect(50, 100, 50, 63);
        // Only 400 − 100 = 300 rows are left, so the width drops to 237: that rounds to 300 rows,
        // while 238 would need 301.
        QTest::newRow("corner narrowed at the bottom row")
            << Handle::BottomRight << QPointF(600, 390) << QSize(1000, 400) << QRect(100, 100, 237, 300);
        // A side handle takes only its own axis from the point: x = 400 gives a width of 300, and
        // y = 123 plays no part.
        QTest::newRow("right side keeps the left side and top")
            << Handle::Right << QPointF(400, 123) << big << QRect(100, 100, 300, 380);
        // x = −40 is clamped to 0. The right edge stays at 250, so the width is 250 and the height
        // 317.
        QTest::newRow("left side keeps the right side")
            << Handle::Left << QPointF(-40, 500) << big << QRect(0, 100, 250, 317);
        // y = 480 gives a height of 380, and from it a width of 300.
        QTest::newRow("bottom side: width from height")
            << Handle::Bottom << QPointF(170, 480) << big << QRect(100, 100, 300, 380);
        // y = −30 is clamped to 0. That leaves 290 rows above the kept bottom edge, and 229 is the
        // widest width that fits them.
        QTest::newRow("top side up to the first row")
            << Handle::Top << QPointF(120, -30) << big << QRect(100, 0, 229, 290);
        // The Inside handle returns the selection unchanged, whatever the point.
        QTest::newRow("inside does not resize") << Handle::Inside << QPointF(0, 0) << big << QRect(100, 100, 150, 190);
    }
    void resizing()
    {
        QFETCH(Handle, handle);
        QFETCH(QPointF, point);
        QFETCH(QSize, picture);
        QFETCH(QRect, selection);
        // Every row resizes the same 150 × 190 selection at (100, 100).
        QCOMPARE(CropGeometry::resized(QRect(100, 100, 150, 190), handle, point, picture), selection);
    }

    void movingStaysInside_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QRect>("selection");
        QTest::newRow("free") << QPoint(10, 20) << QRect(110, 120, 150, 190);
        // The offset is clamped so the selection stays whole: x = 1000 − 150 = 850 and y = 0.
        QTest::newRow("stopped at the right and top") << QPoint(2000, -500) << QRect(850, 0, 150, 190);
        // The bottom stops at the picture's edge: y = 1000 − 190 = 810.
        QTest::newRow("stopped at the left and bottom") << QPoint(-2000, 900) << QRect(0, 810, 150, 190);
    }
    void movingStaysInside()
    {
        QFETCH(QPoint, offset);
        QFETCH(QRect, selection);
        QCOMPARE(CropGeometry::moved(QRect(100, 100, 150, 190), offset, QSize(1000, 1000)), selection);
    }

    // Whatever the operator does, the selection stays inside the picture with the ratio kept.
    void anyDragKeepsTheShapeInsideThePicture()
    {
        // The fixed seed makes all 20000 cases the same on every run, so a failure can be
        // repeated.
        QRandomGenerator random(1519);
        const Handle handles[] = {Handle::TopLeft,     Handle::Top,    Handle::TopRight,   Handle::Right,
                                  Handle::BottomRight, Handle::Bottom, Handle::BottomLeft, Handle::Left};
        for (int i = 0; i < 20000; ++i) {
            // Pictures range from 1 × 1 to 3000 × 3000.
            const QSize picture(1 + random.bounded(3000), 1 + random.bounded(3000));
            const auto point = [&] {
                // Points reach up to 200 pixels past each side and have a fractional part, so
                // clamping and rounding are both exercised.
                return QPointF(random.bounded(picture.width() + 400) - 200.0 + random.generateDouble(),
                               random.bounded(picture.height() + 400) - 200.0 + random.generateDouble());
            };
            QRect selection = CropGeometry::drawn(point(), point(), picture);
            selection = CropGeometry::resized(selection, handles[random.bounded(8)], point(), picture);
            // moved is applied only to a non-empty selection. The random point, rounded to
            // integers, serves as the offset.
            if (!selection.isEmpty())
                selection = CropGeometry::moved(selection, point().toPoint(), picture);
            // Cases where the drawing or the resize left nothing are skipped.
            if (selection.isEmpty())
                continue;
            const QString where = QStringLiteral("picture %1 × %2, selection %3, %4, %5 × %6")
                                      .arg(picture.width())
                                      .arg(picture.height())
                                      .arg(selection.x())
                                      .arg(selection.y())
                                      .arg(selection.width())
                                      .arg(selection.height());
            // The rectangle spans from (0, 0) to the picture's size, so the whole selection must
            // lie within its pixels.
            QVERIFY2(QRect(QPoint(0, 0), picture).contains(selection), qPrintable(where));
            QVERIFY2(selection.height() == CropGeometry::heightForWidth(selection.width()), qPrintable(where));
        }
    }
};

QTEST_GUILESS_MAIN(TestCropGeometry)
#include "tst_cropgeometry.moc"
