// The host's slaughter-line package routines (VORPA_PEC.PKG_*, VORPA_VEN.PKG_LAYOUT_EXP).
// They run on the calling session, inside its block's transaction: none commits.
#include "error.h"
#include "functions.h"
#include "routines.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace hostdb {

namespace {

// Above this pH the meat is dark-cutting and the half loses its destination.
constexpr double kPhLimit = 5.8;

// Motive and control point codes the routines record (the catalogue must hold the motives).
const QString kCro = QStringLiteral("CRO");
const QString kPh = QStringLiteral("PH");

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()); }

// Keys and codes arrive as qlonglong, double or numeric text.
QVariant number(const QVariant &v)
{
    if (isNull(v))
        return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        raise(ORA_INVALID_NUMBER, QStringLiteral("invalid number"));
    if (d == std::floor(d) && std::abs(d) < 9e15)
        return QVariant(qlonglong(d));
    return QVariant(d);
}

// A slaughter date: the whole day, whatever time part the caller sent.
QDateTime day(const QVariant &v)
{
    if (isNull(v))
        return {};
    QDate d;
    if (v.typeId() == QMetaType::QDateTime)
        d = v.toDateTime().date();
    else if (v.typeId() == QMetaType::QDate)
        d = v.toDate();
    else {
        const QString t = v.toString().trimmed();
        const QDateTime dt = textToDate(t);
        d = dt.isValid() ? dt.date() : QDate::fromString(t.left(10), Qt::ISODate);
    }
    if (!d.isValid())
        raise(1861, QStringLiteral("literal does not match format string"));
    return QDateTime(d, QTime(0, 0));
}

class Sql {
public:
    explicit Sql(Session &s) : s_(s) {}

    Sql &bind(const char *name, const QVariant &value)
    {
        binds_.named.insert(QString::fromLatin1(name), value);
        return *this;
    }
    std::vector<QVariantList> rows(const QString &text) { return s_.execute(text, binds_).rows; }
    // First column of the first row; NULL when there is none.
    QVariant value(const QString &text)
    {
        const auto r = rows(text);
        return r.empty() || r[0].isEmpty() ? QVariant() : r[0][0];
    }
    qint64 exec(const QString &text) { return s_.execute(text, binds_).rowsAffected; }

private:
    Session &s_;
    Binds binds_;
};

// ------------------------------------------------------------ lots

QVariant propriedadeRural(Session &s, const QVariantList &a)
{
    return Sql(s).bind("OC", number(a.value(0))).value(QStringLiteral(
        "SELECT P.DESCRICAO FROM VORPA_PEC.ORDEM_COMPRA_GADO OC, VORPA_PEC.PROPRIEDADE_RURAL P "
        "WHERE P.ID_PROPRIEDADE_RURAL = OC.ID_PROPRIEDADE_RURAL AND OC.ID_ORDEM_COMPRA_GADO = :OC"));
}

QVariant nomePecuarista(Session &s, const QVariantList &a)
{
    return Sql(s).bind("OC", number(a.value(0))).value(QStringLiteral(
        "SELECT E.NOME FROM VORPA_PEC.ORDEM_COMPRA_GADO OC, VORPA_VEN.ENTIDADE E "
        "WHERE E.ID_ENTIDADE = OC.ID_ENTIDADE_PROPRIETARIO AND OC.ID_ORDEM_COMPRA_GADO = :OC"));
}

// The identification the lot's destination prints for a special ear-tag situation;
// the code itself when the destination names none.
QVariant siglaRastreabilidade(Session &s, const QVariant &lote, const QVariant &sigla)
{
    if (isNull(sigla))
        return {};
    const QVariant ident = Sql(s).bind("LOTE", number(lote)).bind("SIGLA", sigla.toString()).value(QStringLiteral(
        "SELECT I.IDENTIFICACAO FROM VORPA_PEC.LOTE_ABATE L, VORPA_PEC.IDENT_RASTREABILIDADE I "
        "WHERE I.ID_DESTINO_ABATE = L.ID_DESTINO_ABATE AND I.SIGLA = :SIGLA AND L.ID_LOTE_ABATE = :LOTE"));
    return isNull(ident) ? QVariant(sigla.toString()) : ident;
}

