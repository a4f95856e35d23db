// Cost of the driver on a large day: the lot detail's registration query for
// every lot of a generated 5,000-registration day, through QSqlQuery, first
// with no latency, then with a modelled network latency per round trip.
// Prints figures only; nothing is asserted.
#include "hostdb/engine/database.h"
#include "hostdb/engine/error.h"
#include "hostdb/engine/session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <cstdio>

namespace {

// The registrations of one lot, with the joins the lot detail uses.
const char *kRegistrations = R"SQL(SELECT /*PRG# 7570*/ DISTINCT COUNT(1) OVER() TOTAL_ABATIDO, T.DESCRICAO DESCRICAO_TIPIFICACAO,
       R.SEQUENCIA_ABATE, R.ID_DIA, R.ID_REGISTRO_ABATE, R.NUMERO_BRINCO, R.SEXO, R.CRACHA,
       RACA.DESCRICAO DESCRICAO_RACA, D.NUMERO_DIA, I.DESCRICAO DESCRICAO_IDADE, NVL(R.IMPRIMIU,0) IMPRIMIU
  FROM VORPA_PEC.REGISTRO_ABATE R,
       VORPA_PEC.DIA D,
       VORPA_PEC.IDADE I,
       VORPA_PEC.TIPIFICACAO_GADO T,
       VORPA_PEC.RACA,
       VORPA_PEC.LOTE_ABATE L
 WHERE R.ID_LOTE_ABATE  = :ID_LOTE_ABATE
   AND R.ID_LOTE_ABATE  = L.ID_LOTE_ABATE
   AND R.ID_DIA         = D.ID_DIA(+)
   AND R.ID_IDADE       = I.ID_IDADE(+)
   AND R.ID_TIPIFICACAO = T.ID_TIPIFICACAO_GADO(+)
   AND R.ID_RACA        = RACA.ID_RACA(+)
ORDER BY R.SEQUENCIA_ABATE)SQL";

void run(QSqlDatabase &db, const QList<QVariant> &lots, int latencyMs)
{
    db.driver()->setProperty("latencyMs", latencyMs);
    QMetaObject::invokeMethod(db.driver(), "resetCounters");
    QElapsedTimer timer;
    timer.start();
    qint64 rows = 0;
    QSqlQuery q(db);
    q.prepare(QString::fromLatin1(kRegistrations));
    for (const QVariant &lot : lots) {
        q.bindValue(QStringLiteral(":ID_LOTE_ABATE"), lot.toDouble());
        if (!q.exec()) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return;
        }
        while (q.next())
            ++rows;
    }
    const double s = double(timer.nsecsElapsed()) / 1e9;
    std::printf("latency %3d ms: %lld lots, %lld rows in %.3f s; %lld statements, %lld round trips\n", latencyMs,
                static_cast<long long>(lots.size()), static_cast<long long>(rows), s,
                db.driver()->property("statementsExecuted").toLongLong(), db.driver()->property("roundTrips").toLongLong());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../plugins"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    const QDate day(2026, 12, 15);
    try {
        hostdb::InitOptions init;
        init.date = day;
        hostdb::createDatabase(path, init);
        auto owner = hostdb::Session::open(path);
        hostdb::GenerateOptions options;
        options.date = day.addDays(10);
        options.lots = 12;
        options.animals = 5000;
        hostdb::generateDay(*owner, options);
    } catch (const hostdb::DbError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("HOSTDB"), QStringLiteral("bench"));
        db.setDatabaseName(path);
        if (!db.open()) {
            std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
            return 1;
        }
        QList<QVariant> lots;
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT ID_LOTE_ABATE FROM VORPA_PEC.LOTE_ABATE WHERE DATA = :D ORDER BY SEQUENCIA"));
        q.bindValue(QStringLiteral(":D"), day.addDays(10));
        q.exec();
        while (q.next())
            lots << q.value(0);
        run(db, lots, 0);
        run(db, lots, 0);
        run(db, lots, 2);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return 0;
}
