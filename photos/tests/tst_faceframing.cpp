// The 15 : 19 frame around a face: the rule on known heads, then real faces found by the real
// detector in camera-size JPEG files, upright or turned by EXIF, one, two or none.

#include "CropGeometry.h"
#include "FaceFraming.h"
#include "FolderPhotos.h"
#include "PictureFile.h"
#include "PortraitCanvas.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using FaceFraming::Head;
using FolderPhotos::Note;

// Registered as metatypes so a Head and a list of placements can be QTest data columns.
Q_DECLARE_METATYPE(FaceFraming::Head)
Q_DECLARE_METATYPE(QList<PortraitCanvas::Placement>)

namespace {

// Builds the failure message: the frame's place and size, with the head's four measures.
QString describe(const QRect &frame, const Head &head)
{
    return QStringLiteral("frame %1,%2 %3×%4; head crown %5 eyes %6 chin %7 middle %8")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(head.crownY)
        .arg(head.eyeY)
        .arg(head.chinY)
        .arg(head.centreX);
}

// A 15 : 19 frame wholly inside the picture.
bool isPhotoFrame(const QRect &frame, QSize picture)
{
    // The frame must be non-empty, keep the exact rounded 15 : 19 height of its width, and lie
    // within the picture's pixel rectangle.
    return !frame.isEmpty() && CropGeometry::heightForWidth(frame.width()) == frame.height()
        && QRect(QPoint(), picture).contains(frame);
}

double headShare(const QRect &frame, const Head &head)
{
    // The head's height() as a fraction of the frame's height: a 600-pixel head in a 760-high
    // frame gives 0.79.
    return head.height() / frame.height();
}

double eyeLine(const QRect &frame, const Head &head)
{
    // How far down the frame the eye line sits, as a fraction of its height: 0 at the top edge and
    // 1 at the bottom.
    return (head.eyeY - frame.top()) / frame.height();
}

double offCentre(const QRect &frame, const Head &head)
{
    // The signed distance from the frame's middle to the head's middle, as a fraction of the
    // frame's width. A positive value lies right of centre.
    return (head.centreX - (frame.left() + frame.width() / 2.0)) / frame.width();
}

// The bytes are taken by value because QBuffer needs a non-const QByteArray to wrap. The read
// gives a null image if decoding fails.
QImage decoded(QByteArray jpeg)
{
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "jpeg").read();
}

} // namespace

class TestFaceFraming : public QObject
{
    Q_OBJECT

private:
    // Holds the test JPEG files. QTemporaryDir removes it by default when the test object is
    // destroyed.
    QTemporaryDir m_dir;

    // Returns the file's path, or an empty string if it cannot be opened or not every byte was
    // written; callers check for the empty string.
    QString writePicture(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fails the whole test case early, with an install hint, when the data picture is missing.
        QVERIFY2(!PortraitCanvas::astronaut().isNull(),
                 "scikit-image's astronaut.png is missing: install python3-skimage (tools/install-deps.sh)");
        // A blank 8 × 8 picture is framed only to learn whether the detector loaded. If it did
        // not, the shared detector's reason becomes the message.
        QVERIFY2(FaceFraming::propose(QImage(8, 8, QImage::Format_RGB32)).detectorAvailable,
                 qPrintable(FaceDetector::shared().unavailableReason()));
    }

