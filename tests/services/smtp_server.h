// The SMTP server of smtp_test_server.py (python3-aiosmtpd) on a free
// loopback port, and the messages it accepted.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "services/server_process.h"
#include "support/test_support.h"

namespace qv::test {

// A self-signed certificate for 127.0.0.1 and localhost, made for the run.
inline void MakeCertificate(const std::filesystem::path& dir) {
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
                                " -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '" +
                                (dir / "key.pem").string() + "' -out '" + (dir / "cert.pem").string() +
                                "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "openssl could not make the test certificate";
}

// The SMTP server of tests/services/smtp_test_server.py on a free loopback
// port, with the messages it accepted.
class SmtpServer {
public:
    struct Options {
        bool tls = false;
        std::vector<std::string> refuse;
    };

    explicit SmtpServer(Options options) : port_(FreeLoopbackPort()) {
        std::filesystem::create_directories(out());
        std::vector<std::string> argv = {"/usr/bin/python3", std::string(QV_SOURCE_DIR) + "/tests/services/smtp_test_server.py",
                                         "--port", std::to_string(port_), "--out", out().string()};
        if (options.tls) {
            MakeCertificate(dir_.path());
            argv.insert(argv.end(), {"--cert", certificate().string(), "--key", (dir_ / "key.pem").string()});
        }
        for (const auto& r : options.refuse) argv.insert(argv.end(), {"--refuse", r});
        process_ = std::make_unique<ServerProcess>(argv, dir_ / "server.log");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(out() / "ready") && process_->Running() &&
               std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ready_ = std::filesystem::exists(out() / "ready") && process_->WaitForPort(port_);
    }

    // Why the server is not there, for the failure message.
    std::string Problem() const {
        return "the SMTP test server did not start (python3-aiosmtpd installed?); its log:\n" +
               ReadHostFile(dir_ / "server.log");
    }
    bool ready() const { return ready_; }
    std::uint16_t port() const { return port_; }
    std::filesystem::path certificate() const { return dir_ / "cert.pem"; }
    std::filesystem::path out() const { return dir_ / "out"; }

    std::vector<nlohmann::json> Messages() const {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(out())) {
            if (entry.path().extension() == ".json") files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        std::vector<nlohmann::json> messages;
        for (const auto& f : files) messages.push_back(nlohmann::json::parse(ReadHostFile(f)));
        return messages;
    }

private:
    TempDir dir_;
    std::uint16_t port_;
    std::unique_ptr<ServerProcess> process_;
    bool ready_ = false;
};

}  // namespace qv::test
