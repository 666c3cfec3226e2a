/*
 * Picks a model name by taking the override under the given kind, trimmed, and falling back when
 * overrides is no object or the entry is absent, blank or not text.
 */
#include "generation/model_choice.hpp"

#include "base/text.hpp"

namespace tess {

std::string model_override(nlohmann::json const& overrides, std::string_view kind, std::string_view fallback)
{
    if (overrides.is_object()) {
        auto found = overrides.find(kind);
        if (found != overrides.end() && found->is_string()) {
            auto model = trim_white_space(found->get_ref<std::string const&>());
            if (!model.empty())
                return std::string(model);
        }
    }
    return std::string(fallback);
}

}
