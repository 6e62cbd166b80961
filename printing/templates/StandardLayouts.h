#pragma once

#include "ReportTemplate.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The four layouts every centre gets: identity cards and three certificates. They are built
// here in code, written to ".fr3" files at build time (orva_make_layouts) and delivered in the
// program folder, where the chooser lists them.
namespace StandardLayouts {

enum class Layout {
    IdentityCards, // five cards per A4 portrait sheet
    FirstAiderCertificate, // "İLKYARDIMCI BELGESİ"
    RefresherCertificate, // the refresher course, with the trainer
    AedCertificate, // "OTOMATİK EKSTERNAL DEFİBRİLATÖR (OED) EĞİTİM BELGESİ"
};

const QList<Layout> &all();

// The template file's name in the program folder.
QString fileName(Layout layout);

// The fixed pictures the layouts embed, as encoded files (see LayoutArtwork).
struct Pictures
{
    QByteArray cardBackground; // JPEG 2543 × 740, both sides of the card
    QByteArray certificateFrame; // JPEG 3348 × 2314, white centre
    QByteArray logo; // PNG 387 × 282 with transparency
    QByteArray watermark; // PNG 1408 × 1408, almost transparent
};

ReportTemplate build(Layout layout, const Pictures &pictures);

// Where the card's values sit, in millimetres from the band's top-left corner; the card
// background draws its labels on these lines.
namespace Card {
constexpr double bandHeight = 57.4;
constexpr double valueLeft = 33.0;
constexpr double tcTop = 24.0;
constexpr double nameTop = 29.5;
constexpr double documentNumberTop = 35.0;
constexpr double issueDateTop = 40.5;
constexpr double centreTop = 46.0;
constexpr double valuePoints = 7.0; // the first four values
constexpr double centrePoints = 6.0;
constexpr double photoLeft = 67.0, photoTop = 2.5, photoWidth = 15.7, photoHeight = 19.5;
constexpr double qrLeft = 106.0, qrTop = 35.0, qrSide = 14.2;
constexpr double expiryLeft = 137.0, expiryTop = 26.9, expiryPoints = 6.0;
constexpr double directorLeft = 148.0, directorTop = 46.7, directorWidth = 25.0;
constexpr double textInsetLeft = 0.5, textInsetTop = 0.3;
// Both sides of the card are outlined from here down: the line they are cut along.
constexpr double cardTop = 0.85, cardHeight = 54.3;
// Texts keep this far inside the outline, so that cutting the cards out leaves them whole.
constexpr double cutMargin = 0.3;
constexpr double linkLeft = 105.0, linkTop = 53.0;
// The link's box is the back's footer: it ends inside the card's rounded corner, and where a
// line's baseline stands when its descenders keep cutMargin above the bottom edge (Arial's
// baseline lies 1854 / 2288 of a line down). A 5 pt line reaches lower, so the link shrinks
// to some 3.9 pt, smaller still when it is long.
constexpr double linkWidth = 74.0, linkHeight = 1.55;
} // namespace Card

} // namespace StandardLayouts
