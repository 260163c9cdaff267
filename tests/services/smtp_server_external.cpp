// Under Wine the test cannot start the Python server itself: the script
// that runs the tests starts one plain server (refusing the recipients in
// kPlainRefuses) and one with implicit TLS, and names them in
//   QV_TEST_SMTP_PLAIN = <port>|<folder of its messages>
//   QV_TEST_SMTP_TLS   = <port>|<folder of its messages>|<certificate>
//   QV_TEST_SMTP_UNUSED_PORT = a loopback port where nobody listens
// with the folders in their Windows form. Each object sees only the
// messages that arrived after it was made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "services/smtp_server.h"

namespace qv::test {

namespace {

const std::vector<std::string> kPlainRefuses = {"inconnu@example.org"};

std::vector<std::string> Fields(const char* variable) {
    std::vector<std::string> fields;
    const char* value = std::getenv(variable);
    if (!value) return fields;
    std::stringstream in(value);
    for (std::string field; std::getline(in, field, '|');) fields.push_back(field);
    return fields;
}

}  // namespace

struct SmtpServer::Impl {
    bool ready = false;
    std::string problem;
    std::uint16_t port = 0;
    std::filesystem::path out;
    std::filesystem::path certificate;
    std::set<std::filesystem::path> earlier;
};

SmtpServer::SmtpServer(Options options) : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    const char* variable = options.tls ? "QV_TEST_SMTP_TLS" : "QV_TEST_SMTP_PLAIN";
    const auto fields = Fields(variable);
    if (fields.size() != (options.tls ? 3u : 2u)) {
        s.problem =
            std::string(variable) + " does not name a running server (scripts/test-windows.sh starts them)";
        return;
    }
    if (!options.stall.empty()) {
        s.problem = "the servers started for this run never stall";
        return;
    }
    for (const auto& r : options.refuse) {
        if (options.tls || std::find(kPlainRefuses.begin(), kPlainRefuses.end(), r) == kPlainRefuses.end()) {
            s.problem = "the server started for this run does not refuse " + r;
            return;
        }
    }
    s.port = static_cast<std::uint16_t>(std::stoi(fields[0]));
    s.out = fields[1];
    if (options.tls) s.certificate = fields[2];
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(s.out, error))
        s.earlier.insert(entry.path());
    s.ready = !error && std::filesystem::exists(s.out / "ready");
    if (!s.ready) s.problem = "the server's folder " + s.out.string() + " holds no \"ready\" mark";
}

SmtpServer::~SmtpServer() = default;

bool SmtpServer::ready() const {
    return impl_->ready;
}
std::string SmtpServer::Problem() const {
    return impl_->problem;
}
std::uint16_t SmtpServer::port() const {
    return impl_->port;
}
std::filesystem::path SmtpServer::certificate() const {
    return impl_->certificate;
}
std::vector<nlohmann::json> SmtpServer::Messages() const {
    return ReadAcceptedMessages(impl_->out, impl_->earlier);
}

bool SmtpServer::CanStall() {
    return false;
}

std::uint16_t SmtpServer::UnusedPort() {
    const auto fields = Fields("QV_TEST_SMTP_UNUSED_PORT");
    if (fields.size() != 1) {
        ADD_FAILURE() << "QV_TEST_SMTP_UNUSED_PORT is not set (scripts/test-windows.sh chooses it)";
        return 0;
    }
    return static_cast<std::uint16_t>(std::stoi(fields[0]));
}

}  // namespace qv::test
