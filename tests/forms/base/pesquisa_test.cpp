// The search dialogs against a small table of the stand-in: every search
// mode on the database and on the client, the single result taken at once,
// sorting by a column title, texts that must be searched as typed, a failing
// statement; the lookup button's pick, F3 and code lookup; the generic
// dialogs' statements and multiple selection.
#include "forms/base/pesquisaglobal7.h"
#include "forms/base/pesquisaglobal_vp.h"
#include "forms/base/vppesquisa.h"

#include "screenfixture.h"

#include "data/dataset/datasource.h"
#include "forms/base/dbgrid.h"
#include "forms/base/vpdbedit.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlDriver>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace {

using searchline::LetterCase;

// The quoted aliases are what the lookup dialog offers as search fields. ATIVO has none, which
// lets the tests tell aliased and plain columns apart.
const QString kStatement = QStringLiteral("SELECT CODIGO \"Código\", NOME \"Nome\", ATIVO FROM VORPA.TESTE_PESQUISA");

class PesquisaTest : public testsupport::ScreenTest {
protected:
    void SetUp() override
    {
        testsupport::ScreenTest::SetUp();
        owner(QStringLiteral("CREATE TABLE VORPA.TESTE_PESQUISA (CODIGO NUMBER(6) PRIMARY KEY, NOME VARCHAR2(30), ATIVO NUMBER(1))"));
        // The rows are chosen to tell the modes apart: names differing in letter case, an
        // apostrophe (doubled here for the SQL literal), accented letters, and a percent sign and
        // an underscore that also act as wildcards. Codes 2 and 7 are the inactive ones.
        const char *rows[] = {"1, 'BOI ALFA', 1", "2, 'Vaca Beta', 0",  "3, 'boi gama', 1", "4, 'D''ÁGUA', 1",
                              "5, '50% GORDO', 1", "6, 'A_B', 1",       "7, 'AXB', 0",      "8, 'ÇÃO ÉPICA', 1"};
        for (const char *r : rows)
            owner(QStringLiteral("INSERT INTO VORPA.TESTE_PESQUISA VALUES (%1)").arg(QString::fromUtf8(r)));
        // A fatal failure inside connect returns from that function alone. The wrapper makes it
        // end SetUp as well.
        ASSERT_NO_FATAL_FAILURE(connect(QStringLiteral("1")));
    }

    // A running counter kept by the driver; it is meaningful as the difference between two
    // readings.
    qint64 roundTrips() { return lib->DBXConnection().driver()->property("roundTrips").toLongLong(); }
};

// The codes of the rows a dialog lists now, in order.
QList<int> listed(const SearchDialog &d)
{
    QList<int> codes;
    const TQuery &q = d.cdsPesquisa;
    for (int row = 0; row < q.RowCount(); ++row)
        codes << q.RowValue(row, 0).toInt();
    // Sorted by code, so the result says which rows are listed and not in what order they appear.
    // Tests about ordering read the rows themselves. The first column has to be the numeric code.
    std::sort(codes.begin(), codes.end());
    return codes;
}

void chooseSearch(SearchDialog &d, const QString &field, TOperador op, LetterCase letterCase, const QString &text)
{
    // The field must be in the list: findText gives -1 for an unknown caption, which would leave
    // no field chosen.
    d.ComboBox1->setCurrentIndex(d.ComboBox1->findText(field));
    // The operator's number is used as its list index, so the enumeration and the entries of the
    // list must stay in the same order.
    d.ComboBox2->setCurrentIndex(int(op));
    (letterCase == LetterCase::Upper ? d.RadioMaiuscula : letterCase == LetterCase::Lower ? d.RadioMinuscula : d.RadioIdentico)
        ->setChecked(true);
    // Written last, since a change of text filters at once and has to find the field, operator and
    // letter case already in place.
    d.Word_Search->setText(text);
}

// The two expected lists can differ because a chosen letter case is applied to the typed text in
// both searches, but to the field on the database alone. "boi" in upper case finds 1 and 3 there,
// while the filter on the client looks for "BOI" in the names as stored and finds 1.
struct ModeCase {
    const char *name;
    const char *field;
    TOperador op;
    LetterCase letterCase;
    const char *text;
    QList<int> server; // found on the database
    QList<int> client; // found by the client-side filter (the field as it is)
};

// Gives gtest a readable name in its failure messages, in place of a dump of the structure's
// bytes.
void PrintTo(const ModeCase &c, std::ostream *os) { *os << c.name; }

