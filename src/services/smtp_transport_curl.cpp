// The SMTP transport on libcurl.
#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "services/email_agent.h"

namespace qv::mail {

namespace {

struct Upload {
    const std::string* bytes;
    std::size_t offset = 0;
};

std::size_t ReadUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const std::size_t n = std::min(size * count, upload->bytes->size() - upload->offset);
    upload->bytes->copy(buffer, n, upload->offset);
    upload->offset += n;
    return n;
}

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool InitialiseCurl() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

std::string UrlHost(const std::string& host) {
    // An IPv6 literal needs its brackets in a URL.
    if (host.find(':') != std::string::npos && host.front() != '[') return "[" + host + "]";
    return host;
}

}  // namespace

bool CanSendOverSmtp() { return true; }

bool SendOverSmtp(const TQvSmtpClient& client, const std::string& from, const std::vector<std::string>& recipients,
          const std::string& message) {
    if (client.Host.empty() || recipients.empty() || !InitialiseCurl()) return false;
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) return false;
    CURL* c = curl.get();
    const std::string url =
        std::string(client.UseTls ? "smtps://" : "smtp://") + UrlHost(client.Host) + ":" + std::to_string(client.Port);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, client.UseTls ? "smtps" : "smtp");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(client.Timeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(client.Timeout.count()));
    if (client.UseTls) {
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!client.CaFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, client.CaFile.c_str());
    } else {
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE));
    }
    if (client.UserName) {
        curl_easy_setopt(c, CURLOPT_USERNAME, client.UserName->c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, client.Password.value_or(std::string()).c_str());
        curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    const std::string envelopeFrom = "<" + mail::BareAddress(from) + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, envelopeFrom.c_str());
    curl_slist* rawList = nullptr;
    for (const auto& recipient : recipients) {
        curl_slist* grown = curl_slist_append(rawList, ("<" + mail::BareAddress(recipient) + ">").c_str());
        if (!grown) {
            curl_slist_free_all(rawList);
            return false;
        }
        rawList = grown;
    }
    const std::unique_ptr<curl_slist, ListDeleter> rcpt(rawList);
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    Upload upload{&message};
    curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    // The server's answer to the end of the data is the acceptance; the
    // QUIT that follows at clean-up cannot change the result.
    return curl_easy_perform(c) == CURLE_OK;
}

}  // namespace qv::mail
