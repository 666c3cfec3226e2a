/*
 * Tests a stat result for a regular file with a link count of exactly one.
 */
#include "base/file_kind.hpp"

namespace tess {

bool is_regular_file_with_one_name(struct stat const& info)
{
    return S_ISREG(info.st_mode) && info.st_nlink == 1;
}

}
