// The libcurl functions the program calls, each loading libcurl at its first
// call. Loaded with the program, libcurl and the libraries it needs (two TLS
// stacks, Kerberos, LDAP, SSH, …) are most of a process's start-up work, and
// most commands make no request; so the program is not linked with libcurl.
// A process without the library sees the failure values below, never a crash.

// The type-checking macros would rename the definitions below.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <cstdarg>

#include "base/on_demand_library.hpp"

namespace {

void* libcurl()
{
    static void* const handle = tess::load_on_demand("libcurl.so.4");
    return handle;
}

}

extern "C" {

CURLcode curl_global_init(long flags)
{
    static auto* const function = tess::on_demand_function(libcurl(), curl_global_init, "curl_global_init");
    return function ? function(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init()
{
    static auto* const function = tess::on_demand_function(libcurl(), curl_easy_init, "curl_easy_init");
    return function ? function() : nullptr;
}

// The one argument after the option has the type the option's number range
// stands for, as libcurl itself reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...)
{
    static auto* const function = tess::on_demand_function(libcurl(), curl_easy_setopt, "curl_easy_setopt");
    if (!function)
        return CURLE_FAILED_INIT;
    std::va_list arguments;
    va_start(arguments, option);
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        code = function(handle, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        code = function(handle, option, va_arg(arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        code = function(handle, option, va_arg(arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        code = function(handle, option, va_arg(arguments, curl_off_t));
    else
        code = function(handle, option, va_arg(arguments, void*));
    va_end(arguments);
    return code;
}

// Every kind of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...)
{
    static auto* const function = tess::on_demand_function(libcurl(), curl_easy_getinfo, "curl_easy_getinfo");
    if (!function)
        return CURLE_FAILED_INIT;
    std::va_list arguments;
    va_start(arguments, info);
    CURLcode const code = function(handle, info, va_arg(arguments, void*));
    va_end(arguments);
    return code;
}

CURLcode curl_easy_perform(CURL* handle)
{
    static auto* const function = tess::on_demand_function(libcurl(), curl_easy_perform, "curl_easy_perform");
    return function ? function(handle) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL* handle)
{
    static auto* const function = tess::on_demand_function(libcurl(), curl_easy_cleanup, "curl_easy_cleanup");
    if (function)
        function(handle);
}

char const* curl_easy_strerror(CURLcode code)
{
    static auto* const function = tess::on_demand_function(libcurl(), curl_easy_strerror, "curl_easy_strerror");
    return function ? function(code) : "libcurl cannot be loaded";
}

curl_slist* curl_slist_append(curl_slist* list, char const* text)
{
    static auto* const function = tess::on_demand_function(libcurl(), curl_slist_append, "curl_slist_append");
    return function ? function(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list)
{
    static auto* const function = tess::on_demand_function(libcurl(), curl_slist_free_all, "curl_slist_free_all");
    if (function)
        function(list);
}

CURLU* curl_url()
{
    static auto* const function = tess::on_demand_function(libcurl(), curl_url, "curl_url");
    return function ? function() : nullptr;
}

void curl_url_cleanup(CURLU* url)
{
    static auto* const function = tess::on_demand_function(libcurl(), curl_url_cleanup, "curl_url_cleanup");
    if (function)
        function(url);
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** text, unsigned int flags)
{
    static auto* const function = tess::on_demand_function(libcurl(), curl_url_get, "curl_url_get");
    return function ? function(url, part, text, flags) : CURLUE_BAD_HANDLE;
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, char const* text, unsigned int flags)
{
    static auto* const function = tess::on_demand_function(libcurl(), curl_url_set, "curl_url_set");
    return function ? function(url, part, text, flags) : CURLUE_BAD_HANDLE;
}

void curl_free(void* pointer)
{
    static auto* const function = tess::on_demand_function(libcurl(), curl_free, "curl_free");
    if (function)
        function(pointer);
}

}