// ------------------------------------------------------------ slaughter sequence

// Per company when the configuration says 'E'; otherwise one sequence for the whole day.
bool sequencePerCompany(Session &s)
{
    return Sql(s).value(QStringLiteral("SELECT TIPO_SEQUENCIA_ABATE FROM VORPA.CONFIG_VORPA")).toString() == QLatin1String("E");
}

// The badge reads "<counter>/<sequence>" (nothing after the slash while unnumbered): its
// sequence part follows the new number. Any other shape was typed by hand and stays.
QVariant cracha(const QVariant &current, const QVariant &oldSeq, const QVariant &newSeq)
{
    const auto text = [](const QVariant &seq) { return isNull(seq) ? QString() : QString::number(seq.toLongLong()); };
    const QString c = current.toString();
    const int slash = c.lastIndexOf(u'/');
    if (slash < 0 || c.mid(slash + 1) != text(oldSeq))
        return current;
    return c.left(slash + 1) + text(newSeq);
}

struct Registro {
    QVariant id, seq, cracha;
};

// Gives a registration a new number and records the change.
void renumber(Session &s, const Registro &r, const QVariant &newSeq, int reorganizar, const QVariant &batch)
{
    Sql(s).bind("ID", r.id).bind("SEQ", newSeq).bind("CRACHA", cracha(r.cracha, r.seq, newSeq)).exec(QStringLiteral(
        "UPDATE VORPA_PEC.REGISTRO_ABATE SET SEQUENCIA_ABATE = :SEQ, CRACHA = :CRACHA WHERE ID_REGISTRO_ABATE = :ID"));
    Sql(s).bind("ID", r.id).bind("REORG", reorganizar).bind("ANTERIOR", r.seq).bind("ATUAL", newSeq).bind("REORGANIZACAO", batch).exec(QStringLiteral(
        "INSERT INTO VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE (ID_REGISTRO_ABATE, REORGANIZAR_SEQUENCIA, SEQUENCIA_ABATE_ANTERIOR, "
        "SEQUENCIA_ABATE_ATUAL, USUARIO_ALTERACAO, DATA_ALTERACAO, ID_REORGANIZACAO) "
        "VALUES (:ID, :REORG, :ANTERIOR, :ATUAL, USER, SYSDATE, :REORGANIZACAO)"));
}

void requireDay(const QDateTime &data, const QVariant &empresa)
{
    if (!data.isValid() || isNull(empresa))
        raise(20006, QStringLiteral("Data do abate e empresa devem ser informadas."));
}

// The whole-day renumbering must wait until the day's tracked animals are all slaughtered:
// the same test the lot browser uses for its warning.
void requireFinishedSlaughter(Session &s, const QDateTime &data, const QVariant &empresa)
{
    const auto open = Sql(s).bind("DATA_ABATE", data).bind("EMPRESA", empresa).rows(QStringLiteral(
        "SELECT LO.ID_LOTE_ABATE "
        "  FROM VORPA_PEC.ITEM_RECEBIMENTO_GADO I, VORPA_PEC.LOTE_ABATE_CURRAL L, VORPA_PEC.GTA G, "
        "       VORPA_PEC.LOTE_ABATE LO, VORPA_PEC.ORDEM_COMPRA_GADO OC "
        " WHERE I.ID_ITEM_RECEBIMENTO_GADO = L.ID_ITEM_RECEBIMENTO_GADO AND L.RASTREADO = 1 "
        "   AND I.ID_RECEBIMENTO_GADO = G.ID_RECEBIMENTO_GADO AND LO.ID_LOTE_ABATE = L.ID_LOTE_ABATE "
        "   AND LO.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO AND OC.CODIGO_EMPRESA = G.CODIGO_EMPRESA "
        "   AND OC.DATA_ABATE = :DATA_ABATE AND G.CODIGO_EMPRESA = :EMPRESA AND LO.DATA_ENCERRAMENTO IS NULL"));
    if (!open.empty())
        raise(20001, QStringLiteral("Ainda não terminou o abate dos animais rastreados nesta data (%1): a sequência de abate não pode ser alterada.")
                         .arg(data.date().toString(QStringLiteral("dd/MM/yyyy"))));
}

