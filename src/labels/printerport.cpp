/*
 * Carries label bytes to a file or device, a network printer or a raw CUPS job, all behind the
 * same open, write and close. resolvePort turns a port name into a target when a PrinterPort is
 * built, open creates the matching sink, and write and close pass through to it. The sink exists
 * only between open and close, so neither may be called without a successful open. Sinks raise
 * EPortError tagged with the failing step; EnviaTextoImpressora sends one label per connection and
 * turns those errors into operator messages.
 */
#include "labels/printerport.h"

#include "data/platform.h"
#include "data/settings.h"

#include <QUrl>
#include <QUrlQuery>

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace labels {

namespace {

// strerror answers in the encoding of the process locale, hence fromLocal8Bit.
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes all of bytes to a descriptor, through interruptions and partial
// writes. A socket whose printer hung up fails with EPIPE instead of raising
// SIGPIPE, which would end the host process.
bool writeAll(int fd, const QByteArray &bytes, int *error, bool socket = false)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    // Advances by what was really taken: if 600 of 1000 bytes go out, the next round offers the
    // remaining 400. Empty input succeeds without a system call.
    while (left > 0) {
        const ssize_t n = socket ? ::send(fd, p, size_t(left), MSG_NOSIGNAL) : ::write(fd, p, size_t(left));
        if (n < 0) {
            // Interrupted before anything was transferred, so the same bytes are offered again.
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Expects a name already trimmed and upper-cased. "PRN" means a print job only for GRF files; for
// label text it is looked up in the port map like other names.
bool isPrintJobName(const QString &upper, OutputKind kind)
{
    return upper == QLatin1String("TSPRN") || (kind == OutputKind::GrfFile && upper == QLatin1String("PRN"));
}

} // namespace

PortMap deploymentPorts()
{
    return loadDeploymentSettings().Ports;
}

PortTarget resolvePort(const QString &portName, OutputKind kind, const PortMap &ports)
{
    // Lookup uses the trimmed, upper-cased name, so " lpt1 " finds the entry "LPT1"; map keys must
    // be upper-case to match. Print job names are tested first, so a map entry cannot redirect
    // them.
    const QString upper = portName.trimmed().toUpper();
    PortTarget t;
    if (isPrintJobName(upper, kind)) {
        t.kind = PortTarget::Kind::PrintJob;
        return t;
    }
    if (kind == OutputKind::GrfFile && upper == QLatin1String("GENERIC"))
        throw EPortError(EPortError::Step::Prepare, QStringLiteral("a porta GENERIC não recebe arquivos GRF"));
    const auto mapped = ports.constFind(upper);
    // An unmapped name is used as a path exactly as given, with its case and blanks, because file
    // names are case-sensitive.
    if (mapped == ports.constEnd()) {
        t.path = portName;
        return t;
    }
    const QString value = mapped->trimmed();
    if (value.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive)) {
        const QUrl url(value);
        // The port number must be written out: QUrl::port() returns -1 when there is none, and no
        // default is assumed.
        if (!url.isValid() || url.host().isEmpty() || url.port() <= 0)
            throw EPortError(EPortError::Step::Prepare,
                             QStringLiteral("destino de rede inválido para a porta %1: %2").arg(upper, value));
        t.kind = PortTarget::Kind::Network;
        t.host = url.host();
        t.port = quint16(url.port());
        // Only the exact query value "1" turns the check on; an absent or different value leaves
        // it off.
        t.statusCheck = QUrlQuery(url).queryItemValue(QStringLiteral("status")) == QLatin1String("1");
        return t;
    }
    t.path = value;
    return t;
}

// ------------------------------------------------------------------ sinks

class PrinterPort::Sink {
public:
    // Destroying a sink without close is how a failed transfer is abandoned: file and network
    // sinks release their descriptor, and a print job is cancelled.
    virtual ~Sink() = default;
    virtual void open() = 0;
    virtual void write(const QByteArray &bytes) = 0;
    virtual void close() = 0;
};

namespace {

class FileSink : public PrinterPort::Sink {
public:
    explicit FileSink(QString path) : path_(std::move(path)) {}
    ~FileSink() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    void open() override
    {
        const QByteArray name = path_.toLocal8Bit();
        struct stat st {};
        // What the path is now decides the open flags. A regular or new file is appended to, since
        // each label reopens it and must land after the earlier ones; an existing device gets
        // neither append nor create.
        const bool exists = ::stat(name.constData(), &st) == 0;
        // O_NOCTTY keeps a serial line from becoming the process's controlling terminal, and
        // O_CLOEXEC keeps child processes from inheriting the descriptor.
        int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
        if (!exists || S_ISREG(st.st_mode))
            flags |= O_APPEND | O_CREAT;
        // A FIFO nobody reads would block for ever: refuse it instead.
        const bool fifo = exists && S_ISFIFO(st.st_mode);
        // With O_NONBLOCK, opening a FIFO for writing fails at once with ENXIO when it has no
        // reader.
        if (fifo)
            flags |= O_NONBLOCK;
        fd_ = ::open(name.constData(), flags, 0644);
        if (fd_ < 0)
            throw EPortError(EPortError::Step::Open, systemError(errno));
        // Blocking mode is restored once a reader is known, so a full pipe makes the write wait
        // and not fail with EAGAIN.
        if (fifo)
            ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    }

    void write(const QByteArray &bytes) override
    {
        int error = 0;
        if (!writeAll(fd_, bytes, &error))
            throw EPortError(EPortError::Step::Write, systemError(error));
    }

    void close() override
    {
        // fd_ is cleared before closing, so the destructor cannot close the same number again when
        // this throws.
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR)
            throw EPortError(EPortError::Step::Close, systemError(errno));
    }

private:
    QString path_;
    int fd_ = -1;
};

// A label printer on the network: its raw port takes the bytes as they are.
class NetworkSink : public PrinterPort::Sink {
public:
    NetworkSink(QString host, quint16 port) : host_(std::move(host)), port_(port) {}
    ~NetworkSink() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    void open() override
    {
        // AF_UNSPEC lets the host resolve to IPv4 and IPv6 addresses alike, and the loop below
        // tries them in the order returned.
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        const int rc = ::getaddrinfo(host_.toUtf8().constData(), QByteArray::number(port_).constData(), &hints, &found);
        // getaddrinfo returns its own codes and not errno values, so strerror would give the wrong
        // text.
        if (rc != 0)
            throw EPortError(EPortError::Step::Open, QString::fromLocal8Bit(::gai_strerror(rc)));
        int error = ECONNREFUSED;
        // The first address that connects wins, and otherwise the error of the last one tried is
        // reported. The timeout applies per address, so two silent ones can take twice
        // kNetworkTimeoutMs.
        for (addrinfo *a = found; a && fd_ < 0; a = a->ai_next) {
            const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
            if (fd < 0) {
                error = errno;
                continue;
            }
            if (connectWithin(fd, a, &error))
                fd_ = fd;
            else
                ::close(fd);
        }
        ::freeaddrinfo(found);
        if (fd_ < 0)
            throw EPortError(EPortError::Step::Open, systemError(error));
        // From here on blocking, bounded by the timeout.
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        // Splits milliseconds into seconds and microseconds: 2500 would become 2 and 500000. A
        // send that stalls longer returns EAGAIN, which writeAll reports as a failure.
        timeval tv{PrinterPort::kNetworkTimeoutMs / 1000, (PrinterPort::kNetworkTimeoutMs % 1000) * 1000};
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }

    void write(const QByteArray &bytes) override
    {
        int error = 0;
        if (!writeAll(fd_, bytes, &error, true))
            throw EPortError(EPortError::Step::Write, systemError(error));
    }

    // A printer that drops the job resets the connection, often after it took the bytes; only
    // its own orderly close (or silence) tells that the label was kept. So the write side is shut
    // and the printer's answer awaited briefly: a reset fails the label.
    void close() override
    {
        const int fd = fd_;
        fd_ = -1;
        int error = 0;
        if (::shutdown(fd, SHUT_WR) != 0)
            error = errno;
        else
            error = awaitPrinterClose(fd);
        // The descriptor is closed whatever happened before, and the earlier error takes
        // precedence over one from close.
        if (::close(fd) != 0 && errno != EINTR && error == 0)
            error = errno;
        if (error != 0)
            throw EPortError(EPortError::Step::Close, systemError(error));
    }

private:
    // 0 when the printer closed its side or kept the connection quietly for
    // PrinterPort::kCloseWaitMs; the socket error when it reset it.
    static int awaitPrinterClose(int fd)
    {
        char scratch[512];
        // One deadline for the whole wait: interruptions and incoming data loop again without
        // extending it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(PrinterPort::kCloseWaitMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            // Clamped at zero because a negative timeout would make poll wait for ever.
            const int ready = ::poll(&p, 1, int(std::max<qint64>(0, left.count())));
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (ready == 0)
                return 0; // still open and quiet: nothing was refused
            // A reset also wakes poll, and it is this recv that tells the cases apart: an error
            // for a reset, 0 for an orderly close, a positive count for data.
            const ssize_t n = ::recv(fd, scratch, sizeof scratch, 0);
            if (n == 0)
                return 0;
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                return errno;
            }
            // The printer's own chatter: read past it, within the same wait.
            if (std::chrono::steady_clock::now() >= until)
                return 0;
        }
    }

    // Expects a non-blocking socket and leaves it open on failure; the caller closes it.
    static bool connectWithin(int fd, const addrinfo *a, int *error)
    {
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0)
            return true;
        // EINPROGRESS is the normal answer of a non-blocking connect still under way; anything
        // else is final.
        if (errno != EINPROGRESS) {
            *error = errno;
            return false;
        }
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, PrinterPort::kNetworkTimeoutMs);
        if (ready <= 0) {
            *error = ready == 0 ? ETIMEDOUT : errno;
            return false;
        }
        // Writability only says that the attempt has ended. SO_ERROR says whether it succeeded, so
        // a refused connection is caught here and not at the first write.
        int soError = 0;
        socklen_t len = sizeof soError;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
        if (soError != 0) {
            *error = soError;
            return false;
        }
        return true;
    }

    QString host_;
    quint16 port_;
    int fd_ = -1;
};

