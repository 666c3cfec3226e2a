/*
 * Draws each digit separately from std::random_device, one of 16 values, so 32 digits span 128
 * bits.
 */
#include "base/random_token.hpp"

#include <random>

namespace tess {

std::string random_hex_token(std::size_t length)
{
    std::random_device device;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string token;
    for (std::size_t index = 0; index < length; ++index)
        token += "0123456789abcdef"[digit(device)];
    return token;
}

}
