// The host's slaughter-line package routines, called with the module's own statement texts.
#include "engine_fixture.h"

using namespace hostdb;
using hostdb::test::EngineTest;

namespace {

// Exercises lot names, traceability codes, sequence changes, chronology and pH classification, and
// layout stamping on a small hand-built day. The base fixture empties the tables, seeds three
// destinations and offers builders for lots, receipts and registrations; two derived fixtures add
// the starting rows for sequence and classification tests. A test then runs a block or a query and
// compares the tables, often flattened into short strings by ordem(), historico() or anomalias().
// The lots and registrations all fall on this one day, which expected messages print as 05/03/2024
// and from which ages in months are counted.
const QDate kDia(2024, 3, 5);

// The module's statements, as it sends them.
const char *kReorganiza = "BEGIN\n   VORPA_PEC.PKG_REGISTRO_ABATE.REORGANIZA_SEQUENCIA(:DATA, :CODIGO_EMPRESA);\n   COMMIT;\nEND;";
// The routine name is in lower case here and in upper case in the neighbouring blocks, so name
// lookup has to ignore case.
const char *kDesfaz = "BEGIN\n   VORPA_PEC.PKG_REGISTRO_ABATE.desfazer_reorganizacao_seq(:DATA, :CODIGO_EMPRESA);\n   COMMIT;\nEND;";
const char *kAdianta = "BEGIN\n   VORPA_PEC.PKG_REGISTRO_ABATE.ADIANTA_SEQUENCIA(:ID_REGISTRO_ABATE, :DATA, :CODIGO_EMPRESA, :ID_LOTE_ABATE);\n   COMMIT;\nEND;";
const char *kRetarda = "BEGIN\n   VORPA_PEC.PKG_REGISTRO_ABATE.RETARDA_SEQUENCIA(:ID_REGISTRO_ABATE, :DATA, :CODIGO_EMPRESA, :ID_LOTE_ABATE);\n   COMMIT;\nEND;";
// The DIA placeholder carries the ID_DIA key of the animal's document, not a calendar date;
// cronologia() binds 500 or 0 to it.
const char *kVerificaCronologia = "BEGIN\n   VORPA_PEC.PKG_REGISTRO_ABATE.VERIFICA_CRONOLOGIA(:DIA,:NUMERO_BRINCO,:ID_LOTE_ABATE);\n   COMMIT;\nEND;";
// This form has no COMMIT of its own, unlike the sequence blocks, and passes no band. The
// two-argument form below calls the same routine name, so the argument count selects the
// behaviour.
const char *kClassificaPh = "Begin\n  Vorpa_Pec.Pkg_Registro_Abate.Classifica_PH(:id_registro_abate);\nEnd;";
const char *kClassificaPhBanda = "begin\n  vorpa_pec.pkg_registro_abate.classifica_ph(:p_id_registro_abate, :banda );\nend;";
const char *kSetarData = "begin\nvorpa_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout_exp);\nend;";
// Finds history rows with flag 1 only. Single moves are written with 0 and undone reorganizations
// are turned to 2, so neither makes a day count as reorganized. The day comes from the lot and the
// company from the registration.
const char *kPossuiReorganizacao =
    "SELECT 1 POSSUI_REORGANIZACAO\n  FROM VORPA_PEC.REGISTRO_ABATE R\n      ,VORPA_PEC.LOTE_ABATE L\n"
    "      ,VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE H\n WHERE R.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE\n"
    "   AND L.ID_LOTE_ABATE = R.ID_LOTE_ABATE\n   AND L.DATA                      = :DATA_ABATE\n"
    "   AND H.REORGANIZAR_SEQUENCIA     = 1\n   AND R.CODIGO_EMPRESA            = :EMPRESA";

// Destinations: a premium one that downgrades to the common one, which downgrades to the last.
enum { kPremium = 1, kComum = 2, kIndustria = 3 };

// Common ground for the routine tests. The builders derive related keys from the lot number by
// fixed offsets, so a test can address or delete a purchase order, receipt or GTA without looking
// it up. The offsets only stay unique while lot numbers are kept less than 100 apart.
class RoutinesTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The sample content belongs to another test suite: start from these rows only.
        for (const char *t : {"VORPA.CONFIG_VORPA", "VORPA_PEC.ORDEM_COMPRA_GADO", "VORPA_PEC.PROPRIEDADE_RURAL", "VORPA_VEN.ENTIDADE",
                              "VORPA_PEC.RECEBIMENTO_GADO", "VORPA_PEC.ITEM_RECEBIMENTO_GADO", "VORPA_PEC.LOTE_ABATE",
                              "VORPA_PEC.LOTE_ABATE_CURRAL", "VORPA_PEC.GTA", "VORPA_PEC.DESTINO_ABATE", "VORPA_PEC.DESTINO_ABATE_MOTIVO",
                              "VORPA_PEC.IDENT_RASTREABILIDADE", "VORPA_PEC.DIA", "VORPA_PEC.REGISTRO_ABATE", "VORPA_PEC.HISTORICO_ANOMALIA",
                              "VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE", "VORPA_PEC.PARAMETROS", "VORPA_VEN.LAYOUT_EXP"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        // Type 'E' numbers each company separately. Tests that need one sequence shared by the
        // companies of the day switch this row to 'G'.
        exec("INSERT INTO VORPA.CONFIG_VORPA (VERSAO_RASTREABILIDADE, TIPO_SEQUENCIA_ABATE) VALUES (1, 'E')");
        // The fixed ids match the kPremium, kComum and kIndustria constants. Only this destination
        // checks chronology, with 30 months as the highest accepted age.
        exec("INSERT INTO VORPA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, DESCRICAO, UTILIZA_CRONOLOGIA, IDADE_MAXIMA_MESES, ORDEM_REBAIXAMENTO) "
             "VALUES (1, 'UE', 'União Europeia', 1, 30, 1)");
        // The downgrade orders 1, 5 and 9 leave gaps on purpose for the expectations: the next
        // destination is the one with the next higher order, not order plus one.
        exec("INSERT INTO VORPA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, DESCRICAO, UTILIZA_CRONOLOGIA, ORDEM_REBAIXAMENTO) VALUES (2, 'MI', 'Mercado Interno', 0, 5)");
        exec("INSERT INTO VORPA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, DESCRICAO, UTILIZA_CRONOLOGIA, ORDEM_REBAIXAMENTO) VALUES (3, 'IND', 'Industrialização', 0, 9)");
    }

    // Literals are decoded as UTF-8 because some carry accented text, such as the destination
    // descriptions.
    void exec(const char *sql, const Binds &b = {}) { owner->execute(QString::fromUtf8(sql), b); }
    void exec(const QString &sql, const Binds &b = {}) { owner->execute(sql, b); }
    // Gives the error text of a statement that may fail, or an empty string when it succeeds, so
    // the same call serves both outcomes.
    QString fails(const char *sql, const Binds &b) { return error(QString::fromUtf8(sql), b); }

    // A lot of the day (purchase order = lot + 100), open unless closed is set.
    void lote(int id, int sequencia, int destino = kPremium, int empresa = 1, bool encerrado = true)
    {
        // A lot counts as closed once it has a closing date, and encerrado defaults to true, so a
        // test must pass false to get an open lot. Lot 40, for example, gets purchase order 140,
        // and the company is stored on that order rather than on the lot.
        const Binds b = named({{"ID", id}, {"OC", id + 100}, {"SEQ", sequencia}, {"DESTINO", destino}, {"EMPRESA", empresa},
                               {"DATA", kDia}, {"FIM", encerrado ? QVariant(kDia) : QVariant()}});
        exec("INSERT INTO VORPA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, DATA_ABATE) VALUES (:OC, :EMPRESA, :DATA)", b);
        exec("INSERT INTO VORPA_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, DATA, SEQUENCIA, ID_DESTINO_ABATE, DATA_ENCERRAMENTO) "
             "VALUES (:ID, :OC, :DATA, :SEQ, :DESTINO, :FIM)", b);
    }
    // The lot's animals arrived under a GTA of the given company.
    void recebido(int lote, int empresaGta, int rastreado)
    {
        // The receipt hangs on the purchase order written by lote(), so the lot should be built
        // first. Lot 40 gives receipt 540, item 640 and GTA 740. The GTA has its own company,
        // which lets a test describe animals that arrived for someone else.
        const Binds b = named({{"LOTE", lote}, {"OC", lote + 100}, {"REC", lote + 500}, {"ITEM", lote + 600}, {"GTA", lote + 700},
                               {"EMPRESA", empresaGta}, {"RASTREADO", rastreado}});
        exec("INSERT INTO VORPA_PEC.RECEBIMENTO_GADO (ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO) VALUES (:REC, :OC)", b);
        exec("INSERT INTO VORPA_PEC.ITEM_RECEBIMENTO_GADO (ID_ITEM_RECEBIMENTO_GADO, ID_RECEBIMENTO_GADO, QUANTIDADE) VALUES (:ITEM, :REC, 10)", b);
        exec("INSERT INTO VORPA_PEC.LOTE_ABATE_CURRAL (ID_ITEM_RECEBIMENTO_GADO, ID_LOTE_ABATE, RASTREADO) VALUES (:ITEM, :LOTE, :RASTREADO)", b);
        exec("INSERT INTO VORPA_PEC.GTA (ID_GTA, ID_RECEBIMENTO_GADO, CODIGO_EMPRESA) VALUES (:GTA, :REC, :EMPRESA)", b);
    }
    // A null seq stands for an animal that is registered but not yet numbered. The company is
    // written as given and is not taken from the lot, so callers keep the two consistent
    // themselves.
    void registro(int id, int lote, const QVariant &seq, int empresa = 1, const QVariant &cracha = {})
    {
        exec("INSERT INTO VORPA_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, SEQUENCIA_ABATE, DATA_ABATE, CODIGO_EMPRESA, CRACHA) "
             "VALUES (:ID, :LOTE, :SEQ, :DATA, :EMPRESA, :CRACHA)",
             named({{"ID", id}, {"LOTE", lote}, {"SEQ", seq}, {"DATA", kDia}, {"EMPRESA", empresa}, {"CRACHA", cracha}}));
    }

    // The company's registrations of the day in sequence order, as "id:seq ...".
    QString ordem(int empresa = 1)
    {
        // Unnumbered registrations sort last and print with nothing after the colon, as in "23:".
        // The id breaks ties, so a doubled number would show up as a stable, visible difference.
        QStringList out;
        for (const auto &r : rows(QStringLiteral("SELECT ID_REGISTRO_ABATE, SEQUENCIA_ABATE FROM VORPA_PEC.REGISTRO_ABATE "
                                                 "WHERE CODIGO_EMPRESA = :E ORDER BY SEQUENCIA_ABATE, ID_REGISTRO_ABATE"),
                                  named({{"E", empresa}})))
            out << r[0].toString() + u':' + r[1].toString();
        return out.join(u' ');
    }
    // History rows as "id:anterior>atual/flag", oldest first.
    QString historico()
    {
        // Reads the whole history table without filtering by day or company, so a test that wants
        // the rows of one action has to clear it first. Rows without a reorganization id sort as
        // group 0, and within a group the registration comes before the flag.
        QStringList out;
        for (const auto &r : rows(QStringLiteral("SELECT ID_REGISTRO_ABATE, SEQUENCIA_ABATE_ANTERIOR, SEQUENCIA_ABATE_ATUAL, REORGANIZAR_SEQUENCIA "
                                                 "FROM VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE ORDER BY NVL(ID_REORGANIZACAO, 0), ID_REGISTRO_ABATE, REORGANIZAR_SEQUENCIA")))
            out << QStringLiteral("%1:%2>%3/%4").arg(r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString());
        return out.join(u' ');
    }
    bool possuiReorganizacao(int empresa = 1)
    {
        return !rows(QString::fromLatin1(kPossuiReorganizacao), named({{"DATA_ABATE", kDia}, {"EMPRESA", double(empresa)}})).empty();
    }
    static Binds dia(int empresa = 1) { return named({{"DATA", kDia}, {"CODIGO_EMPRESA", double(empresa)}}); }
    // The lot is passed along with the registration because the move routines refuse a
    // registration that does not belong to the given lot.
    static Binds mover(int registro, int lote, int empresa = 1)
    {
        return named({{"ID_REGISTRO_ABATE", double(registro)}, {"DATA", kDia}, {"CODIGO_EMPRESA", double(empresa)}, {"ID_LOTE_ABATE", double(lote)}});
    }
};

// ------------------------------------------------------------ lot names and codes

TEST_F(RoutinesTest, LotBrowserNamesComeFromThePurchaseOrder)
{
    // Order 50 is linked to both a property and a rancher, while order 51 below has neither, so a
    // missing link can be told apart from an unknown order.
    exec("INSERT INTO VORPA_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO) VALUES (7, 'Fazenda Santa Rita')");
    exec("INSERT INTO VORPA_VEN.ENTIDADE (ID_ENTIDADE, NOME) VALUES (8, 'Joaquim Prado')");
    exec("INSERT INTO VORPA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, ID_PROPRIEDADE_RURAL, ID_ENTIDADE_PROPRIETARIO) VALUES (50, 1, 7, 8)");
    exec("INSERT INTO VORPA_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA) VALUES (51, 1)");
    // Selecting from DUAL gives one row whatever the order number is, so an unknown order must
    // appear as null columns and not as an empty result.
    const QString sql = QStringLiteral(
        "SELECT SUBSTR(VORPA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL(:OC),0,200) PROPRIEDADE_RURAL, "
        "       SUBSTR(VORPA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA(:OC),0,200) PECUARISTA FROM DUAL");
    struct Case {
        QVariant oc;
        QVariant propriedade, pecuarista;
    } cases[] = {
        {50.0, QStringLiteral("Fazenda Santa Rita"), QStringLiteral("Joaquim Prado")},
        {51.0, {}, {}}, // order without property or rancher
        {99.0, {}, {}}, // unknown order
        {{}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.oc.toString().toStdString());
        const auto r = rows(sql, named({{"OC", c.oc}}));
        ASSERT_EQ(r.size(), 1u);
        // The values are compared as QVariant because toString() would turn both a null and an
        // empty name into the same empty text.
        EXPECT_EQ(r[0][0], c.propriedade);
        EXPECT_EQ(r[0][1], c.pecuarista);
    }
}

TEST_F(RoutinesTest, TraceabilityCodeIsTheDestinationsIdentificationOrTheCodeItself)
{
    // The lookup goes from lot to destination to identification. Lot 10 has destination 1, where
    // SB is spelled out, while lot 20 has a destination with no identifications and falls back to
    // the code it was given.
    lote(10, 1, kPremium);
    lote(20, 2, kComum);
    exec("INSERT INTO VORPA_PEC.IDENT_RASTREABILIDADE (ID_DESTINO_ABATE, SIGLA, IDENTIFICACAO) VALUES (1, 'SB', 'SEM BRINCO UE')");
    exec("INSERT INTO VORPA_PEC.IDENT_RASTREABILIDADE (ID_DESTINO_ABATE, SIGLA, IDENTIFICACAO) VALUES (1, 'SB-EX', 'BRINCO EXTRAVIADO')");
    const QString sql = QStringLiteral("SELECT VORPA_PEC.PKG_REGISTRO_ABATE.SIGLA_RASTREABILIDADE(:LOTE, :SIGLA) NUMERO_DIA FROM DUAL");
    struct Case {
        double lote;
        const char *sigla;
        const char *esperado;
    } cases[] = {
        {10, "SB", "SEM BRINCO UE"},
        {10, "SB-EX", "BRINCO EXTRAVIADO"},
        {10, "NR", "NR"},    // the destination names no NR identification
        {20, "SB", "SB"},    // destination without identifications
        {999, "SB-EX", "SB-EX"}, // unknown lot
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.sigla) + " of lot " + std::to_string(int(c.lote)));
        EXPECT_EQ(one(sql, named({{"LOTE", c.lote}, {"SIGLA", QString::fromLatin1(c.sigla)}})).toString(), QString::fromUtf8(c.esperado));
    }
}

