/*
 * Draws the raster artwork for the printed layouts with Qt: a two-sided card background, a
 * certificate frame, a logo and a watermark, and encodes them into a StandardLayouts::Pictures.
 * Canvas pairs a QImage with a QPainter scaled to millimetres. It draws text in pixel space so
 * point sizes come out true, and it can record every text it draws with its box in millimetres.
 * The free helpers build paths and draw into a painter that is already in millimetres. Each
 * picture function makes its own Canvas, draws on it and then calls finish, which ends the
 * painter. encodedPictures runs all four and aborts through qFatal if any encoding fails.
 */
#include "LayoutArtwork.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

namespace LayoutArtwork {

namespace {

// Colours of the documents.
const QColor navy(0x1d, 0x35, 0x57);
const QColor slate(0x4f, 0x5d, 0x6e);
const QColor emblemRed(0xc4, 0x12, 0x2f);
const QColor cardOutline(0x9a, 0xa8, 0xb8);
const QColor securityTint(0xe2, 0xe9, 0xf2);
const QColor footerTint(0xee, 0xf2, 0xf7);
const QColor maroon(0x7b, 0x1e, 0x2b);
const QColor gold(0xb0, 0x8a, 0x3e);
const QColor cream(0xfb, 0xf5, 0xe8);

const QString sans = QStringLiteral("Liberation Sans");
const QString serif = QStringLiteral("Liberation Serif");

// A picture drawn in millimetres: the painter is scaled to PX_PER_MM, and fonts given in points
// come out at their true size because the image's resolution is set to match.
class Canvas
{
public:
    // Transparent pictures get premultiplied ARGB cleared to transparent; opaque ones get RGB32 on
    // white. The card's 2543 px over 190 mm gives about 13.384 px/mm, so the resolution is set to
    // lround(13384.2) = 13384 dots per metre.
    Canvas(QSize pixels, double pxPerMm, bool transparent)
        : image(pixels, transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32)
        , m_pxPerMm(pxPerMm)
    {
        image.fill(transparent ? Qt::transparent : Qt::white);
        // Fonts are sized against the image's resolution: set it to the drawing's own.
        image.setDotsPerMeterX(int(std::lround(pxPerMm * 1000.0)));
        image.setDotsPerMeterY(int(std::lround(pxPerMm * 1000.0)));
        // The painter begins only after the resolution is set, so the device it paints on already
        // reports the drawing's resolution when fonts are resolved.
        painter.begin(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // From here on one painter unit is one millimetre. The text methods undo this scale
        // temporarily and multiply coordinates back into pixels themselves.
        painter.scale(pxPerMm, pxPerMm);
    }

    // Call once, after all drawing. Ending the painter here means nothing more can be drawn
    // through this canvas.
    QImage finish()
    {
        painter.end();
        // The resolution served the drawing; the picture itself carries the usual 96 dpi.
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }

    // Hinting is turned off so glyph widths scale smoothly with size. advance then measures the
    // same widths that drawing lays out.
    QFont font(const QString &family, double points, bool bold = false, bool italic = false) const
    {
        QFont f(family);
        f.setPointSizeF(points);
        f.setBold(bold);
        f.setItalic(italic);
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setStyleStrategy(QFont::PreferAntialias);
        return f;
    }

    double advance(const QFont &font, const QString &text) const
    {
        // Metrics are taken against the image, so they use its per-millimetre resolution; dividing
        // by pxPerMm turns pixels into millimetres. For example, 134 px at 13.38 px/mm is about 10
        // mm.
        return QFontMetricsF(font, &image).horizontalAdvance(text) / m_pxPerMm;
    }

    // Text on a baseline at (X, BASELINE) millimetres; ALIGN tells where X lies on the text.
    void text(double x, double baseline, const QString &text, const QFont &font, const QColor &colour,
              Qt::Alignment align = Qt::AlignLeft)
    {
        // The width is measured first so the alignment can shift X. Centring a 20 mm text at x =
        // 50 starts it at 40; right-aligning it starts it at 30.
        const double width = advance(font, text);
        if (align & Qt::AlignHCenter)
            x -= width / 2;
        else if (align & Qt::AlignRight)
            x -= width;
        painter.save();
        // The millimetre scale is removed so the font is drawn at its own pixel size instead of
        // being scaled a second time. save/restore brings back the scale, pen and font afterwards.
        painter.resetTransform();
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QPointF(x * m_pxPerMm, baseline * m_pxPerMm), text);
        painter.restore();
        // The recorded box is in millimetres: it spans the advance in width and runs from ascent
        // above the baseline to descent below it.
        if (texts) {
            const QFontMetricsF metrics(font, &image);
            texts->append({text,
                           QRectF(x, baseline - metrics.ascent() / m_pxPerMm, width,
                                  (metrics.ascent() + metrics.descent()) / m_pxPerMm)});
        }
    }

    // A wrapped paragraph inside BOX (millimetres); returns the bottom of what it used.
    double paragraph(const QRectF &box, const QString &text, const QFont &font, const QColor &colour,
                     Qt::Alignment align = Qt::AlignLeft)
    {
        painter.save();
        painter.resetTransform();
        painter.setFont(font);
        painter.setPen(colour);
        QRectF used;
        // The box is converted to pixels because the transform has been reset. drawText wraps the
        // text, anchors it at the top and reports the rectangle it actually used in pixels.
        const QRectF pixels(box.topLeft() * m_pxPerMm, box.size() * m_pxPerMm);
        painter.drawText(pixels, int(align | Qt::AlignTop | Qt::TextWordWrap), text, &used);
        painter.restore();
        if (texts)
            texts->append({text, QRectF(used.topLeft() / m_pxPerMm, used.size() / m_pxPerMm)});
        // Returning the used bottom in millimetres lets callers stack paragraphs by starting the
        // next one below it.
        return used.bottom() / m_pxPerMm;
    }

