// The D.I.A. and ear-tag verification of a registration being saved, against
// the sample day, without any screen: the refusal of a D.I.A. or ear tag
// another registration of the date uses, the checks against the D.I.A. and
// the GTA, and the automatic anomalies it records or withdraws.
#include "sessionfixture.h"

#include "forms/eartags/lotdetail/diaverification.h"
#include "forms/eartags/lotdetail/registrationlist.h"

#include <QSqlDriver>

using namespace lotdetail;

namespace {

// These stand in for an ear tag on more than one animal, so neither SB-UE nor SBEX-UE is searched
// as a duplicate. The ear-tag check treats them differently: SBEX-UE counts as agreeing with the
// D.I.A., SB-UE as differing. The plain code NR is not among them and is searched like a number.
const TSiglaRastreabilidade kSiglasUE{QStringLiteral("NR-UE"), QStringLiteral("SBEX-UE"), QStringLiteral("SB-UE")};
const QDateTime kDay(QDate(2024, 3, 5), QTime(0, 0));

// Registration 2 of lot 1 (destination UE): male, age class 3, breed 4, its
// ear tag is its D.I.A. number; the D.I.A. (2) agrees in everything.
constexpr int kPlain = 2;
const QString kPlainTag = QStringLiteral("105521001205675");
// D.I.A. 3 of lot 1, used by registration 3.
const QString kDia3 = QStringLiteral("105521001284861");
// A tag nobody uses in the sample.
const QString kFreeTag = QStringLiteral("105521009999999");

// Every check applies, judged against the D.I.A.
DiaChecks allChecks(const char *applies = "1111", const char *forma = "DIA")
{
    DiaChecks c;
    // The string is read by position, D.I.A., sex, age and breed, so it needs four characters.
    // "0100" switches on the sex check alone.
    c.validaAnomaliaDIA = applies[0] == '1';
    c.validaAnomaliaSEXO = applies[1] == '1';
    c.validaAnomaliaIDADE = applies[2] == '1';
    c.validaAnomaliaRACA = applies[3] == '1';
    // Each check gets its own result code, so an anomaly row shows which check wrote it. The NR
    // given for the breed is such a result and has nothing to do with the ear-tag code of the same
    // letters.
    c.resultadoDesclassificacaoDIA = QStringLiteral("NE");
    c.resultadoDesclassificacaoSexo = QStringLiteral("NS");
    c.resultadoDesclassificacaoIdade = QStringLiteral("NI");
    c.resultadoDesclassificacaoRaca = QStringLiteral("NR");
    c.formaClassificacao = QString::fromLatin1(forma);
    return c;
}

using Edits = std::vector<std::pair<const char *, QVariant>>;

// A test edits a registration in memory and runs the verification on it. Verifica searches for
// duplicates and settles the four flags, and Grava then records or withdraws anomalies by those
// flags. GeraAnomaliasDIA does both in one call, and sets the control point to CAL when it has
// inserted something.
class DiaVerificationTest : public testsupport::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // A fatal failure inside connect only leaves connect itself; the macro ends SetUp as well,
        // so nothing below runs without a connection.
        ASSERT_NO_FATAL_FAILURE(connect(QStringLiteral("1")));
        verification.SiglaRastreabilidade = kSiglasUE;
        owner(QStringLiteral("SELECT 1 FROM DUAL")); // the owner's connection, to arrange and check rows
    }

    // The lot's registrations as the lot detail holds them, on the given one.
    RegistrationList &open(int lot, int registration)
    {
        // A new list replaces the old one, which destroys its dataset. A row returned by an
        // earlier open or edit is invalid from here on, and its unsaved edits are gone. The lot
        // has to be set before the dataset is opened.
        list = std::make_unique<RegistrationList>();
        list->SetLot(lot);
        list->cds_Brincos.Open();
        EXPECT_TRUE(list->cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), registration)) << registration;
        return *list;
    }

    // Opens the registration in edit state with the edits made.
    TDataSet &edit(int lot, int registration, const Edits &edits)
    {
        TDataSet &d = open(lot, registration).cds_Brincos;
        d.Edit();
        // The edits are made in the order given and a field may come twice, which lets a test type
        // a value and then type the old one back. Nothing is posted: the row stays in edit state,
        // as it is when the verification runs during a save.
        for (const auto &[field, value] : edits)
            d.FieldByName(QLatin1String(field)).SetValue(value);
        return d;
    }

    // The assignment goes into the statement as it is, so text values need their own quotes. Call
    // this before open or edit when the dataset should hold the new value, since it changes the
    // table and not the rows already read.
    void setRegistration(int registration, const QString &assignment)
    {
        owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET %1 WHERE ID_REGISTRO_ABATE = %2").arg(assignment).arg(registration));
    }

    // The registration's anomaly rows as "MOTIVE/RESULT/POINT/BAND/MANUAL".
    QString rowsOf(int registration)
    {
        // Reading through the owner's connection shows what the session has committed, and not
        // what it still holds open. The order by motive and band keeps the text stable, so four
        // anomalies come out as B#, I#, R#, S#. Without rows the result is empty.
        QSqlQuery q(QSqlDatabase::database(kOwner));
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT MOTIVO_DESCLASSIFICACAO, RESULTADO_CLASSIFICACAO, PONTO_CONTROLE, BANDA, MANUAL "
                                          "FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = %1 "
                                          "ORDER BY MOTIVO_DESCLASSIFICACAO, BANDA")
                                .arg(registration)));
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1/%2/%3/%4/%5").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                        q.value(3).toString(), q.value(4).toString());
        return out.join(u' ');
    }

    // Counts the whole table, so a row written to some other registration by mistake is noticed
    // too.
    int historyRows() { return owner(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA")).toInt(); }

    QString flags() const
    {
        // The digits stand in the same order as the argument of allChecks: D.I.A., sex, age,
        // breed. "0100" means that only the sex differs.
        const auto f = [](bool b) { return b ? QLatin1Char('1') : QLatin1Char('0'); };
        return QString() + f(verification.desclassificaDIA) + f(verification.desclassificaSEXO)
               + f(verification.desclassificaIDADE) + f(verification.desclassificaRACA);
    }

    QString motiveIn(const TDataSet &d) const
    {
        // A null motive gets a text of its own, so that a failed comparison tells it apart from a
        // motive that was read as something else.
        const TField &f = d.FieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO"));
        return f.IsNull() ? QStringLiteral("<null>") : f.AsString();
    }

    // A rule has the form message@text=fragment: a statement containing the fragment fails with
    // that message. It stays in force on the session's connection until fault is called with an
    // empty rule, so clear it before checking the outcome.
    void fault(const QString &rule) { lib->DBXConnection().driver()->setProperty("fault", rule); }

    void TearDown() override
    {
        // A rule left behind by a failed test would also hit the statements of the teardown. The
        // connection is tested first because fault reaches for its driver, which may not be there
        // if SetUp stopped early.
        if (lib && lib->Connected())
            fault(QString());
        // The list's dataset reads through the session, so it goes before the session is taken
        // down.
        list.reset();
        SessionTest::TearDown();
    }

    DiaVerification verification;
    std::unique_ptr<RegistrationList> list;
};

// ---------------------------------------------------------------- duplicates

struct DuplicateCase {
    const char *name;
    bool byDia;     // the D.I.A. is changed, else the ear tag
    int holder;     // the other registration using it
    bool refused;
};

// GoogleTest finds this overload by the argument's type and prints the case by its name; without
// it a failure would show the bytes of the struct.
void PrintTo(const DuplicateCase &c, std::ostream *os) { *os << c.name; }

class DuplicateTest : public DiaVerificationTest, public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(DuplicateTest, RefusesWhatAnotherRegistrationOfTheDateUses)
{
    const DuplicateCase &c = GetParam();
    Edits edits;
    if (c.byDia) {
        // Registration 3 of lot 1 gives D.I.A. 3 up to the holder.
        if (c.holder != 3) {
            // Registration 3 holds D.I.A. 3 in the sample. If it kept it, the refusal would come
            // from there and say nothing about the intended holder, and the case of another date
            // would be refused as well.
            setRegistration(3, QStringLiteral("ID_DIA = NULL"));
            setRegistration(c.holder, QStringLiteral("ID_DIA = 3"));
        }
        // The number and the key are changed together, as one D.I.A.; the refusal names the
        // number.
        edits = {{"NUMERO_DIA", kDia3}, {"ID_DIA", 3}};
    } else {
        setRegistration(c.holder, QStringLiteral("NUMERO_BRINCO = '%1'").arg(kFreeTag));
        edits = {{"NUMERO_BRINCO", kFreeTag}};
    }
    TDataSet &row = edit(1, kPlain, edits);
    // PESO is a marker that none of these checks writes. If it is still there afterwards, the
    // motive was not touched.
    row.FieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).SetAsString(QStringLiteral("PESO"));
    verification.checks = allChecks();
    const int before = historyRows();
    // FIN serves the same purpose for the control point, which becomes CAL once an anomaly has
    // been inserted.
    QString point = QStringLiteral("FIN");

    const std::optional<QString> refusal = verification.GeraAnomaliasDIA(row, 1, point);

    if (c.refused) {
        ASSERT_TRUE(refusal);
        EXPECT_EQ(*refusal, c.byDia ? QStringLiteral("O DIA \"105521001284861\" já existe!")
                                    : QStringLiteral("O Brinco \"105521009999999\" já existe!"));
        // Refused before anything is written.
        EXPECT_EQ(historyRows(), before);
        EXPECT_EQ(point, "FIN");
        EXPECT_EQ(motiveIn(row), "PESO");
        EXPECT_EQ(flags(), "0000");
    } else {
        // The message is evaluated only when the expectation fails, that is when there is a
        // refusal, so the empty optional is not dereferenced.
        EXPECT_FALSE(refusal) << refusal->toStdString();
        // The ear tag is not the D.I.A. number any more: the anomaly is recorded.
        EXPECT_EQ(point, "CAL");
        // The row is looked for among others, because a registration moved to D.I.A. 3 may also
        // differ from it in sex, age or breed and then gets further anomalies.
        EXPECT_TRUE(rowsOf(kPlain).contains(QStringLiteral("B#D.I.A./NE/CAL/AB/1"))) << rowsOf(kPlain).toStdString();
    }
    EXPECT_EQ(row.State(), TDataSetState::dsEdit) << "the edit is kept";
}

