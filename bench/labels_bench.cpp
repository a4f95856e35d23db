// Label output on the stand-in: 1,000 labels of the sample's 203 dpi
// template rendered and sent to a network label printer stand-in (per label,
// against the ~0.35 s a 12-inch-per-second printer takes to print one), and
// the field-list writer over 100, 1,000 and 10,000 rows, 1 and 3 copies.
// Prints figures only.
#include "benchsession.h"

#include "data/dataset/query.h"
#include "labels/fieldlist.h"
#include "labels/labelengine.h"

#include "hostdb/engine/database.h"
#include "hostdb/engine/error.h"
#include "hostdb/engine/session.h"

#include "printerstandin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {

// Only a yardstick for the printed ratio: at 1 ms per label the result reads 350x.
constexpr double kPrinterSecondsPerLabel = 0.35;

double seconds(QElapsedTimer &t)
{
    const double s = double(t.nsecsElapsed()) / 1e9;
    t.restart();
    return s;
}

// The registrations of a generated day as the data statement of a field-list
// layout whose fields name these columns (the sample's layout 2).
constexpr char kRows[] = "SELECT R.CRACHA, R.SEQUENCIA_ABATE, R.DATA_ABATE, 'A' BANDA, R.NUMERO_BRINCO, "
                         "147.3 PESO, 'UNIAO EUROPEIA' DESTINO FROM VORPA_PEC.REGISTRO_ABATE R "
                         "WHERE R.DATA_ABATE = :DATA_ABATE AND ROWNUM <= :N";