    double pxPerMm() const { return m_pxPerMm; }

    QImage image;
    QPainter painter;
    // Not owned by the canvas. cardBackground points it at the caller's CardDrawing::texts; while
    // it is null, nothing is recorded.
    QList<std::pair<QString, QRectF>> *texts = nullptr; // where to note each text drawn, if anywhere

private:
    double m_pxPerMm;
};

// The width is in millimetres because it is scaled by the painter's transform. Round caps and
// joins keep thin strokes and dotted lines soft at their ends.
QPen pen(const QColor &colour, double widthMm, Qt::PenStyle style = Qt::SolidLine)
{
    QPen p(colour, widthMm, style, Qt::RoundCap, Qt::RoundJoin);
    return p;
}

// A heart, CENTRE in the middle of its lobes and point, WIDTH across.
QPainterPath heartPath(QPointF centre, double width)
{
    QPainterPath heart;
    // Coordinates are in half-widths, and y grows downward. The point sits 0.92 u below CENTRE and
    // the lobes reach 0.98 u above it, so a 10 mm heart has its point 4.6 mm below the centre.
    const double u = width / 2;
    auto at = [&](double x, double y) { return centre + QPointF(x * u, y * u); };
    heart.moveTo(at(0, 0.92));
    heart.cubicTo(at(-0.32, 0.60), at(-1.0, 0.22), at(-1.0, -0.30));
    heart.cubicTo(at(-1.0, -0.78), at(-0.42, -0.98), at(0, -0.52));
    heart.cubicTo(at(0.42, -0.98), at(1.0, -0.78), at(1.0, -0.30));
    heart.cubicTo(at(1.0, 0.22), at(0.32, 0.60), at(0, 0.92));
    heart.closeSubpath();
    return heart;
}

// A heartbeat trace across WIDTH, centred on CENTRE.
QPainterPath pulsePath(QPointF centre, double width)
{
    const double u = width / 2;
    // The points are in half-widths with y downward, so negative values rise. The trace runs from
    // -1 to 1 and so spans exactly WIDTH; its tallest spike, at x = 0.02, rises 0.62 u.
    const QList<QPointF> points = {{-1.0, 0.0},   {-0.46, 0.0},  {-0.38, -0.10}, {-0.30, 0.0}, {-0.18, 0.0},
                                   {-0.10, 0.16}, {0.02, -0.62}, {0.14, 0.40},   {0.22, 0.0},  {0.38, 0.0},
                                   {0.46, -0.12}, {0.56, 0.0},   {1.0, 0.0}};
    QPainterPath path;
    path.moveTo(centre + points.first() * u);
    for (int i = 1; i < points.size(); ++i)
        path.lineTo(centre + points[i] * u);
    return path;
}

// Two laurel branches rising from the bottom of a circle of RADIUS around CENTRE.
void drawLaurel(QPainter &p, QPointF centre, double radius, const QColor &ink)
{
    p.save();
    // Leaf size follows the radius, so the laurel scales with the emblem.
    const double leafLength = radius * 0.25;
    const double leafWidth = radius * 0.10;
    for (const int side : {-1, 1}) {
        // Angles run from the bottom of the circle (0) up the side (90) towards the top.
        auto at = [&](double degrees) {
            const double t = qDegreesToRadians(degrees);
            // side mirrors x for the two branches. Because y grows downward, 0° lands at the
            // bottom of the circle and 90° at its side. The stem runs from 18° to 128° in 2°
            // steps.
            return centre + QPointF(side * radius * std::sin(t), radius * std::cos(t));
        };
        QPainterPath stem;
        stem.moveTo(at(18));
        for (double degrees = 20; degrees <= 128; degrees += 2)
            stem.lineTo(at(degrees));
        p.strokePath(stem, QPen(ink, radius * 0.025, Qt::SolidLine, Qt::RoundCap));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        for (int leaf = 0; leaf < 8; ++leaf) {
            // Eight leaf pairs stand at 26°, 39.5°, … up to 26 + 7 × 13.5 = 120.5°.
            const double degrees = 26.0 + leaf * 13.5;
            const double t = qDegreesToRadians(degrees);
            // Along the stem, towards the top.
            const double tangent = qRadiansToDegrees(std::atan2(-std::sin(t), side * std::cos(t)));
            for (const int lean : {-1, 1}) {
                p.save();
                p.translate(at(degrees));
                // Each pair leans 32° either side of the stem's direction.
                p.rotate(tangent + lean * 32.0);
                // The ellipse starts at the local origin and grows forward, so each leaf's base
                // sits on the stem.
                p.drawEllipse(QRectF(0, -leafWidth / 2, leafLength, leafWidth));
                p.restore();
            }
        }
        // A leaf crowning each branch.
        const double t = qDegreesToRadians(130.0);
        p.save();
        p.translate(at(128));
        p.rotate(qRadiansToDegrees(std::atan2(-std::sin(t), side * std::cos(t))));
        p.drawEllipse(QRectF(0, -leafWidth / 2, leafLength, leafWidth));
        p.restore();
    }
    p.restore();
}

// The emblem of our documents: two rings, a laurel and a heart with a heartbeat.
void drawEmblem(QPainter &p, QPointF centre, double radius, const QColor &ink, const QColor &paper)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    // The outer ring is three times as thick as the inner one: 0.075 against 0.025 of the radius.
    p.setPen(pen(ink, radius * 0.075));
    p.drawEllipse(centre, radius * 0.96, radius * 0.96);
    p.setPen(pen(ink, radius * 0.025));
    p.drawEllipse(centre, radius * 0.82, radius * 0.82);
    drawLaurel(p, centre, radius * 0.68, ink);
    const QPointF heartCentre = centre + QPointF(0, -radius * 0.04);
    const QPainterPath heart = heartPath(heartCentre, radius * 0.78);
    p.fillPath(heart, ink);
    // The trace is centred slightly below the heart's centre and is wider than the heart (1.02
    // against 0.78 of the radius), so it sticks out on both sides.
    const QPainterPath pulse = pulsePath(heartCentre + QPointF(0, radius * 0.02), radius * 1.02);
    // In the heart the trace is paper-coloured; outside it, ink.
    p.strokePath(pulse, pen(ink, radius * 0.05));
    p.setClipPath(heart, Qt::IntersectClip);
    p.strokePath(pulse, pen(paper, radius * 0.05));
    p.restore();
}

// Text set along a circle of RADIUS round CENTRE, centred on the top (reading clockwise) or on
// the bottom (reading anticlockwise, letters upright). Letters are centred on the circle.
void drawCircularText(Canvas &canvas, QPointF centre, double radius, const QString &text, const QFont &font,
                      const QColor &ink, bool top)
{
    QPainter &p = canvas.painter;
    const double pxPerMm = canvas.pxPerMm();
    // Half the cap height is used below to shift each letter down, so capitals sit centred on the
    // circle instead of standing on it.
    const double capHeight = QFontMetricsF(font, &canvas.image).capHeight() / pxPerMm;
    // Positions are arc lengths in millimetres, starting at minus half the text's advance, so the
    // whole text is centred on the top or bottom point.
    double position = -canvas.advance(font, text) / 2;
    p.save();
    p.setFont(font);
    p.setPen(ink);
    for (const QChar c : text) {
        const double width = canvas.advance(font, QString(c));
        // Arc length divided by radius gives the angle, in radians, to the middle of this letter
        // measured from the centre point.
        const double middle = (position + width / 2) / radius;
        // With y downward, −π/2 is the top and rising angles go clockwise. At the bottom, π/2
        // minus the offset makes the text run left to right. A letter at offset 0 lands exactly at
        // −π/2 or π/2.
        const double angle = top ? -M_PI / 2 + middle : M_PI / 2 - middle;
        p.save();
        p.translate(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)));
        // Rotating by the angle ±90° turns each letter's baseline tangent to the circle; at the
        // top the letters face outward, at the bottom they stay upright.
        p.rotate(qRadiansToDegrees(angle) + (top ? 90.0 : -90.0));
        // Back to pixels, where the font is sized.
        p.scale(1.0 / pxPerMm, 1.0 / pxPerMm);
        p.drawText(QPointF(-width / 2 * pxPerMm, capHeight / 2 * pxPerMm), QString(c));
        p.restore();
        position += width;
    }
    p.restore();
}

