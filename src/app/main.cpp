#include "app/desktop_app.hpp"

int main()
{
    return tess::run_startup({
        [] { return tess::build_generated_context(tess::embedded_page_files()); },
        [](tess::GeneratedContext const& context) { return tess::run_desktop(context, {}); },
    });
}
