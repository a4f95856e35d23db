#pragma once
// A network label printer for the status check's tests: listens on
// 127.0.0.1, keeps what each connection sent and, once a connection has
// asked for the host status, answers it, keeps silent or hangs up.
#include "printerstandin.h"

namespace testsupport {

// The stand-in printer answering the status request as told.
class StatusPrinter : public PrinterListener {
public:
    explicit StatusPrinter(Behaviour behaviour, QByteArray answer = {}) : PrinterListener(behaviour, std::move(answer)) {}

    // Three framed status lines with the given flags.
    static QByteArray answer(bool paperOut, bool paused, bool headOpen, bool ribbonOut)
    {
        return QByteArray("\x02") + "030," + (paperOut ? "1" : "0") + "," + (paused ? "1" : "0") + ",1245,000,0,0,0,000,0,0,0\x03\r\n"
               + "\x02" + "001,0," + (headOpen ? "1" : "0") + "," + (ribbonOut ? "1" : "0") + ",1,2,6,0,00000000,1,000\x03\r\n"
               + "\x02" + "1234,0\x03\r\n";
    }
};

} // namespace testsupport