// The connections the printer has once no more arrive.
size_t settled(testsupport::PrinterListener &printer)
{
    // Polls every 200 ms until two readings in a row agree, so a call takes at least 200 ms and
    // returns 0 when nothing has arrived. A pause longer than one interval counts as the end, and
    // there is no upper limit while new connections keep coming.
    size_t n = printer.connections().size();
    for (;;) {
        QThread::msleep(200);
        const size_t now = printer.connections().size();
        if (now == n)
            return n;
        n = now;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../plugins"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    // Two days are needed: the template labels use the sample's day, while the field lists read
    // the generated one, whose 10,000 registrations cover the largest row limit below.
    const QDate sampleDay(2024, 3, 5);
    const QDate largeDay(2026, 12, 25);
    try {
        hostdb::InitOptions init;
        init.date = sampleDay;
        hostdb::createDatabase(path, init);
        auto owner = hostdb::Session::open(path);
        hostdb::GenerateOptions options;
        options.date = largeDay;
        options.lots = 40;
        options.animals = 10000;
        hostdb::generateDay(*owner, options);
    } catch (const hostdb::DbError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    testsupport::PrinterListener printer;
    TGlobal_Library lib;
    bench::useStandIn(lib, QDir(dir.path()), path);
    {
        // The network printer behind the port name the operator picks.
        QFile ini(dir.filePath(QStringLiteral("manutencaobrincos.ini")));
        // Appending keeps what the file may already hold. The enclosing block ends the file
        // object's life, which flushes and closes it before a label is sent.
        ini.open(QIODevice::Append);
        ini.write(QStringLiteral("[Ports]\nZEBRA=tcp://127.0.0.1:%1\nLPT1=%2\n")
                      .arg(printer.port())
                      .arg(dir.filePath(QStringLiteral("lpt1.out")))
                      .toUtf8());
    }
    try {
        lib.OpenDBXConnection();

        // ---------------------------------------------------------- template labels
        TParametrosEtiquetaList params;
        params.Add(new TParametrosEtiqueta{QStringLiteral("DATA_ABATE"), QDateTime(sampleDay, QTime(0, 0)), TFieldType::ftDate});
        params.Add(new TParametrosEtiqueta{QStringLiteral("EMPRESA"), 1.0, TFieldType::ftFloat});
        params.Add(new TParametrosEtiqueta{QStringLiteral("BANDA"), QStringLiteral("AB"), TFieldType::ftString});
        params.Add(new TParametrosEtiqueta{QStringLiteral("CRACHA"), QStringLiteral("1001/1"), TFieldType::ftString});
        params.Add(new TParametrosEtiqueta{QStringLiteral("ID_CARCACA_PESAGEM"), 1.0, TFieldType::ftFloat});
        // The registration's labels, one call per registration as the lot detail prints them.
        ImprimeLayoutEtiqueta(params, QStringLiteral("ZEBRA"), QString(), nullptr, 1);
        // This first call is not timed. It shows how many labels one call makes, counting one
        // connection per label, and that number sets the size of the timed run.
        const size_t perCall = settled(printer);
        if (perCall == 0) {
            std::fprintf(stderr, "the sample template printed nothing\n");
            return 1;
        }
        // Rounds up so that at least 1,000 labels are sent: with 3 per call, (1000 + 2) / 3 gives
        // 334 calls and 1,002 labels.
        const int calls = int((1000 + perCall - 1) / perCall);
        const size_t labels = calls * perCall;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < calls; ++i)
            ImprimeLayoutEtiqueta(params, QStringLiteral("ZEBRA"), QString(), nullptr, 1);
        // Taken before waiting for the printer, so it covers the calls and not the time the
        // listener needs to catch up.
        const double sent = seconds(t);
        // The listener's count is cumulative, so the untimed first call has to be included here
        // and taken off again in the printed number of connections.
        printer.waitFor(perCall + labels);
        const std::vector<QByteArray> got = printer.connections();
        qint64 bytes = 0;
        for (const QByteArray &b : got)
            bytes += b.size();
        const double perLabel = sent / double(labels);
        std::printf("template labels: %zu labels (%d calls of %zu) sent in %.3f s, %zu connections, %lld bytes received\n",
                    labels, calls, perCall, sent, got.size() - perCall, bytes);
        std::printf("  per label %.3f ms; a 12 ips printer needs ~%.0f ms: %.0fx faster (target 100x)\n", perLabel * 1e3,
                    kPrinterSecondsPerLabel * 1e3, kPrinterSecondsPerLabel / perLabel);

        // Where the time goes: the sending alone, the usage stamp alone.
        t.restart();
        // Sends a minimal label to the same port, once per label rather than per call, to separate
        // transport from rendering. The restart before it keeps the wait for the printer out of
        // this figure.
        for (size_t i = 0; i < labels; ++i)
            labels::EnviaTextoImpressora(QStringLiteral("^XA^FD%1^FS^XZ").arg(i), QStringLiteral("ZEBRA"));
        std::printf("  of which sending alone: %.3f ms per label", seconds(t) * 1e3 / double(labels));
        {
            // Reading the map falls inside this lap but happens once, so the difference from the
            // previous figure shows what passing the ports in saves per label.
            const labels::PortMap ports = labels::deploymentPorts();
            for (size_t i = 0; i < labels; ++i)
                labels::EnviaTextoImpressora(QStringLiteral("^XA^FD%1^FS^XZ").arg(i), QStringLiteral("ZEBRA"), ports);
            std::printf(" (%.3f ms with the settings read once)", seconds(t) * 1e3 / double(labels));
        }
        for (int i = 0; i < calls; ++i)
            SetarDataUtilizacaoLayout(1);
        std::printf("; the usage stamp alone: %.3f ms per call\n", seconds(t) * 1e3 / double(calls));
        // Three batches have been sent since the first call: the template labels and the two plain
        // runs. With 2 labels per call that makes 2 + 3 * 1000 = 3,002 connections. Waiting here
        // keeps late arrivals out of the field-list timings.
        printer.waitFor(perCall + 3 * labels);

        // ---------------------------------------------------------- field-list lines
        for (const int rows : {100, 1000, 10000}) {
            TQuery dados(QStringLiteral("Q_SQL"));
            dados.SetSQL(QLatin1String(kRows));
            dados.ParamByName(QStringLiteral("DATA_ABATE")).SetValue(QDateTime(largeDay, QTime(0, 0)));
            dados.ParamByName(QStringLiteral("N")).SetValue(rows);
            // The composer takes the open data set, so the raw statement runs once first, untimed.
            // The composed text then replaces it, and only that second opening is measured.
            dados.Open();
            const QString composed = ComposeFieldListStatement(2, dados, QLatin1String(kRows));
            dados.Close();
            dados.SetSQL(composed);
            t.restart();
            dados.Open();
            const int got = dados.RecordCount();
            const double query = seconds(t);
            for (const int copies : {1, 3}) {
                const QString out = dir.filePath(QStringLiteral("lpt1.out"));
                // Removing the previous pass's output makes the size printed below belong to this
                // pass alone.
                QFile::remove(out);
                labels::FieldListPort port(QStringLiteral("LPT1"));
                port.open();
                t.restart();
                EscreveLinhasLayout(dados, copies, port, nullptr);
                const double wrote = seconds(t);
                // Closed after the time is taken and before the file size is read, so closing is
                // not measured but its output is counted.
                port.close();
                std::printf("field list: %5d rows x %d copies: statement %.3f s, writing %.3f s = %.2f us per row and copy, "
                            "%lld bytes\n",
                            got, copies, query, wrote, wrote * 1e6 / double(got * copies), QFileInfo(out).size());
            }
        }
    } catch (const EModuleError &e) {
        std::fprintf(stderr, "%s\n", e.Message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
