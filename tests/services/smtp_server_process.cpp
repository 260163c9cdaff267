// Each SMTP test server is a child process of the test, on a free port.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "services/server_process.h"
#include "services/smtp_server.h"
#include "support/test_support.h"

namespace qv::test {

namespace {

// A self-signed certificate for 127.0.0.1 and localhost, made for the run.
bool MakeCertificate(const std::filesystem::path& dir) {
    // Writes key.pem and cert.pem into dir with openssl. -nodes leaves the key without a
    // passphrase so the server can load it, and the output is discarded, so only the exit status
    // reports success.
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
        " -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '" +
        (dir / "key.pem").string() + "' -out '" + (dir / "cert.pem").string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

}  // namespace

// Each server owns a temporary folder that holds its messages, certificate and log. The port is
// chosen when Impl is built, before the process starts.
struct SmtpServer::Impl {
    TempDir dir;
    std::uint16_t port = FreeLoopbackPort();
    std::unique_ptr<ServerProcess> process;
    bool ready = false;
    std::string problem;

    std::filesystem::path out() const { return dir.path() / "out"; }
};

SmtpServer::SmtpServer(Options options) : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    // The server writes its ready mark and each accepted message into out, which must exist before
    // it starts.
    std::filesystem::create_directories(s.out());
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     std::string(QV_SOURCE_DIR) + "/tests/services/smtp_test_server.py",
                                     "--port",
                                     std::to_string(s.port),
                                     "--out",
                                     s.out().string()};
    if (options.tls) {
        if (!MakeCertificate(s.dir.path())) {
            s.problem = "openssl could not make the test certificate";
            return;
        }
        // certificate() already works here because impl_ is set in the initializer.
        argv.insert(argv.end(), {"--cert", certificate().string(), "--key", (s.dir / "key.pem").string()});
    }
    for (const auto& r : options.refuse) argv.insert(argv.end(), {"--refuse", r});
    if (!options.stall.empty()) argv.insert(argv.end(), {"--stall", options.stall});
    s.process = std::make_unique<ServerProcess>(argv, s.dir / "server.log");
    // Waits up to 20 seconds for the ready mark, and stops early when the process has ended.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(s.out() / "ready") && s.process->Running() &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Ready needs both the mark and an answer on the port, so a server that wrote its mark and
    // then died counts as not started.
    s.ready = std::filesystem::exists(s.out() / "ready") && s.process->WaitForPort(s.port);
    if (!s.ready) {
        s.problem = "the SMTP test server did not start (python3-aiosmtpd installed?); its log:\n" +
                    ReadHostFile(s.dir / "server.log");
    }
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
    return impl_->dir / "cert.pem";
}
std::vector<nlohmann::json> SmtpServer::Messages() const {
    // No skip set: the folder belongs to this object alone, so every message in it arrived since
    // the object was made.
    return ReadAcceptedMessages(impl_->out());
}
bool SmtpServer::CanStall() {
    return true;
}
std::uint16_t SmtpServer::UnusedPort() {
    // The port is free when asked, and no server here is started on it.
    return FreeLoopbackPort();
}

}  // namespace qv::test
