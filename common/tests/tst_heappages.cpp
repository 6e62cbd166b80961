#include "HeapPages.h"

#include <QFile>
#include <QTest>

#include <cstdint>
#include <cstdlib>
#include <memory>

// AddressSanitizer brings its own allocator: there is no glibc heap to mark.
#if defined(__SANITIZE_ADDRESS__)
#define ORVA_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVA_OWN_ALLOCATOR 1
#endif
#endif

namespace {

// The VmFlags line of the mapping in /proc/self/smaps that holds ADDRESS; empty when none does.
QByteArray flagsOfMappingAt(std::uintptr_t address)
{
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    bool inside = false;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        if (dash > 0 && space > dash && line[space - 1] != ':') { // "from-to perms ...", not "Key: value"
            bool ok = false;
            const std::uintptr_t from = line.first(dash).toULongLong(&ok, 16);
            const std::uintptr_t to = line.sliced(dash + 1, space - dash - 1).toULongLong(nullptr, 16);
            inside = ok && from <= address && address < to;
        } else if (inside && line.startsWith("VmFlags:")) {
            return line;
        }
    }
    return {};
}

} // namespace

class TestHeapPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows of an import, allocated after the call, land in memory marked for huge pages,
    // where the system grants them on request.
    void laterAllocationsAreInHugePages()
    {
        QFile mode(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
        if (!mode.open(QIODevice::ReadOnly) || mode.readAll().contains("[never]"))
            QSKIP("this system has no transparent huge pages");
#ifdef ORVA_OWN_ALLOCATOR
        QSKIP("the sanitizer's allocator replaces the heap");
#endif
        preferHugeHeapPages();
        // Small blocks, as strings and rows are, well past the first huge page.
        std::unique_ptr<char[]> blocks[2000];
        for (auto &block : blocks)
            block = std::make_unique<char[]>(4000);
        const auto last = reinterpret_cast<std::uintptr_t>(blocks[1999].get());
        const QByteArray flags = flagsOfMappingAt(last);
        QVERIFY2(flags.contains(" hg"), flags.constData());
    }
};

QTEST_GUILESS_MAIN(TestHeapPages)
#include "tst_heappages.moc"