// The cases set the range of the search: the same lot, another lot and another company all refuse,
// for the D.I.A. and for the ear tag alike, while a holder on another date does not. The names
// become part of the test names, so they may hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(DiaVerification, DuplicateTest,
                         ::testing::Values(DuplicateCase{"DiaOfTheSameLot", true, 3, true},
                                           DuplicateCase{"DiaOfAnotherLot", true, 37, true},
                                           DuplicateCase{"DiaOfAnotherCompany", true, 231, true},
                                           DuplicateCase{"DiaOnAnotherDate", true, 253, false},
                                           DuplicateCase{"EarTagOfTheSameLot", false, 4, true},
                                           DuplicateCase{"EarTagOfAnotherLot", false, 37, true},
                                           DuplicateCase{"EarTagOfAnotherCompany", false, 231, true},
                                           DuplicateCase{"EarTagOnAnotherDate", false, 253, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Both codes are in use on the date when they are typed, so a search would find a holder and
// refuse. That would allow just one animal a day to go by each code.
TEST_F(DiaVerificationTest, TheDestinationsIdentificationsAreNobodysDuplicate)
{
    // Registration 12 is "SB-UE"; two more of the date carry "SBEX-UE".
    setRegistration(4, QStringLiteral("NUMERO_BRINCO = 'SBEX-UE'"));
    setRegistration(37, QStringLiteral("NUMERO_BRINCO = 'SBEX-UE'"));
    for (const QString &tag : {QStringLiteral("SB-UE"), QStringLiteral("SBEX-UE")}) {
        SCOPED_TRACE(tag.toStdString());
        const auto refusal = verification.Verifica(edit(1, kPlain, {{"NUMERO_BRINCO", tag}}), 1);
        EXPECT_FALSE(refusal) << refusal->toStdString();
    }
    // The plain code is an identification of no destination of those lots.
    EXPECT_EQ(verification.Verifica(edit(1, kPlain, {{"NUMERO_BRINCO", QStringLiteral("NR")}}), 1),
              QStringLiteral("O Brinco \"NR\" já existe!"));
}

TEST_F(DiaVerificationTest, AnUnchangedEarTagIsNotSearched)
{
    // Registration 4 now carries the same number as registration 2, so a search would find it.
    // That an edit of the sex passes shows the ear tag was left out.
    setRegistration(4, QStringLiteral("NUMERO_BRINCO = '%1'").arg(kPlainTag));
    EXPECT_FALSE(verification.Verifica(edit(1, kPlain, {{"SEXO", QStringLiteral("F")}}), 1));
    // The field is set twice and ends where it began: the value is what is compared, not whether
    // the field was written.
    EXPECT_EQ(verification.Verifica(edit(1, kPlain, {{"NUMERO_BRINCO", QStringLiteral("X")}, {"NUMERO_BRINCO", kPlainTag}}), 1),
              std::nullopt)
        << "typed back to what it was";
}

TEST_F(DiaVerificationTest, ChangingDiaAndEarTagTogetherSearchesTheDiaOnly)
{
    setRegistration(4, QStringLiteral("NUMERO_BRINCO = '%1'").arg(kFreeTag));
    const Edits both{{"NUMERO_DIA", kDia3}, {"ID_DIA", 3}, {"NUMERO_BRINCO", kFreeTag}};
    // Both values are in use here, and the refusal names the D.I.A. Once registration 3 has given
    // it up, the ear tag is still held by registration 4, and yet the second call passes.
    EXPECT_EQ(verification.Verifica(edit(1, kPlain, both), 1), QStringLiteral("O DIA \"105521001284861\" já existe!"));
    setRegistration(3, QStringLiteral("ID_DIA = NULL"));
    EXPECT_EQ(verification.Verifica(edit(1, kPlain, both), 1), std::nullopt) << "the ear tag in use is not searched";
}

TEST_F(DiaVerificationTest, ANewRegistrationIsSearchedByItsDia)
{
    // The return type is spelled out because a lambda would otherwise deduce a plain TDataSet and
    // try to return a copy. Each call opens the list anew, so the row appended by the call before
    // is dropped unsaved.
    const auto newRow = [&](const QString &dia, int idDia) -> TDataSet & {
        TDataSet &d = open(1, 1).cds_Brincos;
        d.Append();
        d.FieldByName(QStringLiteral("ID_REGISTRO_ABATE")).SetValue(9001);
        d.FieldByName(QStringLiteral("ID_LOTE_ABATE")).SetValue(1);
        // The search for duplicates is limited to one date, and a new row has none until it is set
        // here.
        d.FieldByName(QStringLiteral("DATA_ABATE")).SetValue(kDay);
        d.FieldByName(QStringLiteral("NUMERO_DIA")).SetValue(dia);
        d.FieldByName(QStringLiteral("ID_DIA")).SetValue(idDia);
        d.FieldByName(QStringLiteral("NUMERO_BRINCO")).SetValue(kPlainTag); // in use: not searched
        return d;
    };
    EXPECT_EQ(verification.Verifica(newRow(QStringLiteral("105521001126482"), 1), 1),
              QStringLiteral("O DIA \"105521001126482\" já existe!"));
    setRegistration(3, QStringLiteral("ID_DIA = NULL"));
    // D.I.A. 3 is free after the update, so the row passes although its ear tag belongs to
    // registration 2.
    EXPECT_EQ(verification.Verifica(newRow(kDia3, 3), 1), std::nullopt);
}

TEST_F(DiaVerificationTest, ADiaOfNoGtaOfTheLotIsNotSearchedAndComparesAsEmpty)
{
    // D.I.A. 37 came with lot 2, where registration 37 uses it on the same date.
    verification.checks = allChecks();
    TDataSet &row = edit(1, kPlain, {{"NUMERO_DIA", QStringLiteral("105521003977327")}, {"ID_DIA", 37}});
    // What counts is the lot the D.I.A. came with, not the lot of its holder. D.I.A. 3 came with
    // lot 1 and is refused even when registration 37 of lot 2 holds it; D.I.A. 37 came with lot 2
    // and is not found from lot 1.
    EXPECT_EQ(verification.Verifica(row, 1), std::nullopt);
    // Empty sex, breed 0, age class of 0 months against the row's M, 4 and 3.
    EXPECT_EQ(flags(), "1111");
}

TEST_F(DiaVerificationTest, WithoutADiaOnlyTheEarTagCheckHolds)
{
    verification.checks = allChecks();
    // The key is null here, unlike the D.I.A. of another lot, whose key is set. Then sex, age and
    // breed are not judged at all, where the other case finds every one of them differing.
    TDataSet &row = edit(1, kPlain, {{"NUMERO_DIA", QStringLiteral("105521000000001")}, {"ID_DIA", QVariant()}});
    QString point;
    EXPECT_EQ(verification.GeraAnomaliasDIA(row, 1, point), std::nullopt);
    EXPECT_EQ(flags(), "1000");
    EXPECT_EQ(rowsOf(kPlain), "B#D.I.A./NE/CAL/AB/1");
    EXPECT_EQ(point, "CAL");
    // The motive in memory follows the anomaly just recorded; the row is still unsaved.
    EXPECT_EQ(motiveIn(row), "B#D.I.A.");
}

// ---------------------------------------------------------------- the checks

struct CheckCase {
    const char *name;
    const char *applies; // D.I.A., sex, age, breed
    const char *forma;
    Edits edits;
    const char *holds; // the desclassifica* flags afterwards
};

void PrintTo(const CheckCase &c, std::ostream *os) { *os << c.name; }

class CheckTest : public DiaVerificationTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckTest, SettlesWhatDiffersFromTheDia)
{
    const CheckCase &c = GetParam();
    verification.checks = allChecks(c.applies, c.forma);
    // Two flags start out true so that the cases expecting 0 for them also show that Verifica
    // settles its flags afresh and does not add to an earlier result.
    verification.desclassificaDIA = verification.desclassificaSEXO = true; // from an earlier run
    EXPECT_EQ(verification.Verifica(edit(1, kPlain, c.edits), 1), std::nullopt);
    EXPECT_EQ(flags(), QString::fromLatin1(c.holds));
}

// Each case changes one thing against registration 2, which agrees with its D.I.A., so the digit
// that turns to 1 belongs to that change. By GTA the sex is judged by head count: a male that
// stays male is already among the 28 stored and adds nothing, but made female it would be the
// ninth where 8 are declared.
INSTANTIATE_TEST_SUITE_P(
    DiaVerification, CheckTest,
    ::testing::Values(CheckCase{"AgreesInEverything", "1111", "DIA", {}, "0000"},
                      CheckCase{"EarTagIsNotTheDiaNumber", "1111", "DIA", {{"NUMERO_BRINCO", kFreeTag}}, "1000"},
                      CheckCase{"EarTagIsTheSbExIdentification", "1111", "DIA", {{"NUMERO_BRINCO", QStringLiteral("SBEX-UE")}}, "0000"},
                      CheckCase{"EarTagIsTheSbIdentification", "1111", "DIA", {{"NUMERO_BRINCO", QStringLiteral("SB-UE")}}, "1000"},
                      CheckCase{"SexDiffers", "1111", "DIA", {{"SEXO", QStringLiteral("F")}}, "0100"},
                      CheckCase{"AgeClassDiffers", "1111", "DIA", {{"ID_IDADE", 2}}, "0010"},
                      CheckCase{"BreedDiffers", "1111", "DIA", {{"ID_RACA", 1}}, "0001"},
                      CheckCase{"NoBreedCountsAsZero", "1111", "DIA", {{"ID_RACA", QVariant()}}, "0001"},
                      // The ear-tag check is settled whether it applies or not.
                      CheckCase{"ChecksThatDoNotApplyStayFalse", "0000", "DIA",
                                {{"NUMERO_BRINCO", kFreeTag}, {"SEXO", QStringLiteral("F")}, {"ID_IDADE", 2}, {"ID_RACA", 1}},
                                "1000"},
                      // Lot 1's GTAs declare 28 males and 8 females; 28 and 8 are stored.
                      CheckCase{"ByGtaAMaleStayingMale", "0100", "GTA", {}, "0000"},
                      CheckCase{"ByGtaOneFemaleTooMany", "0100", "GTA", {{"SEXO", QStringLiteral("F")}}, "0100"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DiaVerificationTest, TheAgeClassComesFromTheDiasMonths)
{
    // Registration 7's D.I.A. has no months stored: they come from its birth date.
    verification.checks = allChecks("0010");
    // The age in months depends on the day the test runs, so the expected class is worked out by
    // the database and cannot be written here as a fixed number.
    const double months = owner(QStringLiteral("SELECT TRUNC(MONTHS_BETWEEN(SYSDATE, DATA_NASCIMENTO)) FROM VORPA_PEC.DIA WHERE ID_DIA = 7")).toDouble();
    const int expected = owner(QStringLiteral("SELECT ID_IDADE FROM VORPA_PEC.IDADE WHERE %1 BETWEEN MESES_INICIO AND MESES_FIM").arg(months)).toInt();
    // Without a matching range the query gives no number, which reads as 0. The test then stops
    // here, since no class in the loop could agree.
    ASSERT_GT(expected, 0);
    for (int idade = 1; idade <= 6; ++idade) {
        SCOPED_TRACE(idade);
        verification.Verifica(edit(1, 7, {{"ID_IDADE", idade}}), 1);
        // Every class is tried: the one matching the months has to clear the flag and the other
        // five have to raise it.
        EXPECT_EQ(verification.desclassificaIDADE, idade != expected);
    }
}

// ---------------------------------------------------------------- recording and withdrawing

struct RecordCase {
    const char *name;
    int registration; // of lot 1
    const char *applies;
    Edits edits;
    // What Grava returns: true when it has inserted an anomaly. Removing one, or finding it
    // already there, gives false.
    bool inserted;
    const char *rows;   // the registration's anomalies afterwards
    // PESO is put in before the run, so PESO here means that no check touched the motive, and
    // <null> that a check emptied it.
    const char *motive; // MOTIVO_DESCLASSIFICACAO in memory afterwards
};

void PrintTo(const RecordCase &c, std::ostream *os) { *os << c.name; }

class RecordTest : public DiaVerificationTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordTest, RecordsOrWithdrawsTheAnomalies)
{
    const RecordCase &c = GetParam();
    verification.checks = allChecks(c.applies);
    TDataSet &row = edit(1, c.registration, c.edits);
    row.FieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).SetAsString(QStringLiteral("PESO"));
    const QString storedMotive = QStringLiteral("SELECT NVL(MOTIVO_DESCLASSIFICACAO, '-') FROM VORPA_PEC.REGISTRO_ABATE "
                                                "WHERE ID_REGISTRO_ABATE = %1")
                                     .arg(c.registration);
    // Read before the run and compared after it, to show that Grava changes the motive in memory
    // and leaves the registration's stored row alone. NVL turns a missing motive into a dash, so
    // both readings have something to compare.
    const QVariant stored = owner(storedMotive);
    // Verifica has to come first, because Grava acts on the flags it leaves behind.
    ASSERT_EQ(verification.Verifica(row, 1), std::nullopt);
    EXPECT_EQ(verification.Grava(row), c.inserted);
    EXPECT_EQ(rowsOf(c.registration), QString::fromUtf8(c.rows));
    EXPECT_EQ(motiveIn(row), QString::fromUtf8(c.motive));
    EXPECT_EQ(owner(storedMotive), stored) << "the registration itself is saved by the caller";
}

// The checks are settled in turn, D.I.A., sex, age, breed, and each one that applies sets the
// motive again. When all four hold, the breed's R#D.I.A. is left as the last. For registration 30
// with "1100" the ear tag sets B#D.I.A., then the sex does not differ and the motive is chosen
// anew from the history, where CIS goes first. Registration 2 has no other anomaly, so the same
// choice gives B#D.I.A. The last digit of a row is 0 for the sample's anomalies and 1 for those
// recorded here.
INSTANTIATE_TEST_SUITE_P(
    DiaVerification, RecordTest,
    ::testing::Values(
        // Registration 5 carries "B#D.I.A.": its ear tag is the short number.
        RecordCase{"EarTagStillNotTheDiaKeepsTheAnomaly", 5, "1000", {}, false, "B#D.I.A./NE/CAL/AB/0", "B#D.I.A."},
        RecordCase{"EarTagNowTheDiaNumberRemovesIt", 5, "1000", {{"NUMERO_BRINCO", QStringLiteral("105521001443244")}}, false, "",
                   "<null>"},
        RecordCase{"EarTagNowTheSbExIdentificationRemovesIt", 5, "1000", {{"NUMERO_BRINCO", QStringLiteral("SBEX-UE")}}, false,
                   "", "<null>"},
        RecordCase{"ACheckThatDoesNotApplyTouchesNothing", 5, "0000", {{"NUMERO_BRINCO", QStringLiteral("105521001443244")}},
                   false, "B#D.I.A./NE/CAL/AB/0", "PESO"},
        RecordCase{"EveryCheckHoldingRecordsEach", kPlain, "1111",
                   {{"NUMERO_BRINCO", kFreeTag}, {"SEXO", QStringLiteral("F")}, {"ID_IDADE", 2}, {"ID_RACA", 1}}, true,
                   "B#D.I.A./NE/CAL/AB/1 I#D.I.A./NI/CAL/AB/1 R#D.I.A./NR/CAL/AB/1 S#D.I.A./NS/CAL/AB/1", "R#D.I.A."},
        // Registration 30 carries "CIS" in both halves, a motive of a carcass typification.
        RecordCase{"WithdrawingLeavesTheFirstMotiveByPriority", 30, "1000", {}, false, "CIS/NE/DIF/A/0 CIS/NE/DIF/B/0", "CIS"},
        RecordCase{"AHoldingCheckSetsItsMotive", 30, "1000", {{"NUMERO_BRINCO", kFreeTag}}, true,
                   "B#D.I.A./NE/CAL/AB/1 CIS/NE/DIF/A/0 CIS/NE/DIF/B/0", "B#D.I.A."},
        RecordCase{"ALaterCheckNotHoldingGoesBackToPriority", 30, "1100", {{"NUMERO_BRINCO", kFreeTag}}, true,
                   "B#D.I.A./NE/CAL/AB/1 CIS/NE/DIF/A/0 CIS/NE/DIF/B/0", "CIS"},
        // A registration without anomalies: the one just recorded governs.
        RecordCase{"ALaterCheckNotHoldingKeepsTheAnomalyJustRecorded", kPlain, "1100", {{"NUMERO_BRINCO", kFreeTag}}, true,
                   "B#D.I.A./NE/CAL/AB/1", "B#D.I.A."},
        // The sex anomaly recorded by this run governs past the age check after it.
        RecordCase{"ASexAnomalyJustRecordedGovernsPastALaterAgeCheck", kPlain, "1110", {{"SEXO", QStringLiteral("F")}}, true,
                   "S#D.I.A./NS/CAL/AB/1", "S#D.I.A."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DiaVerificationTest, AnAnomalyIsRecordedOnce)
{
    verification.checks = allChecks("1000");
    QString point = QStringLiteral("FIN");
    EXPECT_EQ(verification.GeraAnomaliasDIA(edit(1, kPlain, {{"NUMERO_BRINCO", kFreeTag}}), 1, point), std::nullopt);
    EXPECT_EQ(point, "CAL");
    // Put back to FIN, so that a second insertion would show as CAL.
    point = QStringLiteral("FIN");
    // The list is opened again and the edit repeated on the stored row, while the anomaly of the
    // first run is still in the history. The second run has to find it there, and still sets the
    // motive.
    TDataSet &again = edit(1, kPlain, {{"NUMERO_BRINCO", kFreeTag}});
    EXPECT_EQ(verification.GeraAnomaliasDIA(again, 1, point), std::nullopt);
    EXPECT_EQ(point, "FIN") << "nothing inserted the second time";
    EXPECT_EQ(rowsOf(kPlain), "B#D.I.A./NE/CAL/AB/1");
    EXPECT_EQ(motiveIn(again), "B#D.I.A.");
}

struct EmptiedCase {
    const char *name;
    const char *applies;
    const char *motive;
};

void PrintTo(const EmptiedCase &c, std::ostream *os) { *os << c.name; }

class EmptiedTest : public DiaVerificationTest, public ::testing::WithParamInterface<EmptiedCase> {};

TEST_P(EmptiedTest, ACheckNotHoldingWithoutHistoryEmptiesTheMotive)
{
    const EmptiedCase &c = GetParam();
    verification.checks = allChecks(c.applies);
    TDataSet &row = edit(1, kPlain, {});
    // Any check that applies and does not hold replaces this value. With no anomalies in the
    // history there is nothing to choose from, so the motive becomes null; with "0000" no check
    // runs and PESO stays.
    row.FieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).SetAsString(QStringLiteral("PESO"));
    QString point = QStringLiteral("FIN");
    EXPECT_EQ(verification.GeraAnomaliasDIA(row, 1, point), std::nullopt);
    EXPECT_EQ(motiveIn(row), QString::fromUtf8(c.motive));
    EXPECT_EQ(rowsOf(kPlain), "");
    EXPECT_EQ(point, "FIN");
}

INSTANTIATE_TEST_SUITE_P(DiaVerification, EmptiedTest,
                         ::testing::Values(EmptiedCase{"DiaCheck", "1000", "<null>"}, EmptiedCase{"SexCheck", "0100", "<null>"},
                                           EmptiedCase{"AgeCheck", "0010", "<null>"}, EmptiedCase{"BreedCheck", "0001", "<null>"},
                                           EmptiedCase{"EveryCheck", "1111", "<null>"}, EmptiedCase{"NoCheck", "0000", "PESO"}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- GTA head count

struct GtaCase {
    const char *name;
    int registration; // of lot 12; 0: a new row
    const char *sexo;
    const char *kind;
    bool exceeds;
};

void PrintTo(const GtaCase &c, std::ostream *os) { *os << c.name; }

class GtaTest : public DiaVerificationTest, public ::testing::WithParamInterface<GtaCase> {
protected:
    void SetUp() override
    {
        DiaVerificationTest::SetUp();
        // Lot 12 waits in the corrals: its GTA is made to declare 10 males and
        // 2 females, and the next day's 12 registrations become its own,
        // 10 males (253 to 262) and 2 females (263, 264).
        owner(QStringLiteral("UPDATE VORPA_PEC.GTA SET FAIXA1_M = 0, FAIXA2_M = 0, FAIXA3_M = 5, FAIXA4_M = 1, FAIXA5_M = 4, "
                             "FAIXA1_F = 0, FAIXA2_F = 0, FAIXA3_F = 1, FAIXA4_F = 1, FAIXA5_F = 0 WHERE ID_GTA = 17"));
        // The GTA now declares 0+0+5+1+4 = 10 males and 0+0+1+1+0 = 2 females, just as many as are
        // stored. The lot is full for both sexes, so a single animal more of either one exceeds
        // it.
        owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_LOTE_ABATE = 12, "
                             "SEXO = CASE WHEN ID_REGISTRO_ABATE <= 262 THEN 'M' ELSE 'F' END "
                             "WHERE ID_REGISTRO_ABATE BETWEEN 253 AND 264"));
    }
};

TEST_P(GtaTest, OneMoreOfTheSexWouldExceedTheGta)
{
    const GtaCase &c = GetParam();
    // A pointer, because the row comes from one of two branches and a reference could not be left
    // unset until then.
    TDataSet *row;
    if (c.registration) {
        row = &edit(12, c.registration, {});
    } else {
        // Registration 253 merely gives open a row of the lot to stand on; the row under test is
        // the one appended after it, which is not among the stored animals.
        row = &open(12, 253).cds_Brincos;
        row->Append();
        row->FieldByName(QStringLiteral("ID_LOTE_ABATE")).SetValue(12);
    }
    row->FieldByName(QStringLiteral("SEXO")).SetValue(QString::fromLatin1(c.sexo));
    EXPECT_EQ(verification.ExcedeQuantidadeGTA(QString::fromLatin1(c.kind), *row), c.exceeds);
}

// A female made male would be the eleventh where 10 are declared, and a male made female the third
// where 2 are. An animal that keeps its sex is already counted, so a full lot does not exceed. A
// new row has no stored sex and counts as one more. An empty sex, or a kind other than SEXO,
// exceeds nothing.
INSTANTIATE_TEST_SUITE_P(DiaVerification, GtaTest,
                         ::testing::Values(GtaCase{"FemaleMadeMale", 263, "M", "SEXO", true},
                                           GtaCase{"MaleStayingMale", 253, "M", "SEXO", false},
                                           GtaCase{"MaleMadeFemale", 253, "F", "SEXO", true},
                                           GtaCase{"FemaleStayingFemale", 263, "F", "SEXO", false},
                                           GtaCase{"NewMale", 0, "M", "SEXO", true},
                                           GtaCase{"NewFemale", 0, "F", "SEXO", true},
                                           GtaCase{"NoSex", 263, "", "SEXO", false},
                                           GtaCase{"AnotherKind", 263, "M", "IDADE", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DiaVerificationTest, ALotWithoutGtaExceedsAtTheFirstAnimal)
{
    // Nothing declared, nothing stored: sums are empty and read as 0.
    TDataSet &row = open(11, 253).cds_Brincos;
    row.Append();
    // The lot is set on the new row in place of the one the list was opened for, and it is this
    // number the count goes by.
    row.FieldByName(QStringLiteral("ID_LOTE_ABATE")).SetValue(999);
    row.FieldByName(QStringLiteral("SEXO")).SetValue(QStringLiteral("F"));
    // The animal itself counts as one, and 0 + 1 is more than the 0 declared.
    EXPECT_TRUE(verification.ExcedeQuantidadeGTA(QStringLiteral("SEXO"), row));
}

// ---------------------------------------------------------------- failures

TEST_F(DiaVerificationTest, AFailingInsertKeepsWhatWasCommittedBefore)
{
    // Registration 5: the ear tag becomes the D.I.A. number (its "B#D.I.A."
    // goes) and the sex no longer matches the D.I.A. ("S#D.I.A." would come).
    verification.checks = allChecks();
    // The two edits make the run do both things in order: the ear-tag check withdraws its anomaly
    // first, and the sex check inserts after it.
    TDataSet &row = edit(1, 5, {{"NUMERO_BRINCO", QStringLiteral("105521001443244")}, {"SEXO", QStringLiteral("F")}});
    QString point = QStringLiteral("FIN");
    // The fragment occurs in the insert into the history, so the removal before it goes through.
    // The part in front of @text= is what the exception carries, as the comparison below shows.
    fault(QStringLiteral("ORA-00001: unique constraint (VORPA_PEC.PK_HISTORICO_ANOMALIA) violated@text=INTO vorpa_pec.historico_anomalia"));
    // If nothing is thrown, this text remains and the comparison fails with a readable reason.
    QString error = QStringLiteral("<no error>");
    try {
        verification.GeraAnomaliasDIA(row, 1, point);
    } catch (const EDatabaseError &e) {
        error = e.Message();
    }
    fault(QString());
    EXPECT_EQ(error, "ORA-00001: unique constraint (VORPA_PEC.PK_HISTORICO_ANOMALIA) violated");
    EXPECT_EQ(rowsOf(5), "") << "the removal was committed before the insert failed";
    // Asked over the session's own connection, which would also see changes it has not committed,
    // so no half-written anomaly is left open there either.
    EXPECT_EQ(session(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = 5")).toInt(), 0);
    // The point changes only with a completed insertion, so a caller that catches the error still
    // has its old value.
    EXPECT_EQ(point, "FIN");
    EXPECT_EQ(row.State(), TDataSetState::dsEdit);

    // Run again once the fault is past: the missing anomaly comes.
    EXPECT_EQ(verification.GeraAnomaliasDIA(row, 1, point), std::nullopt);
    EXPECT_EQ(rowsOf(5), "S#D.I.A./NS/CAL/AB/1");
    EXPECT_EQ(point, "CAL");
}

TEST_F(DiaVerificationTest, AFailingSearchWritesNothing)
{
    verification.checks = allChecks();
    TDataSet &row = edit(1, kPlain, {{"NUMERO_BRINCO", kFreeTag}});
    const int before = historyRows();
    QString point = QStringLiteral("FIN");
    // The fragment belongs to the search for duplicates, which runs before anything is recorded.
    // The ear tag was changed to a new number, so the search does take place.
    fault(QStringLiteral("ORA-03113@text=COUNT(1) OVER() QUANTIDADE"));
    const QString error = testsupport::errorOf([&] { verification.GeraAnomaliasDIA(row, 1, point); });
    fault(QString());
    EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-03113"))) << error.toStdString();
    EXPECT_EQ(historyRows(), before);
    EXPECT_EQ(point, "FIN");
}

} // namespace
