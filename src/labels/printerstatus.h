#pragma once
// The state a network label printer reports before a run. Asked with ~HS,
// the printer answers three lines of comma-separated flags; a run must not
// start on a printer that is out of paper or ribbon, open or paused, since
// the labels would be taken as printed.
//
// Checked only for ports whose [Ports] target asks for it:
//   ZEBRA=tcp://10.0.0.5:9100?status=1
// A printer that does not answer in time is printed to as before: some
// printers never answer on their raw port.
#include "labels/printerport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace labels {

struct PrinterStatus {
    bool answered = false; // three status lines were read
    bool paperOut = false;
    bool paused = false;
    bool headOpen = false;
    bool ribbonOut = false;
    bool ready() const { return !paperOut && !paused && !headOpen && !ribbonOut; }
};

// Reads the host status answer: three lines, each framed by STX and ETX
// (CR LF after each). answered stays false when the three are not all there.
PrinterStatus parseHostStatus(const QByteArray &answer);

// Asks a network printer for its host status; waits at most timeoutMs for
// the connection and the whole answer. Not answering, refusing or closing the
// connection early all give answered == false.
PrinterStatus queryHostStatus(const QString &host, quint16 port, int timeoutMs);

// How long a run waits for the status of a printer that may never answer.
inline constexpr int kStatusTimeoutMs = 1500;

// Before the first label of a run: for a network port with the status check
// on, raises the operator's message naming the port and what is wrong. Other
// ports, and a printer that does not answer, pass.
void checkPrinterStatus(const QString &porta, const PortMap &ports, int timeoutMs = kStatusTimeoutMs);
void checkPrinterStatus(const QString &porta);

// One run of labels to a port (many registrations, template or field-list
// layouts): the status is asked once, when the run starts, and the checks
// of the labels inside the run pass without asking again, so a printer that
// never answers costs one wait per run, not one per registration.
class PrinterRun {
public:
    // Raises the operator's message as checkPrinterStatus does.
    explicit PrinterRun(const QString &porta);
    ~PrinterRun();
    PrinterRun(const PrinterRun &) = delete;
    PrinterRun &operator=(const PrinterRun &) = delete;

private:
    QString previous_;
};

} // namespace labels
