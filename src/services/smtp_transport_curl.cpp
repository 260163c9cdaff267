// The SMTP transport on libcurl.
#include <algorithm>
#include <chrono>
#include <memory>

#include "services/curl_library.h"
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
    void operator()(CURL* curl) const { Curl()->easy_cleanup(curl); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { Curl()->multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { Curl()->slist_free_all(list); }
};

std::string UrlHost(const std::string& host) {
    // An IPv6 literal needs its brackets in a URL.
    if (host.find(':') != std::string::npos && host.front() != '[') return "[" + host + "]";
    return host;
}

std::string Seconds(std::chrono::milliseconds span) {
    const auto seconds = (span.count() + 999) / 1000;
    return std::to_string(seconds) + (seconds > 1 ? " secondes" : " seconde");
}

std::string FailureText(CURLcode code, const char* detail, std::chrono::milliseconds bound) {
    const std::string withDetail = detail[0] != '\0' ? std::string(" (") + detail + ")" : std::string();
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return "le serveur SMTP n'a pas répondu dans le délai de " + Seconds(bound);
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            return "le serveur SMTP est injoignable" + withDetail;
        case CURLE_LOGIN_DENIED:
            return "le serveur SMTP a refusé l'authentification";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
            return "la connexion chiffrée (TLS) avec le serveur SMTP a échoué" + withDetail;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            return "le serveur SMTP a refusé le message ou interrompu l'échange" + withDetail;
        default:
            return std::string("l'échange avec le serveur SMTP a échoué (") +
                   (detail[0] != '\0' ? detail : Curl()->easy_strerror(code)) + ")";
    }
}

}  // namespace

bool CanSendOverSmtp() {
    return true;
}

bool SendOverSmtp(const TQvSmtpClient& client, const std::string& from,
                  const std::vector<std::string>& recipients, const std::string& message,
                  std::string& failure) {
    using namespace std::chrono;
    failure.clear();
    if (client.Host.empty()) {
        failure = "aucun serveur SMTP n'est configuré";
        return false;
    }
    if (recipients.empty()) {
        failure = "aucune adresse de destinataire";
        return false;
    }
    for (const auto& recipient : recipients) {
        failure = RefusedEnvelope(from, recipient);
        if (!failure.empty()) return false;
    }
    // Written by the easy handle until it is freed.
    char detail[CURL_ERROR_SIZE] = {};
    failure = "le client SMTP (libcurl) n'a pas pu être initialisé";
    const CurlLibrary* lib = Curl();
    if (!lib) return false;
    std::unique_ptr<CURL, EasyDeleter> curl(lib->easy_init());
    if (!curl) return false;
    CURL* c = curl.get();
    failure.clear();

    // The QUIT that closes the session is awaited when the connection is
    // dropped, after the transfer and outside its timer, under the server
    // response timeout alone, which counts whole seconds: the transfer
    // leaves a second of the bound for it.
    const auto deadline = steady_clock::now() + client.Timeout;
    const milliseconds transferBound =
        client.Timeout > seconds(1) ? client.Timeout - seconds(1) : client.Timeout;

    const std::string url = std::string(client.UseTls ? "smtps://" : "smtp://") + UrlHost(client.Host) + ":" +
                            std::to_string(client.Port);
    lib->easy_setopt(c, CURLOPT_URL, url.c_str());
    lib->easy_setopt(c, CURLOPT_PROTOCOLS_STR, client.UseTls ? "smtps" : "smtp");
    lib->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    lib->easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
    lib->easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(transferBound.count()));
    lib->easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(transferBound.count()));
    if (client.UseTls) {
        lib->easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        lib->easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        lib->easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        lib->easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!client.CaFile.empty()) lib->easy_setopt(c, CURLOPT_CAINFO, client.CaFile.c_str());
    } else {
        lib->easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE));
    }
    if (client.UserName) {
        lib->easy_setopt(c, CURLOPT_USERNAME, client.UserName->c_str());
        lib->easy_setopt(c, CURLOPT_PASSWORD, client.Password.value_or(std::string()).c_str());
        lib->easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    const std::string envelopeFrom = "<" + mail::BareAddress(from) + ">";
    lib->easy_setopt(c, CURLOPT_MAIL_FROM, envelopeFrom.c_str());
    curl_slist* rawList = nullptr;
    for (const auto& recipient : recipients) {
        curl_slist* grown = lib->slist_append(rawList, ("<" + mail::BareAddress(recipient) + ">").c_str());
        if (!grown) {
            lib->slist_free_all(rawList);
            failure = "mémoire insuffisante";
            return false;
        }
        rawList = grown;
    }
    const std::unique_ptr<curl_slist, ListDeleter> rcpt(rawList);
    lib->easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    Upload upload{&message};
    lib->easy_setopt(c, CURLOPT_READFUNCTION, ReadUpload);
    lib->easy_setopt(c, CURLOPT_READDATA, &upload);
    lib->easy_setopt(c, CURLOPT_UPLOAD, 1L);

    // A multi handle of our own, so that the timeouts of the connection's
    // closing can be set once the transfer is over.
    std::unique_ptr<CURLM, MultiDeleter> multi(lib->multi_init());
    if (!multi || lib->multi_add_handle(multi.get(), c) != CURLM_OK) {
        failure = "le client SMTP (libcurl) n'a pas pu être initialisé";
        return false;
    }
    CURLcode result = CURLE_FAILED_INIT;
    for (int running = 1; running > 0;) {
        if (lib->multi_perform(multi.get(), &running) != CURLM_OK) break;
        if (running > 0 && lib->multi_poll(multi.get(), nullptr, 0, 100, nullptr) != CURLM_OK) break;
    }
    int queued = 0;
    while (const CURLMsg* done = lib->multi_info_read(multi.get(), &queued)) {
        if (done->msg == CURLMSG_DONE && done->easy_handle == c) result = done->data.result;
    }
    if (result != CURLE_OK) failure = FailureText(result, detail, client.Timeout);
    lib->multi_remove_handle(multi.get(), c);
    // The multi handle closes its connections with the timeouts of the
    // easy handle added last: adding this one again hands it what is left
    // of the bound for the QUIT.
    const auto left = duration_cast<seconds>(deadline - steady_clock::now()).count();
    lib->easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     static_cast<long>(std::max<decltype(left)>(left, 1)));
    if (lib->multi_add_handle(multi.get(), c) == CURLM_OK) lib->multi_remove_handle(multi.get(), c);
    // The server's answer to the end of the data is the acceptance; the
    // QUIT that follows here cannot change the result.
    multi.reset();
    return result == CURLE_OK;
}

}  // namespace qv::mail
