/*
 * Builds a printer calibration sheet as a PreparedPage of line and text items, all measured in
 * millimetres from the sheet's top-left corner. build draws millimetre rulers inward from every
 * edge, then a crosshair with a position label at each point crosshairs returns, then a title, the
 * printer and offset the sheet was printed with, and measuring instructions. The unnamed helpers
 * format numbers in the Turkish locale and wrap the setup of line and text items.
 */
#include "CalibrationPage.h"

#include <QLocale>

#include <cmath>

namespace CalibrationPage {

namespace {

// The four corner crosshairs sit this far in from both edges; on a 210 x 297 sheet they land at 20
// and 190 across, 20 and 277 down.
constexpr double crosshairInset = 20.0; // from the edges, millimetres
// Each arm reaches this far on either side of the centre, so a cross spans 16 mm.
constexpr double crosshairArm = 8.0;
constexpr double fine = 0.1; // line width, millimetres

QString number(double value)
{
    // Static, so the locale is built once and reused on every call.
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    return turkish.toString(value, 'f', value == std::floor(value) ? 0 : 1);
}

// An offset, on its 0.1 mm step: "+1,5", "0,0", "-0,3".
QString signedNumber(double value)
{
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    // Only positive values get an explicit plus; zero and negatives use the locale's own
    // formatting.
    return (value > 0 ? QStringLiteral("+") : QString()) + turkish.toString(value, 'f', 1);
}

// Makes a word-wrapped text item with no insets, splitting the text at each newline into its own
// paragraph; each paragraph holds one run covering the whole line, so one size, weight and
// alignment apply throughout.
TextItem label(const QString &name, QRectF box, const QString &text, double points, TextAlignment alignment,
               bool bold = false)
{
    TextItem item;
    item.objectName = name;
    item.box = box;
    item.insets = {0.0, 0.0, 0.0};
    item.wordWrap = true;
    FontStyle font;
    font.points = points;
    font.bold = bold;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        TextParagraph paragraph;
        paragraph.text = line;
        paragraph.alignment = alignment;
        paragraph.runs.append({0, int(line.size()), font});
        item.paragraphs.append(paragraph);
    }
    return item;
}

// Every line, crosshair arms included, carries the object name "ruler".
LineItem line(QPointF from, QPointF to, double width = fine)
{
    return {QStringLiteral("ruler"), QLineF(from, to), width, {}};
}

// Tick length by position: longer every 5 and every 10 millimetres.
double tick(int mm)
{
    // For example 30 gives 6 mm, 15 gives 4 mm and 7 gives 2.5 mm.
    return mm % 10 == 0 ? 6.0 : mm % 5 == 0 ? 4.0 : 2.5;
}

} // namespace

// Five points in this order: top-left, top-right, sheet centre, bottom-left, bottom-right; on a
// 210 x 297 sheet the centre is (105, 148.5).
QList<QPointF> crosshairs(QSizeF size)
{
    const double right = size.width() - crosshairInset;
    const double bottom = size.height() - crosshairInset;
    return {QPointF(crosshairInset, crosshairInset), QPointF(right, crosshairInset),
            QPointF(size.width() / 2, size.height() / 2), QPointF(crosshairInset, bottom), QPointF(right, bottom)};
}

