#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <variant>
#include <vector>

// The template model: what a ".fr3" file holds, with every length in millimetres and every
// font size in points. Pages, bands and objects are plain values; the engine prepares pages
// from them and the renderer never sees them.

struct FontStyle
{
    QString family = QStringLiteral("Arial");
    double points = 10.0;
    bool bold = false;
    bool italic = false;
    // Kept for the file's sake: Qt draws Unicode text, so the character set changes nothing.
    QString charset = QStringLiteral("DEFAULT");
    QColor colour = Qt::black;

    friend bool operator==(const FontStyle &a, const FontStyle &b)
    {
        return a.family == b.family && a.points == b.points && a.bold == b.bold && a.italic == b.italic
            && a.charset == b.charset && a.colour == b.colour;
    }
};

enum class TextAlignment { Left, Centre, Right, Justify };

// The horizontal alignment Qt's text layout and text editors use for ALIGNMENT, and back.
inline Qt::Alignment toQtAlignment(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::Centre:
        return Qt::AlignHCenter;
    case TextAlignment::Right:
        return Qt::AlignRight;
    case TextAlignment::Justify:
        return Qt::AlignJustify;
    case TextAlignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

inline TextAlignment fromQtAlignment(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignHCenter)
        return TextAlignment::Centre;
    if (alignment & Qt::AlignRight)
        return TextAlignment::Right;
    if (alignment & Qt::AlignJustify)
        return TextAlignment::Justify;
    return TextAlignment::Left;
}

// Room between the box and its text, in millimetres.
struct TextInsets
{
    double left = 0.5;
    double top = 0.3;
    double right = 0.5;

    friend bool operator==(const TextInsets &a, const TextInsets &b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right;
    }
};

// A text that would run out of its box may shrink its fonts, in small steps, down to a share
// of its designed size; a text that fits prints as designed.
struct ShrinkToFit
{
    bool enabled = false;
    double minimumScale = 0.6; // of the designed size, 0 < scale <= 1

    friend bool operator==(const ShrinkToFit &a, const ShrinkToFit &b)
    {
        return a.enabled == b.enabled && a.minimumScale == b.minimumScale;
    }
};

struct TextObject
{
    QString text; // may hold [expressions] and several lines
    FontStyle font;
    TextAlignment alignment = TextAlignment::Left;
    double lineSpacing = 0.5; // millimetres added to the font's line height; may be negative
    TextInsets insets;
    bool wordWrap = true;
    QString dateFormat; // applied to date values of the expressions; empty: dd.mm.yyyy
    ShrinkToFit shrink;

    friend bool operator==(const TextObject &a, const TextObject &b)
    {
        return a.text == b.text && a.font == b.font && a.alignment == b.alignment && a.lineSpacing == b.lineSpacing
            && a.insets == b.insets && a.wordWrap == b.wordWrap && a.dateFormat == b.dateFormat && a.shrink == b.shrink;
    }
};

struct RichSpan
{
    QString text; // expressions inside keep this span's format
    FontStyle font;

    friend bool operator==(const RichSpan &a, const RichSpan &b) { return a.text == b.text && a.font == b.font; }
};

struct RichParagraph
{
    TextAlignment alignment = TextAlignment::Left;
    QList<RichSpan> spans;

    friend bool operator==(const RichParagraph &a, const RichParagraph &b)
    {
        return a.alignment == b.alignment && a.spans == b.spans;
    }
};

struct RichTextObject
{
    QList<RichParagraph> paragraphs;
    double lineSpacing = 0.0;
    TextInsets insets;
    ShrinkToFit shrink; // every span shrinks by the same share

    friend bool operator==(const RichTextObject &a, const RichTextObject &b)
    {
        return a.paragraphs == b.paragraphs && a.lineSpacing == b.lineSpacing && a.insets == b.insets
            && a.shrink == b.shrink;
    }
};

// A picture is either stored in the template (the file's bytes, decoded once on load) or read
// from a blob field of the band's current row. Either way it is fitted into the box keeping its
// proportions, anchored at the top-left corner.
struct PictureObject
{
    QByteArray data; // the embedded file, as stored; empty for a field picture
    QImage image; // data decoded
    QString dataset; // field picture: dataset and field names
    QString field;
    bool smooth = false;
    double opacity = 1.0;

    bool isFieldPicture() const { return !field.isEmpty(); }

    friend bool operator==(const PictureObject &a, const PictureObject &b)
    {
        return a.data == b.data && a.dataset == b.dataset && a.field == b.field && a.smooth == b.smooth
            && a.opacity == b.opacity;
    }
};

// A QR code of an expression's text: automatic encoding, error correction L, no quiet zone, no
// human-readable text; its width fills the box and its height follows.
struct QrCodeObject
{
    QString expression;

    friend bool operator==(const QrCodeObject &a, const QrCodeObject &b) { return a.expression == b.expression; }
};

struct ReportObject
{
    QString name;
    QRectF box; // millimetres, from the band's top-left corner
    std::variant<TextObject, RichTextObject, PictureObject, QrCodeObject> content;

    friend bool operator==(const ReportObject &a, const ReportObject &b)
    {
        return a.name == b.name && a.box == b.box && a.content == b.content;
    }
};

struct DataBand
{
    QString name;
    QString dataset; // empty: the band prints once
    double height = 0.0; // millimetres
    QString filter; // an expression; empty: every row
    std::vector<ReportObject> objects; // in drawing order

    friend bool operator==(const DataBand &a, const DataBand &b)
    {
        return a.name == b.name && a.dataset == b.dataset && a.height == b.height && a.filter == b.filter
            && a.objects == b.objects;
    }
};

enum class PageOrientation { Portrait, Landscape };

struct PageSettings
{
    QString paperName = QStringLiteral("A4");
    QSizeF paper {210.0, 297.0}; // portrait width and height, millimetres
    PageOrientation orientation = PageOrientation::Portrait;
    QMarginsF margins {10.0, 10.0, 10.0, 10.0}; // left, top, right, bottom

    // The sheet as printed: paper turned for landscape.
    QSizeF pageSize() const { return orientation == PageOrientation::Landscape ? paper.transposed() : paper; }
    QRectF printableArea() const { return QRectF(QPointF(0, 0), pageSize()).marginsRemoved(margins); }

    friend bool operator==(const PageSettings &a, const PageSettings &b)
    {
        return a.paperName == b.paperName && a.paper == b.paper && a.orientation == b.orientation
            && a.margins == b.margins;
    }
};

struct ReportPage
{
    PageSettings settings;
    std::vector<DataBand> bands;

    friend bool operator==(const ReportPage &a, const ReportPage &b)
    {
        return a.settings == b.settings && a.bands == b.bands;
    }
};

// An empty template has no page: nothing is printed from it.
struct ReportTemplate
{
    std::vector<ReportPage> pages;
    QString script;

    bool isEmpty() const { return pages.empty(); }
    void clear() { *this = ReportTemplate(); }

    friend bool operator==(const ReportTemplate &a, const ReportTemplate &b)
    {
        return a.pages == b.pages && a.script == b.script;
    }
};
