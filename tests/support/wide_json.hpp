#pragma once

#include <cstddef>
#include <string>

namespace tess::testing {

// "[{},{},…]" of `count` empty objects: a few bytes each, and a tree node
// each once parsed.
inline std::string empty_objects_array(std::size_t count)
{
    std::string text = "[";
    text.reserve(3 * count + 1);
    for (std::size_t n = 0; n < count; ++n)
        text += n == 0 ? "{}" : ",{}";
    return text + "]";
}

}
