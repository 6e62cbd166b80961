#pragma once

#include "ReportTemplate.h"

#include <QBitArray>
#include <QByteArray>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

// Prepared pages: data merged into simple primitives, positioned in millimetres from the
// sheet's top-left corner. The renderer paints them on any device; they never change while it
// does.

// A run of one paragraph drawn in one font.
struct TextRun
{
    int start = 0;
    int length = 0;
    FontStyle font;
};

struct TextParagraph
{
    QString text;
    TextAlignment alignment = TextAlignment::Left;
    QList<TextRun> runs; // cover the text in order
};

// Whether a text stays inside its box. Preparing measures every text, as it will print; only
// items made elsewhere (the designer's page, by hand) are left unmeasured.
enum class TextFit : unsigned char { Unmeasured, Fits, Overflows };

// How much room a laid-out text takes, in millimetres.
struct TextExtent
{
    double width = 0.0; // the widest line
    double height = 0.0; // from the box's top edge (top inset included) to the last line's bottom
    double baseline = 0.0; // from the box's top edge to the last line's baseline
    int lines = 0;
};

// Plain and rich text alike: paragraphs laid out one under the other inside the box.
struct TextItem
{
    QString objectName;
    QRectF box;
    TextInsets insets;
    double lineSpacing = 0.0;
    bool wordWrap = true;
    QList<TextParagraph> paragraphs;
    double fontScale = 1.0; // below 1 when the text was shrunk to fit its box
    TextFit fit = TextFit::Unmeasured;
    TextExtent overflow; // when the text overflows: the room it takes at the size it prints
    QStringList fields; // the data fields it shows, "frxDBDataset1.TC"

    QString plainText() const;
};

// Either a decoded picture (shared by every band that shows it, so it is decoded once) or the
// bytes of a field picture, decoded only while its page is painted.
struct ImageItem
{
    QString objectName;
    QRectF box;
    QImage image;
    QByteArray encoded;
    bool smooth = false;
    double opacity = 1.0;
    QStringList fields; // a field picture's field
};

struct QrItem
{
    QString objectName;
    QRectF box;
    QString text;
    int modules = 0; // modules per side
    QBitArray dark; // row by row
    QStringList fields;
};

// A straight line, for what the program draws itself, such as a printer's calibration rulers.
struct LineItem
{
    QString objectName;
    QLineF line; // millimetres
    double width = 0.1; // millimetres
    QStringList fields; // none: kept so that every item answers the same questions
};

using PageItem = std::variant<TextItem, ImageItem, QrItem, LineItem>;

// One printing of a band: which row it shows and which of the page's items it drew.
struct PrintedBand
{
    QString band;
    QString dataset; // empty for a band that prints once
    int row = -1;
    int firstItem = 0;
    int itemCount = 0;
};

struct PreparedPage
{
    QSizeF size; // millimetres
    std::vector<PageItem> items; // in drawing order
    std::vector<PrintedBand> bands; // in printing order
};

struct PreparedReport
{
    std::vector<PreparedPage> pages;
};
