/*
 * Sets the memory advice first, then gives run_startup two steps: build the context, run the
 * desktop on it.
 */
#include "app/desktop_app.hpp"
#include "platform/memory_advice.hpp"

int main()
{
    tess::platform::return_large_blocks_when_freed();
    return tess::run_startup({
        [] { return tess::build_generated_context(tess::embedded_page_files()); },
        [](tess::GeneratedContext const& context) { return tess::run_desktop(context, {}); },
    });
}
