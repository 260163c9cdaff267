// The libcurl functions the SMTP transport calls, reached through one table
// so that the build decides whether libcurl is linked into the program or
// opened when the first message is sent.
#pragma once

#include <curl/curl.h>

namespace qv::mail {

struct CurlLibrary {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    // Variadic: calls through it bypass curl.h's option type check, so
    // every value passed is of the type its option documents.
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
};

// The table, every entry set, with curl_global_init done; nullptr when
// libcurl cannot be loaded or initialised. Safe from any thread.
const CurlLibrary* Curl();

}  // namespace qv::mail