QVariant reorganizaSequencia(Session &s, const QVariantList &a)
{
    const QDateTime data = day(a.value(0));
    const QVariant empresa = number(a.value(1));
    requireDay(data, empresa);
    requireFinishedSlaughter(s, data, empresa);

    // Slaughter order: lots in their order of the day, each lot's animals in their current order.
    std::vector<Registro> regs;
    for (const auto &row : Sql(s).bind("DATA", data).bind("EMPRESA", empresa).rows(QStringLiteral(
             "SELECT R.ID_REGISTRO_ABATE, R.SEQUENCIA_ABATE, R.CRACHA "
             "  FROM VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.LOTE_ABATE L "
             " WHERE L.ID_LOTE_ABATE = R.ID_LOTE_ABATE AND R.DATA_ABATE = :DATA AND R.CODIGO_EMPRESA = :EMPRESA "
             " ORDER BY L.SEQUENCIA, L.ID_LOTE_ABATE, R.SEQUENCIA_ABATE, R.ID_REGISTRO_ABATE")))
        regs.push_back({row[0], row[1], row[2]});

    // Per-company numbering starts at 1. A shared day sequence keeps the numbers the company
    // already holds (the other companies' stay untouched); unnumbered ones go after the day's last.
    std::vector<qlonglong> targets;
    if (sequencePerCompany(s)) {
        for (size_t i = 0; i < regs.size(); ++i)
            targets.push_back(qlonglong(i) + 1);
    } else {
        for (const Registro &r : regs)
            if (!isNull(r.seq))
                targets.push_back(r.seq.toLongLong());
        std::sort(targets.begin(), targets.end());
        qlonglong last = Sql(s).bind("DATA", data).value(QStringLiteral(
            "SELECT NVL(MAX(SEQUENCIA_ABATE), 0) FROM VORPA_PEC.REGISTRO_ABATE WHERE DATA_ABATE = :DATA")).toLongLong();
        while (targets.size() < regs.size())
            targets.push_back(++last);
    }

    // One key per reorganization, so the undo finds exactly its rows.
    const QVariant batch = Sql(s).value(QStringLiteral(
        "SELECT NVL(MAX(ID_REORGANIZACAO), 0) + 1 FROM VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE"));
    for (size_t i = 0; i < regs.size(); ++i) {
        if (!isNull(regs[i].seq) && regs[i].seq.toLongLong() == targets[i])
            continue;
        renumber(s, regs[i], targets[i], 1, batch);
    }
    return {};
}