// ------------------------------------------------------------ whole-day reorganization

class RoutinesSequenceTest : public RoutinesTest {
protected:
    // Company 1 starts as "11:1 21:2 12:4 22:6 23:", with gaps at 3 and 5 and one registration
    // without a number. Company 2 has its own number 1 on the same day. Expected strings
    // throughout the sequence tests are worked out from this state.
    void SetUp() override
    {
        RoutinesTest::SetUp();
        // Lot 20 is slaughtered first; the sequence got out of step with the lots.
        lote(10, 2);
        lote(20, 1);
        // The part of the badge after the slash repeats the sequence number and is rewritten when
        // that number changes. The part before it belongs to the animal and stays.
        registro(11, 10, 1, 1, QStringLiteral("0001/1"));
        registro(12, 10, 4, 1, QStringLiteral("0004/4"));
        registro(21, 20, 2, 1, QStringLiteral("0002/2"));
        registro(22, 20, 6, 1, QStringLiteral("BADGE-X")); // typed by hand
        registro(23, 20, {}, 1, QStringLiteral("0003/")); // not numbered yet
        lote(30, 1, kComum, 2);
        registro(31, 30, 1, 2, QStringLiteral("0001/1")); // another company, same day
    }
    QString cracha(int id)
    {
        return one(QStringLiteral("SELECT CRACHA FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = :ID"), named({{"ID", id}})).toString();
    }
};