    // Heads placed by hand: the frame the rule gives, exactly, where the picture has room; a
    // shrunk one near an edge; a moved one where shrinking would pass the rule's largest head.
    void ruleAroundAKnownHead_data()
    {
        QTest::addColumn<Head>("head");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<double>("share"); // the head's share of the height the frame should give
        QTest::addColumn<bool>("moved");

        const QSize camera(4000, 3000);
        // A head 600 pixels high, eyes 52 % of the way down it.
        const auto head = [](double centreX, double crownY) {
            // Listed in the order compose fills a Head: middle, eyes, crown, chin. 312 is 52 % of
            // 600.
            return Head {centreX, crownY + 312, crownY, crownY + 600};
        };
        QTest::newRow("room all round") << head(2000, 900) << camera << FaceFraming::headShare << false;
        QTest::newRow("portrait picture") << head(1500, 1500) << QSize(3000, 4000) << FaceFraming::headShare << false;
        // The rule's frame is 623 wide; with the middle 300 from the left edge it shrinks to
        // 600 × 760, in which the head is 79 %.
        QTest::newRow("shrunk at the left edge") << head(300, 900) << camera << 600.0 / 760 << false;
        QTest::newRow("shrunk at the right edge") << head(3700, 900) << camera << 600.0 / 760 << false;
        // The middle is only 100 pixels from the left edge, so the frame is moved rather than
        // shrunk, and the expected share is 0.80.
        QTest::newRow("moved at the left edge") << head(100, 900) << camera << 0.80 << true;
        QTest::newRow("moved at the bottom") << head(2000, 2500) << camera << 0.80 << true;
        QTest::newRow("crown above the picture") << head(2000, -200) << camera << 0.80 << true;
        // The picture is only 300 rows high, so no frame can be taller, and the share is 600 / 300
        // = 2.
        QTest::newRow("head taller than the picture") << head(200, 0) << QSize(400, 300) << 600.0 / 300 << true;
    }
    void ruleAroundAKnownHead()
    {
        QFETCH(Head, head);
        QFETCH(QSize, picture);
        QFETCH(double, share);
        QFETCH(bool, moved);

        const FaceFraming::Frame frame = FaceFraming::around(head, picture);
        const QString shown = describe(frame.rect, head);
        QVERIFY2(isPhotoFrame(frame.rect, picture), qPrintable(shown));
        QCOMPARE(frame.moved, moved);
        // The head's share must be within 0.8 % of the expected share: for 0.80, that means
        // between about 0.794 and 0.806.
        QVERIFY2(qAbs(headShare(frame.rect, head) / share - 1) < 0.008, qPrintable(shown));
        if (!moved) {
            // Centred across, eyes on the eye line, to the pixel.
            QVERIFY2(qAbs(offCentre(frame.rect, head) * frame.rect.width()) <= 1, qPrintable(shown));
            QVERIFY2(qAbs(eyeLine(frame.rect, head) - FaceFraming::eyeLine) * frame.rect.height() <= 1,
                     qPrintable(shown));
        } else if (share <= FaceFraming::largestHeadShare) {
            // Moved, not shrunk further: the head stays whole inside, as far as the picture has it.
            QVERIFY2(frame.rect.top() <= qMax(0.0, head.crownY)
                         && frame.rect.bottom() >= qMin(head.chinY, picture.height() - 1.0),
                     qPrintable(shown));
        }
    }