// Restores the numbers the latest whole-day reorganization replaced. Its history rows are
// flagged 2 (undone), so the day no longer counts as reorganized unless an earlier one remains;
// the restoration itself is recorded as single changes (flag 0).
QVariant desfazerReorganizacao(Session &s, const QVariantList &a)
{
    const QDateTime data = day(a.value(0));
    const QVariant empresa = number(a.value(1));
    requireDay(data, empresa);
    requireFinishedSlaughter(s, data, empresa);

    // Rows without a key (written before keys existed) count as the oldest reorganization.
    const QString dayRows = QStringLiteral(
        "  FROM VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE H, VORPA_PEC.REGISTRO_ABATE R "
        " WHERE R.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE AND H.REORGANIZAR_SEQUENCIA = 1 "
        "   AND R.DATA_ABATE = :DATA AND R.CODIGO_EMPRESA = :EMPRESA ");
    const auto latest = Sql(s).bind("DATA", data).bind("EMPRESA", empresa).rows(
        QStringLiteral("SELECT MAX(NVL(H.ID_REORGANIZACAO, 0)), COUNT(*) ") + dayRows);
    if (latest.empty() || latest[0][1].toLongLong() == 0)
        raise(20002, QStringLiteral("Não há reorganização da sequência de abate para desfazer nesta data (%1).")
                         .arg(data.date().toString(QStringLiteral("dd/MM/yyyy"))));
    const QVariant batch = latest[0][0];

    const auto changes = Sql(s).bind("DATA", data).bind("EMPRESA", empresa).bind("REORGANIZACAO", batch).rows(
        QStringLiteral("SELECT R.ID_REGISTRO_ABATE, R.SEQUENCIA_ABATE, R.CRACHA, H.SEQUENCIA_ABATE_ANTERIOR ") + dayRows +
        QStringLiteral(" AND NVL(H.ID_REORGANIZACAO, 0) = :REORGANIZACAO ORDER BY H.SEQUENCIA_ABATE_ANTERIOR"));
    for (const auto &row : changes) {
        const Registro r{row[0], row[1], row[2]};
        const QVariant anterior = row[3];
        if (isNull(r.seq) == isNull(anterior) && r.seq.toLongLong() == anterior.toLongLong())
            continue;
        renumber(s, r, anterior, 0, batch);
    }
    Sql(s).bind("DATA", data).bind("EMPRESA", empresa).bind("REORGANIZACAO", batch).exec(QStringLiteral(
        "UPDATE VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE SET REORGANIZAR_SEQUENCIA = 2 "
        " WHERE REORGANIZAR_SEQUENCIA = 1 AND NVL(ID_REORGANIZACAO, 0) = :REORGANIZACAO "
        "   AND ID_REGISTRO_ABATE IN (SELECT R.ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R "
        "                                WHERE R.DATA_ABATE = :DATA AND R.CODIGO_EMPRESA = :EMPRESA)"));
    return {};
}

// Swaps the registration's number with its neighbour in the day's sequence.
void moveSequence(Session &s, const QVariantList &a, bool earlier)
{
    const QVariant id = number(a.value(0));
    const QDateTime data = day(a.value(1));
    const QVariant empresa = number(a.value(2));
    const QVariant lote = number(a.value(3));
    requireDay(data, empresa);

    const auto self = Sql(s).bind("ID", id).rows(QStringLiteral(
        "SELECT ID_REGISTRO_ABATE, SEQUENCIA_ABATE, CRACHA, ID_LOTE_ABATE, CODIGO_EMPRESA FROM VORPA_PEC.REGISTRO_ABATE "
        "WHERE ID_REGISTRO_ABATE = :ID"));
    if (self.empty() || (!isNull(lote) && self[0][3].toLongLong() != lote.toLongLong()))
        raise(20005, QStringLiteral("Registro de abate %1 não encontrado no lote %2.").arg(id.toString(), lote.toString()));
    const Registro r{self[0][0], self[0][1], self[0][2]};
    if (isNull(r.seq))
        raise(20005, QStringLiteral("Registro de abate %1 sem sequência de abate.").arg(id.toString()));

    const QString scope = QStringLiteral(
        "SELECT R.ID_REGISTRO_ABATE, R.SEQUENCIA_ABATE, R.CRACHA FROM VORPA_PEC.REGISTRO_ABATE R "
        " WHERE R.DATA_ABATE = :DATA AND R.CODIGO_EMPRESA = DECODE(:POR_EMPRESA, 1, :EMPRESA, R.CODIGO_EMPRESA) ");
    // Numbers run per company: the neighbour is one of the registration's own
    // company, whatever company the caller has selected (a caller showing
    // another company's lots would otherwise swap numbers across companies
    // and leave two registrations with one number).
    const QVariant ownCompany = isNull(self[0][4]) ? empresa : self[0][4];
    const auto next = Sql(s).bind("DATA", data).bind("EMPRESA", ownCompany).bind("POR_EMPRESA", sequencePerCompany(s) ? 1 : 0).bind("SEQ", r.seq).rows(
        scope + (earlier ? QStringLiteral(" AND R.SEQUENCIA_ABATE < :SEQ ORDER BY R.SEQUENCIA_ABATE DESC, R.ID_REGISTRO_ABATE")
                         : QStringLiteral(" AND R.SEQUENCIA_ABATE > :SEQ ORDER BY R.SEQUENCIA_ABATE, R.ID_REGISTRO_ABATE")));
    if (next.empty())
        raise(earlier ? 20003 : 20004, earlier ? QStringLiteral("O registro já é o primeiro da sequência de abate.")
                                               : QStringLiteral("O registro já é o último da sequência de abate."));
    const Registro other{next[0][0], next[0][1], next[0][2]};
    renumber(s, r, other.seq, 0, QVariant());
    renumber(s, other, r.seq, 0, QVariant());
}

