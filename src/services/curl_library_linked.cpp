// libcurl linked into the program, where it is a static library of the
// build's own (the Windows build) and costs nothing to load.
#include <mutex>

#include "services/curl_library.h"

namespace qv::mail {

const CurlLibrary* Curl() {
    static std::once_flag once;
    static const CurlLibrary* ready = nullptr;
    std::call_once(once, [] {
        static const CurlLibrary table{
            &curl_global_init,   &curl_easy_init,        &curl_easy_setopt,         &curl_easy_cleanup,
            &curl_easy_strerror, &curl_slist_append,     &curl_slist_free_all,      &curl_multi_init,
            &curl_multi_cleanup, &curl_multi_add_handle, &curl_multi_remove_handle, &curl_multi_perform,
            &curl_multi_poll,    &curl_multi_info_read,
        };
        if (table.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) ready = &table;
    });
    return ready;
}

}  // namespace qv::mail
