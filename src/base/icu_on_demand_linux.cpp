// The ICU functions the URL check calls, each loading ICU at its first call:
// only the commands that check a URL's host need them, and ICU's libraries
// cost every process their start-up work, so the program is not linked with
// them.
// A process without the library sees a failure status, never a crash.

#include <unicode/uidna.h>

#include "base/on_demand_library.hpp"

// ICU's functions carry its version in their names (the header renames
// them); the look-up needs the renamed name as text.
#define TESS_ICU_NAME(function) TESS_ICU_TEXT(function)
#define TESS_ICU_TEXT(function) #function

namespace {

void* libicuuc()
{
    static void* const handle = tess::load_on_demand("libicuuc.so." U_ICU_VERSION_SHORT);
    return handle;
}

}

extern "C" {

UIDNA* uidna_openUTS46(uint32_t options, UErrorCode* status)
{
    static auto* const function = tess::on_demand_function(libicuuc(), uidna_openUTS46, TESS_ICU_NAME(uidna_openUTS46));
    if (function)
        return function(options, status);
    *status = U_MISSING_RESOURCE_ERROR;
    return nullptr;
}

int32_t uidna_nameToASCII_UTF8(UIDNA const* idna, char const* name, int32_t length, char* destination,
    int32_t capacity, UIDNAInfo* info, UErrorCode* status)
{
    static auto* const function
        = tess::on_demand_function(libicuuc(), uidna_nameToASCII_UTF8, TESS_ICU_NAME(uidna_nameToASCII_UTF8));
    if (function)
        return function(idna, name, length, destination, capacity, info, status);
    *status = U_MISSING_RESOURCE_ERROR;
    return 0;
}

}
