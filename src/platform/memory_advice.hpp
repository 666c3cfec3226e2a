#pragma once

#include <cstddef>

namespace tess::platform {

// Asks for the whole huge pages inside [data, data + size) to be backed by
// huge pages when first touched: a buffer of megabytes written once is then
// faulted in a few times instead of once per small page. Only a hint; it
// changes nothing that the buffer holds.
void advise_huge_pages(void* data, std::size_t size);

// Has every block of 1 MiB or more mapped on its own, so that freeing it
// returns it to the system. glibc otherwise raises its mapping threshold to
// the largest block freed, after which each worker thread's arena keeps the
// answer-sized blocks it held: a trends refresh of 61 answers of 8 MiB
// ended at 950 MiB that way, eight answers at a time. Called first thing in
// main.
void return_large_blocks_when_freed();

}