TEST_F(RoutinesSequenceTest, ReorganizationNumbersTheDayInLotOrderAndRecordsEachChange)
{
    EXPECT_FALSE(possuiReorganizacao());
    // A time part in the date does not matter: the day is meant.
    exec(kReorganiza, named({{"DATA", QDateTime(kDia, QTime(14, 30))}, {"CODIGO_EMPRESA", 1.0}}));

    // Lots are taken in their own order, so lot 20 comes before lot 10. Inside a lot the old
    // numbers decide and an unnumbered registration goes last: 2, 6 and null in lot 20 become 1, 2
    // and 3, then 1 and 4 in lot 10 become 4 and 5.
    EXPECT_EQ(ordem(), QStringLiteral("21:1 22:2 23:3 11:4 12:5"));
    EXPECT_EQ(ordem(2), QStringLiteral("31:1")) << "other companies keep their numbers";
    // Only the suffix follows the new number: "0002/2" turns into "0002/1", and the empty suffix
    // of "0003/" is filled with 3. A badge that lacks the number-slash-number form is left as
    // typed.
    EXPECT_EQ(cracha(21), QStringLiteral("0002/1"));
    EXPECT_EQ(cracha(11), QStringLiteral("0001/4"));
    EXPECT_EQ(cracha(22), QStringLiteral("BADGE-X"));
    EXPECT_EQ(cracha(23), QStringLiteral("0003/3"));
    // Only the changed registrations, as whole-day changes (registration 12 moved 4 -> 5).
    EXPECT_EQ(historico(), QStringLiteral("11:1>4/1 12:4>5/1 21:2>1/1 22:6>2/1 23:>3/1"));
    EXPECT_TRUE(possuiReorganizacao());
    EXPECT_FALSE(possuiReorganizacao(2));

    // A second run finds the day in order and changes nothing.
    const QString depois = historico();
    // Repeating the run must not add history rows, because an undo would otherwise find a newer
    // reorganization that changed nothing.
    exec(kReorganiza, dia());
    EXPECT_EQ(historico(), depois);
}

TEST_F(RoutinesSequenceTest, HistoryNamesTheSessionUserAndTheServerClock)
{
    // The shift is in seconds: 400 days of 86,400 seconds make 34,560,000. It is set through the
    // owner session but has to hold for the operator session opened next.
    setServerClockShift(*owner, -34560000); // 400 days behind
    // The work is done in a session of another user, so the recorded name can be told apart from
    // that of the owner who set up the rows. The role is enabled before the session calls the
    // package routines.
    auto operador = Session::open(path, QLatin1String(SampleCredentials::user), QLatin1String(SampleCredentials::password));
    operador->execute(QStringLiteral("SET ROLE VORPA_USER IDENTIFIED BY ") + QLatin1String(SampleCredentials::rolePassword));
    operador->execute(QString::fromLatin1(kReorganiza), dia());
    operador->execute(QString::fromLatin1(kAdianta), mover(11, 10));

    // The bound of 300 days lies well between the shifted clock at 400 days back and the real one,
    // so the running time of the test cannot blur the answer.
    const QDateTime limit = QDateTime::currentDateTime().addDays(-300);
    const auto r = rows(QStringLiteral("SELECT USUARIO_ALTERACAO, DATA_ALTERACAO FROM VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE"));
    // The reorganization changes all five registrations of company 1, and the swap that follows
    // changes two, which gives seven rows.
    ASSERT_EQ(r.size(), 7u);
    for (const auto &h : r) {
        EXPECT_EQ(h[0].toString(), QStringLiteral("OPERADOR"));
        EXPECT_LT(h[1].toDateTime(), limit) << "server time, not the workstation's";
    }
}

TEST_F(RoutinesSequenceTest, ReorganizationWaitsForTheTrackedSlaughterOfTheDay)
{
    // Lot 40 has no registrations yet; only its state decides.
    struct Case {
        // Refusal needs three things together: the lot is still open, it holds tracked animals,
        // and it concerns the company being reorganized. Each later case removes one of these
        // conditions.
        const char *name;
        int empresaLote, empresaGta, rastreado;
        bool encerrado, recusa;
    } cases[] = {
        {"tracked lot still open", 1, 1, 1, false, true},
        {"tracked lot closed", 1, 1, 1, true, false},
        {"untracked lot still open", 1, 1, 0, false, false},
        {"another company's tracked lot", 2, 2, 1, false, false},
    };
    // Read once before the loop, so the refusing case has to stay first. The later cases do
    // reorganize the day, after which neither this order nor the empty history would match.
    const QString antes = ordem();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds lot 40 again under the same derived keys, so the rows of the previous
        // case are removed first: 140, 540, 640 and 740 come from the offsets in lote() and
        // recebido().
        for (const char *sql : {"DELETE FROM VORPA_PEC.LOTE_ABATE WHERE ID_LOTE_ABATE = 40",
                                "DELETE FROM VORPA_PEC.LOTE_ABATE_CURRAL WHERE ID_LOTE_ABATE = 40",
                                "DELETE FROM VORPA_PEC.ORDEM_COMPRA_GADO WHERE ID_ORDEM_COMPRA_GADO = 140",
                                "DELETE FROM VORPA_PEC.RECEBIMENTO_GADO WHERE ID_RECEBIMENTO_GADO = 540",
                                "DELETE FROM VORPA_PEC.ITEM_RECEBIMENTO_GADO WHERE ID_ITEM_RECEBIMENTO_GADO = 640",
                                "DELETE FROM VORPA_PEC.GTA WHERE ID_GTA = 740"})
            exec(sql);
        lote(40, 3, kPremium, c.empresaLote, c.encerrado);
        recebido(40, c.empresaGta, c.rastreado);
        const QString e = fails(kReorganiza, dia());
        if (c.recusa) {
            EXPECT_EQ(e, QStringLiteral("ORA-20001: Ainda não terminou o abate dos animais rastreados nesta data (05/03/2024): "
                                        "a sequência de abate não pode ser alterada."));
            // A refusal must leave no partial work: both the numbers and the history are as they
            // were before the call.
            EXPECT_EQ(ordem(), antes);
            EXPECT_EQ(historico(), QString());
        } else {
            EXPECT_EQ(e, QString());
        }
    }
}

