#pragma once

// What every harness shares: a quiet Qt environment, a scratch folder for parsers that read a
// file by its path, and ways to cut an input into parts.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace FuzzSupport {

// Qt's warnings about odd input (a font size, a broken picture) would be printed for every run
// and slow the fuzzer down; fatal messages still end the process.
inline void quietQt()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

// A Qt application for parsers that need fonts, image plug-ins or text codecs; offscreen, made
// once and kept for the whole run.
inline void startGuiApplication()
{
    static int argc = 1;
    static char name[] = "orva-fuzz";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    quietQt();
    static QGuiApplication *application = new QGuiApplication(argc, argv);
    (void)application;
}

inline void startCoreApplication()
{
    static int argc = 1;
    static char name[] = "orva-fuzz";
    static char *argv[] = {name, nullptr};
    quietQt();
    static QCoreApplication *application = new QCoreApplication(argc, argv);
    (void)application;
}

// A folder of this process's own, in memory where the system has /dev/shm, removed at exit.
inline QString scratchFolder()
{
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        auto made = std::make_unique<QTemporaryDir>(base + QStringLiteral("/orva-fuzz-XXXXXX"));
        if (!made->isValid())
            std::abort();
        return made;
    }();
    return folder->path();
}

// Writes BYTES to NAME in the scratch folder, replacing what a previous run left there.
inline QString writeScratch(const QString &name, const QByteArray &bytes)
{
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    return path;
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The input up to its first line break, and the rest after it.
inline std::pair<QByteArray, QByteArray> firstLine(const QByteArray &input)
{
    const qsizetype end = input.indexOf('\n');
    if (end < 0)
        return {input, QByteArray()};
    return {input.left(end), input.mid(end + 1)};
}

// Ends the run as a finding when a property every input must keep does not hold.
#define ORVA_FUZZ_CHECK(condition)                                                                                     \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #condition);                    \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

} // namespace FuzzSupport
