// A server on loopback that takes connections (the kernel completes the
// handshake for its backlog) and never says a word, as a stalled server
// does. Posix hosts only.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qv::test {

class SilentTcpServer {
public:
    SilentTcpServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd_ < 0) return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::listen(fd_, 8) != 0) {
            Close();
            return;
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentTcpServer() { Close(); }
    SilentTcpServer(const SilentTcpServer&) = delete;
    SilentTcpServer& operator=(const SilentTcpServer&) = delete;

    bool Listening() const { return fd_ >= 0; }
    unsigned short Port() const { return port_; }
    // Resets the connections waiting on it.
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    unsigned short port_ = 0;
};

}  // namespace qv::test
