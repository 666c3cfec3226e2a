#pragma once

#include <string>
#include <string_view>

namespace tess {

// The image extension of a thumbnail URL's last path segment when it is
// "jpg", "jpeg", "png", "gif" or "webp" (lower-cased), else "jpg".
std::string thumbnail_extension_from_url(std::string_view url);

}