TEST_F(RoutinesSequenceTest, SharedDaySequenceReusesTheCompanysOwnNumbers)
{
    // With 'G' both companies draw on one sequence for the day, so company 1 may not simply
    // renumber from 1 to 5 without regard to numbers that company 2 holds.
    exec("UPDATE VORPA.CONFIG_VORPA SET TIPO_SEQUENCIA_ABATE = 'G'");
    // Giving company 2 the day's highest number shows that a new number is taken after the maximum
    // of all companies. Going by company 1 alone, the next one would be 7, which is already used.
    exec("UPDATE VORPA_PEC.REGISTRO_ABATE SET SEQUENCIA_ABATE = 7 WHERE ID_REGISTRO_ABATE = 31");
    // The lot order 21, 22, 23, 11, 12 receives the company's old numbers in ascending order, 1,
    // 2, 4 and 6. That leaves registration 12 without one, so it gets 8.
    exec(kReorganiza, dia());
    // Company 1 held 1, 2, 4 and 6; the unnumbered one goes after the day's last number (7).
    EXPECT_EQ(ordem(), QStringLiteral("21:1 22:2 23:4 11:6 12:8"));
    EXPECT_EQ(ordem(2), QStringLiteral("31:7"));
}

TEST_F(RoutinesSequenceTest, UndoRestoresTheNumbersAndTheDayCountsAsNotReorganized)
{
    // Undo needs a reorganization that is still in force, and on a fresh day it must report that
    // there is none. The same refusal comes back at the end, once the only reorganization has been
    // undone.
    EXPECT_EQ(fails(kDesfaz, dia()), QStringLiteral("ORA-20002: Não há reorganização da sequência de abate para desfazer nesta data (05/03/2024)."));
    const QString antes = ordem();
    exec(kReorganiza, dia());
    exec(kDesfaz, dia());

    // The undo restores the stored earlier values, including gaps and the missing number of
    // registration 23; it does not compute a new order.
    EXPECT_EQ(ordem(), antes);
    EXPECT_EQ(cracha(21), QStringLiteral("0002/2"));
    EXPECT_EQ(cracha(11), QStringLiteral("0001/1"));
    EXPECT_EQ(cracha(23), QStringLiteral("0003/")) << "back to no number";
    // The reorganization's rows are kept as undone (2); the restoration is a single change each (0).
    EXPECT_EQ(historico(), QStringLiteral("11:4>1/0 11:1>4/2 12:5>4/0 12:4>5/2 21:1>2/0 21:2>1/2 22:2>6/0 22:6>2/2 23:3>/0 23:>3/2"));
    // The rows left behind carry flags 2 and 0, and the query looks for 1, so keeping the full
    // history does not make the day look reorganized.
    EXPECT_FALSE(possuiReorganizacao());
    EXPECT_TRUE(fails(kDesfaz, dia()).startsWith(QLatin1String("ORA-20002: ")));
}

TEST_F(RoutinesSequenceTest, UndoStepsBackOneReorganizationAtATime)
{
    // The comments follow the numbers after each call. The second reorganization only has to swap
    // 11 and 23 back, so its undo concerns just those two registrations.
    exec(kReorganiza, dia());      // 21:1 22:2 23:3 11:4 12:5
    exec(kRetarda, mover(23, 20)); // 23 slips into the next lot: 11:3 23:4
    // Because both runs can carry the same timestamp, the latest reorganization has to be
    // recognised by something finer than its time of change.
    exec(kReorganiza, dia());      // within the same second as the first one
    ASSERT_EQ(ordem(), QStringLiteral("21:1 22:2 23:3 11:4 12:5"));

    // Reverting the second run returns 11 from 4 to 3 and 23 from 3 to 4. The numbers from before
    // the first run, such as 22:6, must not come back yet.
    exec(kDesfaz, dia());
    EXPECT_EQ(ordem(), QStringLiteral("21:1 22:2 11:3 23:4 12:5")) << "only the second reorganization is undone";
    EXPECT_TRUE(possuiReorganizacao()) << "the first one can still be undone";
}

TEST_F(RoutinesSequenceTest, UndoIsRefusedWhileTheTrackedSlaughterIsOpen)
{
    // The reorganization has to run before the open tracked lot exists, because that lot would
    // block it just as it blocks the undo.
    exec(kReorganiza, dia());
    lote(40, 3, kPremium, 1, false);
    recebido(40, 1, 1);
    EXPECT_TRUE(fails(kDesfaz, dia()).startsWith(QLatin1String("ORA-20001: ")));
    EXPECT_TRUE(possuiReorganizacao());
}

// ------------------------------------------------------------ single moves

TEST_F(RoutinesSequenceTest, MovesSwapWithTheNeighbourInTheDaySequence)
{
    // Numbering registration 23 closes the gap at 3 but leaves the one at 5, so the cases cover
    // both a direct neighbour and one across a gap.
    exec("UPDATE VORPA_PEC.REGISTRO_ABATE SET SEQUENCIA_ABATE = 3 WHERE ID_REGISTRO_ABATE = 23");
    ASSERT_EQ(ordem(), QStringLiteral("11:1 21:2 23:3 12:4 22:6"));
    // A move exchanges two existing numbers and creates no new one. Delaying 12 from 4 swaps it
    // with 22 at 6, since 5 is unused, and both registrations get a history row with flag 0. The
    // lot order plays no part in choosing the neighbour.
    struct Case {
        const char *block;
        int registro, lote;
        const char *ordem;
        const char *historico;
    } cases[] = {
        {kAdianta, 12, 10, "11:1 21:2 12:3 23:4 22:6", "12:4>3/0 23:3>4/0"},
        {kRetarda, 12, 10, "11:1 21:2 23:3 22:4 12:6", "12:4>6/0 22:6>4/0"}, // across the gap and the lot
        {kAdianta, 21, 20, "21:1 11:2 23:3 12:4 22:6", "11:1>2/0 21:2>1/0"},
    };
    for (const Case &c : cases) {
        // The comparison is between pointers, not texts, which works because the cases store the
        // very constants named here.
        SCOPED_TRACE(std::string(c.block == kAdianta ? "advance " : "delay ") + std::to_string(c.registro));
        exec("DELETE FROM VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE");
        // Puts the five registrations back to the starting numbers so that the cases do not build
        // on each other. The final DECODE argument keeps the number of every other registration,
        // here that of company 2.
        exec("UPDATE VORPA_PEC.REGISTRO_ABATE SET SEQUENCIA_ABATE = DECODE(ID_REGISTRO_ABATE, 11, 1, 21, 2, 23, 3, 12, 4, 22, 6, SEQUENCIA_ABATE)");
        exec(c.block, mover(c.registro, c.lote));
        EXPECT_EQ(ordem(), QString::fromLatin1(c.ordem));
        EXPECT_EQ(historico(), QString::fromLatin1(c.historico));
    }
    EXPECT_FALSE(possuiReorganizacao()) << "single moves are not a whole-day reorganization";
}

