/*
 * Tests PhotoCrop::crop, which cuts a rectangle out of a picture into a 24-bit RGB888 photo, and
 * PhotoCrop::encodeJpeg, which stores such a photo as JPEG. The crop tests draw a picture in which
 * every pixel has a distinct colour, then compare each copied pixel with its source, so any shift
 * or scaling fails at once. The JPEG tests read the stored bytes back in two ways. JpegFile::parse
 * checks the frame type, components, size and quantisation tables, and Qt's JPEG reader checks the
 * decoded size, grey-ness and colour space.
 */
#include "JpegFile.h"
#include "OrvaError.h"
#include "PhotoCrop.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTest>

namespace {

// Every pixel its own colour, so any shift, scaling or mix-up of a copy shows.
QImage coordinatePicture(QSize size)
{
    // Red and green are the low eight bits of x and y, and blue holds their upper bits, so colours
    // stay distinct up to 4096 × 4096. For example, pixel (300, 259) gets red 44, green 3 and blue
    // 1 × 16 + 1 = 17.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + (y / 256)));
    return image;
}

QImage decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Reads only through the JPEG plugin, so bytes that are not a JPEG give a null image instead
    // of being read as another format.
    QImageReader jpeg(&buffer, "jpeg");
    return jpeg.read();
}

} // namespace

