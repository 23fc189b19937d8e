#pragma once
// A raw-socket server on 127.0.0.1 that misbehaves in one chosen way, for
// the HTTP client's fault tests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace bt::test {

enum class Fault {
    REFUSED,        // the port is bound but nobody listens: connect is refused
    SILENT,         // accepts, reads the request and never answers
    RESET,          // accepts, reads the request and resets the connection
    GARBAGE,        // answers something that is not HTTP and closes
    LONG_BODY,      // a well-formed 200 with a 100-byte body
    TRICKLE_HEAD,   // a status line, then header bytes one every 100 ms, forever
    TRICKLE_BODY,   // headers announcing 60 bytes, then one byte every 100 ms
};

class FaultServer {
public:
    explicit FaultServer(Fault fault) : m_fault(fault) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        if (fault == Fault::REFUSED) return;  // bound, kept, never listening
        ::listen(m_listen, 8);
        m_thread = std::thread([this] { Loop(); });
    }
    ~FaultServer() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        for (int fd : m_held) ::close(fd);
        ::close(m_listen);
    }
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    bool WaitReadable(int fd, int ms) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }
    // Reads until the end of the request's headers (or 1 s, or a close).
    void ReadRequest(int fd) {
        std::string got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        char buf[512];
        while (got.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < until && !m_stop) {
            if (!WaitReadable(fd, 20)) continue;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            got.append(buf, static_cast<size_t>(n));
        }
    }
    void Send(int fd, const std::string& s) { (void)::send(fd, s.data(), s.size(), MSG_NOSIGNAL); }
    // One byte every 100 ms until the peer goes or the server stops.
    void Trickle(int fd, size_t bytes) {
        for (size_t i = 0; i < bytes && !m_stop; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (::send(fd, "a", 1, MSG_NOSIGNAL) != 1) return;
        }
    }
    void Loop() {
        while (!m_stop) {
            if (!WaitReadable(m_listen, 20)) continue;
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) continue;
            ReadRequest(fd);
            switch (m_fault) {
                case Fault::REFUSED: break;
                case Fault::SILENT: m_held.push_back(fd); continue;
                case Fault::RESET: {
                    linger l{1, 0};  // close with a reset, not a clean end
                    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                    break;
                }
                case Fault::GARBAGE: Send(fd, "HELLO THERE\r\nthis is not http\r\n\r\n"); break;
                case Fault::LONG_BODY:
                    Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n" +
                                 std::string(100, 'x'));
                    break;
                case Fault::TRICKLE_HEAD:
                    Send(fd, "HTTP/1.1 200 OK\r\nX-Slow: ");
                    Trickle(fd, 1000000);
                    break;
                case Fault::TRICKLE_BODY:
                    Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 60\r\nConnection: close\r\n\r\n");
                    Trickle(fd, 60);
                    break;
            }
            ::close(fd);
        }
    }

    Fault m_fault;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<int> m_held;  // server thread only until joined
};

}  // namespace bt::test
