#pragma once

#include <cstddef>

namespace tess::platform {

// Asks for the whole huge pages inside [data, data + size) to be backed by
// huge pages when first touched: a buffer of megabytes written once is then
// faulted in a few times instead of once per small page. Only a hint; it
// changes nothing that the buffer holds.
void advise_huge_pages(void* data, std::size_t size);

}