// A raw job on the scheduler's default destination.
class PrintJobSink : public PrinterPort::Sink {
public:
    // Cancels a job that was created but never reached close, for example after a failed write, so
    // that a partial label is not left in the queue.
    ~PrintJobSink() override
    {
        if (job_ > 0 && !finished_)
            cupsCancelJob2(CUPS_HTTP_DEFAULT, destination_.constData(), job_, 0);
    }

    void open() override
    {
        // The scheduler library keeps its connection and TLS state for the
        // process: it must outlive an unload of the module.
        platform::keepLibraryLoaded(reinterpret_cast<const void *>(&cupsGetNamedDest));
        cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
        if (!dest)
            throw EPortError(EPortError::Step::Open, lastError(QStringLiteral("não há impressora padrão")));
        // The name is copied because cupsFreeDests releases the string it points to.
        destination_ = dest->name;
        cupsFreeDests(1, dest);
        // From here job_ is positive, so if starting the document fails, the destructor cancels
        // the job just created.
        job_ = cupsCreateJob(CUPS_HTTP_DEFAULT, destination_.constData(), "Etiqueta", 0, nullptr);
        if (job_ <= 0)
            throw EPortError(EPortError::Step::Open, lastError(QStringLiteral("o trabalho de impressão não começou")));
        // The raw format hands the ZPL over without filtering. The final 1 marks this as the job's
        // last document, and HTTP_STATUS_CONTINUE means the server is ready for the data.
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, destination_.constData(), job_, "Etiqueta", CUPS_FORMAT_RAW, 1)
            != HTTP_STATUS_CONTINUE)
            throw EPortError(EPortError::Step::Open, lastError(QStringLiteral("o trabalho de impressão não começou")));
    }

    void write(const QByteArray &bytes) override
    {
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size())) != HTTP_STATUS_CONTINUE)
            throw EPortError(EPortError::Step::Write, lastError(QStringLiteral("falha ao enviar")));
    }

    void close() override
    {
        // Set before the call, so a job whose finish fails is reported but not cancelled by the
        // destructor.
        finished_ = true;
        if (cupsFinishDocument(CUPS_HTTP_DEFAULT, destination_.constData()) != IPP_STATUS_OK)
            throw EPortError(EPortError::Step::Close, lastError(QStringLiteral("falha ao encerrar o trabalho")));
    }

