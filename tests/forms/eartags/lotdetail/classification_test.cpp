// The classification routines against the sample day, without any screen:
// the result a motive gives at the lot's destination, the anomaly rows of a
// registration (existence, marking, removal), the governing motive and the
// D.I.A. checks a save decides on.
#include "sessionfixture.h"

#include "data/dataset/query.h"
#include "forms/eartags/lotdetail/classification.h"

#include <QSqlDriver>
#include <functional>

using namespace lotdetail;

namespace {

// Lots of company 1 on the sample day, by destination.
constexpr double kLotUE = 1;
// Lot ids are doubles, the type the ResultCase rows hand to BuscaResultadoMotivo. Lot 1 yields
// "UNIÃO EUROPEIA" and lot 5 "MERCADO INTERNO" in the cases below.
constexpr double kLotMI = 5;

// Filled by position, so the order counts: the SBEX and SB tags lead to different results, EX for
// "SBEX-UE" but NR for "SB-UE" when the motive does not disqualify.
const TSiglaRastreabilidade kSiglasUE{QStringLiteral("NR-UE"), QStringLiteral("SBEX-UE"), QStringLiteral("SB-UE")};

// Base of every fixture here. googletest builds a new object for each test, so settings written to
// rules in one test do not reach the next.
class ClassificationTest : public testsupport::SessionTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since connecting and the owner's statements build on
        // it. A fatal failure while connecting leaves SetUp at once, before rules is filled.
        SessionTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(connect(QStringLiteral("1")));
        rules.SiglaRastreabilidade = kSiglasUE;
        owner(QStringLiteral("SELECT 1 FROM DUAL")); // the owner's connection, for the checks
    }

    int count(const QString &where)
    {
        return owner(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ") + where).toInt();
    }

    // The registration's anomaly rows as "MOTIVE/BAND/MANUAL", in band order.
    QString rowsOf(int registration)
    {
        // Looks the owner's connection up by name instead of going through owner(), so it relies
        // on SetUp having run a statement there first.
        QSqlQuery q(QSqlDatabase::database(kOwner));
        // Sorting by motive and then band makes the text comparable as a whole, e.g. "CIS/A/0
        // CIS/B/0 HEM/A/0". EXPECT is used because ASSERT cannot return from a function that
        // yields a value.
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT MOTIVO_DESCLASSIFICACAO, BANDA, MANUAL FROM VORPA_PEC.HISTORICO_ANOMALIA "
                                          "WHERE ID_REGISTRO_ABATE = %1 ORDER BY MOTIVO_DESCLASSIFICACAO, BANDA")
                                .arg(registration)));
        // A registration without rows gives an empty string, and a NULL band an empty middle part.
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1/%2/%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return out.join(u' ');
    }

    // Inserts a row as the owner with result 'NE'. The caller picks an id that is still free. A
    // null pointer for motive, point or band stores SQL NULL, which the band matching tests depend
    // on.
    void addAnomaly(int id, int registration, const char *motive, const char *point, const char *band, int manual = 0)
    {
        // The quotes belong to the value and not to the statement, so NULL goes in bare. Text is
        // not escaped: pass literals without an apostrophe.
        const auto text = [](const char *s) { return s ? QStringLiteral("'%1'").arg(QLatin1String(s)) : QStringLiteral("NULL"); };
        // The two single arg() calls fill %1 and %2, the three-argument call then fills %3 to %5
        // in one pass, and manual takes %6.
        owner(QStringLiteral("INSERT INTO VORPA_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, "
                             "MOTIVO_DESCLASSIFICACAO, RESULTADO_CLASSIFICACAO, PONTO_CONTROLE, BANDA, MANUAL) "
                             "VALUES (%1, %2, %3, 'NE', %4, %5, %6)")
                  .arg(id)
                  .arg(registration)
                  .arg(text(motive), text(point), text(band))
                  .arg(manual));
    }

    Classification rules;
};

// ---------------------------------------------------------------- BuscaResultadoMotivo