// Fine waves over RECT, the security print behind the card's text.
void drawSecurityWaves(QPainter &p, const QRectF &rect)
{
    p.save();
    // Rows start 3 mm above the rectangle and end 3 mm below it, so the waves' swing leaves no
    // bare strip at the edges; the clip trims the overshoot.
    p.setClipRect(rect, Qt::IntersectClip);
    p.setBrush(Qt::NoBrush);
    // The two families differ in period, amplitude and direction of phase drift, so their lines
    // cross into a fine mesh instead of running parallel.
    for (int family = 0; family < 2; ++family) {
        p.setPen(pen(securityTint, 0.09));
        const double period = family == 0 ? 11.0 : 7.0;
        const double amplitude = family == 0 ? 1.6 : 1.1;
        // Each row sits 1.25 mm below the last and is traced in 0.2 mm steps.
        for (double y = rect.top() - 3; y < rect.bottom() + 3; y += 1.25) {
            QPainterPath wave;
            for (double x = rect.left(); x <= rect.right() + 0.2; x += 0.2) {
                const double phase = family == 0 ? y * 0.35 : -y * 0.5;
                const QPointF point(x, y + amplitude * std::sin(2 * M_PI * x / period + phase));
                // The exact comparison holds on the first step, because x starts at exactly
                // rect.left().
                if (x == rect.left())
                    wave.moveTo(point);
                else
                    wave.lineTo(point);
            }
            p.drawPath(wave);
        }
    }
    p.restore();
}

} // namespace

