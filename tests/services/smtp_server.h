// SMTP servers for the e-mail tests: tests/services/smtp_test_server.py
// (python3-aiosmtpd) on a loopback port, and the messages it accepted.
// On the build machine each server is a child process of the test; a
// Windows test under Wine uses the servers scripts/test-windows.sh started
// for it (smtp_server_process.cpp or smtp_server_external.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace qv::test {

class SmtpServer {
public:
    struct Options {
        bool tls = false;
        // Recipients the server answers with 550.
        std::vector<std::string> refuse;
        // Where the server stops answering: "data" (after the message's
        // final dot) or "quit"; empty for a server that always answers.
        std::string stall;
    };

    explicit SmtpServer(Options options);
    ~SmtpServer();
    SmtpServer(const SmtpServer&) = delete;
    SmtpServer& operator=(const SmtpServer&) = delete;

    bool ready() const;
    // Why the server is not there, for the failure message.
    std::string Problem() const;
    std::uint16_t port() const;
    // The server's certificate, which is also the authority to trust.
    std::filesystem::path certificate() const;
    // The messages accepted since this object was made, oldest first.
    std::vector<nlohmann::json> Messages() const;

    // Whether servers that stall can be had here; the servers started
    // for a Windows run do not.
    static bool CanStall();
    // A loopback port where nobody listens.
    static std::uint16_t UnusedPort();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The server writes each accepted message as NNN.json into its folder;
// those not named in skip, in the order they came.
std::vector<nlohmann::json> ReadAcceptedMessages(const std::filesystem::path& folder,
                                                 const std::set<std::filesystem::path>& skip = {});

}  // namespace qv::test
