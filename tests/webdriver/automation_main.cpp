// The program as it ships, with two differences only a test build has: a
// WebDriver session may drive its window, and the gateway and the trend
// feeds may be loopback stand-ins.
//   tessellarium-automation [--settings FILE] [--trend-config FILE]

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>

#include "app/desktop_app.hpp"

namespace {

bool read_file(char const* path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return static_cast<bool>(file);
}

}

int main(int argc, char** argv)
{
    static tess::DesktopOptions options;
    options.automation = true;
    for (int index = 1; index + 1 < argc; index += 2) {
        std::string_view option = argv[index];
        std::string* text = option == "--settings" ? &options.settings_text
            : option == "--trend-config"           ? &options.trend_config_text
                                                   : nullptr;
        if (!text || !read_file(argv[index + 1], *text)) {
            std::fprintf(stderr, "cannot use %s %s\n", argv[index], argv[index + 1]);
            return 2;
        }
    }
    return tess::run_startup({
        [] { return tess::build_generated_context(tess::embedded_page_files()); },
        [](tess::GeneratedContext const& context) { return tess::run_desktop(context, std::move(options)); },
    });
}