// The card: 2543 × 740 px for 190 mm, so 13.38 px per millimetre; coordinates below are the
// band's, in millimetres, so the labels can be put on the values' lines.
QImage cardBackground(CardDrawing *drawn)
{
    using namespace StandardLayouts::Card;
    const QSize pixels(2543, 740);
    // 2543 / 190 ≈ 13.384 px/mm, so the 740 px height covers about 55.3 mm.
    const double pxPerMm = pixels.width() / 190.0;
    Canvas canvas(pixels, pxPerMm, false);
    QPainter &p = canvas.painter;

    const QRectF front(1.0, cardTop, 86.0, cardHeight);
    const QRectF back(96.0, cardTop, 86.0, cardHeight);
    const double corner = 3.0;
    // The drawing record is cleared, then given the card shapes. Hooking up canvas.texts makes
    // every later text call note its box.
    if (drawn) {
        *drawn = CardDrawing();
        drawn->front = front;
        drawn->back = back;
        drawn->corner = corner;
        canvas.texts = &drawn->texts;
    }

    // Where the value of a text object in POINTS at TOP stands: its first baseline.
    auto baseline = [](double top, double points) { return top + textInsetTop + points * 25.4 / 72 * 1854.0 / 2048.0; };

    // The waves go down first, clipped to each card's rounded shape, so every fill and text drawn
    // later lies above them.
    for (const QRectF &card : {front, back}) {
        QPainterPath shape;
        shape.addRoundedRect(card, corner, corner);
        p.save();
        p.setClipPath(shape);
        drawSecurityWaves(p, card);
        p.restore();
    }

    // The QR code needs a quiet zone of plain paper round it.
    const QRectF qrZone(qrLeft - 2.0, qrTop - 2.0, qrSide + 4.0, qrSide + 4.0);
    // This white square covers the waves just drawn, leaving a plain margin of 2 mm on every side
    // of the QR box.
    p.fillRect(qrZone, Qt::white);

    // ---- Front ----
    {
        QPainterPath shape;
        shape.addRoundedRect(front, corner, corner);
        p.save();
        p.setClipPath(shape);
        // A red band along the top and a navy one along the bottom.
        p.fillRect(QRectF(front.left(), front.top(), front.width(), 0.9), emblemRed);
        p.fillRect(QRectF(front.left(), front.bottom() - 2.0, front.width(), 2.0), navy);
        p.fillRect(QRectF(front.left(), front.bottom() - 2.45, front.width(), 0.25), emblemRed);
        p.restore();

        // The emblem is red with a white heartbeat. Its ring reaches 10.2 + 7.2 × 0.96 ≈ 17.1 mm,
        // just left of the title area's start at 18.6.
        drawEmblem(p, QPointF(10.2, 11.2), 7.2, emblemRed, Qt::white);

        // The titles are centred between the emblem side (18.6 mm) and 1.2 mm before the photo.
        const double titleCentre = (18.6 + photoLeft - 1.2) / 2;
        canvas.text(titleCentre, 6.9, QStringLiteral("T.C."), canvas.font(sans, 5.5, true), navy, Qt::AlignHCenter);
        canvas.text(titleCentre, 10.5, QStringLiteral("İLKYARDIMCI"), canvas.font(sans, 9.5, true), navy,
                    Qt::AlignHCenter);
        canvas.text(titleCentre, 14.4, QStringLiteral("KİMLİK KARTI"), canvas.font(sans, 9.5, true), navy,
                    Qt::AlignHCenter);
        canvas.text(titleCentre, 17.4, QStringLiteral("FIRST AID PROVIDER IDENTITY CARD"),
                    canvas.font(sans, 4.6, false, true), slate, Qt::AlignHCenter);
        p.setPen(pen(emblemRed, 0.35));
        p.drawLine(QPointF(3.2, 20.4), QPointF(photoLeft - 1.5, 20.4));

        // The photo frame, just round the photo's box.
        const QRectF photo(photoLeft - 0.45, photoTop - 0.45, photoWidth + 0.9 - 0.3, photoHeight + 0.9);
        p.fillRect(photo, Qt::white);
        p.setPen(pen(navy, 0.25));
        p.setBrush(Qt::NoBrush);
        p.drawRect(photo);

        // top and points locate each value's text object, so its label can share that value's
        // first baseline; lineEnd is where the dotted line stops.
        struct Line
        {
            double top;
            double points;
            QString turkish;
            QString english;
            double lineEnd;
        };
        const QList<Line> lines = {
            {tcTop, valuePoints, QStringLiteral("T.C. Kimlik No"), QStringLiteral("ID Number"), 84.0},
            {nameTop, valuePoints, QStringLiteral("Adı Soyadı"), QStringLiteral("Name Surname"), 84.0},
            {documentNumberTop, valuePoints, QStringLiteral("Belge No"), QStringLiteral("Certificate No"), 84.0},
            {issueDateTop, valuePoints, QStringLiteral("Veriliş Tarihi"), QStringLiteral("Date of Issue"), 84.0},
            {centreTop, centrePoints, QStringLiteral("Eğitim Merkezi"), QStringLiteral("Training Centre"), 84.0},
        };
        const QFont turkishFont = canvas.font(sans, 5.2, true);
        const QFont englishFont = canvas.font(sans, 4.2, false, true);
        for (const Line &line : lines) {
            // The Turkish label sits on the value's baseline, the English one 1.75 mm below. The
            // colon ends 0.2 mm before valueLeft, and the dotted line runs 1 mm below the
            // baseline.
            const double y = baseline(line.top, line.points);
            canvas.text(3.4, y, line.turkish, turkishFont, navy);
            canvas.text(3.4, y + 1.75, line.english, englishFont, slate);
            canvas.text(valueLeft - 0.2, y, QStringLiteral(":"), turkishFont, navy, Qt::AlignRight);
            p.setPen(pen(cardOutline, 0.12, Qt::DotLine));
            p.drawLine(QPointF(valueLeft + 0.3, y + 1.0), QPointF(line.lineEnd, y + 1.0));
        }
    }

    // ---- Back ----
    {
        QPainterPath shape;
        shape.addRoundedRect(back, corner, corner);
        p.save();
        p.setClipPath(shape);
        // A 5 mm navy header with a 0.3 mm red rule under it. The footer tint starts 0.1 mm above
        // linkTop and runs to the card's bottom.
        p.fillRect(QRectF(back.left(), back.top(), back.width(), 5.0), navy);
        p.fillRect(QRectF(back.left(), back.top() + 5.0, back.width(), 0.3), emblemRed);
        p.fillRect(QRectF(back.left(), linkTop - 0.1, back.width(), back.bottom() - linkTop + 0.1), footerTint);
        p.restore();
        const double middle = back.center().x();
        canvas.text(middle, back.top() + 3.5, QStringLiteral("İLKYARDIMCI KİMLİK KARTI  •  FIRST AID IDENTITY CARD"),
                    canvas.font(sans, 5.0, true), Qt::white, Qt::AlignHCenter);

        const double left = back.left() + 3.0;
        const double width = back.width() - 6.0;
        // The four paragraphs are stacked: each one starts a small gap below the bottom returned
        // by the one before. Their 10 mm heights only bound each box.
        double y = back.top() + 6.3;
        y = canvas.paragraph(QRectF(left, y, width, 10),
                             QStringLiteral("Bu kartın sahibi, İlkyardım Yönetmeliği kapsamında verilen ilkyardım "
                                            "eğitimini başarıyla tamamlamış olup ilkyardımcı olarak görev yapmaya "
                                            "yetkilidir."),
                             canvas.font(sans, 5.5), navy, Qt::AlignJustify);
        y = canvas.paragraph(QRectF(left, y + 0.2, width, 10),
                             QStringLiteral("The holder of this card has completed the first aid training given "
                                            "under the First Aid Regulation and is authorised to act as a first "
                                            "aider."),
                             canvas.font(sans, 4.6, false, true), slate, Qt::AlignJustify);
        y = canvas.paragraph(QRectF(left, y + 1.0, width, 10),
                             QStringLiteral("Bu kart İl Sağlık Müdürlüğünün onayı ile düzenlenmiştir; geçerlilik "
                                            "tarihine kadar geçerlidir."),
                             canvas.font(sans, 5.5, true), navy, Qt::AlignJustify);
        y = canvas.paragraph(QRectF(left, y + 0.2, width, 10),
                             QStringLiteral("Issued with the approval of the Provincial Health Directorate; valid "
                                            "until the expiry date."),
                             canvas.font(sans, 4.6, false, true), slate, Qt::AlignJustify);
        // A rule between the texts and the expiry date, where there is room for one.
        const double rule = (y + expiryTop) / 2;
        if (rule > y + 0.8) {
            p.setPen(pen(cardOutline, 0.15));
            p.drawLine(QPointF(left + 12.0, rule), QPointF(left + width - 12.0, rule));
        }

        // Expiry date: the label ends just before the value.
        const double expiryBaseline = baseline(expiryTop, expiryPoints);
        // Right alignment at expiryLeft − 0.6 ends the label just before the value, whatever its
        // width.
        canvas.text(expiryLeft - 0.6, expiryBaseline, QStringLiteral("Geçerlilik Tarihi :"),
                    canvas.font(sans, 5.2, true), navy, Qt::AlignRight);
        canvas.text(expiryLeft - 0.6, expiryBaseline + 1.75, QStringLiteral("Valid Until"),
                    canvas.font(sans, 4.2, false, true), slate, Qt::AlignRight);
        p.setPen(pen(cardOutline, 0.12, Qt::DotLine));
        p.drawLine(QPointF(expiryLeft + 0.3, expiryBaseline + 1.0), QPointF(expiryLeft + 28.0, expiryBaseline + 1.0));

        // Corner marks round the QR code, outside its quiet zone.
        const double markWidth = 0.25;
        p.setPen(pen(navy, markWidth));
        // The marks are inset 0.3 mm into the quiet zone. The recorded box is grown by half the
        // pen width, so it covers the strokes' full thickness.
        const QRectF marks = qrZone.adjusted(0.3, 0.3, -0.3, -0.3);
        if (drawn)
            drawn->qrMarks = marks.adjusted(-markWidth / 2, -markWidth / 2, markWidth / 2, markWidth / 2);
        const double arm = 1.6;
        for (const QPointF &cornerPoint :
             {marks.topLeft(), marks.topRight(), marks.bottomLeft(), marks.bottomRight()}) {
            // Each arm points from its corner toward the centre, so the marks form four
            // inward-facing brackets 1.6 mm long.
            const double dx = cornerPoint.x() < marks.center().x() ? arm : -arm;
            const double dy = cornerPoint.y() < marks.center().y() ? arm : -arm;
            p.drawLine(cornerPoint, cornerPoint + QPointF(dx, 0));
            p.drawLine(cornerPoint, cornerPoint + QPointF(0, dy));
        }
        // The note fills the space between 1.4 mm past the quiet zone and 1 mm before the
        // director's column.
        const double noteLeft = qrZone.right() + 1.4;
        const double noteWidth = directorLeft - 1.0 - noteLeft;
        // The English note starts 0.4 mm below the bottom the Turkish one returned.
        double note = canvas.paragraph(QRectF(noteLeft, qrTop - 0.2, noteWidth, 12),
                                       QStringLiteral("Kartın geçerliliğini karekodu okutarak ya da aşağıdaki "
                                                      "bağlantıdan doğrulayabilirsiniz."),
                                       canvas.font(sans, 4.4), navy);
        canvas.paragraph(QRectF(noteLeft, note + 0.4, noteWidth, 12),
                         QStringLiteral("Scan the QR code or use the link below to verify this card."),
                         canvas.font(sans, 4.0, false, true), slate);

        // The director: signature line, then the title, above the names.
        const double directorCentre = directorLeft + textInsetLeft + (directorWidth - 2 * textInsetLeft) / 2;
        p.setPen(pen(cardOutline, 0.15));
        p.drawLine(QPointF(directorCentre - 12.0, 41.6), QPointF(directorCentre + 12.0, 41.6));
        canvas.text(directorCentre, 43.8, QStringLiteral("İl Sağlık Müdürü"), canvas.font(sans, 5.2, true), navy,
                    Qt::AlignHCenter);
        canvas.text(directorCentre, 45.9, QStringLiteral("Provincial Health Director"),
                    canvas.font(sans, 4.2, false, true), slate, Qt::AlignHCenter);
        // From top to bottom the block reads: heading at 36.6 mm, signature line at 41.6, title at
        // 43.8, English title at 45.9.
        canvas.text(directorCentre, 36.6, QStringLiteral("ONAY / APPROVAL"), canvas.font(sans, 4.2, true), cardOutline,
                    Qt::AlignHCenter);

        // The verification link's label, over the link.
        // Low enough to clear the QR code's marks, high enough to clear the link.
        canvas.text(linkLeft + textInsetLeft, linkTop - 0.45,
                    QStringLiteral("Doğrulama Bağlantısı / Verification Link:"), canvas.font(sans, 4.4, true), navy);
    }

    // Outlines last, so nothing covers them.
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(cardOutline, 0.25));
    // The 0.25 mm outlines go over the waves, bands and fills at every rounded edge.
    p.drawRoundedRect(front, corner, corner);
    p.drawRoundedRect(back, corner, corner);
    return canvas.finish();
}