class SearchModeTest : public PesquisaTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SearchModeTest, OnTheDatabase)
{
    const ModeCase &c = GetParam();
    TF_PesquisaGlobal_vp dialog;
    QList<int> found;
    QString statement;
    // Stands in for the dialog's own loop: the code inside runs while Open is waiting for its
    // result, after the first rows have been read. What is needed later is copied out here.
    onModal = [&](QDialog *) {
        chooseSearch(dialog, QString::fromUtf8(c.field), c.op, c.letterCase, QString::fromUtf8(c.text));
        EXPECT_EQ(listed(dialog), c.client) << "typing filters the rows read";
        EXPECT_FALSE(dialog.Statement().Text().contains(QStringLiteral("\nWHERE "))) << "typing alone does not search the database";
        // The explicit search. Up to this point the statement has been left alone and the rows in
        // memory were narrowed; now the condition goes to the database.
        dialog.B_LocalizaClick();
        found = listed(dialog);
        statement = dialog.Statement().Text();
        return QDialog::Rejected;
    };
    // The first number is the column returned, the second the field chosen at the start, and the
    // last one the rows read per page; -1 reads them all.
    dialog.Open(kStatement, 1, 2, 3, pgStyle::pgWordSearch, 20);
    EXPECT_EQ(found, c.server);
    const QString typed = QString::fromUtf8(c.text).trimmed();
    // Very short texts are skipped because they can occur in the statement by chance: "B" is part
    // of the ORDER BY marker.
    if (typed.size() > 2) {
        EXPECT_FALSE(statement.contains(typed)) << "the text is bound, never written in";
    }
    // The line break in the pattern leaves out the marker comment, which also contains the word
    // WHERE but not at the start of a line.
    EXPECT_EQ(statement.count(QStringLiteral("\nWHERE ")), 1);
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_P(SearchModeTest, OnTheClient)
{
    const ModeCase &c = GetParam();
    TF_PesquisaGlobal_vp dialog;
    QList<int> found;
    onModal = [&](QDialog *) {
        chooseSearch(dialog, QString::fromUtf8(c.field), c.op, c.letterCase, QString::fromUtf8(c.text));
        found = listed(dialog); // every keystroke filters
        return QDialog::Rejected;
    };
    // Read before Open, so the allowance of two covers the opening itself. A keystroke that went
    // to the database would have to fit within it as well.
    const qint64 before = roundTrips();
    dialog.Open(kStatement, 1, 2, 3, pgStyle::pgWordSearch, -1);
    EXPECT_EQ(found, c.client);
    EXPECT_LE(roundTrips() - before, 2) << "read once, filtered in memory";
}

const QList<int> kNone;

// In "B%A" the percent sign matches any run of characters: with the field in upper case it finds
// BOI ALFA, the BETA of Vaca Beta, and BOI GAMA, while on the stored names just BOI ALFA fits.
// Below "B" are the names starting with 5 or A; BOI ALFA is longer than "B" and so above it.
// DiferenteUpper leaves out row 3 on the database, but on the client "boi gama" differs from "BOI
// GAMA", so all eight remain. The names at the end become test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Pesquisa, SearchModeTest,
    ::testing::Values(
        ModeCase{"ContendoUpper", "Nome", TOperador::Contendo, LetterCase::Upper, "boi", {1, 3}, {1}},
        ModeCase{"ContendoIdentical", "Nome", TOperador::Contendo, LetterCase::Identical, "boi", {3}, {3}},
        ModeCase{"ContendoLower", "Nome", TOperador::Contendo, LetterCase::Lower, "BOI", {1, 3}, {3}},
        ModeCase{"IniciadoUpper", "Nome", TOperador::Iniciado, LetterCase::Upper, "va", {2}, kNone},
        ModeCase{"FinalizadoUpper", "Nome", TOperador::Finalizado, LetterCase::Upper, "alfa", {1}, {1}},
        ModeCase{"IgualIdentical", "Nome", TOperador::Igual, LetterCase::Identical, "AXB", {7}, {7}},
        ModeCase{"MenorIdentical", "Nome", TOperador::Menor, LetterCase::Identical, "B", {5, 6, 7}, {5, 6, 7}},
        ModeCase{"MaiorIgualIdentical", "Nome", TOperador::MaiorIgual, LetterCase::Identical, "boi", {3, 8}, {3, 8}},
        ModeCase{"DiferenteUpper", "Nome", TOperador::Diferente, LetterCase::Upper, "boi gama", {1, 2, 4, 5, 6, 7, 8},
                 {1, 2, 3, 4, 5, 6, 7, 8}},
        ModeCase{"ApostropheAndAccent", "Nome", TOperador::Contendo, LetterCase::Upper, "d'água", {4}, {4}},
        ModeCase{"PercentTyped", "Nome", TOperador::Contendo, LetterCase::Upper, "50%", {5}, {5}},
        ModeCase{"PercentIsAWildcard", "Nome", TOperador::Contendo, LetterCase::Upper, "B%A", {1, 2, 3}, {1}},
        ModeCase{"UnderscoreIsAWildcard", "Nome", TOperador::Contendo, LetterCase::Identical, "A_B", {6, 7}, {6, 7}},
        ModeCase{"WildcardsWithIniciado", "Nome", TOperador::Iniciado, LetterCase::Identical, "_o", {3}, {3}},
        ModeCase{"NonLatinLetters", "Nome", TOperador::Contendo, LetterCase::Upper, "ção", {8}, {8}},
        ModeCase{"TrimmedText", "Nome", TOperador::Contendo, LetterCase::Upper, "  BOI  ", {1, 3}, {1}},
        ModeCase{"NumberEqual", "Código", TOperador::Igual, LetterCase::Identical, "3", {3}, {3}},
        ModeCase{"NumberContendoIsEqualityOnTheClient", "Código", TOperador::Contendo, LetterCase::Upper, "3", {3}, {3}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PesquisaTest, ClearingTheTextShowsEveryRowAgain)
{
    TF_PesquisaGlobal_vp dialog;
    QList<QList<int>> steps;
    onModal = [&](QDialog *) {
        // With letter case as typed, a capital A is in five of the names; Vaca Beta has small ones
        // and 50% GORDO has none. Adding an X leaves AXB.
        chooseSearch(dialog, QStringLiteral("Nome"), TOperador::Contendo, LetterCase::Identical, QStringLiteral("A"));
        steps << listed(dialog);
        dialog.Word_Search->setText(QStringLiteral("AX"));
        steps << listed(dialog);
        dialog.Word_Search->clear();
        steps << listed(dialog);
        return QDialog::Rejected;
    };
    // A cancelled dialog returns a null value, which callers can tell apart from a code.
    EXPECT_TRUE(dialog.Open(kStatement, 1, 2, 3, pgStyle::pgWordSearch, -1).isNull()) << "cancelled";
    EXPECT_EQ(steps, QList<QList<int>>({{1, 4, 6, 7, 8}, {7}, {1, 2, 3, 4, 5, 6, 7, 8}}));
}

// Typing narrows the rows already read whether the list was read whole or a
// page at a time; the database is searched only on the operator's Enter or
// "&Localizar", and its answer then shows whole.
TEST_F(PesquisaTest, TypingFiltersTheRowsReadInEitherMode)
{
    // The eight rows fit in one page of 20, so both ways of reading hold the complete list and
    // must narrow it alike.
    for (const int packet : {20, -1}) {
        SCOPED_TRACE(packet);
        TF_PesquisaGlobal_vp dialog;
        QList<QList<int>> steps;
        QStringList statements;
        onModal = [&](QDialog *) {
            chooseSearch(dialog, QStringLiteral("Nome"), TOperador::Contendo, LetterCase::Upper, QStringLiteral("BOI"));
            steps << listed(dialog);
            statements << dialog.Statement().Text();
            // The blank at the end is trimmed before comparing, so the result stays the same.
            // Taken literally, "BOI " would also have matched BOI ALFA, but not a name that ends
            // in BOI.
            dialog.Word_Search->setText(QStringLiteral("BOI "));
            steps << listed(dialog);
            dialog.Word_Search->clear();
            steps << listed(dialog);
            return QDialog::Rejected;
        };
        dialog.Open(kStatement, 1, 2, 3, pgStyle::pgWordSearch, packet);
        EXPECT_EQ(steps, QList<QList<int>>({{1}, {1}, {1, 2, 3, 4, 5, 6, 7, 8}}));
        ASSERT_EQ(statements.size(), 1);
        EXPECT_FALSE(statements[0].contains(QStringLiteral("\nWHERE "))) << "nothing asked of the database";
    }
}

// The form's menu: "&Localizar" (F3), "OK" (Enter), "Cancela" (Escape), in
// every search dialog and both modes; the search text's own Enter searches
// and hands the list the focus, whose Enter is then OK.
TEST_F(PesquisaTest, TheDialogsMenuTakesF3EnterAndEscape)
{
    // Joins the caption and shortcut of an action into one string, so that a single comparison
    // covers the texts, the keys and their order.
    const auto menuOf = [](SearchDialog &d) {
        QStringList items;
        for (QAction *a : d.PopupMenu1->actions())
            items << a->text() + QLatin1Char('|') + a->shortcut().toString();
        return items;
    };
    const QStringList expected{"&Localizar|F3", "OK|Return", "Cancela|Esc"};
    {
        // The menu is complete once a dialog is constructed, so these two are checked without
        // being opened.
        TF_PesquisaGlobal7 g7;
        TF_PesquisaGlobal7Report report;
        EXPECT_EQ(menuOf(g7), expected);
        EXPECT_EQ(menuOf(report), expected);
    }
    struct Case {
        const char *name;
        int packet;
        // Runs while the dialog is shown and active, and receives it ready for key presses.
        std::function<void(TF_PesquisaGlobal_vp &)> keys;
        int result;
        int code; // the row taken; 0 when cancelled
    } cases[] = {
        {"Enter in the list, pages", 20,
         [](TF_PesquisaGlobal_vp &d) {
             d.cxGrid1->setFocus();
             d.cdsPesquisa.Locate(QStringLiteral("CODIGO"), 4);
             QTest::keyClick(d.cxGrid1, Qt::Key_Return);
         },
         QDialog::Accepted, 4},
        {"Enter in the list, all rows", -1,
         [](TF_PesquisaGlobal_vp &d) {
             d.cxGrid1->setFocus();
             d.cdsPesquisa.Locate(QStringLiteral("CODIGO"), 4);
             QTest::keyClick(d.cxGrid1, Qt::Key_Return);
         },
         QDialog::Accepted, 4},
        {"Enter in the operator list", 20,
         [](TF_PesquisaGlobal_vp &d) {
             // No row is chosen here, so the first one is still current and its code 1 is what OK
             // returns.
             d.ComboBox2->setFocus();
             QTest::keyClick(d.ComboBox2, Qt::Key_Return);
         },
         QDialog::Accepted, 1},
        {"Enter in the search text, then in the list, pages", 20,
         [](TF_PesquisaGlobal_vp &d) {
             chooseSearch(d, QStringLiteral("Nome"), TOperador::Contendo, LetterCase::Upper, QStringLiteral("boi"));
             d.Word_Search->setFocus();
             QTest::keyClick(d.Word_Search, Qt::Key_Return);
             // A result of 0 means that accept() has not been called. This Enter belongs to the
             // search text, and taking it as OK too would return a row before the operator could
             // choose.
             EXPECT_EQ(d.result(), 0) << "two rows: the dialog stays";
             EXPECT_TRUE(d.cxGrid1->hasFocus());
             EXPECT_EQ(listed(d), QList<int>({1, 3}));
             d.cdsPesquisa.Locate(QStringLiteral("CODIGO"), 3);
             QTest::keyClick(d.cxGrid1, Qt::Key_Return);
         },
         QDialog::Accepted, 3},
        {"F3 searches", -1,
         [](TF_PesquisaGlobal_vp &d) {
             // A single name starts with "Vac", so the search takes that row and accepts the
             // dialog. That is why F3 ends in Accepted without an Enter.
             chooseSearch(d, QStringLiteral("Nome"), TOperador::Iniciado, LetterCase::Identical, QStringLiteral("Vac"));
             d.ComboBox1->setFocus();
             QTest::keyClick(d.ComboBox1, Qt::Key_F3);
         },
         QDialog::Accepted, 2},
        {"Escape", 20,
         [](TF_PesquisaGlobal_vp &d) {
             d.cxGrid1->setFocus();
             QTest::keyClick(d.cxGrid1, Qt::Key_Escape);
         },
         QDialog::Rejected, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TF_PesquisaGlobal_vp dialog;
        EXPECT_EQ(menuOf(dialog), expected);
        int result = -1;
        onModal = [&](QDialog *d) {
            // Shortcuts and focus need a shown and active window, which this hook has to provide
            // because it replaces the dialog's own loop.
            activate(d);
            c.keys(dialog);
            result = d->result();
            return result;
        };
        const QVariant code = dialog.Open(kStatement, 1, 2, 3, pgStyle::pgWordSearch, c.packet);
        EXPECT_EQ(result, c.result);
        // A cancelled dialog gives a null value, which converts to 0. No row of the table has that
        // code.
        EXPECT_EQ(code.toInt(), c.code);
    }
}

// The default field counts a ROWID entry of the field list, which leaves
// the list only afterwards.
TEST_F(PesquisaTest, RowidLeavesTheFieldListAfterTheDefaultFieldIsChosen)
{
    struct Case {
        // Counted from 1 in the statement's columns, ROWID included. Position 2 is "Código"; if
        // ROWID were removed first, it would be "Nome". Position 1 is ROWID itself, and once that
        // has gone the choice falls on the entry after it.
        int defaultField;
        const char *chosen;
    } cases[] = {{1, "Código"}, {2, "Código"}, {3, "Nome"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.defaultField);
        TF_PesquisaGlobal_vp lookup;
        QStringList fields;
        QString chosen;
        onModal = [&](QDialog *) {
            for (int i = 0; i < lookup.ComboBox1->count(); ++i)
                fields << lookup.ComboBox1->itemText(i);
            chosen = lookup.ComboBox1->currentText();
            return QDialog::Rejected;
        };
        // A plain column is given the alias ROWID, so the rule is tested on the name alone.
        lookup.Open(QStringLiteral("SELECT ATIVO \"ROWID\", CODIGO \"Código\", NOME \"Nome\" FROM VORPA.TESTE_PESQUISA"), 2,
                    c.defaultField, 3, pgStyle::pgWordSearch, -1);
        EXPECT_EQ(fields, QStringList({"Código", "Nome"}));
        EXPECT_EQ(chosen, QString::fromUtf8(c.chosen));
    }

    TF_PesquisaGlobal7 generic;
    QString chosen;
    onModal = [&](QDialog *) {
        chosen = generic.ComboBox1->currentText();
        EXPECT_EQ(generic.ComboBox1->findText(QStringLiteral("ROWID")), -1);
        return QDialog::Rejected;
    };
    // Position 3 of ROWID, CODIGO, NOME, ATIVO is NOME. Counted after the removal it would have
    // been ATIVO.
    generic.Open(QStringLiteral("SELECT CODIGO \"ROWID\", CODIGO, NOME, ATIVO FROM VORPA.TESTE_PESQUISA"), 2, 3, 3,
                 pgStyle::pgWordSearch);
    EXPECT_EQ(chosen, "NOME");
}

TEST_F(PesquisaTest, ASearchFindingOneRowTakesIt)
{
    for (const int packet : {20, -1}) {
        SCOPED_TRACE(packet);
        TF_PesquisaGlobal_vp dialog;
        onModal = [&](QDialog *d) {
            chooseSearch(dialog, QStringLiteral("Nome"), TOperador::Iniciado, LetterCase::Identical, QStringLiteral("Vac"));
            dialog.B_LocalizaClick();
            return d->result();
        };
        // The return column is 2 here, so the taken row gives its name and not its code. The hook
        // passes on the result that the search itself has set.
        EXPECT_EQ(dialog.Open(kStatement, 2, 2, 3, pgStyle::pgWordSearch, packet).toString(), "Vaca Beta");

        // Two rows: the first is current, the dialog stays.
        onModal = [&](QDialog *d) {
            // A capital B is in BOI ALFA, Vaca Beta, A_B and AXB, so the search cannot settle on
            // one row and leaves the dialog open. Accepting it afterwards returns the current row,
            // the first one. The same dialog object is opened a second time for this.
            chooseSearch(dialog, QStringLiteral("Nome"), TOperador::Contendo, LetterCase::Identical, QStringLiteral("B"));
            dialog.B_LocalizaClick();
            EXPECT_EQ(d->result(), 0);
            return int(QDialog::Accepted);
        };
        EXPECT_EQ(dialog.Open(kStatement, 1, 2, 3, pgStyle::pgWordSearch, packet).toInt(), 1);
    }
}

TEST_F(PesquisaTest, CaptionsFieldsAndTheStatementAsOpened)
{
    TF_PesquisaGlobal_vp dialog;
    onModal = [&](QDialog *) {
        // ATIVO is missing from the search fields because it has no alias, though it remains a
        // column of the grid.
        EXPECT_EQ(dialog.Campos, QStringList({"Código", "Nome"}));
        EXPECT_EQ(dialog.ComboBox1->currentText(), "Nome");
        EXPECT_EQ(dialog.ComboBox2->currentText(), "Contendo");
        EXPECT_TRUE(dialog.RadioMaiuscula->isChecked());
        EXPECT_EQ(dialog.cxGrid1->Column(0).Caption, "Código");
        EXPECT_EQ(dialog.cxGrid1->Column(2).Caption, "") << "no alias: the field name shows";
        // The aliases are cut out of the inner statement, so conditions and ordering can refer to
        // the real column names. The ordering field arrives as " NOME " and is trimmed and quoted.
        EXPECT_EQ(dialog.Statement().Lines(),
                  QStringList({"SELECT * FROM (", "SELECT CODIGO , NOME , ATIVO FROM VORPA.TESTE_PESQUISA", ")",
                               "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"NOME\""}));
        return QDialog::Rejected;
    };
    dialog.Open(kStatement, 1, 2, 3, pgStyle::pgWordSearch, 20, QStringLiteral(" NOME "));
    // When all rows are read at once the statement needs no markers, since nothing is inserted
    // into it later; the wrapped text and its ordering form a single line.
    EXPECT_EQ(TF_PesquisaGlobal_vp::statementLines(QStringLiteral("SELECT 1 A FROM DUAL"), -1, QStringLiteral("A")),
              QStringList({"SELECT * FROM (SELECT 1 A FROM DUAL)ORDER BY \"A\""}));
}

TEST_F(PesquisaTest, ColumnTitleSortsOnTheDatabaseWithOneOrderLine)
{
    TF_PesquisaGlobal_vp dialog;
    QStringList names;
    onModal = [&](QDialog *) {
        // Three sorts in a row, two of them asking for descending order. Each must replace the
        // ordering line of the one before; left in place, a second ORDER BY would make the
        // statement invalid.
        dialog.cxGrid1->SortByField(QStringLiteral("NOME"));
        dialog.cxGrid1->SortByField(QStringLiteral("CODIGO"), Qt::DescendingOrder);
        dialog.cxGrid1->SortByField(QStringLiteral("NOME"), Qt::DescendingOrder);
        // Skips the three lines of the wrapped statement and the WHERE marker, so that an ordering
        // line left over from an earlier sort would show up here.
        EXPECT_EQ(dialog.Statement().Lines().mid(4), QStringList({"/* Clausula ORDER BY */", "ORDER BY \"NOME\" ASC"}))
            << "always ascending";
        // Read row by row and not through listed(), which sorts by code and would hide the order
        // being tested.
        for (int row = 0; row < dialog.cdsPesquisa.RowCount(); ++row)
            names << dialog.cdsPesquisa.RowValue(row, 1).toString();
        return QDialog::Rejected;
    };
    dialog.Open(kStatement, 1, 2, 3, pgStyle::pgWordSearch, 20);
    // The order follows the character codes: digits, then capitals, then small letters, with Ç
    // last. AXB comes before A_B because X has a lower code than the underscore.
    EXPECT_EQ(names, QStringList({"50% GORDO", "AXB", "A_B", "BOI ALFA", "D'ÁGUA", "Vaca Beta", "boi gama", "ÇÃO ÉPICA"}));
}

TEST_F(PesquisaTest, AFailingSearchShowsTheDatabaseMessageAndLeavesTheListUsable)
{
    TF_PesquisaGlobal7 dialog;
    QList<int> after;
    // Announces that exceptions will be shown, before the search that raises one.
    scripted.ExpectExceptions();
    onModal = [&](QDialog *) {
        // A number compared with a text the database cannot read as one.
        chooseSearch(dialog, QStringLiteral("CODIGO"), TOperador::Igual, LetterCase::Identical, QStringLiteral("abc"));
        // Enter in the search text starts the database search, so the error arises inside event
        // handling and has to end as a message there.
        QTest::keyClick(dialog.Word_Search, Qt::Key_Return);
        after = listed(dialog);
        return QDialog::Rejected;
    };
    dialog.Open(QStringLiteral("SELECT CODIGO, NOME, ATIVO FROM VORPA.TESTE_PESQUISA"), 1, 1, 4, pgStyle::pgWordSearch);
    const auto errors = scripted.Messages(TMessageKind::Exception);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].text.startsWith(QStringLiteral("ORA-01722"))) << errors[0].text.toStdString();
    // The failed search must not leave an empty or closed list: the rows read at opening are
    // listed again, whatever the search text still says.
    EXPECT_EQ(after, QList<int>({1, 2, 3, 4, 5, 6, 7, 8})) << "the list as before";
    // The condition that failed is taken out of the statement again. If it stayed, the next sort
    // or reopening would fail with the same error.
    EXPECT_EQ(dialog.Statement().Lines().mid(1), QStringList({"/* Clausula WHERE */", "/* Clausula ORDER BY */"}));
}

// ---------------------------------------------------------------- the lookup button

class LookupButtonTest : public PesquisaTest {
protected:
    void SetUp() override
    {
        PesquisaTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the state is
        // checked here before anything relies on the connection.
        if (HasFatalFailure())
            return;
        // Owns the controls created below; the raw pointers kept by the fixture are valid until
        // the window is reset.
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        edit = new QLineEdit(window.get());
        other = new QLineEdit(window.get());
        label = new QLabel(window.get());
        button = new TvpPesquisa(window.get());
        for (QWidget *w : std::initializer_list<QWidget *>{edit, button, label, other})
            layout->addWidget(w);
        vppesquisa::TBrivanto &o = button->BrivantoOptions();
        // The added parameter limits the lookup to the rows with the flag that OnParam supplies,
        // which leaves out codes 2 and 7.
        o.SetSQL(kStatement + QStringLiteral(" WHERE ATIVO = :ATIVO"));
        // Columns are counted from 1: the code goes to the return control and the name in column 2
        // to the label.
        o.Result = 1;
        o.ResultDesc = 2;
        o.SetReturn(edit);
        o.Description = label;
        // Called before the statement runs, both for the dialog and for the lookup on leaving. The
        // counter lets the tests check that it ran once.
        button->OnParam = [this](TvpPesquisa &b) {
            ++params;
            b.BrivantoOptions().Params.ParamByName(QStringLiteral("ATIVO")).SetValue(1);
        };
        button->OnClick = [this](TvpPesquisa &) { ++clicks; };
        ASSERT_NO_FATAL_FAILURE(activate(window.get()));
    }
    void TearDown() override
    {
        // The controls go before the base class takes down what its own SetUp made, so no button
        // or query outlives it.
        window.reset();
        PesquisaTest::TearDown();
    }

