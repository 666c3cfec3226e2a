#pragma once

// Functions of a shared library that the program is not linked with, found
// at their first call. A library linked with the program is mapped,
// relocated and searched for symbols in every process, also in the many
// that never call it.

#include <dlfcn.h>

namespace tess {

// Loaded locally: the library's own dependencies stay out of the program's
// symbol look-ups. Null when the library is missing.
inline void* load_on_demand(char const* library_name)
{
    return ::dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
}

// The library's own function behind a declaration of its header; null when
// the library or the function is missing.
template <typename Function>
Function* on_demand_function(void* library, Function*, char const* name)
{
    return library ? reinterpret_cast<Function*>(::dlsym(library, name)) : nullptr;
}

}
