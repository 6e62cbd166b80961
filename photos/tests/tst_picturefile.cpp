/*
 * Tests PictureFile, which loads picture files from disk into QImage. load() handles any readable
 * format, loadReduced() and loadRegion() are quicker JPEG-only reads, and nameFilters() supplies
 * file-dialog filters. Each test writes its input into a temporary folder, loads it back, and
 * compares sizes and sampled colours within a tolerance, since JPEG and WebP are lossy.
 * JpegFile::withExifOrientation adds an EXIF orientation to encoded JPEG bytes, so the turning of
 * phone photos upright can be checked. Failures are expected as OrvaError, with a message naming
 * the file and a reason. The PNG helpers hand-build a file whose header alone is oversized.
 */
#include "JpegFile.h"
#include "OrvaError.h"
#include "PictureFile.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A picture with four coloured quarters, so a turned or mirrored load shows.
QImage quarters(QSize size)
{
    // With odd sizes the right and bottom quarters get the extra pixel: a 121-wide picture gets 60
    // columns on the left and 61 on the right.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.fillRect(0, 0, w, h, QColor(220, 30, 30)); // top left red
    painter.fillRect(w, 0, size.width() - w, h, QColor(30, 180, 40)); // top right green
    painter.fillRect(0, h, w, size.height() - h, QColor(30, 60, 220)); // bottom left blue
    painter.fillRect(w, h, size.width() - w, size.height() - h, QColor(240, 220, 40)); // bottom right yellow
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Quality 95 keeps the JPEG colour error within what near() allows; other formats use their
    // defaults.
    if (QByteArray(format) == "jpeg")
        writer.setQuality(95);
    // A failed encode yields an empty array, which then reaches the file as an empty, unreadable
    // picture.
    return writer.write(image) ? bytes : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

bool near(QRgb a, QColor b, int tolerance = 24)
{
    // Compares red, green and blue each within the tolerance and ignores alpha; 24 leaves room for
    // lossy formats.
    return qAbs(qRed(a) - b.red()) <= tolerance && qAbs(qGreen(a) - b.green()) <= tolerance
        && qAbs(qBlue(a) - b.blue()) <= tolerance;
}

// The colour of each quarter of a loaded picture, sampled at the quarters' centres.
QList<QColor> quarterColours(const QImage &image)
{
    const int w = image.width();
    const int h = image.height();
    // The order is top left, top right, bottom left, bottom right. For 160 × 120 the points are
    // (40,30), (120,30), (40,90) and (120,90), the middle of each quarter.
    return {image.pixelColor(w / 4, h / 4), image.pixelColor(3 * w / 4, h / 4), image.pixelColor(w / 4, 3 * h / 4),
            image.pixelColor(3 * w / 4, 3 * h / 4)};
}

quint32 crc32(const QByteArray &data)
{
    // Bitwise CRC over the bytes, started from all ones and inverted at the end, in the form PNG
    // chunks carry.
    quint32 crc = 0xFFFFFFFF;
    for (const char c : data) {
        crc ^= quint8(c);
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the constant is
        // XORed in only then, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, 0);
    // Most significant byte first: 60000 gives 00 00 EA 60.
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (24 - 8 * i));
    return bytes;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    // Length, type, data, and then the CRC, which covers only the type and data, not the length.
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
}

} // namespace

class TestPictureFile : public QObject
{
    Q_OBJECT

private:
    // A fresh folder for the run, removed together with the test object; each row writes under its
    // own name so the rows do not read each other's files.
    QTemporaryDir folder;

    QString path(const QString &name) const { return folder.filePath(name); }

    static void checkMessage(const QString &file, const QString &reason)
    {
        // load must throw; reaching QFAIL means it returned a picture.
        try {
            PictureFile::load(file);
            QFAIL("the picture loaded");
        } catch (const OrvaError &e) {
            // The message must hold the path with the platform's separators, the row's reason, and
            // the fixed opening shared by these load failures.
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(file)), qPrintable(e.message()));
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
            QVERIFY2(e.message().startsWith(QStringLiteral("Resim dosyası açılamadı: ")), qPrintable(e.message()));
        }
    }

