#include "Fonts.h"
#include "OrvaApp.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// The inked pixels of LETTER drawn in FONT: their bounding box, and which rows hold ink.
struct Ink
{
    QRect box;
    QList<bool> rows;
};

Ink inkOf(const QString &letter, const QFont &font)
{
    QImage image(120, 120, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(30, 80), letter);
    }
    Ink ink;
    ink.rows.fill(false, image.height());
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] < 128) {
                ink.box |= QRect(x, y, 1, 1);
                ink.rows[y] = true;
            }
        }
    }
    return ink;
}

} // namespace

class TestFonts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Fonts::registerWindowFonts();
        QCOMPARE(QFontInfo(Fonts::designFont(QStringLiteral("Tahoma"), 8)).family(), QStringLiteral("Tahoma"));
    }

    // Turkish captions ("İLK YARDIM", "EĞİTİM TÜRÜ") need a capital dotted I that is the
    // capital I with a dot over it, at the sizes the windows use.
    void capitalDottedIIsTheCapitalIWithADot_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("bold");
        QTest::newRow("8 pt") << 8 << false;
        QTest::newRow("8 pt bold") << 8 << true;
        QTest::newRow("10 pt bold") << 10 << true;
        QTest::newRow("12 pt") << 12 << false;
    }
    void capitalDottedIIsTheCapitalIWithADot()
    {
        QFETCH(int, points);
        QFETCH(bool, bold);
        const QFont font = Fonts::designFont(QStringLiteral("Tahoma"), points, bold);
        const Ink plain = inkOf(QStringLiteral("I"), font);
        const Ink dotted = inkOf(QStringLiteral("İ"), font);
        QVERIFY(!plain.box.isEmpty());

        // Same stem and serifs, same width on the line.
        QVERIFY2(qAbs(dotted.box.left() - plain.box.left()) <= 1 && qAbs(dotted.box.right() - plain.box.right()) <= 1,
                 qPrintable(QStringLiteral("I spans %1..%2, İ spans %3..%4")
                                .arg(plain.box.left()).arg(plain.box.right())
                                .arg(dotted.box.left()).arg(dotted.box.right())));
        QCOMPARE(dotted.box.bottom(), plain.box.bottom());
        QCOMPARE(QFontMetrics(font).horizontalAdvance(QStringLiteral("İ")),
                 QFontMetrics(font).horizontalAdvance(QStringLiteral("I")));

        // A dot over it, as high as the font's other dotted capital has its dot; apart from
        // the stem where the weight leaves room (emboldening closes a one-pixel gap).
        QVERIFY(qAbs(dotted.box.top() - inkOf(QStringLiteral("Ė"), font).box.top()) <= 1);
        QVERIFY(dotted.box.top() < plain.box.top() - 1);
        if (!bold) {
            bool gap = false;
            for (int y = dotted.box.top(); y < plain.box.top(); ++y)
                gap = gap || !dotted.rows[y];
            QVERIFY2(gap, "the dot touches the I");
        }
    }

    // A label sized to its text must hold the accents of capitals: the line's ascent reaches
    // above them, as on Windows. Emboldening grows the outline by a pixel, which may touch the
    // label's top edge but leaves the accent whole.
    void ascentHoldsAccentedCapitals_data() { capitalDottedIIsTheCapitalIWithADot_data(); }
    void ascentHoldsAccentedCapitals()
    {
        QFETCH(int, points);
        QFETCH(bool, bold);
        const QFontMetrics metrics(Fonts::designFont(QStringLiteral("Tahoma"), points, bold));
        const QRect accents = metrics.tightBoundingRect(QStringLiteral("İÖĞÜŞÇ"));
        QVERIFY2(-accents.top() <= metrics.ascent() + (bold ? 1 : 0),
                 qPrintable(QStringLiteral("accents reach %1 px above the line, the ascent is %2 px")
                                .arg(-accents.top()).arg(metrics.ascent())));
    }
};

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
