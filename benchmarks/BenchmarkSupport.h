#pragma once

// What every benchmark program shares: its main, and reading the process's peak memory.

#include <QByteArray>
#include <QFile>
#include <QList>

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
