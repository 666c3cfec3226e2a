#pragma once

#include <cstddef>
#include <string>

namespace tess {

// `length` lower-case hexadecimal digits from the system's random source.
std::string random_hex_token(std::size_t length);

}
