#pragma once

#include "FaceDetector.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>

// Where a 15 : 19 photo frame goes in a picture: around the face as an ID photo is framed.
// The head, crown to chin, fills headShare of the frame's height; the face is centred across;
// the eyes sit at eyeLine of the height from the top, a little above the middle. A frame that
// would leave the picture shrinks, down to the largest head share of the rule; beyond that it
// is moved inside instead, so that the head stays whole. Without a face, the largest centred
// frame.
namespace FaceFraming {

// Aimed a little above the middle of 70 to 80 %: the head is estimated from the face's features,
// and a short-haired head is smaller than the estimate.
constexpr double headShare = 0.76;
constexpr double smallestHeadShare = 0.70;
constexpr double largestHeadShare = 0.80;
constexpr double eyeLine = 0.46;

// A head in picture pixels: its middle across, and the heights of its eyes, crown and chin.
struct Head
{
    double centreX = 0;
    double eyeY = 0;
    double crownY = 0;
    double chinY = 0;

    double height() const { return chinY - crownY; }
};

// The head a detected face belongs to. The classifier's square covers eyebrows to mouth, so
// crown and chin lie outside it, at the proportions of an adult head; the eyes, when found,
// give the eye line, the middle and a second measure of the size.
Head headOf(const FaceDetector::Face &face);

struct Frame
{
    QRect rect; // in picture pixels, 15 : 19, inside the picture
    bool moved = false; // the picture's edge moved the frame off the rule's place
};

// The frame the rule gives for HEAD in a picture of PICTURESIZE.
Frame around(const Head &head, QSize pictureSize);

// The largest 15 : 19 frame centred in a picture of PICTURESIZE.
QRect centred(QSize pictureSize);

struct Proposal
{
    QRect frame;
    int faces = 0; // faces found (those at least half as wide as the largest)
    QRectF face; // the face the frame was built around; empty without one
    bool eyesFound = false;
    bool moved = false;
    bool detectorAvailable = true;
    // The mean brightness, 0 (black) to 255 (white), of the face, or of the frame without one.
    double brightness = 0;
};

// The frame proposed for PICTURE: around its largest face, or centred without one.
Proposal propose(const QImage &picture, const FaceDetector &detector = FaceDetector::shared());
// The same for a picture of FULLSIZE of which REDUCED is a copy with SCALE of its pixels per
// picture pixel: faces are looked for in the copy, the frame is in the picture's pixels.
Proposal propose(const QImage &reduced, double scale, QSize fullSize,
                 const FaceDetector &detector = FaceDetector::shared());

} // namespace FaceFraming
