// The search dialogs' display-free part: captions from aliases, the marker
// lines, the comparisons with the text bound, the lookup button's
// parameters.
#include "forms/base/searchline.h"

#include "data/dataset/params.h"

#include <gtest/gtest.h>

using namespace searchline;

namespace {

// The quoted alias is cut out together with its quotes, while the blank before it stays: SIGLA
// "Sigla", turns into SIGLA followed by a blank and the comma. The expected statements hold that
// stray blank on purpose, since the comparison is exact.
TEST(SearchLine, CaptionsAreTheQuotedAliasesTakenOutOfTheStatement)
{
    const Captions motives = extractCaptions(QStringLiteral("SELECT SIGLA \"Sigla\", DESCRICAO \"Descrição\"\n"
                                                            "  FROM VORPA_PEC.MOTIVO_DESCLASSIFICACAO M"));
    EXPECT_EQ(motives.campos, QStringList({"Sigla", "Descrição"}));
    EXPECT_EQ(motives.select, "SELECT SIGLA , DESCRICAO \n  FROM VORPA_PEC.MOTIVO_DESCLASSIFICACAO M");

    // An alias contained in an earlier one gives no caption of its own, yet its quoted text still
    // leaves the statement. Three aliases therefore yield two captions, and a caption's position
    // need not match its column's position.
    const Captions contained = extractCaptions(QStringLiteral("SELECT A \"Codigo\", B \"Cod\", C \"Nome\" FROM T"));
    EXPECT_EQ(contained.campos, QStringList({"Codigo", "Nome"})) << "\"Cod\" is inside \"Codigo\"";
    EXPECT_EQ(contained.select, "SELECT A , B , C  FROM T");

    const Captions none = extractCaptions(QStringLiteral("SELECT A, B FROM T"));
    EXPECT_TRUE(none.campos.isEmpty());
    EXPECT_EQ(none.select, "SELECT A, B FROM T");
}

TEST(SearchLine, RepeatedSearchesAndSortsKeepOneLineAfterEachMarker)
{
    // The markers are ordinary lines of the statement, and each setter works on the line after its
    // own marker. Calling a setter twice must replace that line rather than add a second one.
    StatementLines s({"SELECT * FROM (", "SELECT 1 X FROM DUAL", ")", kWhereMarker, kOrderByMarker});
    s.SetWhere(QStringLiteral("WHERE \"X\" = :PESQUISA"));
    s.SetWhere(QStringLiteral("WHERE \"X\" > :PESQUISA"));
    s.SetOrderBy(QStringLiteral("ORDER BY \"X\" ASC"));
    s.SetOrderBy(QStringLiteral("ORDER BY \"Y\" ASC"));
    // Changing the condition once a sort is in place must touch only the line between the two
    // markers, leaving ORDER BY "Y" where it is.
    s.SetWhere(QStringLiteral("WHERE \"X\" < :PESQUISA"));
    EXPECT_EQ(s.Lines(), QStringList({"SELECT * FROM (", "SELECT 1 X FROM DUAL", ")", kWhereMarker, "WHERE \"X\" < :PESQUISA",
                                      kOrderByMarker, "ORDER BY \"Y\" ASC"}));
    // An empty text takes the line out but leaves the marker, so a later search or sort still
    // finds its place.
    s.SetWhere(QString());
    s.SetOrderBy(QString());
    EXPECT_EQ(s.Lines(), QStringList({"SELECT * FROM (", "SELECT 1 X FROM DUAL", ")", kWhereMarker, kOrderByMarker}));
}

TEST(SearchLine, PredicatesBindThePatternWithTheOperatorsWildcards)
{
    // Upper and Lower are applied both to the column in the text and to the bound value, otherwise
    // the two sides could not match. With Contendo and Upper, " boi " is trimmed, raised to "BOI"
    // and wrapped as "%BOI%". The comparison operators add no wildcard.
    const struct {
        TOperador op;
        LetterCase letterCase;
        const char *typed;
        const char *text;
        const char *value;
    } cases[] = {
        {TOperador::Contendo, LetterCase::Upper, " boi ", "WHERE Upper(\"NOME\") LIKE :PESQUISA", "%BOI%"},
        {TOperador::Iniciado, LetterCase::Lower, "Boi", "WHERE Lower(\"NOME\") LIKE :PESQUISA", "boi%"},
        {TOperador::Finalizado, LetterCase::Identical, "Boi", "WHERE \"NOME\" LIKE :PESQUISA", "%Boi"},
        // What the operator types goes into the pattern as it is: "%" and "_" stay wildcards.
        {TOperador::Contendo, LetterCase::Identical, "50%_a\\", "WHERE \"NOME\" LIKE :PESQUISA", "%50%_a\\%"},
        {TOperador::Igual, LetterCase::Identical, "D'Água", "WHERE \"NOME\" = :PESQUISA", "D'Água"},
        {TOperador::MenorIgual, LetterCase::Upper, "x", "WHERE Upper(\"NOME\") <= :PESQUISA", "X"},
        {TOperador::Diferente, LetterCase::Lower, "X", "WHERE Lower(\"NOME\") <> :PESQUISA", "x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const Condition w = whereCondition(QStringLiteral("NOME"), c.op, c.letterCase, QString::fromUtf8(c.typed));
        EXPECT_EQ(w.text, QString::fromUtf8(c.text));
        EXPECT_EQ(w.value, QString::fromUtf8(c.value));
    }
    // A quote inside a column name is doubled so that it does not end the quoted identifier: a"b
    // is written as "a""b".
    EXPECT_EQ(whereCondition(QStringLiteral("a\"b"), TOperador::Igual, LetterCase::Identical, QStringLiteral("1")).text,
              "WHERE \"a\"\"b\" = :PESQUISA");
}

TEST(SearchLine, LookupParameterNamesEndAtAnyBlank)
{
    // A name ends at a closing bracket, comma, tab, carriage return, line feed or the end of the
    // text. Names keep their order, their letter case and their repeats, so :EMPRESA used twice is
    // listed twice.
    const struct {
        const char *sql;
        QStringList names;
    } cases[] = {
        {"SELECT * FROM T WHERE EMPRESA = :EMPRESA AND (NOME = :nome) AND X = :EMPRESA,:Y\r\n", {"EMPRESA", "nome", "EMPRESA", "Y"}},
        {"SELECT * FROM T\nWHERE EMPRESA = :EMPRESA\nAND ATIVO = :ATIVO\n", {"EMPRESA", "ATIVO"}},
        {"WHERE A = :A\tAND B = :B\r\nAND C = :C", {"A", "B", "C"}},
        {"WHERE A = :A", {"A"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(lookupParamNames(QString::fromUtf8(c.sql)), c.names);
    }
}

TEST(SearchLine, LookupParametersAreBoundByName)
{
    TParams values;
    values.Add(QStringLiteral("EMPRESA")).SetValue(1.6);
    values.Add(QStringLiteral("NOME")).SetValue(QStringLiteral("D'Água"));
    values.Add(QStringLiteral("EMPRESA")).SetValue(7); // a repeated name: the first value goes
    values.Add(QStringLiteral("D")).SetValue(QDate(2024, 3, 5));
    // This one gets a type but no value, to show that the type is carried over even when the value
    // is null.
    TParam &typed = values.Add(QStringLiteral("VAZIO"));
    typed.DataType = TFieldType::ftString;

    TParams target;
    // The placeholders differ in letter case from the names added above, so binding has to match
    // :empresa with EMPRESA.
    target.ParseSQL(QStringLiteral("SELECT * FROM T WHERE EMPRESA = :empresa AND NOME = :Nome AND DATA = :D AND X = :VAZIO AND Y = :OUTRO"));
    bindParams(target, values);
    ASSERT_EQ(target.Count(), 5);
    // The 1.6 proves two things: the first of the repeated names wins over the 7, and the fraction
    // is not lost on the way.
    EXPECT_EQ(target.ParamByName(QStringLiteral("EMPRESA")).Value(), QVariant(1.6)) << "as the owner set it";
    EXPECT_EQ(target.ParamByName(QStringLiteral("NOME")).Value(), QVariant(QStringLiteral("D'Água")));
    EXPECT_EQ(target.ParamByName(QStringLiteral("D")).Value(), QVariant(QDate(2024, 3, 5)));
    EXPECT_TRUE(target.ParamByName(QStringLiteral("VAZIO")).IsNull());
    EXPECT_EQ(target.ParamByName(QStringLiteral("VAZIO")).DataType, TFieldType::ftString);
    EXPECT_TRUE(target.ParamByName(QStringLiteral("OUTRO")).IsNull()) << "a name the owner does not know stays unset";
}

} // namespace
