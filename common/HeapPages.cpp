#include "HeapPages.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

void preferHugeHeapPages()
{
    // Address space kept at the heap's top: the heap grows into it without another growth, so
    // the one mark covers every import up to that size.
    constexpr std::size_t reserve = std::size_t(1) << 30;
    constexpr std::size_t hugePage = std::size_t(2) << 20;
    const auto top = [] { return reinterpret_cast<std::uintptr_t>(sbrk(0)); };
    const std::uintptr_t before = top();
    if (before == std::uintptr_t(-1) || !mallopt(M_TOP_PAD, int(reserve)))
        return;
    // Blocks below the mapping threshold come from the heap's top; a few of them pass its end
    // and make it grow, by the reserve.
    std::vector<void *> blocks;
    for (int i = 0; i < 64 && top() == before; ++i)
        blocks.push_back(std::malloc(64 * 1024));
    for (void *block : blocks)
        std::free(block);
    const std::uintptr_t after = top();
    if (after <= before + hugePage) {
        // No room for the reserve (a small machine, strict overcommit): the usual padding again.
        mallopt(M_TOP_PAD, 128 * 1024);
        return;
    }
    const std::uintptr_t start = (before + hugePage - 1) & ~(hugePage - 1);
    madvise(reinterpret_cast<void *>(start), std::size_t(after - start), MADV_HUGEPAGE);
}
