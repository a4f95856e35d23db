// The piece and band filter around a label data statement: when its first
// row asks for it, the exact text sent, and what the wrapped statement
// returns with the print dialog's choices in the IN-list table.
#include "forms/eartags/lotdetail/labelprinting.h"

#include "sessionfixture.h"

#include "data/dataset/query.h"
#include "data/helpers.h"

namespace {

// Builds the statement that lotdetail::FiltraPecasBandas should return and compares it byte for
// byte, then runs such a statement against the database. The constants are the pieces of that
// text, with padding and carriage returns included: head, source statement, tail, then the band
// clause before the piece clause. Both tests open a query on the source statement first and pass
// it along with the text, since the choice of clauses depends on its first row. List 1 of the
// IN-list table restricts ORIGEM by number and list 2 restricts BANDA by character.
const QString kWrapHead = QStringLiteral("SELECT T.*") + QString(64, u' ') + u'\r' + QStringLiteral("  FROM (");
const QString kWrapTail = QStringLiteral(" ) T") + QString(44, u' ') + u'\r' + QStringLiteral(" WHERE 1 = 1 \r");
const QString kBanda = QStringLiteral(" AND to_char(BANDA)  IN (SELECT CARACTER FROM VORPA.CLAUSULA_IN WHERE CHAVE = 2) \r");
const QString kOrigem = QStringLiteral(" AND ORIGEM IN (SELECT NUMERO FROM VORPA.CLAUSULA_IN WHERE CHAVE = 1)   ");

class PieceBandFilterTest : public testsupport::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        connect(QStringLiteral("1"));
    }
};

TEST_F(PieceBandFilterTest, WrapsOnlyWhenTheFirstRowHasABandOrAPiece)
{
    // A null counts like a missing value: with BANDA null and ORIGEM 3 just the piece clause is
    // added, and with both null the text comes back unchanged. ORIGEM 1 without a BANDA column is
    // not wrapped either, nor is a statement that returns no row.
    const struct {
        const char *sql;
        bool wrapped, banda, origem;
    } cases[] = {
        {"SELECT 1 X FROM DUAL", false, false, false},
        {"SELECT NULL BANDA FROM DUAL", false, false, false},
        {"SELECT 'A' BANDA FROM DUAL WHERE 1 = 0", false, false, false},
        {"SELECT NULL BANDA, NULL ORIGEM FROM DUAL", false, false, false},
        {"SELECT 1 ORIGEM FROM DUAL", false, false, false},
        {"SELECT 'B' BANDA FROM DUAL", true, true, false},
        {"SELECT NULL BANDA, 3 ORIGEM FROM DUAL", true, false, true},
        {"SELECT 'A' BANDA, 1 ORIGEM FROM DUAL", true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        TQuery q;
        q.SetSQL(QLatin1String(c.sql));
        q.Open();
        const QString expected = c.wrapped ? kWrapHead + QLatin1String(c.sql) + kWrapTail + (c.banda ? kBanda : QString()) +
                                                 (c.origem ? kOrigem : QString())
                                           : QLatin1String(c.sql);
        EXPECT_EQ(lotdetail::FiltraPecasBandas(QLatin1String(c.sql), q), expected);
    }
}

TEST_F(PieceBandFilterTest, TheWrappedStatementKeepsTheChosenPiecesAndBands)
{
    // The first row, A and 1, has both values, so both clauses are added. With piece 3 and bands B
    // and 2 chosen, A|1 fails both clauses, B|2 fails the piece, 1|3 fails the band, and 2|3
    // remains.
    const QString sql = QStringLiteral("SELECT 'A' BANDA, 1 ORIGEM FROM DUAL UNION ALL SELECT '2', 3 FROM DUAL "
                                       "UNION ALL SELECT 'B', 2 FROM DUAL UNION ALL SELECT '1', 3 FROM DUAL");
    // Both lists are emptied first, because a leftover entry would let further rows through.
    LimpaClausulaIn(1);
    LimpaClausulaIn(2);
    InsereClausulaIn(1, 3);
    InsereClausulaIn(2, QStringLiteral("B"));
    InsereClausulaIn(2, QStringLiteral("2"));
    TQuery q;
    q.SetSQL(sql);
    q.Open();
    TQuery wrapped;
    wrapped.SetSQL(lotdetail::FiltraPecasBandas(sql, q));
    wrapped.Open();
    QStringList rows;
    for (wrapped.First(); !wrapped.Eof(); wrapped.Next())
        rows << wrapped.FieldByName(QStringLiteral("BANDA")).AsString() + u'|' +
                    wrapped.FieldByName(QStringLiteral("ORIGEM")).AsString();
    EXPECT_EQ(rows, QStringList{QStringLiteral("2|3")});
}

} // namespace