    void centredFrameIsTheLargest_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::newRow("landscape") << QSize(4000, 3000);
        QTest::newRow("portrait") << QSize(3000, 4000);
        QTest::newRow("exactly 15 : 19") << QSize(300, 380);
        QTest::newRow("narrow strip") << QSize(40, 3000);
        // For a 1 × 1 picture the frame must be 1 × 1 itself, since heightForWidth(1) is 1.
        QTest::newRow("one pixel") << QSize(1, 1);
    }
    void centredFrameIsTheLargest()
    {
        QFETCH(QSize, picture);
        const QRect frame = FaceFraming::centred(picture);
        // Besides being a valid frame, it must be the widest: one more pixel of width would either
        // overflow the width or need more rows than the picture has. The margins on opposite sides
        // may differ by at most one pixel.
        QVERIFY(isPhotoFrame(frame, picture));
        const int wider = frame.width() + 1;
        QVERIFY(wider > picture.width() || CropGeometry::heightForWidth(wider) > picture.height());
        QVERIFY(qAbs(frame.left() - (picture.width() - frame.right() - 1)) <= 1);
        QVERIFY(qAbs(frame.top() - (picture.height() - frame.bottom() - 1)) <= 1);
    }

    // The astronaut at known places and sizes on camera pictures, read from JPEG files as a
    // folder import reads them: the frame holds her head as the rule says, within what a
    // detector can promise.
    void realFaceIsFramedByTheRule_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<PortraitCanvas::Placement>>("placements");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("atEdge");

        using P = QList<PortraitCanvas::Placement>;
        // Each placement is a scale followed by the astronaut's top left corner on the canvas.
        QTest::newRow("camera, face in the middle") << QSize(4000, 3000) << P {{4.0, {1000, 500}}} << 1 << false;
        QTest::newRow("camera held upright") << QSize(3000, 4000) << P {{5.0, {200, 600}}} << 1 << false;
        QTest::newRow("small face, far from the camera") << QSize(4000, 3000) << P {{2.0, {2400, 1500}}} << 1 << false;
        // The classifier also finds a weak "face" in her glove here; it is no second face.
        QTest::newRow("a pattern beside the face") << QSize(1600, 1200) << P {{1.5, {600, 200}}} << 1 << false;
        QTest::newRow("phone picture made smaller") << QSize(1200, 900) << P {{1.5, {300, 100}}} << 1 << false;
        // The file stores the pixels turned by a quarter. The size and the head are still compared
        // in upright coordinates, so the analysis must apply the EXIF orientation first.
        QTest::newRow("EXIF 6: turned a quarter") << QSize(4000, 3000) << P {{4.0, {1500, 300}}} << 6 << false;
        QTest::newRow("EXIF 8: turned the other way") << QSize(3000, 4000) << P {{3.0, {600, 1800}}} << 8 << false;
        QTest::newRow("EXIF 3: upside down") << QSize(4000, 3000) << P {{3.5, {300, 700}}} << 3 << false;
        QTest::newRow("face at the left edge") << QSize(4000, 3000) << P {{4.0, {-700, 400}}} << 1 << true;
    }
    void realFaceIsFramedByTheRule()
    {
        QFETCH(QSize, size);
        QFETCH(QList<PortraitCanvas::Placement>, placements);
        QFETCH(int, orientation);
        QFETCH(bool, atEdge);

        const PortraitCanvas::Canvas canvas = PortraitCanvas::compose(size, placements);
        // The data tag names the file, so each row writes a file of its own.
        const QString file = writePicture(QStringLiteral("%1.jpg").arg(QString::fromUtf8(QTest::currentDataTag())),
                                          PortraitCanvas::cameraJpeg(canvas.picture, orientation));
        QVERIFY(!file.isEmpty());

        const FolderPhotos::Photo photo = FolderPhotos::analyse(file);
        QVERIFY2(photo.readable(), qPrintable(photo.error));
        QCOMPARE(photo.pictureSize, size);
        // Each of these rows has a single placement, so the first head is the one to frame.
        const Head &head = canvas.heads.first();
        const QRect &frame = photo.frame;
        const QString shown = describe(frame, head);
        QCOMPARE(photo.framing.faces, 1);
        QVERIFY2(isPhotoFrame(frame, size), qPrintable(shown));
        // The detected face box must contain the point between her eyes, as measured on the
        // canvas.
        QVERIFY2(photo.framing.face.contains(QPointF(head.centreX, head.eyeY)), qPrintable(shown));
        QCOMPARE(photo.notes.contains(Note::FaceAtEdge), atEdge);
        QVERIFY(!photo.notes.contains(Note::NoFace) && !photo.notes.contains(Note::SmallPhoto));
        if (!atEdge) {
            // These windows allow for how imprecisely a detector places a face: a head share of
            // 0.68 to 0.82, eyes 40–50 % of the way down, and at most 5 % off centre.
            QVERIFY2(headShare(frame, head) >= 0.68 && headShare(frame, head) <= 0.82, qPrintable(shown));
            QVERIFY2(eyeLine(frame, head) >= 0.40 && eyeLine(frame, head) <= 0.50, qPrintable(shown));
            QVERIFY2(qAbs(offCentre(frame, head)) <= 0.05, qPrintable(shown));
        } else {
            // Moved inside rather than shrunk: the head keeps the rule's largest share and the
            // face stays whole.
            QCOMPARE(frame.left(), 0);
            QVERIFY2(headShare(frame, head) >= 0.74 && headShare(frame, head) <= 0.86, qPrintable(shown));
            QVERIFY2(frame.contains(photo.framing.face.toRect()), qPrintable(shown));
        }
        // The stored photo is that frame of the upright picture, as a quality 90 JPEG: the
        // region read alone from the file shows what the whole picture shows there.
        const QImage stored = decoded(photo.jpeg);
        QCOMPARE(stored.size(), frame.size());
        // The reference is the whole file loaded upright by PictureFile and then cut to the frame,
        // so both images come from the same decoded pixels.
        const QImage reference = PictureFile::load(file).copy(frame);
        qint64 difference = 0;
        // Samples every third pixel in each direction. Multiplying by 9 scales the sum back to the
        // whole frame, so the mean grey difference per pixel must be under 4 levels.
        for (int y = 0; y < stored.height(); y += 3)
            for (int x = 0; x < stored.width(); x += 3)
                difference += qAbs(qGray(stored.pixel(x, y)) - qGray(reference.pixel(x, y)));
        QVERIFY2(difference * 9 / (qint64(stored.width()) * stored.height()) < 4,
                 qPrintable(QString::number(difference)));
        QCOMPARE(photo.photoSize, frame.size());
        // The thumbnail is the frame scaled to fit within thumbnailSize with its aspect ratio
        // kept.
        QCOMPARE(photo.thumbnail.size(), frame.size().scaled(FolderPhotos::thumbnailSize, Qt::KeepAspectRatio));
        QDir().mkpath(QStringLiteral(ORVA_GRAB_DIR));
        // Runs of characters other than letters and digits in the data tag become '-': for
        // example, "EXIF 6: turned a quarter" gives EXIF-6-turned-a-quarter.
        QFile grab(QStringLiteral(ORVA_GRAB_DIR "/faceframing-%1.jpg")
                       .arg(QString::fromUtf8(QTest::currentDataTag())
                                .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"))));
        // Saving the grab is optional; if the file cannot be opened, the test still passes.
        if (grab.open(QIODevice::WriteOnly))
            grab.write(photo.jpeg);
        // Logs the measured values, so how far each row sits within its windows can be read from
        // the output.
        qInfo("%s: head %.3f, eyes %.3f, off centre %+.3f, eyes found %d", QTest::currentDataTag(),
              headShare(frame, head), eyeLine(frame, head), offCentre(frame, head), int(photo.framing.eyesFound));
    }

    void twoFacesFrameTheLarger()
    {
        // Two astronauts, at scale 2.8 and scale 3.6. The second is larger, so heads.at(1) is the
        // head the frame must hold.
        const PortraitCanvas::Canvas canvas =
            PortraitCanvas::compose(QSize(4000, 3000), {{2.8, {200, 900}}, {3.6, {2100, 300}}});
        const QString file = writePicture(QStringLiteral("iki-yuz.jpg"), PortraitCanvas::cameraJpeg(canvas.picture, 1));
        const FolderPhotos::Photo photo = FolderPhotos::analyse(file);
        QCOMPARE(photo.framing.faces, 2);
        QVERIFY(photo.notes.contains(Note::SeveralFaces));
        QCOMPARE(FolderPhotos::text(Note::SeveralFaces, photo),
                 QStringLiteral("2 yüz bulundu; en büyüğü çerçevelendi."));
        const Head &larger = canvas.heads.at(1);
        // The larger head's eye middle is truncated to whole pixels before the containment check.
        QVERIFY2(photo.frame.contains(QPoint(int(larger.centreX), int(larger.eyeY))),
                 qPrintable(describe(photo.frame, larger)));
        QVERIFY(qAbs(offCentre(photo.frame, larger)) <= 0.05);
    }

    void noFaceGivesTheLargestCentredFrame()
    {
        // A real photograph without a face: scikit-image's cup of coffee, as large as a camera's.
        const QImage coffee = PortraitCanvas::dataPicture(QStringLiteral("coffee.png"));
        QVERIFY(!coffee.isNull());
        // Scaled to camera size with the aspect ratio ignored; only the absence of a face matters
        // here.
        const QImage picture = coffee.scaled(QSize(3600, 2400), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString file = writePicture(QStringLiteral("kahve.jpg"), PortraitCanvas::cameraJpeg(picture, 1));
        const FolderPhotos::Photo photo = FolderPhotos::analyse(file);
        QVERIFY2(photo.readable(), qPrintable(photo.error));
        QCOMPARE(photo.framing.faces, 0);
        // With no face found, the frame must equal the largest centred 15 : 19 frame.
        QCOMPARE(photo.frame, FaceFraming::centred(picture.size()));
        QVERIFY(photo.notes.contains(Note::NoFace));
        QVERIFY(!photo.notes.contains(Note::SeveralFaces));
    }

    // Without the cascade files nothing fails: every frame is centred and the note says why.
    void missingCascadesFallBackToCentred()
    {
        // An empty directory has no cascade files, so a detector built on it must report itself
        // unavailable and name the missing file.
        QTemporaryDir empty;
        const FaceDetector detector(empty.path());
        QVERIFY(!detector.available());
        QVERIFY2(detector.unavailableReason().contains(QStringLiteral("haarcascade_frontalface_alt2.xml")),
                 qPrintable(detector.unavailableReason()));
        const PortraitCanvas::Canvas canvas = PortraitCanvas::compose(QSize(1600, 1200), {{2.0, {400, 100}}});
        const QString file =
            writePicture(QStringLiteral("dosyasiz.jpg"), PortraitCanvas::cameraJpeg(canvas.picture, 1));
        // The overload that takes a detector analyses the file with this unavailable one instead
        // of the shared one.
        const FolderPhotos::Photo photo = FolderPhotos::analyse(file, detector);
        QVERIFY(photo.readable());
        QCOMPARE(photo.frame, FaceFraming::centred(QSize(1600, 1200)));
        // The only note expected is NoFaceDetector; in particular, NoFace must not appear beside
        // it.
        QCOMPARE(photo.notes, QList<Note> {Note::NoFaceDetector});
    }

    void qualityNotes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("light"); // -1 darkened, 0 as it is, 1 brightened
        QTest::addColumn<QList<Note>>("notes");
        QTest::newRow("good") << QSize(4000, 3000) << 4.0 << 0 << QList<Note> {};
        QTest::newRow("dark") << QSize(4000, 3000) << 4.0 << -1 << QList<Note> {Note::Dark};
        QTest::newRow("bright") << QSize(4000, 3000) << 4.0 << 1 << QList<Note> {Note::Bright};
        QTest::newRow("too small for the card") << QSize(640, 480) << 0.6 << 0 << QList<Note> {Note::SmallPhoto};
    }
    void qualityNotes()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(int, light);
        QFETCH(QList<Note>, notes);
        // The astronaut is placed at 30 % of the width and 10 % of the height.
        QImage picture = PortraitCanvas::compose(size, {{scale, {size.width() * 0.3, size.height() * 0.1}}}).picture;
        for (int y = 0; y < picture.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                const auto change = [light](int v) {
                    // Darkening keeps 18 % of each channel, so 200 becomes 36. Brightening keeps
                    // 15 % of the distance to white, so 100 becomes 255 − 23 = 232.
                    return light < 0 ? v * 18 / 100 : light > 0 ? 255 - (255 - v) * 15 / 100 : v;
                };
                line[x] = qRgb(change(qRed(line[x])), change(qGreen(line[x])), change(qBlue(line[x])));
            }
        }
        const QString file = writePicture(QStringLiteral("isik-%1.jpg").arg(QString::fromUtf8(QTest::currentDataTag())),
                                          PortraitCanvas::cameraJpeg(picture, 1));
        const FolderPhotos::Photo photo = FolderPhotos::analyse(file);
        QList<Note> found = photo.notes;
        found.removeAll(Note::NoFace); // a darkened face may hide from the detector; not the point here
        QCOMPARE(found, notes);
        // For a small photo, the note's text must also quote the size of 186 pixels.
        if (notes.contains(Note::SmallPhoto))
            QVERIFY2(FolderPhotos::text(Note::SmallPhoto, photo).contains(QStringLiteral("en az 186 piksel")),
                     qPrintable(FolderPhotos::text(Note::SmallPhoto, photo)));
    }
};

QTEST_GUILESS_MAIN(TestFaceFraming)
#include "tst_faceframing.moc"