// ------------------------------------------------------------ classification

// Where the carcass falls for a motive at its lot's destination: the destination's own
// downgrade for that motive, else the next destination down the downgrade order.
// A motive the destination explicitly tolerates (DESCLASSIFICA = 0) downgrades nothing.
QVariant proximaProcedencia(Session &s, const QVariant &registro, const QVariant &motivo)
{
    const auto lot = Sql(s).bind("ID", number(registro)).rows(QStringLiteral(
        "SELECT D.ID_DESTINO_ABATE, D.ORDEM_REBAIXAMENTO FROM VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.LOTE_ABATE L, VORPA_PEC.DESTINO_ABATE D "
        " WHERE L.ID_LOTE_ABATE = R.ID_LOTE_ABATE AND D.ID_DESTINO_ABATE = L.ID_DESTINO_ABATE AND R.ID_REGISTRO_ABATE = :ID"));
    if (lot.empty())
        return {};
    const QVariant destino = lot[0][0];
    const QVariant ordem = lot[0][1];
    const auto rule = Sql(s).bind("DESTINO", destino).bind("MOTIVO", motivo).rows(QStringLiteral(
        "SELECT DESCLASSIFICA, ID_DESTINO_REBAIXAMENTO FROM VORPA_PEC.DESTINO_ABATE_MOTIVO "
        " WHERE ID_DESTINO_ABATE = :DESTINO AND MOTIVO_DESCLASSIFICACAO = :MOTIVO"));
    if (!rule.empty()) {
        if (!isNull(rule[0][0]) && rule[0][0].toInt() == 0)
            return {};
        if (!isNull(rule[0][1]))
            return rule[0][1];
    }
    if (isNull(ordem))
        return {};
    return Sql(s).bind("ORDEM", ordem).value(QStringLiteral(
        "SELECT ID_DESTINO_ABATE FROM VORPA_PEC.DESTINO_ABATE WHERE ORDEM_REBAIXAMENTO > :ORDEM "
        " ORDER BY ORDEM_REBAIXAMENTO, ID_DESTINO_ABATE"));
}

// Result code the lot's destination gives for a motive it disqualifies; NULL when it does not.
QVariant resultado(Session &s, const QVariant &registro, const QString &motivo)
{
    return Sql(s).bind("ID", registro).bind("MOTIVO", motivo).value(QStringLiteral(
        "SELECT DM.RESULTADO_CLASSIFICACAO FROM VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.LOTE_ABATE L, VORPA_PEC.DESTINO_ABATE_MOTIVO DM "
        " WHERE L.ID_LOTE_ABATE = R.ID_LOTE_ABATE AND DM.ID_DESTINO_ABATE = L.ID_DESTINO_ABATE AND DM.MOTIVO_DESCLASSIFICACAO = :MOTIVO "
        "   AND DM.DESCLASSIFICA = 1 AND R.ID_REGISTRO_ABATE = :ID"));
}

