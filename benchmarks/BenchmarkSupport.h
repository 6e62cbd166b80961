#pragma once

// What every benchmark program shares: its main, and reading the process's peak memory.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <malloc.h>

// Resets the process's peak memory to what it uses now, so that what a benchmark measures
// leaves out what came before (a fixture writer that kept a whole workbook in memory).
inline void resetPeakMemory()
{
    malloc_trim(0); // hand what was freed back to the system first
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The process's peak memory since it started or since the last reset, in MB.
inline double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

inline QByteArray jpeg(const QImage &image, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

// A photo as the crop dialog stores it: 300 × 380 px, different for every trainee.
inline QByteArray traineePhoto(int index)
{
    QImage image(300, 380, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 37) % 360, 40, 235));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv((index * 53) % 360, 160, 120));
    painter.drawEllipse(QRect(90, 50 + index % 20, 120, 140));
    painter.drawRoundedRect(QRect(40, 210, 220, 200), 70, 70);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, 300, 40), Qt::AlignCenter, QString::number(index));
    painter.end();
    return jpeg(image);
}

// Runs the registered benchmarks inside an APPLICATION (QGuiApplication or QApplication), on
// the offscreen platform unless another is asked for.
template<typename Application> int runBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
