#include "labels/printerstatus.h"

#include <QElapsedTimer>
#include <QList>

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace labels {

namespace {

constexpr char kStx = '\x02', kEtx = '\x03';

// The framed lines of an answer, in order; an unframed tail is left out.
QList<QByteArray> framedLines(const QByteArray &answer)
{
    QList<QByteArray> lines;
    qsizetype at = answer.indexOf(kStx);
    while (at >= 0) {
        const qsizetype end = answer.indexOf(kEtx, at + 1);
        if (end < 0)
            break;
        lines << answer.mid(at + 1, end - at - 1);
        at = answer.indexOf(kStx, end + 1);
    }
    return lines;
}

bool flag(const QList<QByteArray> &fields, int i)
{
    return fields.value(i).trimmed() == "1";
}

// A connected socket, or -1 when the printer cannot be reached before the deadline.
int connectWithin(const QString &host, quint16 port, const QElapsedTimer &clock, int timeoutMs)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return -1;
    int connected = -1;
    for (addrinfo *a = found; a && connected < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        bool ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        if (!ok && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            const int left = int(std::max<qint64>(0, timeoutMs - clock.elapsed()));
            int soError = 0;
            socklen_t len = sizeof soError;
            ok = ::poll(&p, 1, left) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0;
        }
        if (ok)
            connected = fd;
        else
            ::close(fd);
    }
    ::freeaddrinfo(found);
    return connected;
}

QString joinConditions(const QStringList &conditions)
{
    if (conditions.size() == 1)
        return conditions.first();
    return conditions.mid(0, conditions.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" e ") + conditions.last();
}

} // namespace

PrinterStatus parseHostStatus(const QByteArray &answer)
{
    PrinterStatus s;
    const QList<QByteArray> lines = framedLines(answer);
    if (lines.size() < 3)
        return s;
    // First line: communication settings, paper out, pause, ...; second:
    // function settings, unused, head up, ribbon out, ...
    const QList<QByteArray> first = lines[0].split(','), second = lines[1].split(',');
    if (first.size() < 3 || second.size() < 4)
        return s;
    s.answered = true;
    s.paperOut = flag(first, 1);
    s.paused = flag(first, 2);
    s.headOpen = flag(second, 2);
    s.ribbonOut = flag(second, 3);
    return s;
}

PrinterStatus queryHostStatus(const QString &host, quint16 port, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    const int fd = connectWithin(host, port, clock, timeoutMs);
    if (fd < 0)
        return {};
    QByteArray answer;
    const QByteArray request = "~HS\r\n";
    if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == ssize_t(request.size())) {
        // Read until the three lines are in, the printer closes or time is up.
        while (answer.count(kEtx) < 3) {
            const int left = int(timeoutMs - clock.elapsed());
            if (left <= 0)
                break;
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, left);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            char buffer[512];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                break;
            answer.append(buffer, n);
            if (answer.size() > 4096)
                break; // not a status answer
        }
    }
    ::close(fd);
    return parseHostStatus(answer);
}

void checkPrinterStatus(const QString &porta, const PortMap &ports, int timeoutMs)
{
    PortTarget target;
    try {
        target = resolvePort(porta, OutputKind::LabelText, ports);
    } catch (const EPortError &) {
        return; // the sending reports a port it cannot prepare
    }
    if (target.kind != PortTarget::Kind::Network || !target.statusCheck)
        return;
    const PrinterStatus s = queryHostStatus(target.host, target.port, timeoutMs);
    if (!s.answered || s.ready())
        return;
    QStringList conditions;
    if (s.paperOut)
        conditions << QStringLiteral("sem papel");
    if (s.ribbonOut)
        conditions << QStringLiteral("sem fita");
    if (s.headOpen)
        conditions << QStringLiteral("com a cabeça aberta");
    if (s.paused)
        conditions << QStringLiteral("em pausa");
    throw EModuleError(QStringLiteral("A impressora da porta ") + porta + QStringLiteral(" está ") + joinConditions(conditions) +
                       QStringLiteral(" !"));
}

namespace {
// The port of the run in progress, empty when none. Printing runs on the
// host's UI thread only; a thread_local here would keep the library loaded
// after the host unloads it (its destructor pins the module to the thread).
QString runPort;
} // namespace

void checkPrinterStatus(const QString &porta)
{
    if (!runPort.isEmpty() && runPort == porta)
        return;
    checkPrinterStatus(porta, deploymentPorts());
}

PrinterRun::PrinterRun(const QString &porta) : previous_(runPort)
{
    checkPrinterStatus(porta, deploymentPorts());
    runPort = porta;
}

PrinterRun::~PrinterRun()
{
    runPort = previous_;
}

} // namespace labels
