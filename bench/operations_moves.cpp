// The sequence moves, the removal of a registration and the quality
// occurrences on the lot detail of a 500-registration lot.
#include "operations.h"

#include "forms/base/dbgrid.h"
#include "forms/base/vpfiltro.h"
#include "forms/eartags/f_manutencaobrincos.h"
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"

#include "hostdb/engine/session.h"

namespace operations {

namespace {

// What a reopening of the registrations costs: the registrations and, for
// the first row and then the located one, its anomalies, occurrences and
// occurrence codes.
constexpr int kReopenAndLocate = 1 + 3 + 3;
// The browser's lots read again, with its check of the day.
constexpr int kLotsAgain = 2;

} // namespace

void movesRows(TGlobal_Library &lib, const Day &day, std::vector<Row> &rows)
{
    QSqlDatabase db = lib.DBXConnection();
    TF_ManutencaoBrincos browser;
    showDay(browser, day, 2);
    const QString size = QStringLiteral(" (%1 registrations)").arg(day.lotSize);
    TF_ManutencaoBrincosDetalhe detail(browser);
    detail.Show();
    detail.PageControl1->setCurrentWidget(detail.tabOcorrencias);

    detail.cxGridGTA->FocusDisplayRow(200);
    // The package's block, the reopening at the moved registration, the lots.
    rows.push_back(measure(db, QStringLiteral("moves: advance one registration") + size, 1 + kReopenAndLocate + kLotsAgain,
                           [&] { detail.b_AdiantaSeqClick(); }));
    rows.push_back(measure(db, QStringLiteral("moves: delay one registration") + size, 1 + kReopenAndLocate + kLotsAgain,
                           [&] { detail.b_RetardaSeqClick(); }));

    // A registration without a weighing.
    detail.cxGridGTA->FocusDisplayRow(300);
    const qint64 gone = detail.registrations.CurrentKey();
    hostdb::Session::open(day.path)->execute(
        QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = NULL WHERE ID_REGISTRO_ABATE = %1").arg(gone));
    detail.cds_Brincos.Close();
    detail.cds_Brincos.Open();
    detail.cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), double(gone));
    // The next row's lists as it takes the deleted one's place, the delete,
    // the reopening at the first row, the lots.
    rows.push_back(measure(db, QStringLiteral("moves: delete one registration") + size, 3 + 1 + 1 + 3 + kLotsAgain,
                           [&] { detail.b_ExcluiClick(); }));

    detail.cxGridGTA->FocusDisplayRow(10);
    // The key from the sequence, the insert.
    rows.push_back(measure(db, QStringLiteral("occurrences: record one"), 2, [&] {
        detail.btnInserirOcorrenciasClick();
        detail.cds_OcorrenciaQualidade.FieldByName(QStringLiteral("ID_OCORRENCIA_QUALIDADE")).SetValue(1);
        detail.cds_OcorrenciaQualidade.FieldByName(QStringLiteral("BANDA")).SetValue(QStringLiteral("A"));
        detail.btnSalvarOcorrenciaClick();
    }));

    // 100 registrations marked, the current one among them.
    for (int row = 0; row < 100; ++row) {
        detail.cxGridGTA->FocusDisplayRow(row);
        detail.cds_Brincos.Edit();
        detail.cds_Brincos.FieldByName(QStringLiteral("ETIQUETA")).SetValue(1);
        detail.cds_Brincos.Post();
    }
    // None of them holds the copied occurrence yet: every one gets a copy.
    hostdb::Session::open(day.path)->execute(
        QStringLiteral("DELETE FROM VORPA_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_OCORRENCIA_QUALIDADE = 2 AND BANDA = 'AB' "
                       "AND ID_REGISTRO_ABATE IN (SELECT ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = %1)")
            .arg(detail.registrations.Lot()));
    detail.cxGridGTA->FocusDisplayRow(0);
    // The operator's row: key and insert. Each marked row, its own too: the
    // move (anomalies, occurrences, codes); each of the other 99: the key,
    // the insert, the reload (occurrences, codes); the move back.
    rows.push_back(measure(db, QStringLiteral("occurrences: copy to 100 marked registrations") + size,
                           2 + 100 * 3 + 99 * (2 + 2) + 3, [&] {
                               detail.btnInserirOcorrenciasClick();
                               detail.cds_OcorrenciaQualidade.FieldByName(QStringLiteral("ID_OCORRENCIA_QUALIDADE")).SetValue(2);
                               detail.cds_OcorrenciaQualidade.FieldByName(QStringLiteral("BANDA")).SetValue(QStringLiteral("AB"));
                               detail.btnSalvarOcorrenciaClick();
                           }));
}

} // namespace operations