bool hasAnomaly(Session &s, const QVariant &registro, const QString &motivo, const QString &ponto, const QString &banda)
{
    return !Sql(s).bind("ID", registro).bind("MOTIVO", motivo).bind("PONTO", ponto).bind("BANDA", banda).rows(QStringLiteral(
        "SELECT 1 FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = :ID AND MOTIVO_DESCLASSIFICACAO = :MOTIVO "
        "   AND PONTO_CONTROLE = :PONTO AND BANDA = :BANDA")).empty();
}

// Records the automatic anomaly once; an operator's row for the same motive counts as present.
void recordAnomaly(Session &s, const QVariant &registro, const QString &motivo, const QString &ponto, const QString &banda,
                   const QVariant &result)
{
    if (hasAnomaly(s, registro, motivo, ponto, banda))
        return;
    Sql(s).bind("ID", registro).bind("MOTIVO", motivo).bind("PONTO", ponto).bind("BANDA", banda)
        .bind("RESULTADO", result).exec(QStringLiteral(
            "INSERT INTO VORPA_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, RESULTADO_CLASSIFICACAO, "
            "MOTIVO_DESCLASSIFICACAO, PONTO_CONTROLE, BANDA, MANUAL) "
            "VALUES (vorpa_pec.sq_historico_anomalia.nextval, :ID, :RESULTADO, :MOTIVO, :PONTO, :BANDA, 0)"));
}

// Withdraws the automatic anomaly; true when none of the point's rows remains for the band,
// so the destination recorded for that point may go too. The operator's own rows stay.
bool withdrawAnomaly(Session &s, const QVariant &registro, const QString &motivo, const QString &ponto, const QString &banda)
{
    Sql(s).bind("ID", registro).bind("MOTIVO", motivo).bind("PONTO", ponto).bind("BANDA", banda).exec(QStringLiteral(
        "DELETE FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = :ID AND MOTIVO_DESCLASSIFICACAO = :MOTIVO "
        "   AND PONTO_CONTROLE = :PONTO AND BANDA = :BANDA AND NVL(MANUAL, 0) = 0"));
    return Sql(s).bind("ID", registro).bind("PONTO", ponto).bind("BANDA", banda).rows(QStringLiteral(
        "SELECT 1 FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = :ID AND PONTO_CONTROLE = :PONTO AND BANDA = :BANDA")).empty();
}

