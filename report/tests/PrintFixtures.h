#pragma once

// Helpers of the printing tests: trainee rows, pictures, templates built in code, and the real
// readers (poppler's pdftotext, zbar's zbarimg) that check what the engine wrote.

#include "ReportTemplate.h"
#include "TraineeTable.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

namespace PrintFixtures {

using Field = TraineeTable::Field;

inline QByteArray encode(const QImage &image, const char *format, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// A photo-like picture with a distinct colour, so each trainee's photo differs.
inline QByteArray photoJpeg(QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(230, 232, 236));
    QPainter painter(&image);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(size.width() * 0.3, size.height() * 0.15, size.width() * 0.4, size.height() * 0.35));
    painter.drawRect(QRectF(size.width() * 0.15, size.height() * 0.55, size.width() * 0.7, size.height() * 0.45));
    painter.end();
    return encode(image, "JPEG");
}

inline int addTrainee(TraineeTable &table, int number, bool ticked, const QString &name = {})
{
    return table.appendRow({{Field::SIRA, number},
                            {Field::SEC, ticked},
                            {Field::TC, QStringLiteral("1000000%1").arg(number, 4, 10, QLatin1Char('0'))},
                            {Field::ISIM, name.isEmpty() ? QStringLiteral("KURSİYER %1").arg(number) : name},
                            {Field::SERTIFIKANO, QStringLiteral("S-%1").arg(number)},
                            {Field::EGITIMBASTAR, QDate(2020, 11, 5)},
                            {Field::EGITIMBITTAR, QDate(2020, 11, 7)},
                            {Field::VERTARIH, QDate(2020, 11, 5)},
                            {Field::GECTARIH, QDate(2023, 11, 5)},
                            {Field::DOGRULAMAKODU, QStringLiteral("https://dogrula.example/%1").arg(number)}});
}

inline ReportObject text(const QString &name, QRectF box, const QString &content, double points = 7, bool bold = true)
{
    TextObject text;
    text.text = content;
    text.font.points = points;
    text.font.bold = bold;
    return {name, box, text};
}

inline ReportObject qr(const QString &name, QRectF box, const QString &expression)
{
    return {name, box, QrCodeObject {expression}};
}

// A card sheet: A4 portrait, margins 10/5, one band of 57.4 mm over the ticked trainees.
inline ReportTemplate cardTemplate(std::vector<ReportObject> objects)
{
    ReportTemplate report;
    ReportPage page;
    page.settings.margins = QMarginsF(10, 5, 10, 5);
    DataBand band;
    band.name = QStringLiteral("MasterData1");
    band.dataset = QStringLiteral("frxDBDataset1");
    band.height = 57.4;
    band.filter = QStringLiteral("<frxDBDataset1.\"SEC\">='True'");
    band.objects = std::move(objects);
    page.bands.push_back(band);
    report.pages.push_back(page);
    return report;
}

struct Word
{
    QString text;
    QRectF box; // millimetres
};

// Every word of every page as poppler finds it.
inline QList<QList<Word>> pdfWords(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("pdftotext failed on %s: %s", qPrintable(pdf), process.readAllStandardError().constData());
    QList<QList<Word>> pages;
    QXmlStreamReader xml(process.readAllStandardOutput());
    constexpr double mmPerPoint = 25.4 / 72.0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            pages.append(QList<Word>());
        } else if (xml.name() == QLatin1String("word")) {
            const auto a = xml.attributes();
            const double x0 = a.value(QLatin1String("xMin")).toDouble() * mmPerPoint;
            const double y0 = a.value(QLatin1String("yMin")).toDouble() * mmPerPoint;
            const double x1 = a.value(QLatin1String("xMax")).toDouble() * mmPerPoint;
            const double y1 = a.value(QLatin1String("yMax")).toDouble() * mmPerPoint;
            pages.last().append({xml.readElementText(), QRectF(QPointF(x0, y0), QPointF(x1, y1))});
        }
    }
    return pages;
}

// The words of WORDS whose centre lies in AREA (millimetres).
inline QList<Word> wordsIn(const QList<Word> &words, const QRectF &area)
{
    QList<Word> out;
    for (const Word &word : words) {
        if (area.contains(word.box.center()))
            out.append(word);
    }
    return out;
}

// The words a text object's BOX prints: a word belongs to the box its middle lies in, with a
// little slack across and hardly any down, so the lines of neighbouring objects stay apart.
inline QList<Word> wordsInBox(const QList<Word> &words, const QRectF &box)
{
    return wordsIn(words, box.adjusted(-0.8, -0.2, 0.8, 0.2));
}

// WORDS with their boxes, for failure messages.
inline QString describe(const QList<Word> &words)
{
    QStringList out;
    for (const Word &word : words)
        out.append(QStringLiteral("%1@(%2–%3, %4)")
                       .arg(word.text)
                       .arg(word.box.left(), 0, 'f', 2)
                       .arg(word.box.right(), 0, 'f', 2)
                       .arg(word.box.top(), 0, 'f', 2));
    return out.join(QLatin1Char(' '));
}

// Pixels of IMAGE (rendered at DPI) inside AREA (millimetres) that MATCH; their bounding box in
// millimetres, empty when none match.
template<typename Match> QRectF pixelBounds(const QImage &image, double dpi, const QRectF &area, Match match)
{
    const double pxPerMm = dpi / 25.4;
    const QRect pixels = QRectF(area.topLeft() * pxPerMm, area.bottomRight() * pxPerMm).toAlignedRect() & image.rect();
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            if (match(line[x])) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return {};
    return QRectF(left / pxPerMm, top / pxPerMm, (right - left + 1) / pxPerMm, (bottom - top + 1) / pxPerMm);
}

inline QStringList pageTexts(const QList<Word> &words)
{
    QStringList texts;
    for (const Word &word : words)
        texts.append(word.text);
    return texts;
}

// What zbar reads from IMAGE, as UTF-8 text of the code's bytes; one entry per symbol.
inline QStringList decodeQr(const QImage &image, const QString &scratchName)
{
    // The process id keeps apart the runs of one test on two platforms at the same time.
    const QString file =
        QDir::temp().filePath(QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(scratchName));
    image.save(file, "PNG");
    QProcess process;
    process.start(QStringLiteral("zbarimg"),
                  {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), file});
    process.waitForFinished(60000);
    QFile::remove(file);
    QByteArray out = process.readAllStandardOutput();
    if (out.endsWith('\n'))
        out.chop(1);
    return out.isEmpty() ? QStringList() : QStringList {QString::fromUtf8(out)};
}

inline QString grabPath(const QString &name)
{
    QDir().mkpath(QStringLiteral(ORVA_GRAB_DIR));
    return QStringLiteral(ORVA_GRAB_DIR "/") + name;
}

} // namespace PrintFixtures