    // The lookup is triggered by losing the focus, so the edit has to have it first. The events
    // are processed at the end because a refused code sends the focus back, which may happen after
    // setFocus has returned.
    void typeAndLeave(const QString &text)
    {
        edit->setFocus(Qt::TabFocusReason);
        edit->setText(text);
        other->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> window;
    QLineEdit *edit = nullptr;
    QLineEdit *other = nullptr;
    QLabel *label = nullptr;
    TvpPesquisa *button = nullptr;
    int params = 0;
    int clicks = 0;
};

TEST_F(LookupButtonTest, APickWritesTheCodeAndItsDescription)
{
    onModal = [&](QDialog *d) {
        // The cast relies on the button opening this very class; the check on shown after the
        // click confirms it.
        auto *dialog = static_cast<TF_PesquisaGlobal_vp *>(d);
        EXPECT_EQ(listed(*dialog), QList<int>({1, 3, 4, 5, 6, 8})) << "only the active ones: OnParam ran first";
        // Moves the current row, which is what accepting the dialog returns.
        EXPECT_TRUE(dialog->cdsPesquisa.Locate(QStringLiteral("CODIGO"), 4));
        return int(QDialog::Accepted);
    };
    button->click();
    EXPECT_EQ(shown, QStringList({"TF_PesquisaGlobal_vp"}));
    EXPECT_EQ(edit->text(), "4");
    EXPECT_EQ(label->text(), "D'ÁGUA");
    EXPECT_EQ(button->BrivantoOptions().Codigo.toInt(), 4);
    EXPECT_TRUE(button->BrivantoOptions().PesquisaBanco);
    // One click supplies the parameters once, although the dialog needs a code and a description:
    // both come from the row already read.
    EXPECT_EQ(params, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(scripted.Messages().isEmpty());

    // Cancelled: nothing changes, the button's click still fires.
    onModal = [](QDialog *) { return int(QDialog::Rejected); };
    button->click();
    EXPECT_EQ(edit->text(), "4");
    EXPECT_EQ(label->text(), "D'ÁGUA");
    EXPECT_EQ(clicks, 2);
}

TEST_F(LookupButtonTest, ADocumentEditReturnControlGetsTheCodeInItsField)
{
    TQuery record;
    // An unrelated record, ordered so that the query has a defined current row to write into.
    record.SetSQL(QStringLiteral("SELECT CODIGO_EMPRESA, RAZAO_SOCIAL FROM VORPA_FIS.EMPRESA ORDER BY 1"));
    record.Open();
    TDataSource source(&record);
    auto *dbEdit = new TvpDBEdit(window.get());
    dbEdit->SetDataSource(&source);
    dbEdit->SetDataField(QStringLiteral("RAZAO_SOCIAL"));
    // The name column is returned here, to suit the text field behind the edit.
    button->BrivantoOptions().Result = 2; // the name
    button->BrivantoOptions().SetReturn(dbEdit);
    onModal = [&](QDialog *d) {
        EXPECT_TRUE(static_cast<TF_PesquisaGlobal_vp *>(d)->cdsPesquisa.Locate(QStringLiteral("CODIGO"), 8));
        return int(QDialog::Accepted);
    };
    button->click();
    // Writing to a field needs the dataset in edit state, so the pick has to switch it there. The
    // change stays in the record's buffer, as the test does not post it.
    EXPECT_EQ(record.State(), TDataSetState::dsEdit) << "put into edit state for the value";
    EXPECT_EQ(record.FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString(), "ÇÃO ÉPICA");
    EXPECT_EQ(dbEdit->text(), "ÇÃO ÉPICA");
    // The edit belongs to the window, which lives on after this test body, while the source and
    // the query are locals. The button has to let go of the edit first, and the edit must be gone
    // before the data objects it points to.
    button->BrivantoOptions().SetReturn(nullptr);
    delete dbEdit;
}

TEST_F(LookupButtonTest, F3InTheEditOpensTheDialog)
{
    onModal = [](QDialog *) { return int(QDialog::Rejected); };
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_F3);
    EXPECT_EQ(shown, QStringList({"TF_PesquisaGlobal_vp"}));
    // F3 goes through the button's click, so the click handler fires as it does with the mouse.
    EXPECT_EQ(clicks, 1);
}

TEST_F(LookupButtonTest, LeavingTheEditLooksTheCodeUp)
{
    typeAndLeave(QStringLiteral("3"));
    EXPECT_EQ(label->text(), "boi gama");
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_EQ(params, 1) << "OnParam before the statement";

    // Not returned by the statement (inactive), then unknown.
    for (const char *code : {"2", "99"}) {
        SCOPED_TRACE(code);
        // Clears the messages of the previous round before the new expectation is set, so the
        // count of one applies to this code alone.
        scripted.Reset();
        scripted.Expect(TMessageKind::MessageDlg);
        typeAndLeave(QString::fromUtf8(code));
        ASSERT_EQ(scripted.Messages().size(), 1);
        EXPECT_EQ(scripted.Messages()[0].text, "...Não Encontrado");
        EXPECT_EQ(scripted.Messages()[0].type, TMsgDlgType::Error);
        EXPECT_EQ(label->text(), "...Não Encontrado");
        // The focus was already on the other edit, so this shows that it was sent back after the
        // lookup had failed.
        EXPECT_TRUE(edit->hasFocus()) << "back to the edit";
    }

    // The code is bound: a text that would widen a statement it were written
    // into is a code the number column cannot read.
    scripted.Reset();
    scripted.ExpectExceptions();
    // A known text in the label makes it visible that neither the database error nor the empty
    // edit below changes the description.
    label->setText(QStringLiteral("antes"));
    typeAndLeave(QStringLiteral("1' OR '1'='1"));
    ASSERT_EQ(scripted.Messages().size(), 1);
    EXPECT_TRUE(scripted.Messages()[0].text.startsWith(QStringLiteral("ORA-01722"))) << scripted.Messages()[0].text.toStdString();
    EXPECT_EQ(label->text(), "antes");

    scripted.Reset();
    // Leaving the edit empty must remain possible, or a user could not get out of a field without
    // a code.
    typeAndLeave(QString());
    EXPECT_EQ(label->text(), "antes") << "an empty edit is not looked up";
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

// The statement's parameters keep their places in the text and go bound,
// whatever they hold; a name ends at any blank, a line end included.
TEST_F(LookupButtonTest, TheStatementsParametersAreBoundNeverWrittenIn)
{
    // The first parameter is followed directly by a line break. If the name ran on past it, the
    // two parameters would not be told apart and the count below would be wrong.
    button->BrivantoOptions().SetSQL(kStatement + QStringLiteral("\nWHERE ATIVO = :ATIVO\nAND NOME <> :NOME"));
    EXPECT_EQ(button->BrivantoOptions().Params.Count(), 2);
    button->OnParam = [this](TvpPesquisa &b) {
        ++params;
        b.BrivantoOptions().Params.ParamByName(QStringLiteral("ATIVO")).SetValue(1);
        // The apostrophe would end a literal if the value were written into the text, so this name
        // checks the binding as well as the condition.
        b.BrivantoOptions().Params.ParamByName(QStringLiteral("NOME")).SetValue(QStringLiteral("D'ÁGUA"));
    };
    QString statement;
    QList<int> rows;
    onModal = [&](QDialog *d) {
        auto *dialog = static_cast<TF_PesquisaGlobal_vp *>(d);
        statement = dialog->cdsPesquisa.SQL();
        rows = listed(*dialog);
        return int(QDialog::Rejected);
    };
    button->click();
    // The active rows are 1, 3, 4, 5, 6 and 8; the name given above takes out 4.
    EXPECT_EQ(rows, QList<int>({1, 3, 5, 6, 8}));
    EXPECT_TRUE(statement.contains(QStringLiteral(":ATIVO"))) << statement.toStdString();
    EXPECT_TRUE(statement.contains(QStringLiteral(":NOME"))) << statement.toStdString();
    // A piece of the value without its apostrophe and accent is searched for, so the check holds
    // however those characters might be escaped.
    EXPECT_FALSE(statement.contains(QStringLiteral("GUA"))) << statement.toStdString();
    EXPECT_TRUE(scripted.Messages().isEmpty());

    // The code lookup binds them too: 4 is the name left out.
    typeAndLeave(QStringLiteral("1"));
    EXPECT_EQ(label->text(), "BOI ALFA");
    scripted.Expect(TMessageKind::MessageDlg);
    typeAndLeave(QStringLiteral("4"));
    ASSERT_EQ(scripted.Messages().size(), 1);
    EXPECT_EQ(scripted.Messages()[0].text, "...Não Encontrado");
}

// Leaving the edit: the code is looked up first, then the screen is told
// the edit was left; without a description label an unknown code is still
// refused.
TEST_F(LookupButtonTest, LeavingLooksUpFirstAndRefusesAnUnknownCodeWithoutALabel)
{
    QStringList labelWhenLeft;
    // Records what the label shows at the moment the signal arrives. Finding the new description
    // there means that the lookup had already run, so a handler on the screen can rely on it.
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [&] { labelWhenLeft << label->text(); });
    typeAndLeave(QStringLiteral("3"));
    EXPECT_EQ(labelWhenLeft, QStringList({"boi gama"}));
    scripted.Expect(TMessageKind::MessageDlg);
    typeAndLeave(QStringLiteral("99"));
    // The signal also arrives for a refused code, and by then the label carries the refusal text.
    EXPECT_EQ(labelWhenLeft, QStringList({"boi gama", "...Não Encontrado"}));

    // Without a label there is nowhere to show the result, but the check itself must still take
    // place. The label stays on the window, so an unwanted write to it would be noticed.
    button->BrivantoOptions().Description = nullptr;
    label->setText(QStringLiteral("antes"));
    const struct {
        const char *code;
        bool refused;
    } cases[] = {{"1", false}, {"2", true}, {"99", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        scripted.Reset();
        // Announced for the refused codes alone, since an accepted one has to pass without any
        // message.
        if (c.refused)
            scripted.Expect(TMessageKind::MessageDlg);
        typeAndLeave(QString::fromUtf8(c.code));
        if (c.refused) {
            ASSERT_EQ(scripted.Messages().size(), 1);
            EXPECT_EQ(scripted.Messages()[0].text, "...Não Encontrado");
            EXPECT_EQ(scripted.Messages()[0].type, TMsgDlgType::Error);
            EXPECT_TRUE(edit->hasFocus()) << "back to the edit";
        } else {
            EXPECT_TRUE(scripted.Messages().isEmpty());
            EXPECT_FALSE(edit->hasFocus());
        }
        EXPECT_EQ(label->text(), "antes") << "no label is written";
    }
}

TEST_F(LookupButtonTest, TheTestSwitchRunsTheStatementOnce)
{
    scripted.Expect(TMessageKind::MessageDlg);
    // Switching it on executes the statement and reports success, then the switch goes back off by
    // itself, ready to be used again.
    button->BrivantoOptions().SetActive(true);
    ASSERT_EQ(scripted.Messages().size(), 1);
    EXPECT_EQ(scripted.Messages()[0].text, "SQL Executado com Sucesso !");
    EXPECT_FALSE(button->BrivantoOptions().Active());
}

// ---------------------------------------------------------------- the generic dialogs

TEST_F(PesquisaTest, GenericDialogStatementsAreWrappedWithTheMarkers)
{
    // The order field is trimmed and quoted, and with an empty one the ordering line is left out
    // while both markers stay. The markers are the places where conditions and sorting are put in
    // later. The report names the inner statement T.
    EXPECT_EQ(TF_PesquisaGlobal7::statementLines(QStringLiteral("SELECT 1 A FROM DUAL"), QStringLiteral(" A ")),
              QStringList({"SELECT * FROM (SELECT 1 A FROM DUAL)", "/* Clausula WHERE */", "/* Clausula ORDER BY */",
                           "ORDER BY \"A\""}));
    EXPECT_EQ(TF_PesquisaGlobal7::statementLines(QStringLiteral("SELECT 1 A FROM DUAL"), QString()),
              QStringList({"SELECT * FROM (SELECT 1 A FROM DUAL)", "/* Clausula WHERE */", "/* Clausula ORDER BY */"}));
    EXPECT_EQ(TF_PesquisaGlobal7Report::statementLines(QStringLiteral("SELECT 1 A FROM DUAL")),
              QStringList({"SELECT T.*  FROM (SELECT 1 A FROM DUAL) T ", "/* Clausula WHERE */", "/* Clausula ORDER BY */"}));
}

TEST_F(PesquisaTest, GenericDialogHidesRowidAndSortsByTitle)
{
    TF_PesquisaGlobal7 dialog;
    onModal = [&](QDialog *) {
        // Four columns less ROWID. The column is still present in the grid, just hidden, so its
        // value can be read from the row.
        EXPECT_EQ(dialog.ComboBox1->count(), 3);
        EXPECT_EQ(dialog.ComboBox1->findText(QStringLiteral("ROWID")), -1);
        EXPECT_FALSE(dialog.cxGrid1->ColumnByField(QStringLiteral("ROWID"))->Visible);
        dialog.cxGrid1->SortByField(QStringLiteral("NOME"));
        // This dialog writes the ordering without a direction, unlike the lookup dialog, which
        // adds ASC.
        EXPECT_EQ(dialog.Statement().Lines().last(), "ORDER BY \"NOME\"");
        EXPECT_TRUE(dialog.cdsPesquisa.Locate(QStringLiteral("NOME"), QStringLiteral("AXB")));
        return int(QDialog::Accepted);
    };
    // Return column 2 is CODIGO with ROWID counted. Counted without it, column 2 would be NOME,
    // and "AXB" would convert to 0 and not to 7.
    EXPECT_EQ(dialog.Open(QStringLiteral("SELECT CODIGO \"ROWID\", CODIGO, NOME, ATIVO FROM VORPA.TESTE_PESQUISA"), 2, 3, 3,
                          pgStyle::pgWordSearch)
                  .toInt(),
              7);
}

TEST_F(PesquisaTest, ReportReturnsTheMarkedRows)
{
    TF_PesquisaGlobal7Report dialog;
    // The caller's statement brings the marking column first; the list's own text is the same as without.
    dialog.parametrosPesquisa.Sql = QStringLiteral("SELECT 0 SEL, CODIGO, NOME FROM VORPA.TESTE_PESQUISA ORDER BY CODIGO");
    dialog.parametrosPesquisa.utilizaMultiplasSelecao = true;
    onModal = [&](QDialog *) {
        EXPECT_EQ(dialog.Statement().Lines().first(),
                  "SELECT T.*  FROM (SELECT 0 SEL, CODIGO, NOME FROM VORPA.TESTE_PESQUISA ORDER BY CODIGO) T ");
        EXPECT_EQ(dialog.cxGrid1->Column(0).Kind, TDBGridColumnKind::CheckBox);
        EXPECT_EQ(dialog.ComboBox1->findText(QStringLiteral("SEL")), -1);
        // Everything is marked and then cleared with the current row in the middle of the list, so
        // rows in front of and behind it have to be reached as well.
        dialog.markAll(1);
        dialog.cdsPesquisa.Locate(QStringLiteral("CODIGO"), 5);
        dialog.markAll(-1); // everything off
        // Marked in the order 6, 2, while the answer comes back as 2, 6: it follows the order of
        // the list and not that of the marking.
        for (const int code : {6, 2}) {
            dialog.cdsPesquisa.Locate(QStringLiteral("CODIGO"), code);
            // A field can be written just in edit state, and Post makes the mark part of the row
            // before the next Locate moves away.
            dialog.cdsPesquisa.Edit();
            dialog.cdsPesquisa.FieldByName(QStringLiteral("SEL")).SetValue(1);
            dialog.cdsPesquisa.Post();
        }
        return int(QDialog::Accepted);
    };
    const auto chosen = dialog.Open();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, QStringList({"2", "6"}));
    // The parameters go back to their defaults after a run, so the settings of one search do not
    // leak into the next, and a caller has to fill them in again.
    EXPECT_FALSE(dialog.parametrosPesquisa.utilizaMultiplasSelecao) << "defaults back";
    EXPECT_TRUE(dialog.parametrosPesquisa.Sql.isEmpty());
}

TEST_F(PesquisaTest, ReportOverASingleRowTakesItAtOnceAndKnowsTheActiveFlag)
{
    TF_PesquisaGlobal7Report dialog;
    dialog.parametrosPesquisa.Sql = QStringLiteral("SELECT NOME, ATIVO FROM VORPA.TESTE_PESQUISA WHERE CODIGO = 3");
    onModal = [&](QDialog *d) {
        // The name of the flag column is found from the statement, as the caller did not set it.
        // The choice between active and inactive rows depends on it.
        EXPECT_EQ(dialog.parametrosPesquisa.nomeCampoAtivo, "ATIVO");
        d->show(); // the first search runs when it shows
        QCoreApplication::processEvents();
        // The single row has been taken by the search that ran on showing, so the result is
        // already Accepted. Without a marking column the first column, NOME, is what comes back.
        return d->result();
    };
    const auto chosen = dialog.Open();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, QStringList({"boi gama"}));