void setDestination(Session &s, const QVariant &registro, const QString &column, const QVariant &destino)
{
    // column is one of this file's constants, never caller text.
    Sql(s).bind("ID", registro).bind("DESTINO", destino).exec(
        QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET %1 = :DESTINO WHERE ID_REGISTRO_ABATE = :ID").arg(column));
}

// True when the ear tag is one of the lot's placeholders for animals without their own tag.
bool isPlaceholder(Session &s, const QVariant &lote, const QString &brinco)
{
    for (const char *code : {"SB", "SB-EX", "NR"}) {
        const QString c = QString::fromLatin1(code);
        if (brinco == c || brinco == siglaRastreabilidade(s, lote, c).toString())
            return true;
    }
    return false;
}

QVariant verificaCronologia(Session &s, const QVariantList &a)
{
    const QVariant dia = number(a.value(0));
    const QString brinco = isNull(a.value(1)) ? QString() : a.value(1).toString();
    const QVariant lote = number(a.value(2));
    if (isNull(dia) || dia.toLongLong() == 0 || isNull(lote))
        return {};

    const auto rule = Sql(s).bind("LOTE", lote).bind("DIA", dia).rows(QStringLiteral(
        "SELECT DA.UTILIZA_CRONOLOGIA, DA.IDADE_MAXIMA_MESES, "
        "       NVL(D.IDADE_MESES, TRUNC(MONTHS_BETWEEN(L.DATA, D.DATA_NASCIMENTO))) IDADE "
        "  FROM VORPA_PEC.LOTE_ABATE L, VORPA_PEC.DESTINO_ABATE DA, VORPA_PEC.DIA D "
        " WHERE DA.ID_DESTINO_ABATE = L.ID_DESTINO_ABATE AND L.ID_LOTE_ABATE = :LOTE AND D.ID_DIA = :DIA"));
    if (rule.empty() || rule[0][0].toInt() != 1 || isNull(rule[0][1]) || isNull(rule[0][2]))
        return {};
    const bool tooOld = rule[0][2].toDouble() > rule[0][1].toDouble();

    // The animal's registrations in the lot: by its D.I.A., or by its ear tag unless that is a
    // placeholder many animals share.
    const bool byTag = !brinco.isEmpty() && !isPlaceholder(s, lote, brinco);
    const auto regs = Sql(s).bind("LOTE", lote).bind("DIA", dia).bind("BRINCO", byTag ? QVariant(brinco) : QVariant()).rows(QStringLiteral(
        "SELECT ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE "
        " WHERE ID_LOTE_ABATE = :LOTE AND (ID_DIA = :DIA OR NUMERO_BRINCO = :BRINCO)"));
    for (const auto &row : regs) {
        const QVariant id = row[0];
        if (tooOld) {
            // The age limit is the destination's own setting: no motive rule needed, "NE" without one.
            const QVariant r = resultado(s, id, kCro);
            recordAnomaly(s, id, kCro, kCro, QStringLiteral("AB"), isNull(r) ? QVariant(QStringLiteral("NE")) : r);
            setDestination(s, id, QStringLiteral("PROCEDENCIA_CRONOLOGIA"), proximaProcedencia(s, id, kCro));
        } else if (withdrawAnomaly(s, id, kCro, kCro, QStringLiteral("AB"))) {
            setDestination(s, id, QStringLiteral("PROCEDENCIA_CRONOLOGIA"), QVariant());
        }
    }
    return {};
}

// One half of the carcass against its own reading. A destination judges pH only through its
// rule for the motive; without one the automatic anomaly goes.
void classificaBanda(Session &s, const QVariant &id, const QString &banda, const QVariant &ph, const QString &column)
{
    const QVariant result = resultado(s, id, kPh);
    if (!isNull(result) && !isNull(ph) && ph.toDouble() > kPhLimit) {
        recordAnomaly(s, id, kPh, kPh, banda, result);
        setDestination(s, id, column, proximaProcedencia(s, id, kPh));
    } else if (withdrawAnomaly(s, id, kPh, kPh, banda)) {
        setDestination(s, id, column, QVariant());
    }
}

// True when the registration's company classifies each half apart (UTILIZA_DESCLASSIFICACAO_BANDA = 1);
// otherwise the whole carcass carries one classification, band "AB".
bool perHalf(Session &s, const QVariant &registro)
{
    return Sql(s).bind("ID", registro).value(QStringLiteral(
               "SELECT P.UTILIZA_DESCLASSIFICACAO_BANDA FROM VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.PARAMETROS P "
               " WHERE P.CODIGO_EMPRESA = R.CODIGO_EMPRESA AND R.ID_REGISTRO_ABATE = :ID")).toInt() == 1;
}

// The higher of the two readings; NULL when neither half was read.
QVariant highestReading(const QVariant &a, const QVariant &b)
{
    if (isNull(a))
        return b;
    if (isNull(b))
        return a;
    return a.toDouble() >= b.toDouble() ? a : b;
}

// A company that classifies per half judges each half by its own reading (band code 1 = half A,
// 2 = half B, 0 or none = both). A whole-carcass company judges the carcass once, band "AB",
// by its highest reading, whatever the code: a per-half row there would stand beside the
// carcass's own "AB" one.
QVariant classificaPh(Session &s, const QVariantList &a)
{
    const QVariant id = number(a.value(0));
    const auto reg = Sql(s).bind("ID", id).rows(QStringLiteral(
        "SELECT PH_A, PH_B FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = :ID"));
    if (reg.empty())
        return {};
    if (!perHalf(s, id)) {
        classificaBanda(s, id, QStringLiteral("AB"), highestReading(reg[0][0], reg[0][1]), QStringLiteral("PROCEDENCIA_PH"));
        return {};
    }
    const int code = isNull(a.value(1)) ? 0 : number(a.value(1)).toInt();
    if (code != 2)
        classificaBanda(s, id, QStringLiteral("A"), reg[0][0], QStringLiteral("PROCEDENCIA_PH"));
    if (code != 1)
        classificaBanda(s, id, QStringLiteral("B"), reg[0][1], QStringLiteral("PROCEDENCIA_PH_B"));
    return {};
}

// ------------------------------------------------------------ labels

QVariant setarDataUtilizacao(Session &s, const QVariantList &a)
{
    Sql(s).bind("ID", number(a.value(0))).exec(QStringLiteral(
        "UPDATE VORPA_VEN.LAYOUT_EXP SET DATA_UTILIZACAO = SYSDATE WHERE ID_LAYOUT_EXP = :ID"));
    return {};
}

} // namespace

