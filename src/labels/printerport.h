#pragma once
// The printer output channel: a port name chosen by the operator, opened as
// an output of the operating system, written and closed.
//
// On this platform a port name reaches its printer through the [Ports]
// section of the deployment settings, which maps the operator's names to
// targets:
//   LPT1=/dev/usb/lp0            a device or file path
//   COM1=/dev/ttyS0
//   ZEBRA=tcp://10.0.0.5:9100    a network label printer's raw port
//   ZEBRA=tcp://10.0.0.5:9100?status=1   the same, its status asked before a run
// A name the section does not map is opened as a file of that name. "TSPRN"
// (and "PRN" for GRF files) is a raw print job on the default destination of
// the CUPS scheduler, so the printer gets the bytes unchanged.
#include "data/errors.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <memory>

namespace labels {

// The three kinds of output that use the channel; they differ in which names
// are print jobs and which are refused.
enum class OutputKind { LabelText, FieldListLines, GrfFile };

// Where a port name leads.
struct PortTarget {
    enum class Kind { File, Network, PrintJob };
    Kind kind = Kind::File;
    QString path;   // File
    QString host;   // Network
    quint16 port = 0;
    bool statusCheck = false; // Network: "?status=1", ask the printer's state before a run
};

// The operator's port names (upper case) and their targets, from the
// deployment settings' [Ports] section.
using PortMap = QMap<QString, QString>;
PortMap deploymentPorts();

// A step of the channel failed; message() is the operating system's or the
// scheduler's own text.
class EPortError : public EModuleError {
public:
    enum class Step { Prepare, Open, Write, Close };
    EPortError(Step step, const QString &message) : EModuleError(message), step_(step) {}
    Step step() const { return step_; }

private:
    Step step_;
};

// Resolves a port name for a kind of output. Throws EPortError(Prepare) for a
// name this kind refuses ("GENERIC" for GRF files) or a target that cannot be
// read ("tcp://" without a port).
PortTarget resolvePort(const QString &portName, OutputKind kind, const PortMap &ports);

// One opening of a port: open(), write() as often as needed, close(). A file
// that is a regular file is appended to (created when missing), so n labels
// leave n labels in it; devices, FIFOs and sockets are opened as they are.
class PrinterPort {
public:
    PrinterPort(const QString &portName, OutputKind kind, const PortMap &ports);
    ~PrinterPort(); // closes what is still open, quietly
    PrinterPort(const PrinterPort &) = delete;
    PrinterPort &operator=(const PrinterPort &) = delete;

    const PortTarget &target() const { return target_; }
    void open();
    void write(const QByteArray &bytes);
    void close();

    // How long a network printer may take to accept the connection or the bytes.
    static constexpr int kNetworkTimeoutMs = 5000;
    // How long closing waits for a network printer's own close, which tells a kept
    // label from a reset one; a printer that stays silent that long kept it.
    static constexpr int kCloseWaitMs = 1000;

    // What an opened port writes to: a file or device, a network printer, a print job.
    class Sink;

private:
    QString name_;
    PortTarget target_;
    std::unique_ptr<Sink> sink_;
};

// Sends one label's text to a port: UTF-8, then CR LF, opened and closed for
// this label. A text blank at both ends opens nothing. Each step fails with
// its own message for the operator. A print job that cannot be started fails
// like an opening that fails (it is never taken for a printed label).
void EnviaTextoImpressora(const QString &texto, const QString &porta, const PortMap &ports);
void EnviaTextoImpressora(const QString &texto, const QString &porta);

} // namespace labels
