#include "FaceFraming.h"

#include "CropGeometry.h"

#include <algorithm>
#include <cmath>

namespace FaceFraming {

namespace {

// An adult head, crown to chin, is about 1.75 times the classifier's face square and about 3.5
// times the distance between the eyes; the eyes lie a little below its middle.
constexpr double headPerFaceBox = 1.75;
constexpr double headPerEyeDistance = 3.5;
constexpr double eyesBelowCrown = 0.52;
// Without the eyes, their line is this far down the face square.
constexpr double eyeLineInFaceBox = 0.36;

// A face at least this share of the largest one's width counts as another face in the picture.
constexpr double countedFaceShare = 0.5;

double meanBrightness(const QImage &grey, const QRect &area)
{
    const QRect inside = area.intersected(grey.rect());
    if (inside.isEmpty())
        return 0;
    qint64 sum = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = inside.left(); x <= inside.right(); ++x)
            sum += line[x];
    }
    return double(sum) / (qint64(inside.width()) * inside.height());
}

} // namespace

Head headOf(const FaceDetector::Face &face)
{
    const QRectF &box = face.box;
    Head head;
    double size = headPerFaceBox * box.height();
    if (face.eyesFound) {
        head.centreX = (face.leftEye.x() + face.rightEye.x()) / 2;
        head.eyeY = (face.leftEye.y() + face.rightEye.y()) / 2;
        const double apart = std::hypot(face.rightEye.x() - face.leftEye.x(), face.rightEye.y() - face.leftEye.y());
        size = (size + headPerEyeDistance * apart) / 2;
    } else {
        head.centreX = box.center().x();
        head.eyeY = box.top() + eyeLineInFaceBox * box.height();
    }
    head.crownY = head.eyeY - eyesBelowCrown * size;
    head.chinY = head.crownY + size;
    return head;
}

QRect centred(QSize pictureSize)
{
    if (pictureSize.isEmpty())
        return {};
    int width = std::min(pictureSize.width(), CropGeometry::widthForHeight(pictureSize.height()));
    const int height = CropGeometry::heightForWidth(width);
    if (width <= 0 || height <= 0)
        return {};
    return QRect((pictureSize.width() - width) / 2, (pictureSize.height() - height) / 2, width, height);
}

Frame around(const Head &head, QSize pictureSize)
{
    if (pictureSize.isEmpty() || !(head.height() > 0))
        return {centred(pictureSize), false};
    const double ruleHeight = head.height() / headShare;
    const double ruleWidth = ruleHeight * CropGeometry::ratioWidth / CropGeometry::ratioHeight;
    const double pictureWidth = pictureSize.width();
    const double pictureHeight = pictureSize.height();

    // The share of the rule's frame that fits around the eyes, which stay in place.
    const double room =
        std::min({head.centreX / (ruleWidth / 2), (pictureWidth - head.centreX) / (ruleWidth / 2),
                  head.eyeY / (eyeLine * ruleHeight), (pictureHeight - head.eyeY) / ((1 - eyeLine) * ruleHeight)});
    const double leastScale = headShare / largestHeadShare;
    double scale = std::clamp(room, 0.0, 1.0);
    Frame frame;
    if (scale < leastScale) {
        // Shrinking further would cut the head: keep the rule's smallest frame and move it.
        scale = std::min({leastScale, pictureWidth / ruleWidth, pictureHeight / ruleHeight});
        frame.moved = true;
    }

    int width = std::max(1, int(std::floor(ruleWidth * scale)));
    width = std::min({width, pictureSize.width(), CropGeometry::widthForHeight(pictureSize.height())});
    const int height = CropGeometry::heightForWidth(width);
    if (width <= 0 || height <= 0)
        return {centred(pictureSize), false};
    const QRect placed(int(std::lround(head.centreX - width / 2.0)), int(std::lround(head.eyeY - eyeLine * height)),
                       width, height);
    frame.rect = CropGeometry::moved(placed, {}, pictureSize);
    return frame;
}

Proposal propose(const QImage &picture, const FaceDetector &detector)
{
    return propose(picture, 1.0, picture.size(), detector);
}

Proposal propose(const QImage &reduced, double scale, QSize fullSize, const FaceDetector &detector)
{
    Proposal proposal;
    proposal.detectorAvailable = detector.available();
    FaceDetector::Result found = detector.detect(reduced);
    // From the reduced copy's pixels to the picture's.
    for (FaceDetector::Face &face : found.faces) {
        face.box = QRectF(face.box.topLeft() / scale, face.box.size() / scale);
        face.leftEye /= scale;
        face.rightEye /= scale;
    }
    const double greyScale = found.greyScale * scale;
    const auto onGrey = [greyScale](const QRectF &area) {
        return QRectF(area.x() * greyScale, area.y() * greyScale, area.width() * greyScale, area.height() * greyScale)
            .toRect();
    };
    if (found.faces.empty()) {
        proposal.frame = centred(fullSize);
        proposal.brightness = meanBrightness(found.grey, onGrey(proposal.frame));
        return proposal;
    }
    const FaceDetector::Face &largest = found.faces.front();
    proposal.faces = int(std::count_if(found.faces.begin(), found.faces.end(), [&largest](const auto &face) {
        return face.box.width() >= countedFaceShare * largest.box.width();
    }));
    proposal.face = largest.box;
    proposal.eyesFound = largest.eyesFound;
    const Frame frame = around(headOf(largest), fullSize);
    proposal.frame = frame.rect;
    proposal.moved = frame.moved;
    proposal.brightness = meanBrightness(found.grey, onGrey(largest.box));
    return proposal;
}

} // namespace FaceFraming
