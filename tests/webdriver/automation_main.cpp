// The program as it ships, with two differences only a test build has: a
// WebDriver session may drive its window, and the gateway, the trend feeds
// and the release feed may be loopback stand-ins.
//   tessellarium-automation [--settings FILE] [--trend-config FILE]
//       [--updater-settings FILE] [--feed-certificate FILE]
// The updater settings have the build's format ({"endpoints", "pubkey"});
// the feed's certificate (PEM) is what the updater and the web view trust
// of a loopback https feed.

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

bool read_option(tess::DesktopOptions& options, std::string_view option, char const* value)
{
    if (option == "--settings")
        return read_file(value, options.settings_text);
    if (option == "--trend-config")
        return read_file(value, options.trend_config_text);
    if (option == "--updater-settings") {
        std::string text;
        if (!read_file(value, text))
            return false;
        auto settings = tess::read_updater_settings(text);
        if (!settings) {
            std::fprintf(stderr, "%s\n", settings.error().c_str());
            return false;
        }
        options.updater = std::move(*settings);
        return true;
    }
    if (option == "--feed-certificate") {
        options.feed_certificate = value;
        return std::ifstream(value).good();
    }
    return false;
}

}

int main(int argc, char** argv)
{
    static tess::DesktopOptions options;
    options.automation = true;
    for (int index = 1; index + 1 < argc; index += 2) {
        if (!read_option(options, argv[index], argv[index + 1])) {
            std::fprintf(stderr, "cannot use %s %s\n", argv[index], argv[index + 1]);
            return 2;
        }
    }
    return tess::run_startup({
        [] { return tess::build_generated_context(tess::embedded_page_files()); },
        [](tess::GeneratedContext const& context) { return tess::run_desktop(context, std::move(options)); },
    });
}