private:
    // Prefers the scheduler's own message; the fallback serves when it has none or an empty one.
    static QString lastError(const QString &fallback)
    {
        const char *text = cupsLastErrorString();
        return text && *text ? QString::fromUtf8(text) : fallback;
    }

    QByteArray destination_;
    int job_ = 0;
    bool finished_ = false;
};

} // namespace

// ------------------------------------------------------------------ port

PrinterPort::PrinterPort(const QString &portName, OutputKind kind, const PortMap &ports)
    : name_(portName), target_(resolvePort(portName, kind, ports))
{
}

// Defined here because destroying sink_ needs the complete Sink type.
PrinterPort::~PrinterPort() = default;

void PrinterPort::open()
{
    switch (target_.kind) {
    case PortTarget::Kind::File: sink_ = std::make_unique<FileSink>(target_.path); break;
    case PortTarget::Kind::Network: sink_ = std::make_unique<NetworkSink>(target_.host, target_.port); break;
    case PortTarget::Kind::PrintJob: sink_ = std::make_unique<PrintJobSink>(); break;
    }
    try {
        sink_->open();
    } catch (...) {
        // Dropping the sink runs its destructor, which undoes a half-made open, and leaves the
        // port as if open had not been called.
        sink_.reset();
        throw;
    }
}