private Q_SLOTS:
    void formats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("JPEG") << QStringLiteral("foto.jpg") << QByteArray("jpeg");
        QTest::newRow("JPEG, capital extension") << QStringLiteral("FOTO.JPEG") << QByteArray("jpeg");
        QTest::newRow("PNG") << QStringLiteral("foto.png") << QByteArray("png");
        QTest::newRow("BMP") << QStringLiteral("foto.bmp") << QByteArray("bmp");
        QTest::newRow("TIFF") << QStringLiteral("foto.tif") << QByteArray("tiff");
        QTest::newRow("WebP") << QStringLiteral("foto.webp") << QByteArray("webp");
        // The content decides whenever the extension does not fit it.
        QTest::newRow("JPEG named .png") << QStringLiteral("jpeg.png") << QByteArray("jpeg");
        QTest::newRow("PNG named .jpg") << QStringLiteral("png.jpg") << QByteArray("png");
        QTest::newRow("JPEG named .bmp") << QStringLiteral("jpeg.bmp") << QByteArray("jpeg");
        QTest::newRow("JPEG without extension") << QStringLiteral("jpeg") << QByteArray("jpeg");
        QTest::newRow("PNG with an unknown extension") << QStringLiteral("png.dat") << QByteArray("png");
    }
    void formats()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        // Fails naming the format when this Qt build cannot write it, rather than as a confusing
        // load failure further on.
        QVERIFY2(QImageWriter::supportedImageFormats().contains(format), format.constData());
        const QImage original = quarters(QSize(120, 90));
        write(path(name), encoded(original, format.constData()));
        const QImage loaded = PictureFile::load(path(name));
        QCOMPARE(loaded.size(), QSize(120, 90));
        // These opaque pictures come back as RGB32, whatever format they were stored in.
        QCOMPARE(loaded.format(), QImage::Format_RGB32);
        const QList<QColor> expected = quarterColours(original);
        const QList<QColor> got = quarterColours(loaded);
        for (int i = 0; i < 4; ++i)
            QVERIFY2(near(got[i].rgb(), expected[i]),
                     qPrintable(got[i].name() + QLatin1Char(' ') + expected[i].name()));
    }

    void transparencyIsKept()
    {
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(QColor(10, 20, 30, 0));
        image.setPixelColor(5, 5, QColor(200, 100, 50, 255));
        write(path(QStringLiteral("saydam.png")), encoded(image, "png"));
        const QImage loaded = PictureFile::load(path(QStringLiteral("saydam.png")));
        // A picture with alpha comes back premultiplied. Pixel (5,5) is fully opaque, so its
        // colour reads back unchanged.
        QCOMPARE(loaded.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(loaded.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(loaded.pixelColor(5, 5), QColor(200, 100, 50));
    }

    // A phone stores its photo as the sensor saw it and says in EXIF how to turn it.
    void exifOrientationStandsThePhotoUpright_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QColor>>("colours"); // top left, top right, bottom left, bottom right
        const QColor red(220, 30, 30), green(30, 180, 40), blue(30, 60, 220), yellow(240, 220, 40);
        QTest::newRow("1: as stored") << 1 << QSize(160, 120) << QList<QColor> {red, green, blue, yellow};
        // 6: turn 90° clockwise to view; the stored top row becomes the right column.
        QTest::newRow("6: turned clockwise") << 6 << QSize(120, 160) << QList<QColor> {blue, red, yellow, green};
        // 8: turn 90° anticlockwise to view; the stored top row becomes the left column, with its
        // right end at the top.
        QTest::newRow("8: turned anticlockwise") << 8 << QSize(120, 160) << QList<QColor> {green, yellow, red, blue};
        // A half turn, so each quarter swaps with the one diagonally opposite.
        QTest::newRow("3: upside down") << 3 << QSize(160, 120) << QList<QColor> {yellow, blue, green, red};
    }
    void exifOrientationStandsThePhotoUpright()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(QList<QColor>, colours);
        // Only the EXIF tag differs from row to row, so the loaded size shows whether load turned
        // the picture: 120 × 160 for 6 and 8.
        const QByteArray jpeg = JpegFile::withExifOrientation(encoded(quarters(QSize(160, 120)), "jpeg"), orientation);
        const QString file = path(QStringLiteral("telefon-%1.jpg").arg(orientation));
        write(file, jpeg);
        const QImage loaded = PictureFile::load(file);
        QCOMPARE(loaded.size(), size);
        const QList<QColor> got = quarterColours(loaded);
        for (int i = 0; i < 4; ++i)
            QVERIFY2(
                near(got[i].rgb(), colours[i]),
                qPrintable(QStringLiteral("quarter %1: %2, expected %3").arg(i).arg(got[i].name(), colours[i].name())));
    }

    // The two quick reads of a camera JPEG give what the full read gives: the region's pixels
    // in the upright picture for every EXIF orientation, and a reduced copy of it.
    void quickJpegReadsMatchTheFullRead_data()
    {
        QTest::addColumn<int>("orientation");
        // All eight orientations, including the mirrored ones, which the upright test above leaves
        // out.
        for (int orientation = 1; orientation <= 8; ++orientation)
            QTest::addRow("EXIF %d", orientation) << orientation;
    }
    void quickJpegReadsMatchTheFullRead()
    {
        QFETCH(int, orientation);
        // Smooth colours in both directions, so any misplaced region shows.
        QImage stored(1700, 1100, QImage::Format_RGB32);
        // Red follows x and green follows y smoothly. Blue jumps between 60 and 190 in diagonal
        // stripes 128 pixels wide, which a reduced copy would blend, so the comparisons below use
        // only red and green.
        for (int y = 0; y < stored.height(); ++y)
            for (int x = 0; x < stored.width(); ++x)
                stored.setPixel(x, y, qRgb(x * 255 / 1700, y * 255 / 1100, (x + y) % 256 < 128 ? 60 : 190));
        const QString file = path(QStringLiteral("kamera-%1.jpg").arg(orientation));
        write(file, JpegFile::withExifOrientation(encoded(stored, "jpeg"), orientation));
        const QImage full = PictureFile::load(file);

        const PictureFile::Reduced reduced = PictureFile::loadReduced(file, 400);
        QCOMPARE(reduced.fullSize, full.size());
        // With 400 asked for, the rows expect a quarter-size copy, rounded up. A 1700 × 1100
        // picture gives 425 × 275, or 275 × 425 when EXIF turns it by a quarter.
        QCOMPARE(reduced.picture.size(), QSize((full.width() + 3) / 4, (full.height() + 3) / 4));
        // scale is the reduced width over the full width, here 425 / 1700 = 0.25.
        QCOMPARE(reduced.scale, double(reduced.picture.width()) / full.width());
        const QPoint probe(full.width() / 3, full.height() / 5);
        const QColor expected = full.pixelColor(probe);
        // The probe point is divided by four to find the same spot in the reduced copy.
        const QColor seen = reduced.picture.pixelColor(probe / 4);
        QVERIFY2(qAbs(seen.red() - expected.red()) < 12 && qAbs(seen.green() - expected.green()) < 12,
                 qPrintable(QStringLiteral("%1 for %2").arg(seen.name(), expected.name())));

        // An odd size at an uneven offset, for example (340, 157) when the full picture is 1700 ×
        // 1100, in upright coordinates for every orientation.
        const QRect region(full.width() / 5, full.height() / 7, 301, 381);
        const QImage cut = PictureFile::loadRegion(file, region);
        QCOMPARE(cut.size(), region.size());
        const QImage reference = full.copy(region);
        qint64 difference = 0;
        for (int y = 0; y < cut.height(); ++y)
            for (int x = 0; x < cut.width(); ++x)
                difference += qAbs(qRed(cut.pixel(x, y)) - qRed(reference.pixel(x, y)))
                    + qAbs(qGreen(cut.pixel(x, y)) - qGreen(reference.pixel(x, y)));
        // The average red-plus-green difference per pixel must stay under 2, so the region read
        // must give essentially the pixels of the full load.
        QVERIFY2(difference / (cut.width() * cut.height()) < 2, qPrintable(QString::number(difference)));

        // Anything but a JPEG is left to load().
        write(path(QStringLiteral("kamera.png")), encoded(stored, "png"));
        // For a PNG both quick reads return a null result, which leaves the caller to fall back on
        // load().
        QVERIFY(PictureFile::loadReduced(path(QStringLiteral("kamera.png")), 400).picture.isNull());
        QVERIFY(PictureFile::loadRegion(path(QStringLiteral("kamera.png")), region).isNull());
    }

    void unreadableFilesAreNamed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        // The first three rows share one reason: the content is in no recognised format, whatever
        // the extension says.
        QTest::newRow("empty file") << QStringLiteral("bos.jpg") << QByteArray()
                                    << QStringLiteral("tanınan bir resim biçiminde değil");
        QTest::newRow("text named .jpg") << QStringLiteral("not.jpg") << QByteArray("Bu bir resim değil.\n")
                                         << QStringLiteral("tanınan bir resim biçiminde değil");
        QTest::newRow("spreadsheet") << QStringLiteral("kurs.xlsx") << QByteArray("PK\x03\x04 not really a workbook")
                                     << QStringLiteral("tanınan bir resim biçiminde değil");
        QTest::newRow("JPEG start, then rubbish")
            << QStringLiteral("bozuk.jpg") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\0garbage garbage garbage", 32)
            << QStringLiteral("Resim dosyası açılamadı");
    }
    void unreadableFilesAreNamed()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        write(path(name), content);
        checkMessage(path(name), reason);
    }

    void missingFileAndFolder()
    {
        checkMessage(path(QStringLiteral("yok.jpg")), QStringLiteral("Dosya bulunamadı."));
        // A folder named like a picture must be refused as not being a file.
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("klasor.jpg")));
        checkMessage(path(QStringLiteral("klasor.jpg")), QStringLiteral("Bu bir dosya değil."));
    }

    // A PNG whose header claims 60 000 × 60 000 pixels (14 GB decoded) is refused from its
    // header, at once, with its size in the message.
    void hugePictureIsRefusedBeforeDecoding()
    {
        QByteArray header;
        // Width, then height, 60000 each, at the start of the IHDR data.
        header += bigEndian(60000) + bigEndian(60000);
        header += QByteArray("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
        const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
            + pngChunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + pngChunk("IEND", QByteArray());
        const QString file = path(QStringLiteral("dev.png"));
        write(file, png);
        QElapsedTimer timer;
        timer.start();
        // Thousands are expected grouped with dots. The five-second bound shows the refusal comes
        // from the header, without allocating the pixels.
        checkMessage(file, QStringLiteral("Resim çok büyük: 60.000 × 60.000 piksel"));
        QVERIFY(timer.elapsed() < 5000);
        // The limit of the readers themselves is set as well, for readers asked directly.
        QCOMPARE(QImageReader::allocationLimit(), PictureFile::allocationLimitMiB);
    }

    void filtersOfferTheReadableFormats()
    {
        const QStringList filters = PictureFile::nameFilters();
        // At least seven entries: the combined one first, entries for single formats, and the
        // catch-all last.
        QVERIFY(filters.size() >= 7);
        const QString all = filters.first();
        QVERIFY2(all.startsWith(QStringLiteral("Tüm resimler (")), qPrintable(all));
        for (const char *pattern : {"*.jpg", "*.jpeg", "*.png", "*.bmp", "*.tif", "*.tiff", "*.webp", "*.gif"})
            QVERIFY2(all.contains(QLatin1String(pattern)), pattern);
        QVERIFY(filters.contains(QStringLiteral("JPEG resmi (*.jpg *.jpeg *.jpe *.jfif)")));
        QVERIFY(filters.contains(QStringLiteral("TIFF resmi (*.tif *.tiff)")));
        QVERIFY(filters.contains(QStringLiteral("WebP resmi (*.webp)")));
        QCOMPARE(filters.last(), QStringLiteral("Tüm dosyalar (*)"));
        // SVG is not offered among the readable pictures.
        QVERIFY(!all.contains(QLatin1String("*.svg")));
    }
};

QTEST_GUILESS_MAIN(TestPictureFile)
#include "tst_picturefile.moc"