PreparedPage build(QSizeF size, const QString &printer, QPointF offset)
{
    PreparedPage page;
    page.size = size;
    auto &items = page.items;
    const double w = size.width();
    const double h = size.height();

    // Rulers: ticks from each edge inwards, every millimetre; numbers every 10 mm give the
    // distance from the left (top) edge, on all four sides.
    for (int x = 1; x < int(w); ++x) {
        items.push_back(line(QPointF(x, 0), QPointF(x, tick(x))));
        items.push_back(line(QPointF(x, h), QPointF(x, h - tick(x))));
        if (x % 10 == 0 && x >= 10 && x <= w - 10) {
            items.push_back(
                label(QStringLiteral("rulerTop"), QRectF(x - 5, 6.5, 10, 3), number(x), 6, TextAlignment::Centre));
            items.push_back(label(QStringLiteral("rulerBottom"), QRectF(x - 5, h - 9.3, 10, 3), number(x), 6,
                                  TextAlignment::Centre));
        }
    }
    // Side numbers start 6.8 mm in from the edge, clear of the 6 mm tick; the right ones are
    // right-aligned in a box ending 6.8 mm from the right edge, and each box starts 1.3 mm above
    // its tick so the text straddles it.
    for (int y = 1; y < int(h); ++y) {
        items.push_back(line(QPointF(0, y), QPointF(tick(y), y)));
        items.push_back(line(QPointF(w, y), QPointF(w - tick(y), y)));
        if (y % 10 == 0 && y >= 10 && y <= h - 10) {
            items.push_back(
                label(QStringLiteral("rulerLeft"), QRectF(6.8, y - 1.3, 10, 3), number(y), 6, TextAlignment::Left));
            items.push_back(label(QStringLiteral("rulerRight"), QRectF(w - 16.8, y - 1.3, 10, 3), number(y), 6,
                                  TextAlignment::Right));
        }
    }

    for (const QPointF &centre : crosshairs(size)) {
        items.push_back(line(centre - QPointF(crosshairArm, 0), centre + QPointF(crosshairArm, 0)));
        items.push_back(line(centre - QPointF(0, crosshairArm), centre + QPointF(0, crosshairArm)));
        // A short bar each side marks the centre even where the arms print faintly.
        items.push_back(line(centre - QPointF(1, 1), centre + QPointF(1, 1), fine));
        items.push_back(line(centre - QPointF(1, -1), centre + QPointF(1, -1), fine));
        // The centre crosshair, at exactly w/2, counts as left half, so its label goes to its
        // right like the left corners' labels; right-hand crosshairs get a right-aligned box
        // ending 2 mm left of their centre, keeping every label on the sheet.
        const bool leftHalf = centre.x() < w / 2 + 1;
        const QRectF box = leftHalf ? QRectF(centre.x() + 2, centre.y() + 1.5, 40, 7)
                                    : QRectF(centre.x() - 42, centre.y() + 1.5, 40, 7);
        items.push_back(
            label(QStringLiteral("crosshair"), box,
                  QStringLiteral("sol kenardan %1 mm\nüst kenardan %2 mm").arg(number(centre.x()), number(centre.y())),
                  6, leftHalf ? TextAlignment::Left : TextAlignment::Right));
    }

    // The text column leaves 30 mm on either side, clear of the rulers and their numbers.
    const double textLeft = 30.0;
    const double textWidth = w - 60.0;
    items.push_back(label(QStringLiteral("title"), QRectF(textLeft, 40, textWidth, 8),
                          QStringLiteral("Yazıcı Kalibrasyon Sayfası"), 14, TextAlignment::Centre, true));
    // An empty printer name shows a placeholder, and the offsets go through signedNumber so the
    // sheet records the exact shift it was printed with.
    items.push_back(label(QStringLiteral("settings"), QRectF(textLeft, 50, textWidth, 12),
                          QStringLiteral("Yazıcı: %1\nBu sayfa yatay %2 mm, dikey %3 mm kaydırılarak basıldı.")
                              .arg(printer.isEmpty() ? QStringLiteral("(seçilmedi)") : printer,
                                   signedNumber(offset.x()), signedNumber(offset.y())),
                          9, TextAlignment::Centre));
    // Starts 22 mm below the sheet's centre, below the centre crosshair, whose arm ends 8 mm down
    // and whose label ends 8.5 mm down.
    items.push_back(label(
        QStringLiteral("instructions"), QRectF(textLeft, h / 2 + 22, textWidth, 60),
        QStringLiteral("Bir cetvelle her artının merkezinin kâğıdın sol ve üst kenarına uzaklığını ölçün; kenarlardaki "
                       "cetveller de aynı uzaklıkları gösterir.\n"
                       "Ölçtüğünüzden yazılı olanı çıkarın: artı 21,5 mm'de ise ve 20 mm yazıyorsa baskı 1,5 mm sağa "
                       "(ya da aşağı) kaymıştır.\n"
                       "Önizlemedeki Yazıcı Ayarları'nda bu yazıcının kaydırmasını o kadar ters yöne düzeltin: "
                       "sağa 1,5 mm kayan baskı için yatay kaydırmayı 1,5 mm azaltın. Eksi değer sola ve yukarı, artı "
                       "değer sağa ve aşağı kaydırır.\n"
                       "Kaydırma yalnızca yazıcıya gönderilen sayfalara uygulanır; önizleme ve PDF değişmez."),
        9, TextAlignment::Left));
    return page;
}

} // namespace CalibrationPage