void PrinterPort::write(const QByteArray &bytes)
{
    sink_->write(bytes);
}

void PrinterPort::close()
{
    // Moved out first, so the port counts as closed even when the sink's close throws; the sink is
    // then destroyed on the way out.
    std::unique_ptr<Sink> sink = std::move(sink_);
    sink->close();
}

// ------------------------------------------------------------------ label text

namespace {

// Blank: nothing but blanks and control characters.
bool isBlankText(const QString &text)
{
    // Counts empty text and " \r\n" as blank, but not a no-break space, whose code lies above the
    // ordinary blank.
    for (const QChar c : text)
        if (c.unicode() > u' ')
            return false;
    return true;
}

} // namespace

void EnviaTextoImpressora(const QString &texto, const QString &porta, const PortMap &ports)
{
    // Returns before the port name is resolved, so blank text raises nothing even when the port is
    // wrong.
    if (isBlankText(texto))
        return;
    std::unique_ptr<PrinterPort> port;
    try {
        port = std::make_unique<PrinterPort>(porta, OutputKind::LabelText, ports);
    } catch (const EPortError &) {
        // Each step has its own operator message, and the system's detail in the EPortError is
        // dropped.
        throw EModuleError(QStringLiteral("Problemas ao abrir conexão com a porta ") + porta +
                           QStringLiteral(" da impressora !"));
    }
    try {
        port->open();
    } catch (const EPortError &) {
        throw EModuleError(QStringLiteral("Problemas ao abrir a porta ") + porta + QStringLiteral(" da impressora !"));
    }
    try {
        // Label text goes out as UTF-8 with a closing CR LF. If this fails, port is destroyed
        // without close, which cancels a print job or releases the descriptor.
        port->write(texto.toUtf8() + "\r\n");
    } catch (const EPortError &) {
        throw EModuleError(QStringLiteral("Problemas ao enviar dados para a impressora !"));
    }
    try {
        // Part of the sending and not mere cleanup: a network printer's reset or a job the
        // scheduler rejects may surface only here.
        port->close();
    } catch (const EPortError &) {
        throw EModuleError(QStringLiteral("Problemas ao fechar a conexão com a impressora !"));
    }
}

void EnviaTextoImpressora(const QString &texto, const QString &porta)
{
    EnviaTextoImpressora(texto, porta, deploymentPorts());
}

} // namespace labels