TEST_F(RoutinesSequenceTest, MovesStopAtTheEndsOfTheSequence)
{
    // Each refusal has its own code: 20003 at the start of the sequence, 20004 at its end, and
    // 20005 when the registration is unknown, belongs to another lot or has no number to swap.
    EXPECT_EQ(fails(kAdianta, mover(11, 10)), QStringLiteral("ORA-20003: O registro já é o primeiro da sequência de abate."));
    EXPECT_EQ(fails(kRetarda, mover(22, 20)), QStringLiteral("ORA-20004: O registro já é o último da sequência de abate."));
    EXPECT_TRUE(fails(kAdianta, mover(99, 10)).startsWith(QLatin1String("ORA-20005: ")));
    EXPECT_TRUE(fails(kAdianta, mover(12, 20)).startsWith(QLatin1String("ORA-20005: "))) << "registration of another lot";
    EXPECT_TRUE(fails(kRetarda, mover(23, 20)).startsWith(QLatin1String("ORA-20005: "))) << "registration without a number";
    // After five refused moves the numbers and the history are unchanged, so a failed move leaves
    // nothing half swapped.
    EXPECT_EQ(ordem(), QStringLiteral("11:1 21:2 12:4 22:6 23:"));
    EXPECT_EQ(historico(), QString());
}