// The anomaly list of a registration, as the lot detail holds it: the
// destination's description as PROCEDENCIA.
std::unique_ptr<TQuery> anomalyList(int registration)
{
    auto q = std::make_unique<TQuery>(QStringLiteral("cds_HistoricoAnomalia"));
    // The join is to one fixed destination, so each listed row reads PROCEDENCIA as "GRAXARIA".
    // That differs from the destinations of both lots, which lets a test tell an untouched value
    // from one written by the routine.
    q->SetSQL(QStringLiteral("SELECT H.ID_REGISTRO_ABATE, H.MOTIVO_DESCLASSIFICACAO, H.RESULTADO_CLASSIFICACAO, "
                             "H.PONTO_CONTROLE, H.BANDA, D.DESCRICAO PROCEDENCIA "
                             "FROM VORPA_PEC.HISTORICO_ANOMALIA H, VORPA_PEC.DESTINO_ABATE D "
                             "WHERE H.ID_REGISTRO_ABATE = :ID AND D.ID_DESTINO_ABATE = 6"));
    q->ParamByName(QStringLiteral("ID")).SetAsFloat(registration);
    // Handed back open, because the tests go straight on to Append or Edit.
    q->Open();
    return q;
}

// One call of BuscaResultadoMotivo and what it must leave in the row. The name also becomes the
// test's name, so it has to be unique and made of letters, digits or underscores.
struct ResultCase {
    const char *name;
    double lot;
    const char *motive;
    const char *earTag;
    // Copied to rebaixamentoProcedencia. It matters only when the rule disqualifies: CIS at lot 1
    // gives "UNIÃO EUROPEIA" with 0 and "MERCADO INTERNO" with 1, while HEM stays at "UNIÃO
    // EUROPEIA" with 1.
    int rebaixamento;
    const char *result;
    QVariant procedencia; // on a new row; null: none
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failure would print the raw bytes of the case.
void PrintTo(const ResultCase &c, std::ostream *os) { *os << c.name; }

class BuscaResultadoMotivoTest : public ClassificationTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(BuscaResultadoMotivoTest, FillsTheNewAnomalyRow)
{
    const ResultCase &c = GetParam();
    rules.rebaixamentoProcedencia = c.rebaixamento;
    // Registration 30 only supplies an open list with the right columns; the checks look at the
    // appended row, which is not posted.
    auto list = anomalyList(30);
    list->Append();
    // Must be set before the call, because the routine returns the row's control point.
    list->FieldByName(QStringLiteral("PONTO_CONTROLE")).SetAsString(QStringLiteral("DIF"));
    const QVariant point = rules.BuscaResultadoMotivo(*list, 30, QString::fromUtf8(c.earTag), QString::fromUtf8(c.motive),
                                                      QStringLiteral("A"), c.lot);
    EXPECT_EQ(point.toString(), "DIF") << "the row's control point is the last one set";
    EXPECT_EQ(list->FieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).AsString(), QString::fromUtf8(c.result));
    EXPECT_EQ(list->FieldByName(QStringLiteral("PROCEDENCIA")).Value(), c.procedencia);
    // The routine only fills fields. Posting or cancelling the row is left to the caller.
    EXPECT_EQ(list->State(), TDataSetState::dsInsert);
}

