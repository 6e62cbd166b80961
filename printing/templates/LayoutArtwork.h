#pragma once

#include "StandardLayouts.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <utility>

// The fixed pictures of the standard layouts, drawn here so that a label, a colour or a line
// can be changed in one place and rebuilt. Text in the pictures needs the Liberation fonts.
namespace LayoutArtwork {

// Where the card's picture puts what it draws, in millimetres from the band's corner.
struct CardDrawing
{
    QRectF front, back; // the outlines, where the cards are cut out
    double corner = 0.0; // their corners' radius
    // Every text the picture writes, with the box a PDF reader gives it: from the baseline up
    // by the font's ascent and down by its descent, across its advance.
    QList<std::pair<QString, QRectF>> texts;
    QRectF qrMarks; // the corner marks round the QR code, to the outside of their strokes
};

// Both sides of the identity card side by side, 2543 × 740 px; it prints 190 × 55.3 mm. DRAWN,
// when given, receives where it put its outlines, texts and marks.
QImage cardBackground(CardDrawing *drawn = nullptr);
// The certificate's border with a white centre, 3348 × 2314 px; it prints 250 × 172.8 mm.
QImage certificateFrame();
// The red emblem with its name beneath, 387 × 282 px, transparent around it.
QImage logo();
// The circular emblem as a watermark, 1408 × 1408 px; nowhere more opaque than one eighth.
QImage watermark();

// The four, encoded as the templates embed them.
StandardLayouts::Pictures encodedPictures();

// The highest alpha the watermark may have.
constexpr int watermarkMaximumAlpha = 255 / 8;

} // namespace LayoutArtwork
