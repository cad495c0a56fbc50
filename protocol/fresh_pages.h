#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// Asks the system to populate pages in one call rather than fault them in
// one by one (the cost: docs/receiving.md); what the memory holds does not
// change, and where the system cannot (not Linux, before 5.14) nothing happens.

// The pages of [begin, begin + bytes): memory the program owns and may
// write, such as room a container has made and not used yet.
void populatePages(void* begin, std::size_t bytes);

// The pages the heap has grown by since the last call, so that what is
// allocated next from them does not fault page by page. Called on the
// thread that allocates most (the heap's main part grows for it).
class HeapGrowth {
public:
    // Has the heap keep `ahead` bytes beyond what is allocated whenever it
    // grows (one setting for the whole program), so that the next
    // allocations land on pages populated here.
    explicit HeapGrowth(std::size_t ahead);
    void populate();

private:
    std::uintptr_t known_ = 0;  // the heap's end at the last call
};

} // namespace korvane
