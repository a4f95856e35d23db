#pragma once
// A network label printer stand-in for the tests: a TCP listener on
// 127.0.0.1 that keeps the bytes of every connection it accepts and, when
// told to, answers a host status request (~HS), keeps silent or hangs up,
// or takes a whole job and then resets the connection or keeps it open.
#include <QByteArray>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

// A listening socket on 127.0.0.1 at a free port, which port tells.
inline int listenOnLoopback(quint16 &port, int backlog = SOMAXCONN)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    port = ntohs(addr.sin_port);
    ::listen(fd, backlog);
    return fd;
}

// A network label printer: listens on 127.0.0.1 and keeps every connection's bytes.
class PrinterListener {
public:
    // What it does once a connection asked for the host status: nothing
    // special (Record), send the answer, keep silent, or hang up. Reset and
    // KeepOpen take each connection's bytes up to the sender's end, then
    // Reset drops it with a reset (a printer throwing the job away) and
    // KeepOpen leaves it open until the listener stops.
    enum class Behaviour { Record, Answer, Silent, HangUp, Reset, KeepOpen };

    // trigger: the bytes that count as the host status request; another
    // text makes HangUp drop the connection that carries it, unread.
    explicit PrinterListener(Behaviour behaviour = Behaviour::Record, QByteArray answer = {},
                             QByteArray trigger = QByteArray("~HS"))
        : behaviour_(behaviour), answer_(std::move(answer)), trigger_(std::move(trigger))
    {
        fd_ = listenOnLoopback(port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~PrinterListener()
    {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    quint16 port() const { return port_; }
    // The connections received so far, each as the bytes it carried.
    std::vector<QByteArray> connections()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    // Waits until count connections have ended (or the time is up) and returns them.
    std::vector<QByteArray> waitFor(size_t count, std::chrono::milliseconds within = std::chrono::seconds(30))
    {
        const auto until = std::chrono::steady_clock::now() + within;
        while (connections().size() < count && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return connections();
    }

private:
    void serve()
    {
        while (!stop_) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                return;
            QByteArray bytes;
            bool asked = false;
            bool ended = false; // the sender shut its side
            char buffer[4096];
            for (;;) {
                pollfd p{c, POLLIN, 0};
                if (::poll(&p, 1, 50) == 0) {
                    if (stop_)
                        break;
                    continue;
                }
                const ssize_t n = ::read(c, buffer, sizeof buffer);
                if (n <= 0) {
                    ended = n == 0;
                    break;
                }
                bytes.append(buffer, n);
                if (behaviour_ != Behaviour::Record && !asked && bytes.contains(trigger_)) {
                    asked = true;
                    if (behaviour_ == Behaviour::HangUp)
                        break;
                    if (behaviour_ == Behaviour::Answer)
                        ::send(c, answer_.constData(), size_t(answer_.size()), MSG_NOSIGNAL);
                }
            }
            // Recorded before the connection ends, so a sender that saw the end finds its bytes.
            {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.push_back(bytes);
            }
            if (ended && behaviour_ == Behaviour::KeepOpen) {
                pollfd p{c, 0, 0};
                while (!stop_)
                    ::poll(&p, 1, 50);
            }
            if (ended && behaviour_ == Behaviour::Reset) {
                const linger abort{1, 0};
                ::setsockopt(c, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            }
            ::close(c);
        }
    }

    Behaviour behaviour_;
    QByteArray answer_;
    QByteArray trigger_;
    int fd_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<QByteArray> received_;
};

// A free port nobody listens on.
inline quint16 closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

} // namespace testsupport
