#pragma once
// The operations bench's table: one row per screen operation, measured on a
// generated day through the module's own screens. Each screen's rows live in
// a file of their own (operations_<screen>.cpp).
#include "data/globallibrary.h"
#include "forms/base/modal.h"

#include <QDate>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <functional>
#include <vector>

class TF_ManutencaoBrincos;

namespace operations {

// Modelled network delay of one round trip.
inline constexpr int kLatencyMs = 2;

struct Row {
    QString operation;
    int required = 0;       // statements the steps run for this data
    qlonglong trips = 0;    // round trips the stand-in counted
    double milliseconds = 0; // with kLatencyMs per round trip
};

struct Day {
    QString path;
    QDate date;
    int registrations = 0;
    int lotSize = 0;
};

// A stand-in database in dir with a generated day of the given number of
// registrations, in lots of lotSize.
Day makeDay(const QDir &dir, int registrations, int lotSize);

// The browser opened on the day with the lot of display row lotRow current,
// as the operator reaches a lot detail (not measured).
void showDay(TF_ManutencaoBrincos &browser, const Day &day, int lotRow = 0);

// Runs op with the modelled latency and counts its round trips.
Row measure(QSqlDatabase db, const QString &operation, int required, const std::function<void()> &op);

void print(const std::vector<Row> &rows);

// PRN leads to a printer stand-in on this port while it lives.
class PortScope {
public:
    explicit PortScope(quint16 port);
    ~PortScope();
    PortScope(const PortScope &) = delete;
    PortScope &operator=(const PortScope &) = delete;

private:
    QString file_;
    QByteArray saved_;
};

// Answers the print dialog with OK, port PRN, every piece and band ticked.
TModalHandler answerPrintDialog();

// Rows of each screen.
void browserRows(TGlobal_Library &lib, const Day &day, std::vector<Row> &rows);
void lotDetailRows(TGlobal_Library &lib, const Day &day, std::vector<Row> &rows);
void registrationRows(TGlobal_Library &lib, const Day &day, std::vector<Row> &rows);
void movesRows(TGlobal_Library &lib, const Day &day, std::vector<Row> &rows);
void anomalyRows(TGlobal_Library &lib, const Day &day, std::vector<Row> &rows);
void grfRows(TGlobal_Library &lib, const Day &day, std::vector<Row> &rows);
void printingRows(TGlobal_Library &lib, const Day &day, std::vector<Row> &rows);

// The scaling table: the lot detail's and printing's operations on lots of
// 50 / 500 / 5,000 registrations and days of 500 / 5,000 / 20,000, with the
// screen thread's CPU time beside the wall time.
void scalingTable(const QDir &dir);

} // namespace operations
