#include "platform/memory_advice.hpp"

#include <cstdint>
#include <malloc.h>
#include <sys/mman.h>

namespace tess::platform {

void advise_huge_pages(void* data, std::size_t size)
{
    // The huge page size of x86-64; a range holding none is left alone.
    constexpr std::uintptr_t huge_page = 2 << 20;
    auto const start = (reinterpret_cast<std::uintptr_t>(data) + huge_page - 1) & ~(huge_page - 1);
    auto const end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(huge_page - 1);
    if (end > start)
        (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

void return_large_blocks_when_freed()
{
    // A fixed threshold also turns glibc's raising of it off.
    (void)::mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

}