class TestPhotoCrop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copiesTheSelectionPixelForPixel_data()
    {
        QTest::addColumn<QRect>("selection");
        QTest::newRow("inside") << QRect(37, 21, 150, 190);
        // A single pixel in the picture's last column.
        QTest::newRow("one pixel") << QRect(299, 199, 1, 1);
        // The whole picture, so no background shows anywhere.
        QTest::newRow("whole picture") << QRect(0, 0, 300, 260);
    }
    void copiesTheSelectionPixelForPixel()
    {
        QFETCH(QRect, selection);
        const QImage picture = coordinatePicture(QSize(300, 260));
        const QImage photo = PhotoCrop::crop(picture, selection, Qt::magenta);
        QCOMPARE(photo.size(), selection.size());
        // The photo is RGB888 even though the picture is RGB32, so the pixel loop below also
        // proves the conversion keeps every colour exactly.
        QCOMPARE(photo.format(), QImage::Format_RGB888);
        QCOMPARE(photo.depth(), 24);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                QCOMPARE(photo.pixel(x, y), picture.pixel(selection.x() + x, selection.y() + y));
    }

    void backgroundOutsideThePicture()
    {
        const QImage picture = coordinatePicture(QSize(100, 80));
        const QColor background(0xe4, 0xeb, 0xf2);
        // The selection spans x −10..19 and y 60..97 of a 100 × 80 picture. Photo (0,0) maps to
        // (−10,60), left of the picture, and (15,37) maps to (5,97), below it. Photo (10,0) and
        // (29,19) map to (0,60) and (19,79), the picture's first column and last row.
        const QImage photo = PhotoCrop::crop(picture, QRect(-10, 60, 30, 38), background);
        QCOMPARE(photo.size(), QSize(30, 38));
        QCOMPARE(photo.pixelColor(0, 0), background); // left of the picture
        QCOMPARE(photo.pixelColor(15, 37), background); // below it
        QCOMPARE(photo.pixel(10, 0), picture.pixel(0, 60));
        QCOMPARE(photo.pixel(29, 19), picture.pixel(19, 79));
    }

    void transparentPartsTakeTheBackground()
    {
        QImage picture(20, 20, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        picture.setPixelColor(3, 3, QColor(10, 200, 30));
        // Every pixel but (3,3) is fully transparent. The photo has no alpha, so those pixels are
        // expected in the background colour and the opaque pixel unchanged.
        const QImage photo = PhotoCrop::crop(picture, QRect(0, 0, 15, 19), QColor(228, 235, 242));
        QCOMPARE(photo.pixelColor(0, 0), QColor(228, 235, 242));
        QCOMPARE(photo.pixelColor(3, 3), QColor(10, 200, 30));
    }

    void noSelectionGivesNoPhoto()
    {
        // A null rectangle gives a null photo, both for a real picture and for a null one.
        QVERIFY(PhotoCrop::crop(coordinatePicture(QSize(10, 10)), QRect(), Qt::white).isNull());
        QVERIFY(PhotoCrop::crop(QImage(), QRect(), Qt::white).isNull());
    }

    // The stored file is checked by its own markers: a baseline frame (SOF0, never the
    // progressive SOF2), three 8-bit components, the photo's size, and libjpeg's standard
    // tables scaled for quality 90.
    void jpegIsBaselineColourQuality90_data()
    {
        QTest::addColumn<QImage>("photo");
        const QImage colour = PhotoCrop::crop(coordinatePicture(QSize(400, 400)), QRect(10, 10, 150, 190), Qt::white);
        QTest::newRow("colour") << colour;
        // Equal red, green and blue must still be stored with three components, not as a
        // one-component grey JPEG.
        QImage grey(QSize(15, 19), QImage::Format_RGB888);
        grey.fill(QColor(128, 128, 128));
        QTest::newRow("all grey stays colour") << grey;
        // An RGB32 picture goes straight to encodeJpeg without crop, so the encoder must convert
        // the format itself.
        QTest::newRow("from RGB32") << coordinatePicture(QSize(31, 39));
    }
    void jpegIsBaselineColourQuality90()
    {
        QFETCH(QImage, photo);
        const QByteArray bytes = PhotoCrop::encodeJpeg(photo);
        const JpegFile jpeg = JpegFile::parse(bytes);
        QVERIFY(jpeg.valid);
        QCOMPARE(jpeg.frameMarker, 0xC0);
        QVERIFY(!jpeg.markers.contains(0xC2));
        QCOMPARE(jpeg.precision, 8);
        QCOMPARE(jpeg.components, 3);
        QCOMPARE(jpeg.width, photo.width());
        QCOMPARE(jpeg.height, photo.height());
        QCOMPARE(jpeg.quantTables.value(0), JpegFile::standardTable(0, 90));
        QCOMPARE(jpeg.quantTables.value(1), JpegFile::standardTable(1, 90));
        // quality() derives a quality from the stored tables; it must agree with 90.
        QCOMPARE(jpeg.quality(), 90);
        QVERIFY(bytes.endsWith("\xFF\xD9"));

        const QImage back = decode(bytes);
        QCOMPARE(back.size(), photo.size());
        // The decoded photo may be grey only if the source already was.
        QVERIFY(!back.isGrayscale() || photo.isGrayscale());
    }

    // The table reader itself: a progressive file at another quality is told apart.
    void markerReaderTellsProgressiveAndQualityApart()
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Qt's own writer at quality 75 in progressive mode, so the parser is shown to report
        // values other than 90 and 0xC2. The checks above therefore do not pass merely because the
        // parser always gives those values.
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(75);
        writer.setProgressiveScanWrite(true);
        QVERIFY(writer.write(coordinatePicture(QSize(64, 48))));
        const JpegFile jpeg = JpegFile::parse(bytes);
        QVERIFY(jpeg.valid);
        QCOMPARE(jpeg.frameMarker, 0xC2);
        QCOMPARE(jpeg.quality(), 75);
        QCOMPARE(QSize(jpeg.width, jpeg.height), QSize(64, 48));
    }

    void colourProfileTravelsWithThePhoto()
    {
        QImage picture = coordinatePicture(QSize(60, 60));
        // A Display P3 colour space must survive both the crop and the round trip through
        // encodeJpeg and the decoder.
        picture.setColorSpace(QColorSpace::DisplayP3);
        const QImage photo = PhotoCrop::crop(picture, QRect(0, 0, 15, 19), Qt::white);
        QCOMPARE(photo.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
        QCOMPARE(decode(PhotoCrop::encodeJpeg(photo)).colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    }

    // A null photo makes encodeJpeg throw OrvaError instead of returning bytes.
    void nothingToEncodeIsAnError() { QVERIFY_THROWS_EXCEPTION(OrvaError, PhotoCrop::encodeJpeg(QImage())); }
};

QTEST_GUILESS_MAIN(TestPhotoCrop)
#include "tst_photocrop.moc"