void registerBusinessRoutines()
{
    const auto fn = [](const char *name, int minArgs, int maxArgs, ColumnKind kind, auto body) {
        registerRoutine({QString::fromLatin1(name), true, minArgs, maxArgs, kind, body});
    };
    const auto proc = [](const char *name, int args, auto body) {
        registerRoutine({QString::fromLatin1(name), false, args, args, ColumnKind::Number, body});
    };

    fn("VORPA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL", 1, 1, ColumnKind::Text, propriedadeRural);
    fn("VORPA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA", 1, 1, ColumnKind::Text, nomePecuarista);
    fn("VORPA_PEC.PKG_REGISTRO_ABATE.SIGLA_RASTREABILIDADE", 2, 2, ColumnKind::Text,
       [](Session &s, const QVariantList &a) { return siglaRastreabilidade(s, a.value(0), a.value(1)); });
    fn("VORPA_PEC.PKG_HISTORICO_ANOMALIA.RETORNA_PROXIMA_PROCEDENCIA", 5, 5, ColumnKind::Number,
       [](Session &s, const QVariantList &a) { return isNull(a.value(2)) ? QVariant() : proximaProcedencia(s, a.value(0), a.value(2).toString()); });

    proc("VORPA_PEC.PKG_REGISTRO_ABATE.REORGANIZA_SEQUENCIA", 2, reorganizaSequencia);
    proc("VORPA_PEC.PKG_REGISTRO_ABATE.DESFAZER_REORGANIZACAO_SEQ", 2, desfazerReorganizacao);
    proc("VORPA_PEC.PKG_REGISTRO_ABATE.ADIANTA_SEQUENCIA", 4, [](Session &s, const QVariantList &a) {
        moveSequence(s, a, true);
        return QVariant();
    });
    proc("VORPA_PEC.PKG_REGISTRO_ABATE.RETARDA_SEQUENCIA", 4, [](Session &s, const QVariantList &a) {
        moveSequence(s, a, false);
        return QVariant();
    });
    proc("VORPA_PEC.PKG_REGISTRO_ABATE.VERIFICA_CRONOLOGIA", 3, verificaCronologia);
    registerRoutine({QStringLiteral("VORPA_PEC.PKG_REGISTRO_ABATE.CLASSIFICA_PH"), false, 1, 2, ColumnKind::Number, classificaPh});
    proc("VORPA_VEN.PKG_LAYOUT_EXP.SETAR_DATA_UTILIZACAO", 1, setarDataUtilizacao);
}

} // namespace hostdb