    // Set again, because the first Open has emptied it.
    dialog.parametrosPesquisa.Sql = QStringLiteral("SELECT NOME, ATIVO FROM VORPA.TESTE_PESQUISA");
    QList<QStringList> names;
    onModal = [&](QDialog *) {
        dialog.Inativos->setChecked(true);
        dialog.Ativos->setChecked(false);
        // With the active ones switched off, the search returns the rows whose flag is 0, codes 2
        // and 7.
        dialog.B_LocalizaClick();
        QStringList n;
        for (int row = 0; row < dialog.cdsPesquisa.RowCount(); ++row)
            n << dialog.cdsPesquisa.RowValue(row, 0).toString();
        names << n;
        dialog.Inativos->setChecked(false);
        scripted.Expect(TMessageKind::MessageDlg);
        // With both boxes cleared no row could qualify, so the dialog asks for one of the two
        // states instead of searching.
        dialog.B_LocalizaClick();
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(dialog.Open().has_value());
    EXPECT_EQ(names, QList<QStringList>({{"Vaca Beta", "AXB"}}));
    ASSERT_EQ(scripted.Messages().size(), 1);
    EXPECT_EQ(scripted.Messages()[0].text, "Informe uma das situações, \"Ativo\" ou \"Inativo\" !");
}

} // namespace
