#pragma once
// A network label printer for the status check's tests: listens on
// 127.0.0.1, keeps what each connection sent and, once a connection has
// asked for the host status, answers it, keeps silent or hangs up.
#include <QByteArray>

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

class StatusPrinter {
public:
    enum class Behaviour { Answer, Silent, HangUp };

    explicit StatusPrinter(Behaviour behaviour, QByteArray answer = {}) : behaviour_(behaviour), answer_(std::move(answer))
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(fd_, 8);
        thread_ = std::thread([this] { serve(); });
    }
    ~StatusPrinter()
    {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    quint16 port() const { return port_; }
    // The bytes each connection carried, in order of arrival.
    std::vector<QByteArray> connections()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

    // Three framed status lines with the given flags.
    static QByteArray answer(bool paperOut, bool paused, bool headOpen, bool ribbonOut)
    {
        return QByteArray("\x02") + "030," + (paperOut ? "1" : "0") + "," + (paused ? "1" : "0") + ",1245,000,0,0,0,000,0,0,0\x03\r\n"
               + "\x02" + "001,0," + (headOpen ? "1" : "0") + "," + (ribbonOut ? "1" : "0") + ",1,2,6,0,00000000,1,000\x03\r\n"
               + "\x02" + "1234,0\x03\r\n";
    }

private:
    void serve()
    {
        while (!stop_) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                return;
            QByteArray bytes;
            bool answered = false;
            char buffer[4096];
            for (;;) {
                pollfd p{c, POLLIN, 0};
                if (::poll(&p, 1, 50) == 0) {
                    if (stop_)
                        break;
                    continue;
                }
                const ssize_t n = ::read(c, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                bytes.append(buffer, n);
                if (!answered && bytes.contains("~HS")) {
                    answered = true;
                    if (behaviour_ == Behaviour::HangUp)
                        break;
                    if (behaviour_ == Behaviour::Answer)
                        ::send(c, answer_.constData(), size_t(answer_.size()), MSG_NOSIGNAL);
                }
            }
            ::close(c);
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back(bytes);
        }
    }

    Behaviour behaviour_;
    QByteArray answer_;
    int fd_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<QByteArray> received_;
};

} // namespace testsupport
