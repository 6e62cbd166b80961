#pragma once

#include "ReportTemplate.h"

#include <QBitArray>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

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

// Plain and rich text alike: paragraphs laid out one under the other inside the box.
struct TextItem
{
    QString objectName;
    QRectF box;
    TextInsets insets;
    double lineSpacing = 0.0;
    bool wordWrap = true;
    QList<TextParagraph> paragraphs;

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
};

struct QrItem
{
    QString objectName;
    QRectF box;
    QString text;
    int modules = 0; // modules per side
    QBitArray dark; // row by row
};

using PageItem = std::variant<TextItem, ImageItem, QrItem>;

struct PreparedPage
{
    QSizeF size; // millimetres
    std::vector<PageItem> items; // in drawing order
};

struct PreparedReport
{
    std::vector<PreparedPage> pages;
};