TEST_F(RoutinesSequenceTest, MovesCrossCompaniesOnlyWithASharedDaySequence)
{
    // Company 2's registration 31 sits between company 1's 11 (1) and 21 (3).
    struct Case {
        const char *tipo;
        const char *empresa1, *empresa2;
    } cases[] = {
        {"E", "21:1 11:3 12:4 22:6 23:", "31:2"},
        {"G", "11:1 21:2 12:4 22:6 23:", "31:3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tipo);
        // Restores 11, 31 and 21 to 1, 2 and 3 before each case, since the case before has moved
        // some of them. Registration 31 of company 2 now lies directly in front of 21.
        exec("UPDATE VORPA_PEC.REGISTRO_ABATE SET SEQUENCIA_ABATE = DECODE(ID_REGISTRO_ABATE, 11, 1, 31, 2, 21, 3, SEQUENCIA_ABATE)");
        exec(QStringLiteral("UPDATE VORPA.CONFIG_VORPA SET TIPO_SEQUENCIA_ABATE = '%1'").arg(QLatin1String(c.tipo)));
        // Advancing 21 from 3 passes over company 2 under 'E' and swaps with 11, giving 21:1 and
        // 11:3. Under 'G' the nearest lower number counts, so 21 and 31 trade 3 and 2.
        exec(kAdianta, mover(21, 20));
        EXPECT_EQ(ordem(1), QString::fromLatin1(c.empresa1));
        EXPECT_EQ(ordem(2), QString::fromLatin1(c.empresa2));
    }
}

// A caller whose selected company is not the registration's (a browser whose
// company was changed without searching again) still moves the registration
// among its own company's numbers: no number is taken from another company
// and none is left doubled.
TEST_F(RoutinesSequenceTest, NumbersPerCompanyMoveAmongTheRegistrationsOwnCompanyWhateverCompanyIsPassed)
{
    exec("UPDATE VORPA_PEC.REGISTRO_ABATE SET SEQUENCIA_ABATE = DECODE(ID_REGISTRO_ABATE, 11, 1, 31, 2, 21, 3, SEQUENCIA_ABATE)");
    exec("UPDATE VORPA.CONFIG_VORPA SET TIPO_SEQUENCIA_ABATE = 'E'");
    // Registration 11 belongs to company 1 although company 2 is passed. The next number within
    // company 1 is 3, held by 21, so those two swap and the 2 held by company 2 is skipped.
    exec(kRetarda, mover(11, 10, 2));
    EXPECT_EQ(ordem(1), QStringLiteral("21:1 11:3 12:4 22:6 23:"));
    EXPECT_EQ(ordem(2), QStringLiteral("31:2")) << "company 2's number is left alone";
}

// ------------------------------------------------------------ classification

class RoutinesClassificationTest : public RoutinesTest {
protected:
    // Registration 1 is tied to the animal document 500 by key and ear tag, while registration 2
    // starts with neither. The pH motive has a rule without a downgrade destination, and
    // chronology has no rule at all, so its tests begin with the default result NE and the next
    // destination in order.
    void SetUp() override
    {
        RoutinesTest::SetUp();
        lote(10, 1, kPremium);
        registro(1, 10, 1);
        registro(2, 10, 2);
        exec("INSERT INTO VORPA_PEC.DIA (ID_DIA, NUMERO_DIA) VALUES (500, '105000000000001')");
        exec("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_DIA = 500, NUMERO_BRINCO = '105000000000001' WHERE ID_REGISTRO_ABATE = 1");
        exec("INSERT INTO VORPA_PEC.DESTINO_ABATE_MOTIVO (ID_DESTINO_ABATE, MOTIVO_DESCLASSIFICACAO, DESCLASSIFICA, RESULTADO_CLASSIFICACAO) "
             "VALUES (1, 'PH', 1, 'NE')");
        // Company 1 classifies each half apart.
        exec("INSERT INTO VORPA_PEC.PARAMETROS (CODIGO_EMPRESA, UTILIZA_DESCLASSIFICACAO_BANDA) VALUES (1, 1)");
    }
    // Anomalies of a registration as "motive/point/band/manual/result".
    QString anomalias(int registro)
    {
        // The key column is fetched only to check that the routines fill it in, and it is left out
        // of the text. Ordering by band and then by the manual flag keeps the string stable when a
        // registration has several anomalies.
        QStringList out;
        for (const auto &r : rows(QStringLiteral("SELECT MOTIVO_DESCLASSIFICACAO, PONTO_CONTROLE, BANDA, MANUAL, RESULTADO_CLASSIFICACAO, ID_HISTORICO_ANOMALIA "
                                                 "FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = :ID ORDER BY BANDA, MANUAL"),
                                  named({{"ID", registro}}))) {
            EXPECT_FALSE(r[5].isNull());
            out << QStringLiteral("%1/%2/%3/%4/%5").arg(r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString(), r[4].toString());
        }
        return out.join(u' ');
    }
    // A column name cannot be a bind value, so it is placed in the statement text. The QVariant is
    // returned unconverted so that callers can check for null.
    QVariant campo(int registro, const char *coluna)
    {
        return one(QStringLiteral("SELECT %1 FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = :ID").arg(QLatin1String(coluna)),
                   named({{"ID", registro}}));
    }
    // The lot is fixed at 10, the one built in SetUp, so the destination being judged is the
    // premium one unless a test changes its row.
    void cronologia(const QVariant &dia, const QVariant &brinco)
    {
        exec(kVerificaCronologia, named({{"DIA", dia}, {"NUMERO_BRINCO", brinco}, {"ID_LOTE_ABATE", 10.0}}));
    }
};

TEST_F(RoutinesClassificationTest, ChronologyRecordsTheAnomalyOnceAndDowngrades)
{
    exec("UPDATE VORPA_PEC.DIA SET IDADE_MESES = 36 WHERE ID_DIA = 500");
    // A second registration carries the animal's ear tag without its D.I.A. key.
    exec("UPDATE VORPA_PEC.REGISTRO_ABATE SET NUMERO_BRINCO = '105000000000001' WHERE ID_REGISTRO_ABATE = 2");
    // Called twice on the same state to show that an anomaly already present is not written again.
    cronologia(500.0, QStringLiteral("105000000000001"));
    cronologia(500.0, QStringLiteral("105000000000001"));

    for (int r : {1, 2}) {
        SCOPED_TRACE(r);
        // The text stands for motive CRO at control point CRO, for the whole carcass, recorded
        // automatically, with result NE. Registration 2 has no document key, so it can only have
        // been reached through its ear tag.
        EXPECT_EQ(anomalias(r), QStringLiteral("CRO/CRO/AB/0/NE"));
        EXPECT_EQ(campo(r, "PROCEDENCIA_CRONOLOGIA"), QVariant(qlonglong(kComum)));
    }
}

TEST_F(RoutinesClassificationTest, ChronologyJudgesTheAgeAgainstTheDestination)
{
    // The age must exceed the limit of 30 months to count. With no declared age, whole months
    // since birth are used: from 20 July 2021 to 5 March 2024 makes 31, while from 20 August 2021
    // it is 30 and some days, which still passes.
    struct Case {
        const char *name;
        QVariant idadeMeses, nascimento;
        int utiliza;
        QVariant dia;
        bool anomalia;
    } cases[] = {
        {"declared age above the limit", 31, {}, 1, 500.0, true},
        {"declared age at the limit", 30, {}, 1, 500.0, false},
        {"31 whole months since birth", {}, QDate(2021, 7, 20), 1, 500.0, true},
        {"30 months and some days since birth", {}, QDate(2021, 8, 20), 1, 500.0, false},
        {"destination without chronology", 40, {}, 0, 500.0, false},
        {"no D.I.A. (key 0)", 40, {}, 1, 0.0, false},
        {"no age known", {}, {}, 1, 500.0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM VORPA_PEC.HISTORICO_ANOMALIA");
        // Both columns are written in each case, so a null also wipes the age or birth date left
        // by the previous case. The destination's chronology switch is set anew for the same
        // reason.
        exec("UPDATE VORPA_PEC.DIA SET IDADE_MESES = :I, DATA_NASCIMENTO = :N WHERE ID_DIA = 500", named({{"I", c.idadeMeses}, {"N", c.nascimento}}));
        exec("UPDATE VORPA_PEC.DESTINO_ABATE SET UTILIZA_CRONOLOGIA = :U WHERE ID_DESTINO_ABATE = 1", named({{"U", c.utiliza}}));
        cronologia(c.dia, QStringLiteral("105000000000001"));
        EXPECT_EQ(anomalias(1), c.anomalia ? QStringLiteral("CRO/CRO/AB/0/NE") : QString());
    }
}

TEST_F(RoutinesClassificationTest, ChronologyWithdrawsOnlyItsOwnAnomalyOnceTheAnimalFits)
{
    exec("UPDATE VORPA_PEC.DIA SET IDADE_MESES = 36 WHERE ID_DIA = 500");
    cronologia(500.0, QStringLiteral("105000000000001"));
    // The D.I.A. was corrected to a younger animal.
    exec("UPDATE VORPA_PEC.DIA SET IDADE_MESES = 20 WHERE ID_DIA = 500");
    // Running the check again with an age of 20 months takes back both effects of the first run:
    // the anomaly row and the downgraded destination on the registration.
    cronologia(500.0, QStringLiteral("105000000000001"));
    EXPECT_EQ(anomalias(1), QString());
    EXPECT_TRUE(campo(1, "PROCEDENCIA_CRONOLOGIA").isNull());

    // An operator's chronology anomaly stays, and so does its destination.
    exec("INSERT INTO VORPA_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, MOTIVO_DESCLASSIFICACAO, RESULTADO_CLASSIFICACAO, "
         "PONTO_CONTROLE, BANDA, MANUAL) VALUES (900, 1, 'CRO', 'NE', 'CRO', 'AB', 1)");
    exec("UPDATE VORPA_PEC.REGISTRO_ABATE SET PROCEDENCIA_CRONOLOGIA = 2 WHERE ID_REGISTRO_ABATE = 1");
    // The animal fits at 20 months, yet the row marked manual is kept. Its destination must stay
    // with it, or the registration would show an anomaly without the downgrade that goes with it.
    cronologia(500.0, QStringLiteral("105000000000001"));
    EXPECT_EQ(anomalias(1), QStringLiteral("CRO/CRO/AB/1/NE"));
    EXPECT_EQ(campo(1, "PROCEDENCIA_CRONOLOGIA"), QVariant(qlonglong(kComum)));
}

TEST_F(RoutinesClassificationTest, ChronologyIgnoresPlaceholderEarTagsOfOtherAnimals)
{
    // Makes EXTRAVIADO a standard text for a lost ear tag at this destination, so the tag no
    // longer identifies one animal.
    exec("INSERT INTO VORPA_PEC.IDENT_RASTREABILIDADE (ID_DESTINO_ABATE, SIGLA, IDENTIFICACAO) VALUES (1, 'SB-EX', 'EXTRAVIADO')");
    // There is no WHERE clause, so both registrations carry the same placeholder. Only
    // registration 1 also has the document key 500, and matching by tag would wrongly flag
    // registration 2 as well.
    exec("UPDATE VORPA_PEC.REGISTRO_ABATE SET NUMERO_BRINCO = 'EXTRAVIADO'");
    exec("UPDATE VORPA_PEC.DIA SET IDADE_MESES = 36 WHERE ID_DIA = 500");
    cronologia(500.0, QStringLiteral("EXTRAVIADO"));
    EXPECT_EQ(anomalias(1), QStringLiteral("CRO/CRO/AB/0/NE"));
    EXPECT_EQ(anomalias(2), QString());
}

TEST_F(RoutinesClassificationTest, DestinationRuleGivesTheResultAndWhereTheCarcassFalls)
{
    exec("INSERT INTO VORPA_PEC.DESTINO_ABATE_MOTIVO (ID_DESTINO_ABATE, MOTIVO_DESCLASSIFICACAO, DESCLASSIFICA, RESULTADO_CLASSIFICACAO, ID_DESTINO_REBAIXAMENTO) "
         "VALUES (1, 'CRO', 1, 'RC', 3)");
    exec("UPDATE VORPA_PEC.DIA SET IDADE_MESES = 36 WHERE ID_DIA = 500");
    cronologia(500.0, QStringLiteral("105000000000001"));
    EXPECT_EQ(anomalias(1), QStringLiteral("CRO/CRO/AB/0/RC"));
    // Without the rule the carcass would go to kComum, the next in order. The rule's own
    // destination 3 takes precedence, just as its result RC replaces the default NE.
    EXPECT_EQ(campo(1, "PROCEDENCIA_CRONOLOGIA"), QVariant(qlonglong(kIndustria)));
}

TEST_F(RoutinesClassificationTest, NextDestinationFollowsTheMotiveRuleOrTheDowngradeOrder)
{
    // Registration 3 starts from the middle destination, and registration 4 below from one that
    // has no downgrade order, which leaves nothing to count from.
    lote(20, 2, kComum);
    registro(3, 20, 3);
    exec("INSERT INTO VORPA_PEC.DESTINO_ABATE (ID_DESTINO_ABATE, SIGLA, DESCRICAO) VALUES (4, 'SEM', 'Sem ordem')");
    lote(40, 4, 4);
    registro(4, 40, 4);
    // The three rules for destination 1 differ in one respect each: HEM names its own downgrade,
    // CAL disqualifies without naming one, and CON does not disqualify, so it yields no new
    // destination.
    exec("INSERT INTO VORPA_PEC.DESTINO_ABATE_MOTIVO (ID_DESTINO_ABATE, MOTIVO_DESCLASSIFICACAO, DESCLASSIFICA, RESULTADO_CLASSIFICACAO, ID_DESTINO_REBAIXAMENTO) "
         "VALUES (1, 'HEM', 1, 'NE', 3)");
    exec("INSERT INTO VORPA_PEC.DESTINO_ABATE_MOTIVO (ID_DESTINO_ABATE, MOTIVO_DESCLASSIFICACAO, DESCLASSIFICA, RESULTADO_CLASSIFICACAO) VALUES (1, 'CAL', 1, 'NE')");
    exec("INSERT INTO VORPA_PEC.DESTINO_ABATE_MOTIVO (ID_DESTINO_ABATE, MOTIVO_DESCLASSIFICACAO, DESCLASSIFICA, RESULTADO_CLASSIFICACAO) VALUES (1, 'CON', 0, 'EX')");
    const QString sql = QStringLiteral("SELECT vorpa_pec.pkg_historico_anomalia.retorna_proxima_procedencia(:id, :ponto, :motivo, 0, :banda) P FROM DUAL");
    struct Case {
        const char *name;
        double registro;
        const char *motivo;
        QVariant esperado;
    } cases[] = {
        {"the motive's own downgrade", 1, "HEM", qlonglong(kIndustria)},
        {"rule without downgrade: next in order", 1, "CAL", qlonglong(kComum)},
        {"motive without rule: next in order", 1, "XYZ", qlonglong(kComum)},
        {"motive the destination tolerates", 1, "CON", {}},
        {"from the middle of the order", 3, "CAL", qlonglong(kIndustria)},
        {"destination without order", 4, "CAL", {}},
        {"unknown registration", 99, "CAL", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(one(sql, named({{"id", c.registro}, {"ponto", QStringLiteral("FIN")}, {"motivo", QString::fromLatin1(c.motivo)}, {"banda", QStringLiteral("AB")}})),
                  c.esperado);
    }
    // Moves the lot of registration 3 to the destination with the highest order, 9, so the search
    // for a higher one comes back empty.
    exec("UPDATE VORPA_PEC.LOTE_ABATE SET ID_DESTINO_ABATE = 3 WHERE ID_LOTE_ABATE = 20");
    EXPECT_TRUE(one(sql, named({{"id", 3.0}, {"ponto", QStringLiteral("FIN")}, {"motivo", QStringLiteral("CAL")}, {"banda", QStringLiteral("AB")}})).isNull())
        << "nothing below the last destination";
}

TEST_F(RoutinesClassificationTest, AnomalyScreenShowsTheDowngradedDestination)
{
    exec("INSERT INTO VORPA_PEC.DESTINO_ABATE_MOTIVO (ID_DESTINO_ABATE, MOTIVO_DESCLASSIFICACAO, DESCLASSIFICA, RESULTADO_CLASSIFICACAO) VALUES (1, 'CAL', 1, 'NE')");
    // The inner select looks up the description of the next destination, and nvl falls back to the
    // lot's own destination when there is none. The function is called inside a WHERE clause here,
    // so it must also work within a nested query.
    const QString sql = QStringLiteral(
        " select de.resultado_classificacao , da.descricao , de.desclassifica,\n"
        "        nvl((select  descricao\n           from vorpa_pec.destino_abate\n"
        "          where id_destino_abate = vorpa_pec.pkg_historico_anomalia.retorna_proxima_procedencia(:id_registro_abate,  :ponto_controle, :motivo ,0, :banda ) ) ,da.descricao) descricao_proc_rebaixada\n"
        "   from vorpa_pec.destino_abate_motivo de,\n        vorpa_pec.destino_abate da\n"
        "  where de.motivo_desclassificacao = :motivo\n    and da.id_destino_abate = de.id_destino_abate\n"
        "    and de.id_destino_abate in (select d.id_destino_abate\n                                  from vorpa_pec.destino_abate d,\n"
        "                                  vorpa_pec.lote_Abate l\n                                 where d.id_destino_abate = l.id_destino_abate\n"
        "                                  and l.id_lote_abate = :id_lote_abate )");
    const auto r = rows(sql, named({{"id_lote_abate", 10.0}, {"motivo", QStringLiteral("CAL")}, {"id_registro_abate", 1.0},
                                    {"ponto_controle", QStringLiteral("CAL")}, {"banda", QStringLiteral("AB")}}));
    ASSERT_EQ(r.size(), 1u);
    // Column 1 is the destination the lot has now and column 3 the one after the downgrade. They
    // differ because CAL disqualifies and names no target, so the next in order applies.
    EXPECT_EQ(r[0][1].toString(), QStringLiteral("União Europeia"));
    EXPECT_EQ(r[0][3].toString(), QStringLiteral("Mercado Interno"));
}

TEST_F(RoutinesClassificationTest, PhAboveTheLimitDowngradesTheHalfItWasReadOn)
{
    // The limit itself is still accepted: 5.8 passes and 5.81 does not. Band codes 1 and 2
    // restrict the check to half A or B, while 0 or no band covers both. Unlike chronology, pH
    // without a rule for the destination records nothing.
    struct Case {
        const char *name;
        QVariant phA, phB;
        QVariant banda;    // NULL: the one-argument call after a save
        int desclassifica; // the destination's rule for motive PH; -1: no rule
        const char *anomalias;
        QVariant procedenciaA, procedenciaB;
    } cases[] = {
        {"half A above the limit", 5.81, 5.6, {}, 1, "PH/PH/A/0/NE", qlonglong(kComum), {}},
        {"both halves", 6.1, 6.4, {}, 1, "PH/PH/A/0/NE PH/PH/B/0/NE", qlonglong(kComum), qlonglong(kComum)},
        {"at the limit", 5.8, 5.8, {}, 1, "", {}, {}},
        {"no reading", {}, {}, {}, 1, "", {}, {}},
        {"band code 1 reads half A only", 6.2, 6.2, 1.0, 1, "PH/PH/A/0/NE", qlonglong(kComum), {}},
        {"band code 2 reads half B only", 6.2, 6.2, 2.0, 1, "PH/PH/B/0/NE", {}, qlonglong(kComum)},
        {"band code 0 reads both", 5.0, 6.2, 0.0, 1, "PH/PH/B/0/NE", {}, qlonglong(kComum)},
        {"destination that tolerates pH", 6.5, 6.5, {}, 0, "", {}, {}},
        {"destination without a pH rule", 6.5, 6.5, {}, -1, "", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM VORPA_PEC.HISTORICO_ANOMALIA");
        // Also removes the pH rule written in SetUp, so the case with -1 really runs without one
        // and the others get exactly the rule they name.
        exec("DELETE FROM VORPA_PEC.DESTINO_ABATE_MOTIVO");
        if (c.desclassifica >= 0)
            exec("INSERT INTO VORPA_PEC.DESTINO_ABATE_MOTIVO (ID_DESTINO_ABATE, MOTIVO_DESCLASSIFICACAO, DESCLASSIFICA, RESULTADO_CLASSIFICACAO) "
                 "VALUES (1, 'PH', :D, 'NE')", named({{"D", c.desclassifica}}));
        // The destinations of both halves are cleared with the readings, so a value found
        // afterwards was set by this case's call.
        exec("UPDATE VORPA_PEC.REGISTRO_ABATE SET PH_A = :A, PH_B = :B, PROCEDENCIA_PH = NULL, PROCEDENCIA_PH_B = NULL WHERE ID_REGISTRO_ABATE = 1",
             named({{"A", c.phA}, {"B", c.phB}}));
        // An invalid QVariant selects the one-argument block. Band code 0 is a valid value and
        // goes through the two-argument form, although both end up checking the two halves.
        if (c.banda.isValid())
            exec(kClassificaPhBanda, named({{"p_id_registro_abate", 1.0}, {"banda", c.banda}}));
        else
            exec(kClassificaPh, named({{"id_registro_abate", 1.0}}));
        EXPECT_EQ(anomalias(1), QString::fromLatin1(c.anomalias));
        EXPECT_EQ(campo(1, "PROCEDENCIA_PH"), c.procedenciaA);
        EXPECT_EQ(campo(1, "PROCEDENCIA_PH_B"), c.procedenciaB);
    }
}

TEST_F(RoutinesClassificationTest, PhBackInRangeRemovesOnlyTheAutomaticAnomaly)
{
    exec("UPDATE VORPA_PEC.REGISTRO_ABATE SET PH_A = 6.5 WHERE ID_REGISTRO_ABATE IN (1, 2)");
    // The routine runs twice because a save can apply it again; the half must still have a single
    // anomaly afterwards.
    exec(kClassificaPh, named({{"id_registro_abate", 1.0}}));
    exec(kClassificaPh, named({{"id_registro_abate", 1.0}}));
    ASSERT_EQ(anomalias(1), QStringLiteral("PH/PH/A/0/NE")) << "recorded once";

    // Registration 2 also has the operator's own pH anomaly on that half.
    exec(kClassificaPh, named({{"id_registro_abate", 2.0}}));
    exec("INSERT INTO VORPA_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, MOTIVO_DESCLASSIFICACAO, RESULTADO_CLASSIFICACAO, "
         "PONTO_CONTROLE, BANDA, MANUAL) VALUES (900, 2, 'DFD', 'NE', 'PH', 'A', 1)");

    // Lowers half A of both registrations to 5.7, under the limit, since the statement has no
    // WHERE clause.
    exec("UPDATE VORPA_PEC.REGISTRO_ABATE SET PH_A = 5.7");
    exec(kClassificaPhBanda, named({{"p_id_registro_abate", 1.0}, {"banda", 1.0}}));
    exec(kClassificaPhBanda, named({{"p_id_registro_abate", 2.0}, {"banda", 1.0}}));
    EXPECT_EQ(anomalias(1), QString());
    EXPECT_TRUE(campo(1, "PROCEDENCIA_PH").isNull());
    // The automatic PH row is gone, and the operator's row at the same control point and half
    // remains. As that half still has an anomaly, its destination is kept, whereas registration 1
    // loses both.
    EXPECT_EQ(anomalias(2), QStringLiteral("DFD/PH/A/1/NE"));
    EXPECT_EQ(campo(2, "PROCEDENCIA_PH"), QVariant(qlonglong(kComum)));
}

// A whole-carcass company records one pH anomaly for the carcass, band "AB", never one per half
// beside it; a company without parameters classifies the whole carcass too.
TEST_F(RoutinesClassificationTest, PhOfAWholeCarcassCompanyIsJudgedOnceForTheCarcass)
{
    // Company 2 gets a parameter row that turns the split by halves off, and company 3 gets no row
    // at all. Both have to behave the same way.
    lote(30, 1, kPremium, 2);
    registro(3, 30, 1, 2);
    lote(40, 1, kPremium, 3);
    registro(4, 40, 1, 3);
    exec("INSERT INTO VORPA_PEC.PARAMETROS (CODIGO_EMPRESA, UTILIZA_DESCLASSIFICACAO_BANDA) VALUES (2, 0)");
    // One reading over the limit is enough for the carcass, and the band code does not narrow the
    // check: code 1 still reacts to 6.3 on half B, and code 2 to 6.3 on half A.
    struct Case {
        const char *name;
        int registro;
        QVariant phA, phB;
        QVariant banda; // NULL: the one-argument call after a save
        const char *anomalias;
        QVariant procedencia;
    } cases[] = {
        {"half A read above the limit", 3, 6.2, {}, {}, "PH/PH/AB/0/NE", qlonglong(kComum)},
        {"the higher reading counts", 3, 5.0, 6.3, {}, "PH/PH/AB/0/NE", qlonglong(kComum)},
        {"band code 1", 3, 5.0, 6.3, 1.0, "PH/PH/AB/0/NE", qlonglong(kComum)},
        {"band code 2", 3, 6.3, {}, 2.0, "PH/PH/AB/0/NE", qlonglong(kComum)},
        {"at the limit", 3, 5.8, 5.8, {}, "", {}},
        {"no reading", 3, {}, {}, {}, "", {}},
        {"company without parameters", 4, 6.2, {}, {}, "PH/PH/AB/0/NE", qlonglong(kComum)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM VORPA_PEC.HISTORICO_ANOMALIA");
        exec("UPDATE VORPA_PEC.REGISTRO_ABATE SET PH_A = :A, PH_B = :B, PROCEDENCIA_PH = NULL, PROCEDENCIA_PH_B = NULL WHERE ID_REGISTRO_ABATE = :ID",
             named({{"A", c.phA}, {"B", c.phB}, {"ID", c.registro}}));
        if (c.banda.isValid())
            exec(kClassificaPhBanda, named({{"p_id_registro_abate", c.registro}, {"banda", c.banda}}));
        else
            exec(kClassificaPh, named({{"id_registro_abate", c.registro}}));
        EXPECT_EQ(anomalias(c.registro), QString::fromLatin1(c.anomalias));
        EXPECT_EQ(campo(c.registro, "PROCEDENCIA_PH"), c.procedencia);
        // The carcass has one destination, kept in the first column. The column for half B stays
        // null even when half B gave the high reading.
        EXPECT_TRUE(campo(c.registro, "PROCEDENCIA_PH_B").isNull());
    }

    // The carcass's anomaly already recorded stays the only one, however often a save applies it;
    // back in range it goes with its destination.
    exec("DELETE FROM VORPA_PEC.HISTORICO_ANOMALIA");
    exec("UPDATE VORPA_PEC.REGISTRO_ABATE SET PH_A = 6.1, PH_B = NULL WHERE ID_REGISTRO_ABATE = 3");
    exec("INSERT INTO VORPA_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, MOTIVO_DESCLASSIFICACAO, RESULTADO_CLASSIFICACAO, "
         "PONTO_CONTROLE, BANDA, MANUAL) VALUES (901, 3, 'PH', 'NE', 'PH', 'AB', 0)");
    // The existing row for band AB has to be recognised on each pass, and no row for half A may
    // appear beside it, although 6.1 was read on that half.
    for (int i = 0; i < 3; ++i)
        exec(kClassificaPh, named({{"id_registro_abate", 3.0}}));
    EXPECT_EQ(anomalias(3), QStringLiteral("PH/PH/AB/0/NE"));
    // At 5.6 the automatic row is withdrawn even though this test inserted it by hand: the manual
    // flag 0 decides, not which statement wrote the row.
    exec("UPDATE VORPA_PEC.REGISTRO_ABATE SET PH_A = 5.6 WHERE ID_REGISTRO_ABATE = 3");
    exec(kClassificaPh, named({{"id_registro_abate", 3.0}}));
    EXPECT_EQ(anomalias(3), QString());
    EXPECT_TRUE(campo(3, "PROCEDENCIA_PH").isNull());
}

// ------------------------------------------------------------ labels

TEST_F(RoutinesTest, LayoutUseIsStampedWithTheServerClock)
{
    // Moves the server clock 400 days back, so a stamp taken from the workstation would be far too
    // recent for the check below.
    setServerClockShift(*owner, -34560000);
    exec("INSERT INTO VORPA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO) VALUES (1, 'Carcaça')");
    exec("INSERT INTO VORPA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO) VALUES (2, 'Quarto')");
    exec(kSetarData, named({{"id_layout_exp", 1.0}}));
    EXPECT_LT(one(QStringLiteral("SELECT DATA_UTILIZACAO FROM VORPA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 1")).toDateTime(),
              QDateTime::currentDateTime().addDays(-300));
    // The second layout was never passed to the routine, so its empty date shows that the update
    // is limited to the given id.
    EXPECT_TRUE(one(QStringLiteral("SELECT DATA_UTILIZACAO FROM VORPA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 2")).isNull());
}

} // namespace
