#include "fresh_pages.h"

#include "address_bridge.h"

#if defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace korvane {

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)

namespace {

std::uintptr_t pageSize()
{
    static const auto size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

void populatePages(void* begin, std::size_t bytes)
{
    // Whole pages only: the first and last may be shared with other data,
    // which is in use and so already there.
    const std::uintptr_t page = pageSize();
    const auto start = (addressOf(begin) + page - 1) & ~(page - 1);
    const auto end = (addressOf(begin) + bytes) & ~(page - 1);
    if (end > start)
        ::madvise(pointerAt(start), end - start, MADV_POPULATE_WRITE);
}

HeapGrowth::HeapGrowth(std::size_t ahead)
{
#if defined(__GLIBC__)
    ::mallopt(M_TOP_PAD, int(ahead));
#else
    (void)ahead;
#endif
    // Known from the start, the growth before the first call is populated
    // by it too. Learnt only then, the room the heap grew by in the first
    // batch of a read (where the next batches allocate) was left
    // to fault page by page.
    const auto end = addressOf(::sbrk(0));
    if (end != std::uintptr_t(-1))
        known_ = end;
}

void HeapGrowth::populate()
{
    const auto end = addressOf(::sbrk(0));
    if (end == std::uintptr_t(-1))
        return;
    // Shrinking is the system's own business.
    if (known_ != 0 && end > known_)
        populatePages(pointerAt(known_), end - known_);
    known_ = end;
}

#else

void populatePages(void*, std::size_t) {}

HeapGrowth::HeapGrowth(std::size_t) {}

void HeapGrowth::populate() {}

#endif

} // namespace korvane