QImage certificateFrame()
{
    const QSize pixels(3348, 2314);
    // 3348 / 250 = 13.392 px/mm, so the sheet is about 2314 / 13.392 ≈ 172.8 mm tall.
    const double pxPerMm = pixels.width() / 250.0;
    const double width = 250.0;
    const double height = pixels.height() / pxPerMm;
    Canvas canvas(pixels, pxPerMm, false);
    QPainter &p = canvas.painter;
    const QRectF sheet(0, 0, width, height);
    auto inset = [&](double by) { return sheet.adjusted(by, by, -by, -by); };

    // The band between the outer and inner rules: cream, with a braided guilloche.
    const QRectF outerBand = inset(4.2);
    const QRectF innerBand = inset(13.8);
    QPainterPath band;
    band.addRect(outerBand);
    band.addRect(innerBand);
    // With the odd-even rule, the area between the two rectangles is filled. That gives a frame
    // 9.6 mm wide, from 4.2 to 13.8 mm in from the edge.
    band.setFillRule(Qt::OddEvenFill);
    p.fillPath(band, cream);

    p.save();
    p.setClipPath(band);
    // 9.0 is the midpoint of 4.2 and 13.8, so the braid swings evenly inside the band.
    const double middle = 9.0; // the braid's centre line, from the edge
    const QRectF centreLine = inset(middle);
    struct Side
    {
        // from→to runs along one side's centre line; inward is the unit normal the waves swing
        // along.
        QPointF from, to, inward;
    };
    const QList<Side> sides = {
        {centreLine.topLeft(), centreLine.topRight(), {0, 1}},
        {centreLine.bottomLeft(), centreLine.bottomRight(), {0, -1}},
        {centreLine.topLeft(), centreLine.bottomLeft(), {1, 0}},
        {centreLine.topRight(), centreLine.bottomRight(), {-1, 0}},
    };
    for (const Side &side : sides) {
        const QPointF along = side.to - side.from;
        const double length = std::hypot(along.x(), along.y());
        const QPointF unit = along / length;
        for (int family = 0; family < 2; ++family) {
            const int strands = family == 0 ? 6 : 4;
            const double amplitude = family == 0 ? 3.7 : 2.2;
            // The period is stretched so that a whole number of waves fits each side. The top side
            // is 250 − 18 = 232 mm long, 232 / 7 ≈ 33.14 rounds to 33, so the period becomes about
            // 7.03 mm and the strands meet the corners in phase.
            const double period = length / std::round(length / (family == 0 ? 7.0 : 4.6));
            p.setPen(pen(family == 0 ? maroon : gold, family == 0 ? 0.22 : 0.2));
            for (int strand = 0; strand < strands; ++strand) {
                // The strands are spread evenly over one period: 60° apart for six, 90° apart for
                // four.
                const double phase = 2 * M_PI * strand / strands;
                QPainterPath wave;
                // The extra 0.05 lets the last sample reach the far end despite rounding in the
                // accumulated steps. The exact test against 0 holds on the first sample.
                for (double s = 0; s <= length + 0.05; s += 0.15) {
                    const double offset = amplitude * std::sin(2 * M_PI * s / period + phase);
                    const QPointF point = side.from + unit * s + side.inward * offset;
                    if (s == 0)
                        wave.moveTo(point);
                    else
                        wave.lineTo(point);
                }
                p.drawPath(wave);
            }
        }
    }
    p.restore();

    // Rules.
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(maroon, 1.0));
    // From the outside in: a heavy maroon rule at 2.6 mm, gold rules on both edges of the band,
    // and a maroon rule at 15 mm.
    p.drawRect(inset(2.6));
    p.setPen(pen(gold, 0.35));
    p.drawRect(outerBand);
    p.drawRect(innerBand);
    p.setPen(pen(maroon, 0.7));
    p.drawRect(inset(15.0));

    // Corner squares with rosettes.
    const double square = 12.6;
    for (const QPointF &corner : {sheet.topLeft(), sheet.topRight(), sheet.bottomLeft(), sheet.bottomRight()}) {
        // The boxes start 2.6 mm from the edges, on the outer rule, and reach 15.2 mm. That covers
        // the band's corners, where the four braids would cross.
        const double x = corner.x() < width / 2 ? 2.6 : width - 2.6 - square;
        const double y = corner.y() < height / 2 ? 2.6 : height - 2.6 - square;
        const QRectF box(x, y, square, square);
        p.fillRect(box, cream);
        p.setPen(pen(maroon, 0.7));
        p.drawRect(box);
        p.setPen(pen(gold, 0.3));
        p.drawRect(box.adjusted(1.0, 1.0, -1.0, -1.0));
        const QPointF c = box.center();
        // A rosette of crossed ellipses.
        p.setPen(pen(maroon, 0.17));
        // Twelve ellipses 15° apart cover 180°. Each ellipse looks the same turned half a circle,
        // so the rosette comes out whole.
        for (int petal = 0; petal < 12; ++petal) {
            p.save();
            p.translate(c);
            p.rotate(petal * 15.0);
            p.drawEllipse(QRectF(-4.1, -1.15, 8.2, 2.3));
            p.restore();
        }
        p.setPen(pen(gold, 0.25));
        p.drawEllipse(c, 4.55, 4.55);
        p.setBrush(gold);
        p.setPen(Qt::NoPen);
        p.drawEllipse(c, 0.9, 0.9);
        p.setBrush(Qt::NoBrush);
    }

    // A lozenge in the middle of each side.
    for (const QPointF &centre : {QPointF(width / 2, middle), QPointF(width / 2, height - middle),
                                  QPointF(middle, height / 2), QPointF(width - middle, height / 2)}) {
        // Lozenges within 20 mm of the top or bottom edge are on horizontal sides and are
        // stretched along them: 18 mm wide and 10.4 mm tall. The side lozenges are turned the
        // other way.
        const bool horizontal = centre.y() < 20 || centre.y() > height - 20;
        const double a = horizontal ? 9.0 : 5.2;
        const double b = horizontal ? 5.2 : 9.0;
        QPainterPath lozenge;
        lozenge.moveTo(centre + QPointF(-a, 0));
        lozenge.lineTo(centre + QPointF(0, -b));
        lozenge.lineTo(centre + QPointF(a, 0));
        lozenge.lineTo(centre + QPointF(0, b));
        lozenge.closeSubpath();
        p.fillPath(lozenge, cream);
        p.setPen(pen(maroon, 0.6));
        p.drawPath(lozenge);
        p.setPen(pen(gold, 0.3));
        // Translate, scale and translate back shrink the lozenge to 72% about its own centre,
        // giving the inner gold outline.
        p.drawPath(QTransform()
                       .translate(centre.x(), centre.y())
                       .scale(0.72, 0.72)
                       .translate(-centre.x(), -centre.y())
                       .map(lozenge));
        p.setBrush(maroon);
        p.setPen(Qt::NoPen);
        p.drawEllipse(centre, 0.9, 0.9);
        p.setBrush(Qt::NoBrush);
    }

    // A fine gold line inside the white centre, its corners turned inwards.
    const QRectF line = inset(17.6);
    const double turn = 4.0;
    QPainterPath inner;
    inner.moveTo(line.left() + turn, line.top());
    inner.lineTo(line.right() - turn, line.top());
    // Each arc is centred on a corner of the rectangle. Starting at 180° and sweeping 90° runs
    // from (right − 4, top) to (right, top + 4), so the corner curves inward.
    inner.arcTo(QRectF(line.right() - turn, line.top() - turn, 2 * turn, 2 * turn), 180, 90);
    inner.lineTo(line.right(), line.bottom() - turn);
    inner.arcTo(QRectF(line.right() - turn, line.bottom() - turn, 2 * turn, 2 * turn), 90, 90);
    inner.lineTo(line.left() + turn, line.bottom());
    inner.arcTo(QRectF(line.left() - turn, line.bottom() - turn, 2 * turn, 2 * turn), 0, 90);
    inner.lineTo(line.left(), line.top() + turn);
    inner.arcTo(QRectF(line.left() - turn, line.top() - turn, 2 * turn, 2 * turn), 270, 90);
    inner.closeSubpath();
    p.setPen(pen(gold, 0.35));
    p.drawPath(inner);
    p.setBrush(gold);
    p.setPen(Qt::NoPen);
    // Dots at the rectangle's corners mark the centres of the turned-in arcs.
    for (const QPointF &corner : {line.topLeft(), line.topRight(), line.bottomLeft(), line.bottomRight()})
        p.drawEllipse(corner, 0.8, 0.8);
    return canvas.finish();
}

