// libcurl opened when the first message is sent. The library and the two
// dozen it brings (TLS, Kerberos, LDAP, SSH, HTTP/2...) were most of what
// the editor loaded at start-up beyond Qt, for a feature most runs never use.
#include <mutex>

#include "platform/shared_library.h"
#include "services/curl_library.h"

namespace qv::mail {

const CurlLibrary* Curl() {
    static std::once_flag once;
    static const CurlLibrary* ready = nullptr;
    std::call_once(once, [] {
        // Never closed, not even at exit: curl_global_cleanup is never
        // called, as libcurl asks of programs that may still have threads,
        // and a send still running must not find its code unmapped.
        static const platform::SharedLibrary* const library =
            platform::SharedLibrary::Open("libcurl.so.4").release();
        if (!library) return;
        static CurlLibrary table;
        bool all = true;
        const auto take = [&](auto& slot, const char* name) { all = library->Bind(slot, name) && all; };
        take(table.global_init, "curl_global_init");
        take(table.easy_init, "curl_easy_init");
        take(table.easy_setopt, "curl_easy_setopt");
        take(table.easy_cleanup, "curl_easy_cleanup");
        take(table.easy_strerror, "curl_easy_strerror");
        take(table.slist_append, "curl_slist_append");
        take(table.slist_free_all, "curl_slist_free_all");
        take(table.multi_init, "curl_multi_init");
        take(table.multi_cleanup, "curl_multi_cleanup");
        take(table.multi_add_handle, "curl_multi_add_handle");
        take(table.multi_remove_handle, "curl_multi_remove_handle");
        take(table.multi_perform, "curl_multi_perform");
        take(table.multi_poll, "curl_multi_poll");
        take(table.multi_info_read, "curl_multi_info_read");
        if (all && table.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) ready = &table;
    });
    return ready;
}

}  // namespace qv::mail
