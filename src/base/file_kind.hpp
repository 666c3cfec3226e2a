#pragma once

#include <sys/stat.h>

namespace tess {

// The only kind of file the page may show, open, merge or
// publish from the cache roots. A file with a second name (a hard link) may
// be a file from elsewhere that was merely given a name inside them, so it
// is refused whichever of its names is used (see decisions.md: cache-roots-only).
bool is_regular_file_with_one_name(struct stat const&);

}
