#pragma once
// The label printer on the network for the day: keeps every connection's
// bytes; told to, it stops taking connections after a number of them, as a
// printer going off line in the middle of a run.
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

namespace acceptance {

class TestPrinter {
public:
    TestPrinter() { listen(); }
    ~TestPrinter() { close(); }

    quint16 port() const { return port_; }
    // From now on only count more connections are taken; then the port closes.
    void goOfflineAfter(int count)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        remaining_ = count;
    }
    // Back on line on the same port.
    void backOnline()
    {
        close();
        listen();
    }
    std::vector<QByteArray> connections()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    std::vector<QByteArray> waitFor(size_t count, std::chrono::milliseconds within = std::chrono::seconds(20))
    {
        const auto until = std::chrono::steady_clock::now() + within;
        while (connections().size() < count && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return connections();
    }

private:
    void listen()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(port_);
        ::bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(fd_, 1);
        stop_ = false;
        remaining_ = -1;
        thread_ = std::thread([this] { serve(); });
    }
    void close()
    {
        stop_ = true;
        if (fd_ >= 0)
            ::shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    void serve()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                return;
            {
                // The last connection taken: off line at once, before its
                // bytes are read, so that the next one finds the port closed.
                std::lock_guard<std::mutex> lock(mutex_);
                if (remaining_ > 0 && --remaining_ == 0) {
                    ::close(fd_);
                    fd_ = -1;
                }
            }
            QByteArray bytes;
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(c, buffer, sizeof buffer)) > 0)
                bytes.append(buffer, n);
            ::close(c);
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back(bytes);
            if (fd_ < 0)
                return;
        }
    }

    std::atomic<int> fd_{-1};
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    int remaining_ = -1;
    std::vector<QByteArray> received_;
    std::thread thread_;
};

} // namespace acceptance