QImage logo()
{
    const QSize pixels(387, 282);
    // 387 px across 27 mm of the certificate.
    const double pxPerMm = pixels.width() / 27.0;
    const double width = 27.0;
    Canvas canvas(pixels, pxPerMm, true);
    // The logo is transparent, but white paper makes the heartbeat inside the heart opaque white.
    drawEmblem(canvas.painter, QPointF(width / 2, 7.0), 6.6, emblemRed, Qt::white);
    canvas.text(width / 2, 16.1, QStringLiteral("İLKYARDIM"), canvas.font(sans, 7.6, true), emblemRed,
                Qt::AlignHCenter);
    canvas.text(width / 2, 19.0, QStringLiteral("EĞİTİM MERKEZİ"), canvas.font(sans, 5.0, true), emblemRed,
                Qt::AlignHCenter);
    return canvas.finish();
}

QImage watermark()
{
    const QSize pixels(1408, 1408);
    // About 12.46 px/mm over a 113 mm square. The radius of 55.5 leaves a 1 mm margin.
    const double pxPerMm = pixels.width() / 113.0;
    const double side = 113.0;
    Canvas canvas(pixels, pxPerMm, true);
    QPainter &p = canvas.painter;
    const QPointF centre(side / 2, side / 2);
    const double radius = side / 2 - 1.0;
    const QColor ink = maroon;

    p.setBrush(Qt::NoBrush);
    p.setPen(pen(ink, 2.0));
    // There are rings at 54.5, 52.5 and 41.5 mm; the lettering runs along 47 mm, midway between
    // the two inner rings.
    p.drawEllipse(centre, radius - 1.0, radius - 1.0);
    p.setPen(pen(ink, 0.6));
    p.drawEllipse(centre, radius - 3.0, radius - 3.0);
    p.drawEllipse(centre, radius - 14.0, radius - 14.0);

    const QFont ring = canvas.font(serif, 24.0, true);
    // Both texts share one circle and are centred on opposite points. The bottom text reads left
    // to right with upright letters.
    drawCircularText(canvas, centre, radius - 8.5, QStringLiteral("İLKYARDIM EĞİTİMİ"), ring, ink, true);
    drawCircularText(canvas, centre, radius - 8.5, QStringLiteral("FIRST AID TRAINING"), ring, ink, false);
    p.setBrush(ink);
    p.setPen(Qt::NoPen);
    for (const int sign : {-1, 1}) {
        // The stars sit at the left and right ends of the text circle, between the two texts.
        // Their ten points alternate 2.6 and 1.05 mm from the centre, 36° apart, starting straight
        // up.
        const QPointF star = centre + QPointF(sign * (radius - 8.5), 0);
        QPainterPath path;
        for (int i = 0; i < 10; ++i) {
            const double angle = -M_PI / 2 + i * M_PI / 5;
            const double r = i % 2 == 0 ? 2.6 : 1.05;
            const QPointF point = star + QPointF(r * std::cos(angle), r * std::sin(angle));
            if (i == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
        path.closeSubpath();
        p.drawPath(path);
    }

    // The emblem inside, drawn opaque and then faded as a whole. The heartbeat is cut out.
    {
        // The emblem gets its own layer so that clearing the heartbeat erases only emblem pixels,
        // not the rings and lettering on the canvas.
        QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.scale(pxPerMm, pxPerMm);
        // With transparent paper, drawEmblem's second stroke paints nothing under the default
        // composition. The trace inside the heart is therefore cut out below.
        drawEmblem(lp, centre, radius - 17.5, ink, Qt::transparent);
        const QPointF heartCentre = centre + QPointF(0, -(radius - 17.5) * 0.04);
        // The same offsets and scales as in drawEmblem (−0.04, 0.02, 0.78, 1.02, 0.05) put the
        // erased trace exactly over the drawn one. In Clear mode, each stroked pixel inside the
        // heart clip becomes fully transparent.
        lp.setCompositionMode(QPainter::CompositionMode_Clear);
        lp.setClipPath(heartPath(heartCentre, (radius - 17.5) * 0.78));
        lp.strokePath(pulsePath(heartCentre + QPointF(0, (radius - 17.5) * 0.02), (radius - 17.5) * 1.02),
                      pen(Qt::black, (radius - 17.5) * 0.05));
        lp.end();
        p.save();
        // The layer is already in pixels, so it is drawn one to one with the scale removed.
        p.resetTransform();
        p.drawImage(0, 0, layer);
        p.restore();
    }

    // Non-premultiplied ARGB32 lets each pixel's alpha be rewritten on its own. The scanlines
    // below are read directly as QRgb.
    QImage image = canvas.finish().convertToFormat(QImage::Format_ARGB32);
    // Fade: nowhere more opaque than one eighth, so the text under it stays black.
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Every pixel takes the ink colour, and its coverage is scaled by
            // watermarkMaximumAlpha / 255 with integer division. A fully opaque pixel gets exactly
            // the maximum; a pixel with alpha 128 gets about half of it.
            const int alpha = qAlpha(line[x]) * watermarkMaximumAlpha / 255;
            line[x] = qRgba(ink.red(), ink.green(), ink.blue(), alpha);
        }
    }
    return image;
}

StandardLayouts::Pictures encodedPictures()
{
    // Encodes into memory. A quality of −1 asks Qt for the format's default. A failed save ends
    // the program through qFatal, so callers never receive empty pictures.
    auto encode = [](const QImage &image, const char *format, int quality) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, format, quality))
            qFatal("could not encode a %s picture", format);
        return bytes;
    };
    StandardLayouts::Pictures pictures;
    // The two opaque pictures go to JPEG. The logo and watermark are drawn on transparent canvases
    // and go to PNG, which keeps their alpha.
    pictures.cardBackground = encode(cardBackground(), "JPEG", 92);
    pictures.certificateFrame = encode(certificateFrame(), "JPEG", 90);
    pictures.logo = encode(logo(), "PNG", -1);
    pictures.watermark = encode(watermark(), "PNG", -1);
    return pictures;
}

} // namespace LayoutArtwork
