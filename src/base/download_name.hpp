#pragma once

#include <string>
#include <string_view>

namespace tess {

// The name a saved image goes under: the page's name with the extension of
// the image's real type (its MIME type), so a PNG the page called
// "frame.jpg" is saved as "frame.png". A name already matching its type, and
// any content that is not an image of a known type, keep the page's name.
std::string name_for_type(std::string_view name, std::string_view mime_type);

}