// The motives cover three situations at lot 1: CIS has a disqualifying rule and gives NE whatever
// the ear tag, HEM has a rule that does not disqualify, and OUTROS has no rule. For the last two
// the ear tag decides between EX and NR, but only OUTROS leaves PROCEDENCIA empty. Example: HEM on
// "SB-UE" gives NR with "UNIÃO EUROPEIA", OUTROS on "NR-UE" gives NR with no destination.
INSTANTIATE_TEST_SUITE_P(
    Classification, BuscaResultadoMotivoTest,
    ::testing::Values(
        ResultCase{"DisqualifyingRuleGivesItsResultAndTheLotsDestination", kLotUE, "CIS", "105521003422995", 0, "NE",
                   QStringLiteral("UNIÃO EUROPEIA")},
        ResultCase{"WithControlPointsTheDestinationFallenTo", kLotUE, "CIS", "105521003422995", 1, "NE",
                   QStringLiteral("MERCADO INTERNO")},
        ResultCase{"NotDisqualifyingOnARealEarTagIsEX", kLotUE, "HEM", "105521003422995", 1, "EX",
                   QStringLiteral("UNIÃO EUROPEIA")},
        ResultCase{"NotDisqualifyingOnTheNRPlaceholderIsNR", kLotUE, "HEM", "NR-UE", 0, "NR",
                   QStringLiteral("UNIÃO EUROPEIA")},
        ResultCase{"NotDisqualifyingOnTheSBPlaceholderIsNR", kLotUE, "HEM", "SB-UE", 0, "NR",
                   QStringLiteral("UNIÃO EUROPEIA")},
        ResultCase{"NotDisqualifyingOnTheSBEXPlaceholderIsEX", kLotUE, "HEM", "SBEX-UE", 0, "EX",
                   QStringLiteral("UNIÃO EUROPEIA")},
        // A disqualifying rule's own result wins over the placeholder ear tags.
        ResultCase{"DisqualifyingRuleWinsOverTheNRPlaceholder", kLotUE, "CIS", "NR-UE", 0, "NE",
                   QStringLiteral("UNIÃO EUROPEIA")},
        ResultCase{"DisqualifyingRuleWinsOverTheSBPlaceholder", kLotUE, "CIS", "SB-UE", 0, "NE",
                   QStringLiteral("UNIÃO EUROPEIA")},
        ResultCase{"DisqualifyingRuleWinsOverTheSBEXPlaceholder", kLotUE, "CIS", "SBEX-UE", 0, "NE",
                   QStringLiteral("UNIÃO EUROPEIA")},
        ResultCase{"NoRuleIsEXWithoutADestination", kLotUE, "OUTROS", "105521003422995", 1, "EX", QVariant()},
        ResultCase{"NoRuleOnTheNRPlaceholderIsNR", kLotUE, "OUTROS", "NR-UE", 0, "NR", QVariant()},
        ResultCase{"AnotherLotsDestinationDecides", kLotMI, "CONT", "105521003422995", 0, "EX",
                   QStringLiteral("MERCADO INTERNO")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ClassificationTest, BuscaResultadoMotivoLeavesTheDestinationOfAStoredRow)
{
    auto list = anomalyList(25); // HEM at DIF, band B
    // With exactly one row, Edit is bound to land on the HEM row.
    ASSERT_EQ(list->RecordCount(), 1);
    list->Edit();
    // Asks for CIS although the row stores HEM, whose result is EX. Reading NE afterwards
    // therefore proves that the result was written again, while PROCEDENCIA keeps the listed value
    // because the row is not new.
    const QVariant point = rules.BuscaResultadoMotivo(*list, 25, QStringLiteral("105521003027046"), QStringLiteral("CIS"),
                                                      QStringLiteral("B"), kLotUE);
    EXPECT_EQ(point.toString(), "DIF");
    EXPECT_EQ(list->FieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).AsString(), "NE");
    EXPECT_EQ(list->FieldByName(QStringLiteral("PROCEDENCIA")).AsString(), "GRAXARIA") << "as listed";
}

// The missing control point affects only the return value; the row still gets its result.
TEST_F(ClassificationTest, BuscaResultadoMotivoWithoutAControlPointReturnsNone)
{
    auto list = anomalyList(30);
    list->Append();
    const QVariant point = rules.BuscaResultadoMotivo(*list, 30, QStringLiteral("105521003422995"), QStringLiteral("CIS"),
                                                      QStringLiteral("A"), kLotUE);
    EXPECT_TRUE(point.isNull());
    EXPECT_EQ(list->FieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).AsString(), "NE");
}

// ---------------------------------------------------------------- ExisteAnomalia

struct ExistsCase {
    const char *name;
    int registration;
    const char *motive;
    // An empty string asks without a band. It can match only where the control point ignores the
    // band.
    const char *band;
    bool exists;
};

void PrintTo(const ExistsCase &c, std::ostream *os) { *os << c.name; }

class ExisteAnomaliaTest : public ClassificationTest, public ::testing::WithParamInterface<ExistsCase> {
protected:
    void SetUp() override
    {
        // Opens the connection that addAnomaly writes through, so it has to run before the
        // inserts.
        ClassificationTest::SetUp();
        // Registration 1 has no anomaly in the sample: rows without a band or a point.
        addAnomaly(901, 1, "CONT", "FIN", nullptr);
        // CAL accepts any band that is stored, so this row shows that a NULL band is still no
        // match there.
        addAnomaly(902, 1, "GTA", "CAL", nullptr);
        // The opposite gap: a band but no control point, which is matched for any band asked.
        addAnomaly(903, 1, "PESO", nullptr, "A");
    }
};

