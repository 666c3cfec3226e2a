// The desktop shell around a test page: the same window, schemes, bridge and
// media route as the program, with a recording opener and two test-only
// commands through which the page reports what it saw.

#include <fstream>

#include "app/desktop_app.hpp"
#include "base/try.hpp"
#include "shell/app_paths.hpp"

namespace {

tess::CommandReply smoke_data_dir(tess::CommandArgs const&, tess::CommandContext const& context)
{
    auto dir = TRY(tess::app_data_dir(context));
    return dir.string();
}

tess::CommandReply smoke_report(tess::CommandArgs const& args, tess::CommandContext const& context)
{
    auto dir = TRY(tess::app_data_dir(context));
    auto stage = TRY(args.required_text("stage"));
    auto results = TRY(args.required_text("results"));
    auto const* recorder = dynamic_cast<tess::platform::RecordingOpener const*>(&context.opener);
    nlohmann::json report { { "results", nlohmann::json::parse(results, nullptr, false) },
        { "opened", recorder ? recorder->opened() : std::vector<std::string> {} } };
    std::ofstream(dir / ("smoke-" + stage + ".json")) << report.dump(2);
    return true;
}

}

int main()
{
    static tess::platform::RecordingOpener opener;
    return tess::run_startup({
        [] { return tess::build_generated_context(tess::embedded_page_files()); },
        [](tess::GeneratedContext const& context) {
            auto commands = tess::all_commands();
            commands.push_back({ "smoke_data_dir", tess::RunOn::main_thread, smoke_data_dir });
            commands.push_back({ "smoke_report", tess::RunOn::main_thread, smoke_report });
            return tess::run_desktop(context, { std::move(commands), &opener });
        },
    });
}