// At DIF and FIN the stored band must equal the one asked. At CAL, CUR, CRO or without a control
// point any band will do, provided the row has one.
TEST_P(ExisteAnomaliaTest, AnswersForTheBandAsTheControlPointMeansIt)
{
    const ExistsCase &c = GetParam();
    EXPECT_EQ(rules.ExisteAnomalia(QString::fromUtf8(c.motive), QString::fromUtf8(c.band), c.registration), c.exists);
}

// Traced for "B#D.I.A." of registration 5, stored as AB at CAL: asking for B or for no band is
// true. HEM of registration 25, stored as B at DIF, is true for B and false for A. The rows
// inserted without a band stay false, even when CAL would take any band.
INSTANTIATE_TEST_SUITE_P(
    Classification, ExisteAnomaliaTest,
    ::testing::Values(ExistsCase{"SameBandAtDif", 30, "CIS", "A", true},      //
                      ExistsCase{"OtherBandAtDif", 25, "HEM", "A", false},    // stored in B
                      ExistsCase{"StoredBandAtDif", 25, "HEM", "B", true},    //
                      ExistsCase{"AtFinOnlyTheSameBand", 98, "CONT", "B", false},
                      ExistsCase{"AtFinTheStoredBand", 98, "CONT", "A", true},
                      ExistsCase{"AtCalAnyBand", 5, "B#D.I.A.", "B", true},  // stored as AB
                      ExistsCase{"AtCurAnyBand", 219, "GTA", "A", true},
                      ExistsCase{"AtCroAnyBand", 44, "CRO", "B", true},
                      ExistsCase{"WithoutControlPointAnyBand", 1, "PESO", "B", true},
                      ExistsCase{"AtCalEvenWithoutABandAsked", 5, "B#D.I.A.", "", true},
                      ExistsCase{"AtDifNeedsABand", 30, "CIS", "", false},
                      ExistsCase{"StoredWithoutBandNeverMatches", 1, "CONT", "A", false},
                      ExistsCase{"StoredWithoutBandAtCalNeverMatches", 1, "GTA", "AB", false},
                      ExistsCase{"OtherMotive", 30, "HEM", "A", false},
                      ExistsCase{"OtherRegistration", 31, "CIS", "A", false}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- marking and removal

struct BlockCase {
    const char *name;
    bool remove;
    // "T" stands for every band of the motive. Other values are compared as they are, so "AB" does
    // not reach the rows of A and B.
    const char *band;
    const char *after; // registration 30's rows afterwards
};

void PrintTo(const BlockCase &c, std::ostream *os) { *os << c.name; }

class AnomalyBlockTest : public ClassificationTest, public ::testing::WithParamInterface<BlockCase> {
protected:
    void SetUp() override
    {
        ClassificationTest::SetUp();
        // Shares band A with a CIS row, so a statement that forgot to filter by motive would
        // change it and show up in the comparison.
        addAnomaly(901, 30, "HEM", "DIF", "A"); // another motive of the registration
    }
};

TEST_P(AnomalyBlockTest, TouchesTheMotivesRowsOfThatBandOnly)
{
    const BlockCase &c = GetParam();
    // Fixes the starting point. If the sample rows differed, the expected texts of the cases would
    // mean nothing, so the test stops here.
    ASSERT_EQ(rowsOf(30), "CIS/A/0 CIS/B/0 HEM/A/0");
    if (c.remove)
        rules.ExcluiHistoricoAnomalia(QStringLiteral("CIS"), QString::fromUtf8(c.band), 30);
    else
        rules.MarcaAnomaliaManual(QStringLiteral("CIS"), QString::fromUtf8(c.band), 30);
    EXPECT_EQ(rowsOf(30), QString::fromUtf8(c.after));
    // Registration 143 has the same motive and bands as 30, so it would change if the registration
    // were missing from the condition.
    EXPECT_EQ(rowsOf(143), "CIS/A/0 CIS/B/0") << "another registration keeps its rows";
    // Reads through the session's connection, where rowsOf uses the owner's. The expected number
    // is the count of blank-separated parts, e.g. 2 for "CIS/B/0 HEM/A/0". An empty text would
    // count as 1, but the HEM row remains in every case.
    EXPECT_EQ(session(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = 30"))
                  .toInt(),
              int(QString::fromUtf8(c.after).split(u' ').size()))
        << "committed: the session sees it too";
}

INSTANTIATE_TEST_SUITE_P(Classification, AnomalyBlockTest,
                         ::testing::Values(BlockCase{"MarkOneBand", false, "B", "CIS/A/0 CIS/B/1 HEM/A/0"},
                                           BlockCase{"MarkEveryBand", false, "T", "CIS/A/1 CIS/B/1 HEM/A/0"},
                                           BlockCase{"MarkABandItDoesNotHave", false, "AB", "CIS/A/0 CIS/B/0 HEM/A/0"},
                                           BlockCase{"RemoveOneBand", true, "A", "CIS/B/0 HEM/A/0"},
                                           BlockCase{"RemoveEveryBand", true, "T", "HEM/A/0"},
                                           BlockCase{"RemoveABandItDoesNotHave", true, "AB",
                                                     "CIS/A/0 CIS/B/0 HEM/A/0"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ClassificationTest, BlocksCommitByThemselves)
{
    // Another session sees the change at once: nothing waits for a later commit.
    rules.MarcaAnomaliaManual(QStringLiteral("TUB"), QStringLiteral("T"), 84);
    // Marking with T came first, so the row left in band B must carry MANUAL 1 when read from the
    // owner's connection.
    rules.ExcluiHistoricoAnomalia(QStringLiteral("TUB"), QStringLiteral("A"), 84);
    EXPECT_EQ(rowsOf(84), "TUB/B/1");
    rules.AtualizaMotivoRegistroAbate(QStringLiteral("HEM"), 84);
    EXPECT_EQ(owner(QStringLiteral("SELECT MOTIVO_DESCLASSIFICACAO FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 84")),
              "HEM");
}

// ---------------------------------------------------------------- AtualizaMotivoRegistroAbate

TEST_F(ClassificationTest, AtualizaMotivoRegistroAbateWritesTheMotiveAndEmptyAsNull)
{
    // NVL turns a NULL into visible text; otherwise it could not be told from an empty result.
    const QString motiveOf = QStringLiteral("SELECT NVL(MOTIVO_DESCLASSIFICACAO, '<null>') FROM VORPA_PEC.REGISTRO_ABATE "
                                            "WHERE ID_REGISTRO_ABATE = %1");
    rules.AtualizaMotivoRegistroAbate(QStringLiteral("CIS"), 1);
    EXPECT_EQ(owner(motiveOf.arg(1)), "CIS");
    // Read before it is cleared, to show that the update of registration 1 left registration 5
    // alone.
    EXPECT_EQ(owner(motiveOf.arg(5)), "B#D.I.A.");
    rules.AtualizaMotivoRegistroAbate(QString(), 5);
    EXPECT_EQ(owner(motiveOf.arg(5)), "<null>");
    EXPECT_EQ(owner(motiveOf.arg(1)), "CIS") << "only the given registration";
}

// ---------------------------------------------------------------- VerificaAnomaliasDIA

// The registration as the lot detail holds it, with the D.I.A. number.
std::unique_ptr<TQuery> registration(int id)
{
    auto q = std::make_unique<TQuery>(QStringLiteral("cds_Brincos"));
    // The outer join keeps registrations without a D.I.A. and gives them a NULL number.
    // Registration 12 is tested in that state; an inner join would return no row for it.
    q->SetSQL(QStringLiteral("SELECT R.ID_REGISTRO_ABATE, R.NUMERO_BRINCO, D.NUMERO_DIA, R.SEXO, R.ID_IDADE, R.ID_RACA "
                             "FROM VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.DIA D "
                             "WHERE D.ID_DIA(+) = R.ID_DIA AND R.ID_REGISTRO_ABATE = :ID"));
    q->ParamByName(QStringLiteral("ID")).SetAsFloat(id);
    q->Open();
    return q;
}

// A registration, the edits made to it and the decision expected for the lot's destination. The
// edits are applied in memory and not posted.
struct DiaCase {
    const char *name;
    int registration;       // 0: a new row
    const char *destination; // the lot's sigla
    std::vector<std::pair<const char *, QVariant>> edits;
    // Flags DIA, SEXO, IDADE, RACA as "1"/"0", then the four results and the form.
    const char *expected;
};

void PrintTo(const DiaCase &c, std::ostream *os) { *os << c.name; }

// Packs the decision into one text so that a case compares as a whole. "0100 /NE///GTA" reads:
// only the sex check applies, its result is NE, the other three results are empty, and the form is
// GTA.
QString describe(const DiaChecks &d)
{
    const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    return flag(d.validaAnomaliaDIA) + flag(d.validaAnomaliaSEXO) + flag(d.validaAnomaliaIDADE) + flag(d.validaAnomaliaRACA)
           + u' '
           + QStringList{d.resultadoDesclassificacaoDIA, d.resultadoDesclassificacaoSexo, d.resultadoDesclassificacaoIdade,
                         d.resultadoDesclassificacaoRaca, d.formaClassificacao}
                 .join(u'/');
}

class VerificaAnomaliasDIATest : public ClassificationTest, public ::testing::WithParamInterface<DiaCase> {};

TEST_P(VerificaAnomaliasDIATest, DecidesWhichChecksApply)
{
    const DiaCase &c = GetParam();
    // A new row also starts from registration 1, because Append needs an open dataset with the
    // columns. The appended row then has no D.I.A. number unless an edit sets one.
    auto row = registration(c.registration ? c.registration : 1);
    if (c.registration)
        row->Edit();
    else
        row->Append();
    for (const auto &[field, value] : c.edits)
        row->FieldByName(QLatin1String(field)).SetValue(value);
    EXPECT_EQ(describe(rules.VerificaAnomaliasDIA(*row, QString::fromUtf8(c.destination))), QString::fromUtf8(c.expected));
}

// Differs from registration 1's ear tag and D.I.A. number, so writing it to either field counts as
// a change.
const QString kOtherTag = QStringLiteral("105521001205675");

INSTANTIATE_TEST_SUITE_P(
    Classification, VerificaAnomaliasDIATest,
    ::testing::Values(
        DiaCase{"NothingChangedNoCheck", 1, "UE", {}, "0000 ////GTA"},
        DiaCase{"OtherFieldsDoNotCount", 1, "UE", {{"ID_REGISTRO_ABATE", 999}}, "0000 ////GTA"},
        DiaCase{"EarTagChangedAppliesEveryCheck", 1, "UE", {{"NUMERO_BRINCO", kOtherTag}}, "1111 NE////DIA"},
        DiaCase{"EarTagChangedWithoutOtherRulesKeepsThemOn", 1, "CHI", {{"NUMERO_BRINCO", kOtherTag}},
                "1111 NE////DIA"},
        DiaCase{"EarTagClearedCounts", 1, "UE", {{"NUMERO_BRINCO", QVariant()}}, "1111 NE////DIA"},
        DiaCase{"SexChanged", 1, "UE", {{"SEXO", QStringLiteral("F")}}, "0100 /NE///GTA"},
        DiaCase{"SexChangedWhereItDoesNotDisqualify", 1, "LIS", {{"SEXO", QStringLiteral("F")}}, "0000 /EX///GTA"},
        DiaCase{"AgeClassChanged", 1, "UE", {{"ID_IDADE", 2}}, "0010 //NE//GTA"},
        DiaCase{"AgeClassSameNumber", 1, "UE", {{"ID_IDADE", 3.0}}, "0000 ////GTA"},
        DiaCase{"BreedClearedCountsAsZero", 1, "UE", {{"ID_RACA", QVariant()}}, "0001 ///NE/GTA"},
        DiaCase{"BreedChangedWithoutRule", 1, "CHI", {{"ID_RACA", 2}}, "0000 ////GTA"},
        DiaCase{"DiaNumberChangedChecksEverything", 1, "LIS", {{"NUMERO_DIA", kOtherTag}}, "1010 NE/EX/NE/EX/DIA"},
        DiaCase{"DestinationWithoutDiaRules", 1, "MI", {{"NUMERO_BRINCO", kOtherTag}, {"SEXO", QStringLiteral("F")}},
                "0000 ////GTA"},
        DiaCase{"NoDiaBeforeCountsAsChanged", 12, "UE", {}, "1111 NE/NE/NE/NE/DIA"},
        DiaCase{"NoDiaBeforeCountsAgainstEmptyText", 12, "UE", {{"NUMERO_DIA", QString()}}, "1111 NE/NE/NE/NE/DIA"},
        DiaCase{"NewRowChecksByItsDiaNumber", 0, "UE", {{"NUMERO_BRINCO", kOtherTag}}, "1111 NE/NE/NE/NE/DIA"},
        DiaCase{"NewRowWhereBreedDoesNotDisqualify", 0, "LIS", {}, "1010 NE/EX/NE/EX/DIA"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ClassificationTest, VerificaAnomaliasDIALooksRulesUpOnlyForWhatChanged)
{
    auto row = registration(1);
    row->Edit();
    QSqlDriver *driver = lib->DBXConnection().driver();
    // Taken after the row was fetched and put in edit, so that only the lookups of the calls below
    // are counted.
    const qint64 before = driver->property("roundTrips").toLongLong();
    rules.VerificaAnomaliasDIA(*row, QStringLiteral("UE"));
    EXPECT_EQ(driver->property("roundTrips").toLongLong(), before) << "nothing changed: no lookup";
    row->FieldByName(QStringLiteral("SEXO")).SetAsString(QStringLiteral("F"));
    // Only a rise is required, not a number of round trips, so the lookup may be split or merged
    // without breaking the test.
    rules.VerificaAnomaliasDIA(*row, QStringLiteral("UE"));
    EXPECT_GT(driver->property("roundTrips").toLongLong(), before);
}

// ---------------------------------------------------------------- failures

class ClassificationFaultTest : public ClassificationTest {
protected:
    // Sets the driver's single fault rule: the error text, then after the @ the condition that
    // triggers it. With text= it hits statements containing that fragment; an empty rule turns it
    // off.
    void fault(const QString &rule) { lib->DBXConnection().driver()->setProperty("fault", rule); }
    void TearDown() override
    {
        // googletest runs TearDown even after a fatal failure in SetUp, so lib may be null or not
        // connected. The fault is lifted first so that the base clean-up does not run into it.
        if (lib && lib->Connected())
            fault(QString());
        ClassificationTest::TearDown();
    }
};

TEST_F(ClassificationFaultTest, AFailingWriteReportsTheErrorAndChangesNothing)
{
    const struct {
        const char *name;
        const char *statementText;
        // Takes the Classification as an argument, so the table needs no captures and each case
        // runs on the fixture's rules.
        std::function<void(Classification &)> call;
        const char *rowsAfter; // registration 30's anomaly rows
        const char *motive;    // registration 30's governing motive
    } cases[] = {
        {"mark", "SET MANUAL = 1", [](Classification &r) { r.MarcaAnomaliaManual(QStringLiteral("CIS"), QStringLiteral("T"), 30); },
         "CIS/A/0 CIS/B/0", "CIS"},
        {"remove", "delete from VORPA_PEC.HISTORICO_ANOMALIA",
         [](Classification &r) { r.ExcluiHistoricoAnomalia(QStringLiteral("CIS"), QStringLiteral("A"), 30); }, "CIS/A/0 CIS/B/0",
         "CIS"},
        {"governing motive", "update vorpa_pec.registro_abate",
         [](Classification &r) { r.AtualizaMotivoRegistroAbate(QString(), 30); }, "CIS/A/0 CIS/B/0", "CIS"},
    };
    // The cases share one database. Each may expect the same starting rows only because none of
    // the earlier ones changed anything.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // If a statement were reworded and no longer held this fragment, nothing would fail, and
        // the comparison of the error text would report it.
        fault(QStringLiteral("ORA-00942: table or view does not exist@text=") + QString::fromUtf8(c.statementText));
        const QString error = testsupport::errorOf([&] { c.call(rules); });
        // Lifted before the checks and before the next case.
        fault(QString());
        EXPECT_EQ(error, "ORA-00942: table or view does not exist");
        EXPECT_EQ(rowsOf(30), QString::fromUtf8(c.rowsAfter));
        EXPECT_EQ(owner(QStringLiteral("SELECT MOTIVO_DESCLASSIFICACAO FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 30")),
                  QString::fromUtf8(c.motive));
    }
}

TEST_F(ClassificationFaultTest, WhatWasCommittedBeforeAFailingStepStays)
{
    // Callers mark a row before removing it: the mark is written by itself.
    rules.MarcaAnomaliaManual(QStringLiteral("CIS"), QStringLiteral("A"), 30);
    // This rule names a trip, not a statement text. It is spent on the removal that follows: the
    // second removal succeeds without the fault being reset.
    fault(QStringLiteral("ORA-01722@trip=1"));
    EXPECT_TRUE(testsupport::errorOf([&] { rules.ExcluiHistoricoAnomalia(QStringLiteral("CIS"), QStringLiteral("A"), 30); })
                    .startsWith(QStringLiteral("ORA-01722")));
    // The A row is still there with MANUAL 1: the failed removal did not take the earlier mark
    // back with it.
    EXPECT_EQ(rowsOf(30), "CIS/A/1 CIS/B/0");
    // The connection goes on working once the fault is past.
    rules.ExcluiHistoricoAnomalia(QStringLiteral("CIS"), QStringLiteral("A"), 30);
    EXPECT_EQ(rowsOf(30), "CIS/B/0");
}

TEST_F(ClassificationFaultTest, AFailingLookupLeavesTheRowsAsTheyWere)
{
    auto list = anomalyList(25);
    list->Edit();
    // Hits the lookup of the destination. The same call without a fault writes NE, so finding EX
    // afterwards shows that the result is not written until the lookups have succeeded.
    fault(QStringLiteral("ORA-01722@text=retorna_proxima_procedencia"));
    const QString error = testsupport::errorOf([&] {
        rules.BuscaResultadoMotivo(*list, 25, QStringLiteral("105521003027046"), QStringLiteral("CIS"), QStringLiteral("B"), kLotUE);
    });
    EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-01722"))) << error.toStdString();
    EXPECT_EQ(list->FieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).AsString(), "EX") << "as before";
    // The row is still open for editing, so the caller can decide whether to retry or cancel.
    EXPECT_EQ(list->State(), TDataSetState::dsEdit);

    // Replaces the previous rule and now hits the lookup of the D.I.A. rules.
    fault(QStringLiteral("ORA-01722@text=destino_abate_motivo dm"));
    auto row = registration(1);
    row->Edit();
    // Needed to reach the fault: an unchanged row causes no lookup.
    row->FieldByName(QStringLiteral("SEXO")).SetAsString(QStringLiteral("F"));
    EXPECT_TRUE(testsupport::errorOf([&] { rules.VerificaAnomaliasDIA(*row, QStringLiteral("UE")); }).startsWith(QStringLiteral("ORA-01722")));
    // The fault is still set here. errorOf gives "<no error>" when nothing is thrown, so this
    // checks only that the statement runs, not its answer.
    EXPECT_TRUE(testsupport::errorOf([&] { rules.ExisteAnomalia(QStringLiteral("CIS"), QStringLiteral("A"), 30); }) == "<no error>")
        << "other statements still run";
}

TEST_F(ClassificationFaultTest, AFailingExistenceTestIsAnErrorNeverAMissingAnomaly)
{
    // A "no" here would have the caller insert the anomaly a second time.
    fault(QStringLiteral("ORA-00060@text=from vorpa_pec.historico_anomalia h"));
    const QString error = testsupport::errorOf([&] { rules.ExisteAnomalia(QStringLiteral("CIS"), QStringLiteral("A"), 30); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-00060"))) << error.toStdString();
    fault(QString());
    // The same question after the fault is lifted answers yes, which shows that the anomaly was
    // there while the test was failing.
    EXPECT_TRUE(rules.ExisteAnomalia(QStringLiteral("CIS"), QStringLiteral("A"), 30));
}

} // namespace
