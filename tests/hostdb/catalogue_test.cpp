// Every statement and PL/SQL block the module sends, run on the stand-in the
// way the module runs it: logged in as the sample user, application role on,
// NLS and company set. One case per statement, named after its screen and
// query; texts are the module's own, character for character.
#include "samplecache.h"

#include "engine_fixture.h"
#include "forms/eartags/lotdetail/statements.h"
#include "forms/eartags/statements.h"
#include "hostdb/engine/routines.h"
#include "labels/statements.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <sqlite3.h>

using namespace hostdb;

namespace {

// The sample database is created for this date, so the catalogue's counts and row values depend on
// it. The cases also use the days after it: kDayTime.addDays(1) is the day still in progress, with
// lots 11 and following, and addDays(2) is a day without registrations, where the next sequence
// number is 1.
const QDate kDay(2024, 3, 5);
// Midnight of the sample day, bound wherever a statement takes a date. The same value is used as
// an expected result, as for DATA in LotBrowserMainQuery, and expectValue compares it for exact
// equality. A statement that returned a time part with the day would therefore fail.
const QDateTime kDayTime(kDay, QTime(0, 0));

// One named parameter of a statement. The name is written as the statement spells it, without the
// colon, and in whatever case: toBinds upper-cases it, so "Chave" for :Chave and "empresa" for
// :empresa reach the engine as CHAVE and EMPRESA. A parameter that a case has no value for is
// still listed, with an empty QVariant, as ID_DIA is in the ear-tag searches.
struct Bind {
    const char *name;
    QVariant value;
};

// One value of a result's first row, by column name. An invalid value means
// NULL; a null QDateTime means "any date-time".
struct Expect {
    // Compared with the result's column name letter for letter, so a quoted caption must keep its
    // case: "Data" for SYSDATE "Data", but EMPRESA for an unquoted alias. With repeated names the
    // first column from the left is the one read.
    const char *column;
    // The type given here also chooses the comparison in expectValue. A string literal demands a
    // text result, a QDateTime demands a date-time, and an int or double demands a number. Thus
    // {"PESO", "159,0"} checks a formatted text while {"PESO", 147.3} checks a numeric column.
    QVariant value;
};

// A statement run ahead of the one under test. It has no expectations of its own: the test
// requires just that it doesn't throw. What it leaves behind on the session, such as rows in
// VORPA.CLAUSULA_IN or an anomaly for a D.I.A., is what the tested statement then reads.
struct Step {
    QString sql;
    std::vector<Bind> binds;
};

// One row of the catalogue, filled with designated initializers. C++ requires those to follow the
// order of declaration, so a new field must be placed where the existing entries can still name
// their fields in order. A field left out keeps its default, and each default means that the
// matching check is skipped.
struct Case {
    // Also used as the last part of the test's name, so it must not be null, must be unique in the
    // catalogue and may hold just letters, digits and underscores, as GoogleTest demands of
    // parameter names.
    const char *name;
    // Stays empty when build composes the text instead. The seed test at the end of the file takes
    // fixed statements from this field, so a composed statement gets no seed.
    QString sql = {};
    std::vector<Bind> binds = {};
    // Result::isQuery decides which count is meant. A zero is a real expectation, for example for
    // a search that must find nothing; blocks of PL/SQL leave the default and are judged through
    // check.
    int rows = -1;               // rows returned (queries) or changed (DML); -1: not counted
    // The names are compared as one list, so order, case and number of columns all matter.
    // Repeated names are allowed: the composed label has four columns called X2.
    QStringList columns = {};       // result column names in order, where the module reads them by name
    std::vector<Expect> first = {};  // values of the first row
    // Used for the composed label line, where padding matters as much as the content: "1001/1    "
    // must come back with its four trailing blanks. A NULL would show as an empty text between two
    // bars.
    QString firstLine = {};          // the first row's texts joined by "|", where every value matters
    std::vector<Step> before = {};   // what the screen runs first on the same session
    // Runs on the same session straight after the statement, so it sees changes that were not
    // committed. For blocks and updates this is how the effect is proved, as they return no rows
    // to look at.
    QString check = {};             // a query run afterwards to see the effect ...
    std::vector<Bind> checkBinds = {};
    std::vector<Expect> checkFirst = {}; // ... and the values of its first row
    const char *routine = nullptr;  // host routine the statement calls
    // Matched against the start of the error text, for example "ORA-02289" for the misspelt
    // sequence. The message behind the code may vary. When this is set, an execution that succeeds
    // is a failure, and rows, columns and check are not looked at.
    const char *error = nullptr;    // expected error prefix, for the module's failure paths
    // Called after the before steps and on the same session, since it runs queries itself to fetch
    // a layout's statement or its field list. When set it replaces sql. An empty result fails the
    // test before anything is executed.
    std::function<QString(Session &)> build = {}; // statements composed from host data
};

// Test names in failure reports instead of a byte dump.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// Wrapping a null QDateTime gives a QVariant that is valid but holds no date. That keeps it apart
// from QVariant(), which expects NULL. It serves for SYSDATE and print times, whose exact value
// can't be known beforehand.
QVariant anyDate() { return QVariant(QDateTime()); }

// Decodes as UTF-8 because texts such as "Descrição" hold accented letters, which a Latin-1
// conversion would turn into two wrong characters each.
QString str(const char *s) { return QString::fromUtf8(s); }

// Turns a case's parameter list into the engine's form. Both the tested statements and the helper
// queries below pass through here, so names follow one rule.
Binds toBinds(const std::vector<Bind> &list)
{
    // Upper-casing makes the lookup independent of how the module spelt the placeholder. The label
    // cases show positional markers too: :1 is bound under the name "1", which upper-casing leaves
    // as it is.
    Binds b;
    for (const Bind &x : list)
        b.named.insert(QString::fromUtf8(x.name).toUpper(), x.value);
    return b;
}

// Lines added one by one to a statement object.
QString lines(std::initializer_list<const char *> l, const char *eol = "\n")
{
    // The separator goes between the lines and not after the last, so two texts "a" and "b" give
    // "a\nb". Blanks at the start and end of a line are kept, because the statements are meant to
    // match the module's text exactly.
    QStringList out;
    for (const char *s : l)
        out << QString::fromUtf8(s);
    return out.join(QString::fromLatin1(eol));
}

// ---------------------------------------------------------------- built statements

// Helper routines' statements.
QString buscaValor(const char *table, const char *column, const char *key, const QString &condition)
{
    // The three names are put in by one arg call, which replaces the markers in a single pass, so
    // a percent sign in a name can't be taken for a marker. For the layout lookup the result is:
    // SELECT SQL FROM VORPA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = :1, then AND (ATIVO = 1) on a
    // second line.
    QString s = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :1").arg(QLatin1String(column), QLatin1String(table), QLatin1String(key));
    // The parentheses keep the condition together, so one containing OR could not get round the
    // key comparison. Without a condition the statement ends after :1, which is why typification 6
    // is found by BuscaValorWithoutCondition and not by the case that adds ATIVO = 1.
    if (!condition.isEmpty())
        s += QStringLiteral("\nAND (") + condition + u')';
    return s;
}

// Inserts one value under a key into the table that later statements read through IN (SELECT ...).
QString insereClausulaIn(const char *valueLine)
{
    // valueLine supplies the target column together with its closing parenthesis, for example
    // "NUMERO ) ", and must end the column list. The value is always bound as DADOS, whatever the
    // column. The trailing blanks differ between the callers' texts and belong to them.
    return lines({"INSERT INTO VORPA.CLAUSULA_IN ( CHAVE , ", valueLine, "VALUES ( :CHAVE , :DADOS )"});
}

// Removes the rows of one key and leaves other keys alone. The cases clear a key before filling
// it, so the list that follows holds just their own values.
const char *kLimpaClausulaIn = "DELETE VORPA.CLAUSULA_IN WHERE CHAVE = :Chave";

// Clears one key as a before step. Label cases use it for keys 1 and 2, the GRF dialog cases for
// key 99 or key 1, always ahead of the inserts for that key.
Step limpa(int key) { return {str(kLimpaClausulaIn), {{"Chave", key}}}; }
// Adds a number under a key. Each call adds one row, so a list of several values takes several
// steps: LimpaClausulaIn calls this twice for key 99 and then expects two deleted rows. The date
// and text columns of the row stay NULL.
Step insereNumero(int key, double v) { return {insereClausulaIn("NUMERO ) "), {{"CHAVE", key}, {"DADOS", v}}}; }
// Adds a text under a key, in CARACTER instead of NUMERO. The band filter reads that column, so
// bands must be inserted with this and not with insereNumero. The label cases insert both "B" and
// "2" for the second band.
Step insereTexto(int key, const char *v) { return {insereClausulaIn("CARACTER ) "), {{"CHAVE", key}, {"DADOS", str(v)}}}; }

// The motive search statement of the anomaly grid, with the visibility line of a control point.
QString motiveSearch(const char *visibility = nullptr)
{
    // NVL(M.ATIVO, 1) counts a motive without a flag as active. This differs from the buscaValor
    // cases with ATIVO = 1, which don't find the motive OUTROS. The quoted aliases become the
    // result's column names exactly as written, capitals and accents included.
    QString s = lines({"SELECT SIGLA \"Sigla\", DESCRICAO \"Descrição\"",
                       "  FROM VORPA_PEC.MOTIVO_DESCLASSIFICACAO M",
                       " WHERE NVL(M.ATIVO, 1) = 1"});
    // The line must begin with its own AND, since it is simply appended to the WHERE clause. With
    // the curral line the search drops from 17 motives to 3.
    if (visibility)
        s += u'\n' + str(visibility);
    return s;
}

// The lookup dialog lists the statement with its quoted captions removed.
QString withoutCaptions(QString s)
{
    // Just the captions go and the blank before each stays, giving "SELECT SIGLA , DESCRICAO ".
    // The columns are then called SIGLA and DESCRICAO, the names the dialog's ORDER BY and LIKE
    // clauses use. The parameter is taken by value, so the caller's text with captions remains
    // usable for the description lookups.
    s.remove(QStringLiteral("\"Sigla\""));
    s.remove(QStringLiteral("\"Descrição\""));
    return s;
}

// Tests one motive instead of listing them: a row means it may be used, no row means it is
// unknown, inactive or hidden at the control point.
QString motiveExists(const char *visibility = nullptr)
{
    // The uneven blanks are part of the text. The flag is read as in motiveSearch, so OUTROS,
    // which has none, passes here, while the inactive FRAT does not. Adding the DIF line makes CAQ
    // disappear, although the motive is active.
    QString s = lines({" SELECT 1 ", "   FROM VORPA_PEC.MOTIVO_DESCLASSIFICACAO M", "  WHERE SIGLA = :MOTIVO ", "    AND NVL(M.ATIVO,1) = 1  "});
    if (visibility)
        s += u'\n' + str(visibility);
    return s;
}

// The GRF log block: every line padded with blanks to 72 characters.
QString grfLogBlock()
{
    // The raw string holds the lines without padding, so they stay readable here; the loop below
    // restores the blanks. The block commits by itself, and its check then finds the new row with
    // the user and station filled in.
    const QString text = R"SQL(BEGIN
insert into vorpa_pcp.arquivos_grf_impressao
(id_arquivos_grf_impressao,
id_arquivos_grf,
descricao_pacote,
nome_arquivo,
data_impressao,
usuario_impressao,
estacao_trabalho,
porta_impressao)
values
(vorpa_pcp.sq_arquivos_grf_impressao.nextval ,
:id_arquivos_grf,
:descricao_pacote,
:nome_arquivo,
sysdate ,
trim(user),
:estacao_trabalho,
:porta_impressao);
commit ;
end ;)SQL";
    // leftJustified pads short lines and would leave a longer one uncut. Every line of this block
    // is shorter than 72 characters, so all come out equal in length. CR LF goes between them and
    // not after the last.
    QStringList out;
    for (const QString &l : text.split(u'\n'))
        out << l.leftJustified(72, u' ');
    return out.join(QStringLiteral("\r\n"));
}

// Label printing: the layout's statement as BuscaValor hands it over.
QString layoutStatement(Session &s, int layout)
{
    // The key is bound as the text "1" and not as the number 1, although ID_LAYOUT_EXP is compared
    // with a number elsewhere. This puts the engine's conversion between text and number to work
    // as well.
    Binds b;
    b.named.insert(QStringLiteral("1"), QString::number(layout)); // the key written as text
    const Result r = s.execute(buscaValor("VORPA_VEN.LAYOUT_EXP", "SQL", "ID_LAYOUT_EXP", QStringLiteral("ATIVO = 1")), b);
    // An inactive or unknown layout has no row. The empty text returned then makes a case that
    // uses it stop at the check for an empty statement, instead of sending nothing to the engine.
    if (r.rows.empty())
        return QString();
    return r.rows[0][0].toString();
}

// The label statement's parameters for the first badge of each company: company 1
// prints template labels, company 2 field-list labels.
const std::vector<Bind> kZplBinds = {
    {"DATA_ABATE", kDayTime}, {"EMPRESA", 1.0}, {"BANDA", QStringLiteral("AB")}, {"CRACHA", QStringLiteral("1001/1")}, {"ID_CARCACA_PESAGEM", 1.0}};
// These values belong with layout 2, and kZplBinds with layout 1. A composed case names the same
// list twice, once as its binds and once inside build, because the helpers run the data statement
// themselves before the test runs the final one. The two must agree, or the text would be composed
// from other rows than those tested.
const std::vector<Bind> kLinesBinds = {
    {"DATA_ABATE", kDayTime}, {"EMPRESA", 2.0}, {"BANDA", QStringLiteral("AB")}, {"CRACHA", QStringLiteral("1001/1")}, {"ID_CARCACA_PESAGEM", 205.0}};

// GeraEtiquetas: the piece and band filter, added when the first row carries a band or an origin.
QString pieceBandWrap(Session &s, const QString &statement, const std::vector<Bind> &binds)
{
    // The statement is run unfiltered first, since whether a filter is wanted depends on the
    // values in its first row. The wrapped text keeps the same placeholders, so the test can bind
    // the same list again.
    const Result r = s.execute(statement, toBinds(binds));
    // An index of -1 stands for a column the statement doesn't have. Layout 2 has BANDA but no
    // ORIGEM, so its statement gets the band filter alone; layout 1 has both.
    int banda = -1, origem = -1;
    for (size_t i = 0; i < r.columns.size(); ++i) {
        if (r.columns[i].name == QLatin1String("BANDA"))
            banda = int(i);
        if (r.columns[i].name == QLatin1String("ORIGEM"))
            origem = int(i);
    }
    // Having the column isn't enough: the first row must exist and carry a value. The index is
    // tested before it is used, and so is the row, so an empty result simply gives false.
    const bool hasBanda = banda >= 0 && !r.rows.empty() && r.rows[0][banda].isValid();
    const bool hasOrigem = origem >= 0 && !r.rows.empty() && r.rows[0][origem].isValid();
    // Without a BANDA column the statement goes back unchanged, even if ORIGEM has a value. The
    // same happens when both values are NULL or there are no rows.
    if (banda < 0 || !(hasBanda || hasOrigem))
        return statement;
    const QString cr(u'\r');
    // Lines end in a lone carriage return and are filled with blanks, as in "SELECT T.*" followed
    // by 64 blanks. WHERE 1 = 1 gives both filters something to attach their AND to, so either can
    // be left out without changing the other.
    QString w = QStringLiteral("SELECT T.*") + QString(64, u' ') + cr + QStringLiteral("  FROM (") + statement + QStringLiteral(" ) T") +
                QString(44, u' ') + cr + QStringLiteral(" WHERE 1 = 1 ") + cr;
    // Bands are read from key 2 as text and pieces from key 1 as numbers, so the before steps must
    // fill these keys. In LabelPrintingQ_SQLPieceAndBandWrap, key 1 holds 3 and key 2 holds "B"
    // and "2". Of the template statement's six rows one is left, with band B and origin 3.
    if (hasBanda)
        w += QStringLiteral(" AND to_char(BANDA)  IN (SELECT CARACTER FROM VORPA.CLAUSULA_IN WHERE CHAVE = 2) ") + cr;
    if (hasOrigem)
        w += QStringLiteral(" AND ORIGEM IN (SELECT NUMERO FROM VORPA.CLAUSULA_IN WHERE CHAVE = 1)   ");
    return w;
}

// Shared by composeLayout and the FieldListQ_Campos cases. A change to the field query in the
// module therefore shows both in its own result and in the label composed from it.
const char *kCampos = labelengine::Q_Campos;

// MontaCampoLayout over every field of a field-list layout, then the FROM of
// the composed statement. The column types come from the opened data statement.
QString composeLayout(Session &s, int layout, const QString &statement, const std::vector<Bind> &binds)
{
    // Run for its column descriptions; the rows themselves aren't used here. The final statement
    // reads the same data again through its FROM.
    const Result data = s.execute(statement, toBinds(binds));
    // Finds the type of a data column by its exact name. No value means the statement has no such
    // column, and the field is then left out of the label without an error.
    auto kindOf = [&](const QString &column) -> std::optional<ColumnKind> {
        for (const ColumnInfo &c : data.columns)
            if (c.name == column)
                return c.kind;
        return std::nullopt;
    };
    Binds cb;
    cb.named.insert(QStringLiteral("ID_LAYOUT_EXP"), double(layout));
    // The order of these rows is the order of the label's columns. For layout 2 there are 15
    // fields, which give the 15 columns X1 to X6 expected by LabelPrintingComposedFieldList.
    const Result fields = s.execute(str(kCampos), cb);
    // Returns a position in the field query's result. The result is used directly as an index, so
    // the names asked for below must be among its columns; FieldListQ_Campos checks that TIPO,
    // FORMATO, TAMANHO, CONTEUDO and ORDEM_REGISTRO are there.
    auto col = [&](const char *name) {
        for (size_t i = 0; i < fields.columns.size(); ++i)
            if (fields.columns[i].name == QLatin1String(name))
                return int(i);
        return -1;
    };
    // Writes a value as an SQL text literal. Quotes inside are doubled so they don't end the
    // literal early: D'AGUA becomes 'D''AGUA'. Both constant texts and format masks pass through
    // here.
    auto lit = [](QString v) { return u'\'' + v.replace(u'\'', QLatin1String("''")) + u'\''; };
    QString temp;
    for (const QVariantList &f : fields.rows) {
        const QString conteudo = f[col("CONTEUDO")].toString();
        const QString tamanho = f[col("TAMANHO")].toString();
        // The leading parenthesis closes the RPAD call opened in the branches below. The number is
        // that of the record and not of the field, so fields of one record share an alias: the
        // four fields around badge and sequence are all X2.
        const QString alias = QStringLiteral(") AS X") + f[col("ORDEM_REGISTRO")].toString();
        const QString head = temp.isEmpty() ? QStringLiteral("SELECT ") : QStringLiteral(", ");
        // A type other than V is a constant whose CONTEUDO is the text itself. The first field of
        // layout 2 becomes SELECT RPAD('FRIGORIFICO VALE DO CORRENTE', 30) AS X1, and its 28
        // characters come back with two blanks added. A constant that isn't the first field also
        // gets a carriage return in front.
        if (f[col("TIPO")].toString() != QLatin1String("V")) {
            temp += (temp.isEmpty() ? QString() : QStringLiteral("\r")) + head + QStringLiteral("RPAD(") + lit(conteudo) + QStringLiteral(", ") + tamanho + alias;
            continue;
        }
        // For type V, CONTEUDO names a column of the data statement. It is quoted, so it must
        // match the column's name exactly, just as kindOf compares it.
        const QString q = u'"' + conteudo + u'"';
        const auto kind = kindOf(conteudo);
        // Numbers are formatted with comma as decimal sign and point as group separator, fixed in
        // the call so the session's NLS settings don't matter. TRIM drops the blank TO_CHAR leaves
        // for the sign before RPAD fills up on the right: 147.3 becomes "147,30" followed by three
        // blanks. Dates use their own mask, and texts are just padded.
        if (kind == ColumnKind::Number)
            temp += head + QStringLiteral("RPAD(TRIM(TO_CHAR(") + q + QStringLiteral(", ") + lit(f[col("FORMATO")].toString()) +
                    QStringLiteral(", 'NLS_NUMERIC_CHARACTERS='',.''')), ") + tamanho + alias;
        else if (kind == ColumnKind::Date)
            temp += head + QStringLiteral("RPAD(TO_CHAR(") + q + QStringLiteral(" , ") + lit(f[col("FORMATO")].toString()) + QStringLiteral("), ") + tamanho + alias;
        else if (kind == ColumnKind::Text)
            temp += head + QStringLiteral("RPAD(") + q + QStringLiteral(", ") + tamanho + alias;
    }
    // No usable field, as with template layout 1, gives a single NULL column named LINHA. The data
    // statement still decides the number of rows, so six data rows give six NULL lines.
    if (temp.isEmpty())
        return QStringLiteral("SELECT NULL LINHA FROM (") + statement + u')';
    return temp + QStringLiteral("   FROM (") + statement + u')';
}


// Whole months from a birth date to today, as TRUNC(MONTHS_BETWEEN(SYSDATE, birth)) gives them.
int monthsSince(const QDate &birth)
{
    // Counted from the current date and not from kDay, because the statement works with SYSDATE.
    // The expected value thus moves on with the calendar and needs no yearly change.
    const QDate today = QDate::currentDate();
    // Calendar months first, then one less if the day of birth hasn't been reached in this month.
    // A birth on 16 September 2021 seen on 5 March 2024 gives 3 * 12 + 3 - 9 = 30, and 29 after
    // the correction because 5 is before 16. On 16 March it would be 30.
    int months = (today.year() - birth.year()) * 12 + today.month() - birth.month();
    if (today.day() < birth.day())
        --months;
    return months;
}

// The sample's age classes by months.
int ageClass(int months)
{
    // Upper limits, each belonging to its own class: 24 months is still class 2 and 25 is class 3.
    // The limits must rise, since the first one that fits wins. The 23 months of D.I.A. 5 give
    // class 2, the IDADE its case expects.
    const int upper[] = {12, 24, 30, 36, 42};
    for (int i = 0; i < 5; ++i)
        if (months <= upper[i])
            return i + 1;
    // Above 42 months there is no upper limit, so 43 and everything older is class 6.
    return 6;
}

// ---------------------------------------------------------------- the catalogue

std::vector<Case> catalogue()
{
    // The search without a visibility line, used with captions by the description lookups and
    // without them by the lookup dialog. Both uses start from one text, so they can't drift apart.
    const QString motive = motiveSearch();
    // Limited to motives marked as visible at the curral. The anomaly grid's search returns three
    // of them, and the lookup dialog's search for %TRANSP% narrows these to LESAO.
    const QString motiveCur = motiveSearch("   AND NVL(M.VISIB_CURRAL, 0) = 1");
    // Records a motive for a D.I.A. and marks the D.I.A. as disqualified. Running it again with a
    // motive already recorded must not add a second row: D.I.A. 5 still has one after B#D.I.A. is
    // sent once more. A removal case also uses it as a before step, to give D.I.A. 5 a second
    // motive.
    const QString inseriAnomaliaDia = str(lotdetail::anomalyrules::Q_InseriAnomaliaDIA);
    // Four cases read it: registration 30 has two rows, 5 and 234 have one each, and 1 has none.
    // They also check the descriptions beside the codes, for example CALHA SANGRIA as the control
    // point of registration 5.
    const QString historicoAnomalia = str(lotdetail::Q_HistoricoAnomalia);
    // The D.I.A. is found by its full number or by the short one: 105521001443244 and 443244 both
    // lead to ID_DIA 5. The lot must fit as well, since the same number asked for in lot 2 gives
    // no row.
    const QString verificaDia = str(lotdetail::diaverification::Q_VerificaDia);
    // TIPO chooses between a search by ear tag and one by D.I.A.; the case leaves the other value
    // empty. The registration passed in is excluded, so a registration doesn't find its own ear
    // tag. Codes are treated differently: SB-UE finds nothing, while NR finds all 38 registrations
    // that carry it.
    const QString registroAbate = str(lotdetail::diaverification::Q_RegistroAbate);
    // Gives the next sequence number of a day together with its badge. Company 0 means all
    // companies: the next number is 23 for company 2 alone and 231 over all. A day without
    // registrations still returns a row, with 1 and "1/1".
    const QString sequencialAbate = str(lotdetail::registrationrules::Q_SequencialAbate);
    // The answer lies in whether a row comes back. Age 1 is refused for id_especie 1, with no row,
    // but accepted for id_especie 2, which has no restriction.
    const QString validaIdade = str(lotdetail::registrationrules::Q_ValidaIdade);
    // A row means the motive is already recorded. The band counts at the DIF, where HEM of
    // registration 25 isn't found for band A. At the calha it doesn't: B#D.I.A. of registration 5
    // is found for band B too.
    const QString existeAnomalia = str(lotdetail::classification::ExisteAnomalia);
    // The reprint text; the first print uses Q_MarcaImpressao directly in its case. On a label
    // that was never printed this one sets IMPRIMIU and leaves SEGUNDA_VIA NULL. On badge 1001/1,
    // already printed, it fills in the second-copy fields.
    const QString atualizaImpressao = str(labelengine::Q_MarcaSegundaVia);
    // Statements run by more than one case.
    const QString sqlLotDetailQParametros = str(lotdetail::Q_Parametros);
    // One row for each code of a destination. Destination 1 has three, and destination 4 has none,
    // which is an empty result and not an error.
    const QString sqlLotDetailQSiglaRastreabilidade = str(lotdetail::Q_SiglaRastreabilidade);
    // Lists the D.I.A.s to choose from for a registration. With lot 0 one row is left, "Sem DIA"
    // with ID_DIA 0, so the list is never without a choice.
    const QString sqlLotDetailQDia = str(lotdetail::Q_Dia);
    // Takes the same parameters as the D.I.A. list but returns three more rows for lot 1, six
    // instead of three, and three instead of one for lot 0. Its cases name the routine
    // SIGLA_RASTREABILIDADE, which the statement calls.
    const QString sqlLotDetailQNumeroBrinco = str(lotdetail::Q_NumeroBrinco);
    // Finds the motive belonging to a typification. Typification 1 has none but still gives a row,
    // with CONDENACAO 0 and a NULL motive, so a caller must look at the motive and not at the row
    // count.
    const QString sqlRegistrationQDesclassificacao = str(lotdetail::registrationrules::Q_Desclassificacao);
    // Decides for a motive and a destination together. For UE, the motive CIS disqualifies and
    // leads to NE, while HEM doesn't and keeps EX.
    const QString sqlRegistrationQMotivoDesclassifica = str(lotdetail::Q_MotivoDesclassifica);
    // Turns a D.I.A. number into its key. The placeholder text "Sem DIA" has no key and gives no
    // row.
    const QString sqlRegistrationDiaKeyByNumber = str(lotdetail::registrationrules::ChaveDia);
    // Writes the typification of band A and must leave band B as it was: for weighing 5, setting 3
    // here leaves B at 1, and the band B case proves the reverse. Key 0, a registration without a
    // weighing, changes no row and raises no error.
    const QString sqlRegistrationCarcassWeighingBandA = str(lotdetail::registrationrules::PesagemBandaA);
    // Returns a typification when the motive leads to condemnation, as CIS does to 3. HEM gives no
    // row.
    const QString sqlAnomalyCondemnationMotiveCheck = str(lotdetail::anomalyrules::MotivoCondenacao);
    // Works out the result of a motive for one registration, control point and band. A motive
    // without a rule for the control point, such as OUTROS at FIN, gives no row, which differs
    // from a row with DESCLASSIFICA 0. Both cases depend on the routine
    // RETORNA_PROXIMA_PROCEDENCIA.
    const QString sqlClassificationBuscaResultadoMotivo = str(lotdetail::classification::BuscaResultadoMotivo);
    // MES switches between two ways to find an age class: 1 searches by months, so 23 months give
    // class 2, and 0 searches by code, so code 3 gives class 3. The value for the other way is
    // left empty.
    const QString sqlVerificationQPsqIdadeByMonths = str(lotdetail::diaverification::Q_PsqIdade);
    // Adds up the animals of a lot by age range and sex. As a sum without grouping it returns one
    // row even for lot 999, which doesn't exist, with NULL and not zero in its columns.
    const QString sqlVerificationQGta = str(lotdetail::diaverification::Q_Gta);
    // The counterpart for animals already registered. For lot 1 it gives 28 males and 8 females,
    // together the 36 rows of LotDetailQ_Brincos, and the same split as the query above. An empty
    // lot gives one row of NULLs.
    const QString sqlVerificationQFaixaAnimaisAbatidos = str(lotdetail::diaverification::Q_FaixaAnimaisAbatidos);
    // COLUNA tells the rows apart: CIS of registration 30 comes with 1 and B#D.I.A. of
    // registration 5 with 2. A registration without history has no rows at all.
    const QString sqlVerificationQVerificaDesclassificacao = str(lotdetail::diaverification::Q_VerificaDesclassificacao);
    // Only the presence of rows matters to the rule. Lot 8 gives 24 rows that all say EXISTE 1,
    // and lot 1 gives none.
    const QString sqlAnomalyRemovalGtaRule = str(lotdetail::anomalyrules::MotivoNaGta);
    // Removes one motive from a D.I.A. When it was the last, the D.I.A. loses its mark and its
    // motive. When another remains, as after the before step that adds S#D.I.A. to D.I.A. 5, the
    // mark stays at 1 and the remaining motive takes its place.
    const QString sqlAnomalyRemovalQExcluiAnomaliaDIA = str(lotdetail::anomalyrules::Q_ExcluiAnomaliaDIA);
    // Three outcomes must be told apart: a station with a code ("2", as text), a station whose
    // code is empty, which gives a row with NULL, and an unknown station, which gives no row.
    const QString sqlLabelPrinterResolution = str(labelengine::Q_Resolucao);
    // Reads the template layouts. Layout 2 is made of a field list and gives no row here, while
    // Q_Campos is the mirror image: 15 rows for layout 2 and none for layout 1.
    const QString sqlLabelLayoutRead = str(labelengine::Q_Layout);
    // Takes its layouts from the rows of key 99 and not from a bind, so its result depends on the
    // before steps. Both cases clear the key first. Layout 1 then gives two packages, and a key
    // holding just 0 gives none.
    const QString sqlGrfDialogQExpGRF = R"SQL(SELECT
EXG.ID_PACOTE_GRF
FROM VORPA_VEN.LAYOUT_EXP_GRF EXG
WHERE EXG.ID_LAYOUT_EXP IN (SELECT NUMERO FROM VORPA.CLAUSULA_IN WHERE CHAVE = 99)
ORDER BY EXG.ID_PACOTE_GRF)SQL";
    // The order has no influence on the results, because the database is restored before each
    // case. That is why several cases can expect the same next number, such as 42 from the anomaly
    // sequence, and why one may delete a row that another reads.
    std::vector<Case> c = {
        // Session set-up and helper routines.
        {.name = "ExportedSetEmpresa", .sql = str("BEGIN VORPA.PKG_VORPA.SET_EMPRESA(:empresa); END;"), .binds = {{"empresa", 2.0}},
         .check = str("select VORPA.PKG_VORPA.Get_Empresa EMPRESA from dual"), .checkFirst = {{"EMPRESA", 2}}},
        {.name = "SessionSetupSetEmpresaWithoutDefaultCompany", .sql = str("BEGIN VORPA.PKG_VORPA.SET_EMPRESA(:empresa); END;"), .binds = {{"empresa", 0.0}},
         .check = str("select VORPA.PKG_VORPA.Get_Empresa EMPRESA from dual"), .checkFirst = {{"EMPRESA", 0}}},
        {.name = "SessionSetupSetRole", .sql = str("SET ROLE VORPA_USER IDENTIFIED BY ") + QLatin1String(SampleCredentials::rolePassword),
         .check = str("SELECT Versao_Rastreabilidade FROM VORPA.CONFIG_VORPA"), .checkFirst = {{"VERSAO_RASTREABILIDADE", 2}}},
        {.name = "SessionSetupSetRoleWrongPassword", .sql = str("SET ROLE VORPA_USER IDENTIFIED BY X0000000000000000000000000000"), .error = "ORA-01979"},
        {.name = "SessionSetupNlsParameters", .sql = str("BEGIN VORPA.SET_NLS_PARAMETERS; END;"),
         .check = str("SELECT SYSDATE \"Data\" FROM DUAL"), .checkFirst = {{"Data", anyDate()}}},
        {.name = "UsuarioBanco", .sql = R"SQL(select user "USER" from dual)SQL", .rows = 1, .columns = {"USER"}, .first = {{"USER", "OPERADOR"}}},
        {.name = "EmpresaAtual", .sql = str("select VORPA.PKG_VORPA.Get_Empresa EMPRESA from dual"), .rows = 1, .columns = {"EMPRESA"}, .first = {{"EMPRESA", 1}}},
        {.name = "DataHoraServidor", .sql = R"SQL(SELECT SYSDATE "Data" FROM DUAL)SQL", .rows = 1, .columns = {"Data"}, .first = {{"Data", anyDate()}}},
        {.name = "ProximoValorSequenciaRegistroAbate", .sql = str("SELECT VORPA_PEC.SQ_REGISTRO_ABATE.NEXTVAL SEQUENCIAL FROM DUAL"), .rows = 1,
         .columns = {"SEQUENCIAL"}, .first = {{"SEQUENCIAL", 265}}},
        {.name = "ProximoValorSequenciaHistoricoAnomalia", .sql = str("SELECT vorpa_pec.sq_historico_anomalia.NEXTVAL SEQUENCIAL FROM DUAL"), .rows = 1,
         .columns = {"SEQUENCIAL"}, .first = {{"SEQUENCIAL", 42}}},
        {.name = "ProximoValorSequenciaOcorrencia", .sql = str("SELECT VORPA_PEC.SQ_REGISTRO_ABATE_OCORRENCIA.NEXTVAL SEQUENCIAL FROM DUAL"), .rows = 1,
         .first = {{"SEQUENCIAL", 25}}},
        {.name = "ProximoValorSequenciaMisspelt", .sql = str("SELECT VORPA_PEC.SQ_REGISTRO_ABATES.NEXTVAL SEQUENCIAL FROM DUAL"), .error = "ORA-02289"},
        {.name = "ValorConfiguracaoVersao", .sql = str("SELECT Versao_Rastreabilidade FROM VORPA.CONFIG_VORPA"), .rows = 1,
         .columns = {"VERSAO_RASTREABILIDADE"}, .first = {{"VERSAO_RASTREABILIDADE", 2}}},
        {.name = "ValorConfiguracaoTipoSequencia", .sql = str("SELECT TIPO_SEQUENCIA_ABATE FROM VORPA.CONFIG_VORPA"), .rows = 1,
         .first = {{"TIPO_SEQUENCIA_ABATE", "E"}}},
        {.name = "BuscaValorLayoutStatement", .sql = buscaValor("VORPA_VEN.LAYOUT_EXP", "SQL", "ID_LAYOUT_EXP", str("ATIVO = 1")),
         .binds = {{"1", QStringLiteral("1")}}, .rows = 1},
        {.name = "BuscaValorInactiveLayout", .sql = buscaValor("VORPA_VEN.LAYOUT_EXP", "SQL", "ID_LAYOUT_EXP", str("ATIVO = 1")),
         .binds = {{"1", QStringLiteral("3")}}, .rows = 0},
        {.name = "BuscaValorActiveTypification", .sql = buscaValor("VORPA_PEC.TIPIFICACAO_GADO", "ID_TIPIFICACAO_GADO", "ID_TIPIFICACAO_GADO", str("ATIVO = 1")),
         .binds = {{"1", 3.0}}, .rows = 1, .first = {{"ID_TIPIFICACAO_GADO", 3}}},
        {.name = "BuscaValorInactiveTypification", .sql = buscaValor("VORPA_PEC.TIPIFICACAO_GADO", "ID_TIPIFICACAO_GADO", "ID_TIPIFICACAO_GADO", str("ATIVO = 1")),
         .binds = {{"1", 6.0}}, .rows = 0},
        {.name = "BuscaValorWithoutCondition", .sql = buscaValor("VORPA_PEC.TIPIFICACAO_GADO", "ID_TIPIFICACAO_GADO", "ID_TIPIFICACAO_GADO", QString()),
         .binds = {{"1", 6.0}}, .rows = 1},
        {.name = "BuscaValorMotiveVisibleAtCurral",
         .sql = buscaValor("VORPA_PEC.MOTIVO_DESCLASSIFICACAO", "SIGLA", "SIGLA", str("ATIVO = 1 AND VISIBILIDADE IN ( ") + str(" 'A', 'P' ") + u')'),
         .binds = {{"1", QStringLiteral("LESAO")}}, .rows = 1, .first = {{"SIGLA", "LESAO"}}},
        {.name = "BuscaValorMotiveNotVisibleAtCurral",
         .sql = buscaValor("VORPA_PEC.MOTIVO_DESCLASSIFICACAO", "SIGLA", "SIGLA", str("ATIVO = 1 AND VISIBILIDADE IN ( ") + str(" 'A', 'P' ") + u')'),
         .binds = {{"1", QStringLiteral("HEM")}}, .rows = 0},
        {.name = "BuscaValorMotiveVisibleAtDif",
         .sql = buscaValor("VORPA_PEC.MOTIVO_DESCLASSIFICACAO", "SIGLA", "SIGLA", str("ATIVO = 1 AND VISIBILIDADE IN ( ") + str("'A', 'B'") + u')'),
         .binds = {{"1", QStringLiteral("HEM")}}, .rows = 1},
        {.name = "BuscaValorMotiveWithoutActiveFlag",
         .sql = buscaValor("VORPA_PEC.MOTIVO_DESCLASSIFICACAO", "SIGLA", "SIGLA", str("ATIVO = 1 AND VISIBILIDADE IN ( ") + str("'A', 'B'") + u')'),
         .binds = {{"1", QStringLiteral("OUTROS")}}, .rows = 0},
        {.name = "LimpaClausulaIn", .sql = str(kLimpaClausulaIn), .binds = {{"Chave", 99}}, .rows = 2,
         .before = {insereNumero(99, 1), insereNumero(99, 3)},
         .check = str("SELECT COUNT(*) N FROM VORPA.CLAUSULA_IN WHERE CHAVE = 99"), .checkFirst = {{"N", 0}}},
        {.name = "InsereClausulaInNumber", .sql = insereClausulaIn("NUMERO ) "), .binds = {{"CHAVE", 7}, {"DADOS", 3.0}}, .rows = 1,
         .check = str("SELECT NUMERO, DATA, CARACTER FROM VORPA.CLAUSULA_IN WHERE CHAVE = 7"),
         .checkFirst = {{"NUMERO", 3}, {"DATA", QVariant()}, {"CARACTER", QVariant()}}},
        {.name = "InsereClausulaInDate", .sql = insereClausulaIn("DATA )"), .binds = {{"CHAVE", 7}, {"DADOS", kDayTime}}, .rows = 1,
         .check = str("SELECT DATA FROM VORPA.CLAUSULA_IN WHERE CHAVE = 7"), .checkFirst = {{"DATA", kDayTime}}},
        {.name = "InsereClausulaInText", .sql = insereClausulaIn("CARACTER ) "), .binds = {{"CHAVE", 7}, {"DADOS", QStringLiteral("B")}}, .rows = 1,
         .check = str("SELECT CARACTER FROM VORPA.CLAUSULA_IN WHERE CHAVE = 7"), .checkFirst = {{"CARACTER", "B"}}},

        // Form framework: permissions and the search dialogs.
        {.name = "EntryGridPermissions", .sql = R"SQL(SELECT NVL(vorpa.pkg_vorpa.get_NO_INSERT,0) NO_INSERT, NVL(vorpa.pkg_vorpa.get_NO_UPDATE,0) NO_UPDATE, NVL(vorpa.pkg_vorpa.get_NO_DELETE,0) NO_DELETE from DUAL)SQL", .rows = 1, .columns = {"NO_INSERT", "NO_UPDATE", "NO_DELETE"},
         .first = {{"NO_INSERT", 0}, {"NO_UPDATE", 0}, {"NO_DELETE", 0}}},
        {.name = "LookupDialogAllRows", .sql = str("SELECT * FROM (") + withoutCaptions(motive) + u')', .rows = 17, .columns = {"SIGLA", "DESCRICAO"}},
        {.name = "LookupDialogAllRowsOrdered", .sql = str("SELECT * FROM (") + withoutCaptions(motive) + str(")ORDER BY \"SIGLA\""), .rows = 17,
         .first = {{"SIGLA", "ABS"}}},
        {.name = "LookupDialogGridModeSearchAndSort",
         .sql = str("SELECT * FROM (\n") + withoutCaptions(motiveCur) +
                str("\n)\n/* Clausula WHERE */\nWHERE Upper(\"DESCRICAO\") LIKE :VALOR\n/* Clausula ORDER BY */\nORDER BY \"DESCRICAO\" ASC, \"SIGLA\" ASC"),
         .binds = {{"VALOR", QStringLiteral("%TRANSP%")}}, .rows = 1, .first = {{"SIGLA", "LESAO"}}},
        {.name = "LookupDescriptionColumnNames", .sql = str("SELECT * FROM (") + motive + str(") WHERE ROWNUM = 0"), .rows = 0,
         .columns = {"Sigla", "Descrição"}},
        {.name = "LookupDescriptionByCode", .sql = str("SELECT * FROM (") + motive + str(")WHERE \"Sigla\" = :campo "),
         .binds = {{"campo", QStringLiteral("TUB")}}, .rows = 1, .first = {{"Descrição", "TUBERCULOSE LOCALIZADA"}}},
        {.name = "LookupDescriptionUnknownCode", .sql = str("SELECT * FROM (") + motive + str(")WHERE \"Sigla\" = :campo "),
         .binds = {{"campo", QStringLiteral("FRAT")}}, .rows = 0},
        {.name = "GenericSearchDialog",
         .sql = str("SELECT * FROM (SELECT ID_TIPIFICACAO_GADO, DESCRICAO, ATIVO FROM VORPA_PEC.TIPIFICACAO_GADO)\n/* Clausula WHERE */\n"
                    "WHERE Upper(\"DESCRICAO\") LIKE :VALOR\n/* Clausula ORDER BY */\nORDER BY \"DESCRICAO\""),
         .binds = {{"VALOR", QStringLiteral("%N%")}}, .rows = 3, .first = {{"DESCRICAO", "CONSERVA"}}},
        {.name = "GenericSearchDialogReportActiveOnly",
         .sql = str("SELECT T.*  FROM (SELECT ID_TIPIFICACAO_GADO, DESCRICAO, ATIVO FROM VORPA_PEC.TIPIFICACAO_GADO) T \n/* Clausula WHERE */\n"
                    "WHERE Lower(\"DESCRICAO\") LIKE :VALOR AND ATIVO = 1 \n/* Clausula ORDER BY */"),
         .binds = {{"VALOR", QStringLiteral("%o%")}}, .rows = 3},

        // Lot browser and reorganization history.
        {.name = "LotBrowserMainQuery", .sql = str(lotbrowser::Main_QRY), .binds = {{"empresa", 1.0}, {"data", kDayTime}}, .rows = 8,
         .columns = {"CODIGO_EMPRESA", "DATA", "PROPRIEDADE_RURAL", "PECUARISTA", "ID_LOTE_ABATE", "ID_ORDEM_COMPRA_GADO", "SEQUENCIA", "NUMERO_LOTE",
                     "SIGLA_PROCEDENCIA", "UTILIZA_CRONOLOGIA", "TOTAL_RECEBIDO", "ID_DESTINO_ABATE", "ABATE_ENCERRADO"},
         .first = {{"ID_LOTE_ABATE", 1}, {"SEQUENCIA", 1}, {"SIGLA_PROCEDENCIA", "UE"}, {"UTILIZA_CRONOLOGIA", 1}, {"TOTAL_RECEBIDO", 36},
                   {"ABATE_ENCERRADO", 1}, {"PROPRIEDADE_RURAL", "FAZENDA SANTA RITA"}, {"PECUARISTA", "AGROPECUÁRIA SÃO BENTO LTDA"},
                   {"DATA", kDayTime}}},
        {.name = "LotBrowserMainQueryDayInProgress", .sql = str(lotbrowser::Main_QRY), .binds = {{"empresa", 1.0}, {"data", kDayTime.addDays(1)}}, .rows = 2,
         .first = {{"ID_LOTE_ABATE", 11}, {"ABATE_ENCERRADO", 0}}},
        {.name = "LotBrowserQ_Empresa", .sql = str(lotbrowser::Q_Empresa), .rows = 2, .columns = {"CODIGO_EMPRESA", "RAZAO_SOCIAL"},
         .first = {{"CODIGO_EMPRESA", 1}, {"RAZAO_SOCIAL", " 01 - FRIGORÍFICO VALE DO CORRENTE LTDA"}}},
        {.name = "LotBrowserQ_VerificaPermissao", .sql = str(lotbrowser::Q_VerificaPermissao), .binds = {{"USUARIO", QStringLiteral("OPERADOR")}}, .rows = 1,
         .first = {{"VISUALIZA_RASTREABILIDADE", 1}, {"PERMITE_IMP_ETQ_MAN_BRINCO", 1}, {"PERMITE_REORGANIZAR_SEQ_ABATE", 1}}},
        {.name = "LotBrowserQ_VerificaPermissaoViewer", .sql = str(lotbrowser::Q_VerificaPermissao), .binds = {{"USUARIO", QStringLiteral("CONSULTA")}}, .rows = 1,
         .first = {{"VISUALIZA_RASTREABILIDADE", 0}, {"PERMITE_REORGANIZAR_SEQ_ABATE", 1}}},
        {.name = "LotBrowserQ_VerificaAbateFinishedDay", .sql = str(lotbrowser::Q_VerificaAbate), .binds = {{"DATA_ABATE", kDayTime}, {"EMPRESA", 1.0}}, .rows = 0},
        {.name = "LotBrowserQ_VerificaAbateDayInProgress", .sql = str(lotbrowser::Q_VerificaAbate), .binds = {{"DATA_ABATE", kDayTime.addDays(1)}, {"EMPRESA", 1.0}},
         .rows = 3, .first = {{"ID_LOTE_ABATE", 11}}},
        {.name = "LotBrowserQ_VerificaSequenciaOrganizada", .sql = str(lotbrowser::Q_VerificaSequenciaOrganizada), .binds = {{"DATA_ABATE", kDayTime}, {"EMPRESA", 1.0}}, .rows = 9,
         .columns = {"POSSUI_REORGANIZACAO"}, .first = {{"POSSUI_REORGANIZACAO", 1}}},
        {.name = "LotBrowserQ_VerificaSequenciaOrganizadaNone", .sql = str(lotbrowser::Q_VerificaSequenciaOrganizada), .binds = {{"DATA_ABATE", kDayTime}, {"EMPRESA", 2.0}}, .rows = 0},
        {.name = "LotBrowserQ_ReorganizaSeq", .sql = str(lotbrowser::Q_ReorganizaSeq), .binds = {{"DATA", kDayTime}, {"CODIGO_EMPRESA", 1.0}},
         .before = {{str(lotbrowser::Q_DesfazerReorganizacaoSequencia), {{"DATA", kDayTime}, {"CODIGO_EMPRESA", 1.0}}}},
         .check = str("SELECT COUNT(*) N FROM VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE WHERE REORGANIZAR_SEQUENCIA = 1"), .checkFirst = {{"N", 9}},
         .routine = "VORPA_PEC.PKG_REGISTRO_ABATE.REORGANIZA_SEQUENCIA"},
        {.name = "LotBrowserQ_ReorganizaSeqUnfinishedDay", .sql = str(lotbrowser::Q_ReorganizaSeq), .binds = {{"DATA", kDayTime.addDays(1)}, {"CODIGO_EMPRESA", 1.0}},
         .routine = "VORPA_PEC.PKG_REGISTRO_ABATE.REORGANIZA_SEQUENCIA", .error = "ORA-20001"},
        {.name = "LotBrowserQ_DesfazerReorganizacaoSequencia", .sql = str(lotbrowser::Q_DesfazerReorganizacaoSequencia), .binds = {{"DATA", kDayTime}, {"CODIGO_EMPRESA", 1.0}},
         .check = str("SELECT COUNT(*) N FROM VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE WHERE REORGANIZAR_SEQUENCIA = 1"), .checkFirst = {{"N", 0}},
         .routine = "VORPA_PEC.PKG_REGISTRO_ABATE.DESFAZER_REORGANIZACAO_SEQ"},
        {.name = "ReorganizationHistoryQ_RegistroAbateInBulk", .sql = str(reorganizationhistory::Q_RegistroAbate),
         .binds = {{"DATA_ABATE", kDayTime}, {"CODIGO_EMPRESA", 1.0}, {"REORGANIZAR_SEQUENCIA", 1.0}}, .rows = 9,
         .columns = {"SEQUENCIA_LOTE", "DATA_ABATE", "PECUARISTA", "PROPRIEDADE", "SEQUENCIA_ABATE_ATUAL", "SEQUENCIA_ABATE_ANTERIOR", "NUMERO_BRINCO",
                     "ID_DIA", "USUARIO_ALTERACAO", "DATA_ALTERACAO"},
         .first = {{"SEQUENCIA_LOTE", 3}, {"SEQUENCIA_ABATE_ATUAL", 95}, {"SEQUENCIA_ABATE_ANTERIOR", 100}, {"PECUARISTA", "AGROPECUÁRIA BOA VISTA S/A"},
                   {"PROPRIEDADE", "FAZENDA TRÊS MARIAS"}, {"DATA_ALTERACAO", QDateTime(kDay, QTime(18, 40))}}},
        {.name = "ReorganizationHistoryQ_RegistroAbateIndividual", .sql = str(reorganizationhistory::Q_RegistroAbate),
         .binds = {{"DATA_ABATE", kDayTime}, {"CODIGO_EMPRESA", 1.0}, {"REORGANIZAR_SEQUENCIA", 0.0}}, .rows = 4,
         .first = {{"SEQUENCIA_LOTE", 1}, {"SEQUENCIA_ABATE_ATUAL", 6}, {"USUARIO_ALTERACAO", "OPERADOR"}}},

        // Lot detail.
        {.name = "LotDetailQ_Brincos", .sql = str(lotdetail::Q_Brincos), .binds = {{"ID_LOTE_ABATE", 1}}, .rows = 36,
         .columns = {"TOTAL_ABATIDO", "DESCRICAO_TIPIFICACAO", "SEQUENCIA_ABATE", "ID_DIA", "ID_REGISTRO_ABATE", "ID_LOTE_ABATE",
                     "RESULTADO_CLASSIFICACAO", "MOTIVO_DESCLASSIFICACAO", "ID_TIPIFICACAO", "NUMERO_BRINCO", "ID_IDADE", "SEXO", "DATA_ABATE",
                     "CODIGO_EMPRESA", "MANUAL", "CRACHA", "ID_RACA", "DESCRICAO_RACA", "NUMERO_DIA", "BRINCO", "SITUACAO",
                     "ID_ORDEM_COMPRA_GADO", "DESCRICAO_IDADE", "CODIGO_IDADE", "ETIQUETA", "IMPRIMIU", "ULTIMO_PONTO_ATUALIZADO",
                     "ID_TIPIFICACAO_B", "ULTIMA_BANDA_CLASSIFICADA", "PROCEDENCIA_FINAL", "PROCEDENCIA_FINAL_B", "PROCEDENCIA_CLASSFINAL",
                     "PROCEDENCIA_CLASSFINAL_B", "ID_CARCACA_PESAGEM", "ID_ESPECIE"},
         .first = {{"TOTAL_ABATIDO", 36}, {"SEQUENCIA_ABATE", 1}, {"ID_REGISTRO_ABATE", 1}, {"DESCRICAO_TIPIFICACAO", "LIBERADO"},
                   {"DESCRICAO_RACA", "NELORE"}, {"NUMERO_DIA", "105521001126482"}, {"BRINCO", "105521001126482"}, {"SITUACAO", "Conforme"},
                   {"DESCRICAO_IDADE", "25 A 30 MESES (2 DENTES)"}, {"ETIQUETA", 0}, {"IMPRIMIU", 1}, {"CRACHA", "1001/1"}, {"DATA_ABATE", kDayTime},
                   {"ID_ORDEM_COMPRA_GADO", 1}}},
        {.name = "LotDetailQ_BrincosEmptyLot", .sql = str(lotdetail::Q_Brincos), .binds = {{"ID_LOTE_ABATE", 12}}, .rows = 0},
        {.name = "LotDetailQ_Parametros", .sql = sqlLotDetailQParametros, .binds = {{"EMPRESA", 1.0}}, .rows = 1,
         .first = {{"LAYOUT_ETIQUETA_CLASSIFICACAO", 1}, {"QUANTIDADE_ETIQUETAS", 1}, {"LAYOUT_ATIVO", 1}, {"NOVO_LAYOUT", 1},
                   {"UTILIZA_APONTAMENTO_OCORRENCIA", 1}, {"REBAIXAMENTO_PROCEDENCIA", 1}, {"UTILIZA_DESCLASSIFICACAO_BANDA", 1}}},
        {.name = "LotDetailQ_ParametrosFieldListCompany", .sql = sqlLotDetailQParametros, .binds = {{"EMPRESA", 2.0}}, .rows = 1,
         .first = {{"LAYOUT_ETIQUETA_CLASSIFICACAO", 2}, {"QUANTIDADE_ETIQUETAS", 2}, {"NOVO_LAYOUT", 0}, {"UTILIZA_DESCLASSIFICACAO_BANDA", 0}}},
        {.name = "LotDetailQ_Tipificacao", .sql = str(lotdetail::Q_Tipificacao), .rows = 7, .columns = {"ID_TIPIFICACAO_GADO", "DESCRICAO_TIPIFICACAO"},
         .first = {{"ID_TIPIFICACAO_GADO", 4}, {"DESCRICAO_TIPIFICACAO", "CONSERVA"}}},
        {.name = "LotDetailQ_Idade", .sql = str(lotdetail::Q_Idade), .rows = 6},
        {.name = "LotDetailQ_Raca", .sql = str(lotdetail::Q_Raca), .rows = 7, .columns = {"ID_RACA", "DESCRICAO"}},
        {.name = "LotDetailQ_ParametrosCompraGado", .sql = str(lotdetail::Q_ParametrosCompraGado), .binds = {{"CODIGO_EMPRESA", 1.0}}, .rows = 1,
         .columns = {"ACERTO_POR_IDADE_ANIMAL"}, .first = {{"ACERTO_POR_IDADE_ANIMAL", 1}}},
        {.name = "LotDetailQ_SiglaRastreabilidade", .sql = sqlLotDetailQSiglaRastreabilidade, .binds = {{"ID_DESTINO_ABATE", 1.0}}, .rows = 3,
         .columns = {"SIGLA", "IDENTIFICACAO_SIGLA"}},
        {.name = "LotDetailQ_SiglaRastreabilidadeNone", .sql = sqlLotDetailQSiglaRastreabilidade, .binds = {{"ID_DESTINO_ABATE", 4.0}}, .rows = 0},
        {.name = "LotDetailQ_Dia", .sql = sqlLotDetailQDia,
         .binds = {{"EMPRESA", 1.0}, {"DATA", kDayTime}, {"LOTE", 1.0}, {"ID_REGISTRO_ABATE", 5.0}}, .rows = 3,
         .columns = {"NUMERO_DIA", "ID_DIA", "REGISTRO_ABATE"}, .first = {{"NUMERO_DIA", "105521001997570"}, {"ID_DIA", 12}, {"REGISTRO_ABATE", 0}}},
        {.name = "LotDetailQ_DiaEmptyLot", .sql = sqlLotDetailQDia,
         .binds = {{"EMPRESA", 1.0}, {"DATA", kDayTime}, {"LOTE", 0.0}, {"ID_REGISTRO_ABATE", 0.0}}, .rows = 1,
         .first = {{"NUMERO_DIA", "Sem DIA"}, {"ID_DIA", 0}}},
        {.name = "LotDetailQ_NumeroBrinco", .sql = sqlLotDetailQNumeroBrinco,
         .binds = {{"EMPRESA", 1.0}, {"DATA", kDayTime}, {"LOTE", 1.0}, {"ID_REGISTRO_ABATE", 5.0}}, .rows = 6,
         .columns = {"NUMERO_DIA", "ID_DIA", "REGISTRO_ABATE"}, .first = {{"NUMERO_DIA", "105521001997570"}, {"ID_DIA", 12}, {"REGISTRO_ABATE", 0}},
         .routine = "VORPA_PEC.PKG_REGISTRO_ABATE.SIGLA_RASTREABILIDADE"},
        {.name = "LotDetailQ_NumeroBrincoEmptyLot", .sql = sqlLotDetailQNumeroBrinco,
         .binds = {{"EMPRESA", 1.0}, {"DATA", kDayTime}, {"LOTE", 0.0}, {"ID_REGISTRO_ABATE", 0.0}}, .rows = 3,
         .routine = "VORPA_PEC.PKG_REGISTRO_ABATE.SIGLA_RASTREABILIDADE"},


        // Registration editing rules.
        {.name = "RegistrationQ_Desclassificacao", .sql = sqlRegistrationQDesclassificacao, .binds = {{"id_tipificacao_gado", 3.0}}, .rows = 1,
         .columns = {"CONDENACAO", "MOTIVO_DESCLASSIFICACAO", "ID_TIPIFICACAO_GADO", "PONTO_CONTROLE"},
         .first = {{"CONDENACAO", 1}, {"MOTIVO_DESCLASSIFICACAO", "CIS"}, {"ID_TIPIFICACAO_GADO", 3}, {"PONTO_CONTROLE", "DIF"}}},
        {.name = "RegistrationQ_DesclassificacaoAtClassFinal", .sql = sqlRegistrationQDesclassificacao, .binds = {{"id_tipificacao_gado", 5.0}}, .rows = 1,
         .first = {{"MOTIVO_DESCLASSIFICACAO", "CAQ"}, {"PONTO_CONTROLE", "FIN"}}},
        {.name = "RegistrationQ_DesclassificacaoWithoutMotive", .sql = sqlRegistrationQDesclassificacao, .binds = {{"id_tipificacao_gado", 1.0}}, .rows = 1,
         .first = {{"CONDENACAO", 0}, {"MOTIVO_DESCLASSIFICACAO", QVariant()}, {"PONTO_CONTROLE", "FIN"}}},
        {.name = "RegistrationQ_Destino", .sql = str(lotdetail::registrationrules::Q_Destino), .binds = {{"id_destino_abate", 1.0}}, .rows = 1, .columns = {"SIGLA"},
         .first = {{"SIGLA", "UE"}}},
        {.name = "RegistrationQ_MotivoDesclassifica", .sql = sqlRegistrationQMotivoDesclassifica,
         .binds = {{"sigla_motivo", QStringLiteral("CIS")}, {"sigla_destino", QStringLiteral("UE")}}, .rows = 1,
         .columns = {"DESCLASSIFICA", "RESULTADO_CLASSIFICACAO"}, .first = {{"DESCLASSIFICA", 1}, {"RESULTADO_CLASSIFICACAO", "NE"}}},
        {.name = "RegistrationQ_MotivoDesclassificaNotDisqualifying", .sql = sqlRegistrationQMotivoDesclassifica,
         .binds = {{"sigla_motivo", QStringLiteral("HEM")}, {"sigla_destino", QStringLiteral("UE")}}, .rows = 1,
         .first = {{"DESCLASSIFICA", 0}, {"RESULTADO_CLASSIFICACAO", "EX"}}},
        {.name = "RegistrationQ_InsereAnomalia", .sql = str(lotdetail::classification::Q_InsereAnomalia),
         .binds = {{"id_registro_abate", 10.0}, {"resultado_classificacao", QStringLiteral("NE")}, {"motivo_desclassificacao", QStringLiteral("CIS")},
                   {"ponto_controle", QStringLiteral("DIF")}, {"banda", QString()}},
         .check = str("SELECT ID_HISTORICO_ANOMALIA, BANDA, MANUAL, PONTO_CONTROLE FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = 10"),
         .checkFirst = {{"ID_HISTORICO_ANOMALIA", 42}, {"BANDA", "AB"}, {"MANUAL", 1}, {"PONTO_CONTROLE", "DIF"}}},
        {.name = "RegistrationQ_ValidaIdadeAllowed", .sql = validaIdade, .binds = {{"id_idade", 2.0}, {"id_especie", 1.0}}, .rows = 1,
         .columns = {"IDADE"}, .first = {{"IDADE", 1}}},
        {.name = "RegistrationQ_ValidaIdadeUnrestrictedGenus", .sql = validaIdade, .binds = {{"id_idade", 1.0}, {"id_especie", 2.0}}, .rows = 1},
        {.name = "RegistrationQ_ValidaIdadeRefused", .sql = validaIdade, .binds = {{"id_idade", 1.0}, {"id_especie", 1.0}}, .rows = 0},
        {.name = "RegistrationQ_SequencialAbatePerCompany", .sql = sequencialAbate, .binds = {{"DATA", kDayTime}, {"CODIGO_EMPRESA", 2.0}}, .rows = 1,
         .columns = {"SEQUENCIAL_ABATE", "CRACHA"}, .first = {{"SEQUENCIAL_ABATE", 23}, {"CRACHA", "1023/23"}}},
        {.name = "RegistrationQ_SequencialAbateAllCompanies", .sql = sequencialAbate, .binds = {{"DATA", kDayTime}, {"CODIGO_EMPRESA", 0.0}}, .rows = 1,
         .first = {{"SEQUENCIAL_ABATE", 231}, {"CRACHA", "1231/231"}}},
        {.name = "RegistrationQ_SequencialAbateDayInProgress", .sql = sequencialAbate,
         .binds = {{"DATA", kDayTime.addDays(1)}, {"CODIGO_EMPRESA", 1.0}}, .rows = 1, .first = {{"SEQUENCIAL_ABATE", 13}, {"CRACHA", "1013/13"}}},
        {.name = "RegistrationQ_SequencialAbateEmptyDay", .sql = sequencialAbate, .binds = {{"DATA", kDayTime.addDays(2)}, {"CODIGO_EMPRESA", 1.0}},
         .rows = 1, .first = {{"SEQUENCIAL_ABATE", 1}, {"CRACHA", "1/1"}}},
        {.name = "RegistrationQ_VerificaCronologia", .sql = str(lotdetail::registrationrules::Q_VerificaCronologia),
         .binds = {{"DIA", 44.0}, {"NUMERO_BRINCO", QStringLiteral("105521004531658")}, {"ID_LOTE_ABATE", 2.0}},
         .check = str("SELECT COUNT(*) N FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = 44 AND MOTIVO_DESCLASSIFICACAO = 'CRO'"),
         .checkFirst = {{"N", 1}}, .routine = "VORPA_PEC.PKG_REGISTRO_ABATE.VERIFICA_CRONOLOGIA"},
        {.name = "RegistrationDiaKeyByNumber", .sql = sqlRegistrationDiaKeyByNumber, .binds = {{"NUMERO_DIA", QStringLiteral("105521001443244")}}, .rows = 1,
         .first = {{"ID_DIA", 5}}},
        {.name = "RegistrationDiaKeyByUnknownNumber", .sql = sqlRegistrationDiaKeyByNumber, .binds = {{"NUMERO_DIA", QStringLiteral("Sem DIA")}}, .rows = 0},
        {.name = "RegistrationCarcassWeighingBandA", .sql = sqlRegistrationCarcassWeighingBandA, .binds = {{"ID_TIPIFICACAO_GADO", 3}, {"ID_CARCACA_PESAGEM", 5}}, .rows = 1,
         .check = str("SELECT ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_GADO_B FROM VORPA_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = 5"),
         .checkFirst = {{"ID_TIPIFICACAO_GADO", 3}, {"ID_TIPIFICACAO_GADO_B", 1}}},
        {.name = "RegistrationCarcassWeighingBandB",
         .sql = str(lotdetail::registrationrules::PesagemBandaB),
         .binds = {{"ID_TIPIFICACAO_GADO_B", 3}, {"ID_CARCACA_PESAGEM", 5}}, .rows = 1,
         .check = str("SELECT ID_TIPIFICACAO_GADO, ID_TIPIFICACAO_GADO_B FROM VORPA_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = 5"),
         .checkFirst = {{"ID_TIPIFICACAO_GADO", 1}, {"ID_TIPIFICACAO_GADO_B", 3}}},
        {.name = "RegistrationCarcassWeighingNone", .sql = sqlRegistrationCarcassWeighingBandA, .binds = {{"ID_TIPIFICACAO_GADO", 3}, {"ID_CARCACA_PESAGEM", 0}}, .rows = 0},
        {.name = "RegistrationClassificaPh", .sql = str(lotdetail::registrationrules::ClassificaPH), .binds = {{"id_registro_abate", 20.0}},
         .check = str("SELECT COUNT(*) N FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = 20 AND MOTIVO_DESCLASSIFICACAO = 'PH'"),
         .checkFirst = {{"N", 1}}, .routine = "VORPA_PEC.PKG_REGISTRO_ABATE.CLASSIFICA_PH"},

        // Sequence moves.
        {.name = "SequenceMoveQ_AdiantaSequencia", .sql = R"SQL(BEGIN
   VORPA_PEC.PKG_REGISTRO_ABATE.ADIANTA_SEQUENCIA(:ID_REGISTRO_ABATE, :DATA, :CODIGO_EMPRESA, :ID_LOTE_ABATE);
   COMMIT;
END;)SQL",
         .binds = {{"ID_REGISTRO_ABATE", 7.0}, {"DATA", kDayTime}, {"CODIGO_EMPRESA", 1.0}, {"ID_LOTE_ABATE", 1.0}},
         .check = str("SELECT SEQUENCIA_ABATE FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 7"), .checkFirst = {{"SEQUENCIA_ABATE", 5}},
         .routine = "VORPA_PEC.PKG_REGISTRO_ABATE.ADIANTA_SEQUENCIA"},
        {.name = "SequenceMoveQ_RetardaSequencia", .sql = R"SQL(BEGIN
   VORPA_PEC.PKG_REGISTRO_ABATE.RETARDA_SEQUENCIA(:ID_REGISTRO_ABATE, :DATA, :CODIGO_EMPRESA, :ID_LOTE_ABATE);
   COMMIT;
END;)SQL",
         .binds = {{"ID_REGISTRO_ABATE", 7.0}, {"DATA", kDayTime}, {"CODIGO_EMPRESA", 1.0}, {"ID_LOTE_ABATE", 1.0}},
         .check = str("SELECT SEQUENCIA_ABATE FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 7"), .checkFirst = {{"SEQUENCIA_ABATE", 7}},
         .routine = "VORPA_PEC.PKG_REGISTRO_ABATE.RETARDA_SEQUENCIA"},

        // Lot item detail.
        {.name = "ItemDetailQ_Dia", .sql = str(lotdetail::detailitem::Q_Dia), .binds = {{"LOTE", 1.0}, {"OC", 1.0}, {"EMPRESA", 1.0}, {"DATA", kDayTime}}, .rows = 4,
         .columns = {"NUMERO_DIA", "ID_DIA"}, .first = {{"NUMERO_DIA", "105521001997570"}, {"ID_DIA", 12}}},
        {.name = "ItemDetailQ_DiaAllUsed", .sql = str(lotdetail::detailitem::Q_Dia), .binds = {{"LOTE", 2.0}, {"OC", 2.0}, {"EMPRESA", 1.0}, {"DATA", kDayTime}}, .rows = 3,
         .first = {{"NUMERO_DIA", "SB"}, {"ID_DIA", 0}}},
        {.name = "ItemDetailQ_Tipificacao", .sql = str(lotdetail::detailitem::Q_Tipificacao), .rows = 3,
         .columns = {"ID_TIPIFICACAO_GADO", "DESCRICAO", "DESCONTO", "SIGLA"}, .first = {{"ID_TIPIFICACAO_GADO", 1}, {"DESCRICAO", "LIBERADO"}}},
        {.name = "ItemDetailQ_Idade", .sql = str(lotdetail::detailitem::Q_Idade), .rows = 6,
         .columns = {"ID_IDADE", "CODIGO_IDADE", "DESCRICAO", "MESES_INICIO", "MESES_FIM"}},

        // Anomaly history.
        {.name = "AnomalyQ_HistoricoAnomalia", .sql = historicoAnomalia, .binds = {{"id_registro_abate", 30.0}}, .rows = 2,
         .columns = {"ID_HISTORICO_ANOMALIA", "ID_REGISTRO_ABATE", "MOTIVO_DESCLASSIFICACAO", "RESULTADO_CLASSIFICACAO", "PROCEDENCIA",
                     "PONTO_CONTROLE", "DESCRICAO_PONTO_CONTROLE", "BANDA", "MANUAL"},
         .first = {{"BANDA", "A"}, {"PROCEDENCIA", "MERCADO INTERNO"}, {"DESCRICAO_PONTO_CONTROLE", "DIF"}}},
        {.name = "AnomalyQ_HistoricoAnomaliaAtCalha", .sql = historicoAnomalia, .binds = {{"id_registro_abate", 5.0}}, .rows = 1,
         .first = {{"MOTIVO_DESCLASSIFICACAO", "B#D.I.A."}, {"PROCEDENCIA", "MERCADO INTERNO"}, {"DESCRICAO_PONTO_CONTROLE", "CALHA SANGRIA"}}},
        {.name = "AnomalyQ_HistoricoAnomaliaWithoutControlPoints", .sql = historicoAnomalia, .binds = {{"id_registro_abate", 234.0}}, .rows = 1,
         .first = {{"MOTIVO_DESCLASSIFICACAO", "B#D.I.A."}, {"PROCEDENCIA", "UNIÃO EUROPEIA"}}},
        {.name = "AnomalyQ_HistoricoAnomaliaNone", .sql = historicoAnomalia, .binds = {{"id_registro_abate", 1.0}}, .rows = 0},
        {.name = "AnomalyQ_PontoControle", .sql = str(lotdetail::Q_PontoControle), .rows = 7, .columns = {"PONTO_CONTROLE", "DESCRICAO", "ORDEM"},
         .first = {{"PONTO_CONTROLE", "CUR"}, {"DESCRICAO", "CURRAL"}}},
        {.name = "AnomalyMotiveSearchAtCurral", .sql = str("SELECT * FROM (") + withoutCaptions(motiveCur) + u')', .rows = 3},
        {.name = "AnomalyMotiveExists", .sql = motiveExists(), .binds = {{"MOTIVO", QStringLiteral("TUB")}}, .rows = 1},
        {.name = "AnomalyMotiveExistsWithoutActiveFlag", .sql = motiveExists(), .binds = {{"MOTIVO", QStringLiteral("OUTROS")}}, .rows = 1},
        {.name = "AnomalyMotiveExistsNotVisibleAtDif", .sql = motiveExists("   AND NVL(M.VISIB_DIF, 0) = 1"), .binds = {{"MOTIVO", QStringLiteral("CAQ")}},
         .rows = 0},
        {.name = "AnomalyMotiveExistsInactive", .sql = motiveExists(), .binds = {{"MOTIVO", QStringLiteral("FRAT")}}, .rows = 0},
        {.name = "AnomalyCondemnationMotiveCheck", .sql = sqlAnomalyCondemnationMotiveCheck, .binds = {{"motivo_desclassificacao", QStringLiteral("CIS")}}, .rows = 1,
         .first = {{"ID_TIPIFICACAO_GADO", 3}}},
        {.name = "AnomalyCondemnationMotiveCheckOtherMotive", .sql = sqlAnomalyCondemnationMotiveCheck, .binds = {{"motivo_desclassificacao", QStringLiteral("HEM")}},
         .rows = 0},
        {.name = "AnomalyQ_InseriAnomaliaDIA", .sql = inseriAnomaliaDia,
         .binds = {{"ID_DIA", 12.0}, {"MOTIVO", QStringLiteral("S#D.I.A.")}, {"RESULTADO_CLASSIFICACAO", QStringLiteral("NE")}},
         .check = str("SELECT D.DESCLASSIFICADO, D.MOTIVO_DESCLASSIFICACAO, H.RESULTADO_CLASSIFICACAO, H.ID_HISTORICO_ANOMALIA_DIA "
                      "FROM VORPA_PEC.DIA D, VORPA_PEC.HISTORICO_ANOMALIA_DIA H WHERE H.ID_DIA = D.ID_DIA AND D.ID_DIA = 12"),
         .checkFirst = {{"DESCLASSIFICADO", 1}, {"MOTIVO_DESCLASSIFICACAO", "S#D.I.A."}, {"RESULTADO_CLASSIFICACAO", "NE"}, {"ID_HISTORICO_ANOMALIA_DIA", 6}}},
        {.name = "AnomalyQ_InseriAnomaliaDIAOncePerMotive", .sql = inseriAnomaliaDia,
         .binds = {{"ID_DIA", 5.0}, {"MOTIVO", QStringLiteral("B#D.I.A.")}, {"RESULTADO_CLASSIFICACAO", QStringLiteral("NE")}},
         .check = str("SELECT COUNT(*) N FROM VORPA_PEC.HISTORICO_ANOMALIA_DIA WHERE ID_DIA = 5"), .checkFirst = {{"N", 1}}},

        // Classification and destination.
        {.name = "ClassificationBuscaResultadoMotivo", .sql = sqlClassificationBuscaResultadoMotivo,
         .binds = {{"id_lote_abate", 1.0}, {"motivo", QStringLiteral("CIS")}, {"id_registro_abate", 30.0}, {"ponto_controle", QStringLiteral("DIF")},
                   {"banda", QStringLiteral("A")}},
         .rows = 1, .columns = {"RESULTADO_CLASSIFICACAO", "DESCRICAO", "DESCLASSIFICA", "DESCRICAO_PROC_REBAIXADA"},
         .first = {{"RESULTADO_CLASSIFICACAO", "NE"}, {"DESCRICAO", "UNIÃO EUROPEIA"}, {"DESCLASSIFICA", 1}},
         .routine = "VORPA_PEC.PKG_HISTORICO_ANOMALIA.RETORNA_PROXIMA_PROCEDENCIA"},
        {.name = "ClassificationBuscaResultadoMotivoWithoutRule", .sql = sqlClassificationBuscaResultadoMotivo,
         .binds = {{"id_lote_abate", 1.0}, {"motivo", QStringLiteral("OUTROS")}, {"id_registro_abate", 30.0}, {"ponto_controle", QStringLiteral("FIN")},
                   {"banda", QStringLiteral("A")}},
         .rows = 0, .routine = "VORPA_PEC.PKG_HISTORICO_ANOMALIA.RETORNA_PROXIMA_PROCEDENCIA"},
        {.name = "ClassificationExisteAnomaliaSameBand", .sql = existeAnomalia,
         .binds = {{"id_registro_abate", 30.0}, {"motivo", QStringLiteral("CIS")}, {"banda", QStringLiteral("A")}}, .rows = 1, .columns = {"EXISTE"}},
        {.name = "ClassificationExisteAnomaliaOtherBandAtDif", .sql = existeAnomalia,
         .binds = {{"id_registro_abate", 25.0}, {"motivo", QStringLiteral("HEM")}, {"banda", QStringLiteral("A")}}, .rows = 0},
        {.name = "ClassificationExisteAnomaliaAnyBandAtCalha", .sql = existeAnomalia,
         .binds = {{"id_registro_abate", 5.0}, {"motivo", QStringLiteral("B#D.I.A.")}, {"banda", QStringLiteral("B")}}, .rows = 1},
        {.name = "ClassificationMarcaAnomaliaManual", .sql = str(lotdetail::classification::MarcaAnomaliaManual),
         .binds = {{"id_registro_abate", 30.0}, {"motivo_desclassificacao", QStringLiteral("CIS")}, {"banda", QStringLiteral("B")}},
         .check = str("SELECT SUM(MANUAL) N FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = 30"), .checkFirst = {{"N", 1}}},
        {.name = "ClassificationMarcaAnomaliaManualAllBands", .sql = str(lotdetail::classification::MarcaAnomaliaManualTodasBandas),
         .binds = {{"id_registro_abate", 30.0}, {"motivo_desclassificacao", QStringLiteral("CIS")}},
         .check = str("SELECT SUM(MANUAL) N FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = 30"), .checkFirst = {{"N", 2}}},
        {.name = "ClassificationExcluiHistoricoAnomaliaOneBand", .sql = str(lotdetail::classification::ExcluiHistoricoAnomalia),
         .binds = {{"id_registro_abate", 30.0}, {"motivo_desclassificacao", QStringLiteral("CIS")}, {"banda", QStringLiteral("A")}},
         .check = str("SELECT COUNT(*) N, MAX(BANDA) BANDA FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = 30"),
         .checkFirst = {{"N", 1}, {"BANDA", "B"}}},
        {.name = "ClassificationExcluiHistoricoAnomaliaAllBands", .sql = str(lotdetail::classification::ExcluiHistoricoAnomaliaTodasBandas),
         .binds = {{"id_registro_abate", 30.0}, {"motivo_desclassificacao", QStringLiteral("CIS")}},
         .check = str("SELECT COUNT(*) N FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = 30"), .checkFirst = {{"N", 0}}},
        {.name = "ClassificationAtualizaMotivoRegistroAbate", .sql = str(lotdetail::classification::AtualizaMotivoRegistroAbate),
         .binds = {{"motivo_desclassificacao", QStringLiteral("CIS")}, {"id_registro_abate", 1.0}},
         .check = str("SELECT MOTIVO_DESCLASSIFICACAO FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1"),
         .checkFirst = {{"MOTIVO_DESCLASSIFICACAO", "CIS"}}},
        {.name = "ClassificationAtualizaMotivoRegistroAbateEmpty", .sql = str(lotdetail::classification::AtualizaMotivoRegistroAbate),
         .binds = {{"motivo_desclassificacao", QString()}, {"id_registro_abate", 5.0}},
         .check = str("SELECT MOTIVO_DESCLASSIFICACAO FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 5"),
         .checkFirst = {{"MOTIVO_DESCLASSIFICACAO", QVariant()}}},

        // Quality occurrences.
        {.name = "QualityQ_OcorrenciaQualidade", .sql = str(lotdetail::Q_OcorrenciaQualidade), .binds = {{"ID_REGISTRO_ABATE", 12.0}}, .rows = 1,
         .columns = {"ID_REGISTRO_ABATE_OCORRENCIA", "ID_REGISTRO_ABATE", "ID_OCORRENCIA_QUALIDADE", "BANDA", "CODIGO"},
         .first = {{"ID_REGISTRO_ABATE_OCORRENCIA", 1}, {"BANDA", "AB"}, {"CODIGO", "CONTUS"}}},
        {.name = "QualityQ_Ocorrencia", .sql = str(lotdetail::Q_Ocorrencia), .rows = 6, .columns = {"ID_OCORRENCIA_QUALIDADE", "CODIGO"}},

        // D.I.A. and ear-tag verification.
        // The D.I.A.'s receipt reached the lot through two corrals, so the join gives it twice.
        {.name = "VerificationQ_VerificaDia", .sql = verificaDia, .binds = {{"LOTE", 1.0}, {"DIA", QStringLiteral("105521001443244")}}, .rows = 2,
         .columns = {"ID_DIA", "SEXO", "ID_IDADE", "IDADE_MESES", "ID_RACA", "DESCRICAO_RACA", "IDADE"},
         .first = {{"ID_DIA", 5}, {"SEXO", "M"}, {"ID_IDADE", 2}, {"IDADE_MESES", 23}, {"ID_RACA", 1}, {"DESCRICAO_RACA", "NELORE"}, {"IDADE", 2}}},
        {.name = "VerificationQ_VerificaDiaByShortNumber", .sql = verificaDia, .binds = {{"LOTE", 1.0}, {"DIA", QStringLiteral("443244")}}, .rows = 2,
         .first = {{"ID_DIA", 5}}},
        {.name = "VerificationQ_VerificaDiaFromBirthDate", .sql = verificaDia, .binds = {{"LOTE", 1.0}, {"DIA", QStringLiteral("105521001601620")}},
         .rows = 2, .first = {{"ID_DIA", 7}, {"IDADE_MESES", monthsSince(QDate(2021, 9, 16))}, {"IDADE", ageClass(monthsSince(QDate(2021, 9, 16)))}}},
        {.name = "VerificationQ_VerificaDiaOtherLot", .sql = verificaDia, .binds = {{"LOTE", 2.0}, {"DIA", QStringLiteral("105521001443244")}}, .rows = 0},
        {.name = "VerificationQ_RegistroAbateByEarTag", .sql = registroAbate,
         .binds = {{"TIPO", QStringLiteral("BRINCO")}, {"DATA_ABATE", kDayTime}, {"NUMERO_BRINCO", QStringLiteral("105521001126482")},
                   {"ID_REGISTRO_ABATE", 2.0}, {"ID_DIA", QVariant()}},
         .rows = 1, .columns = {"ID_REGISTRO_ABATE", "QUANTIDADE"}, .first = {{"ID_REGISTRO_ABATE", 1}, {"QUANTIDADE", 1}}},
        {.name = "VerificationQ_RegistroAbateOwnEarTag", .sql = registroAbate,
         .binds = {{"TIPO", QStringLiteral("BRINCO")}, {"DATA_ABATE", kDayTime}, {"NUMERO_BRINCO", QStringLiteral("105521001126482")},
                   {"ID_REGISTRO_ABATE", 1.0}, {"ID_DIA", QVariant()}},
         .rows = 0},
        {.name = "VerificationQ_RegistroAbateTraceabilityCode", .sql = registroAbate,
         .binds = {{"TIPO", QStringLiteral("BRINCO")}, {"DATA_ABATE", kDayTime}, {"NUMERO_BRINCO", QStringLiteral("SB-UE")}, {"ID_REGISTRO_ABATE", 0.0},
                   {"ID_DIA", QVariant()}},
         .rows = 0},
        {.name = "VerificationQ_RegistroAbatePlainCode", .sql = registroAbate,
         .binds = {{"TIPO", QStringLiteral("BRINCO")}, {"DATA_ABATE", kDayTime}, {"NUMERO_BRINCO", QStringLiteral("NR")}, {"ID_REGISTRO_ABATE", 0.0},
                   {"ID_DIA", QVariant()}},
         .rows = 38, .first = {{"QUANTIDADE", 38}}},
        {.name = "VerificationQ_RegistroAbateByDia", .sql = registroAbate,
         .binds = {{"TIPO", QStringLiteral("DIA")}, {"DATA_ABATE", kDayTime}, {"NUMERO_BRINCO", QVariant()}, {"ID_REGISTRO_ABATE", 2.0}, {"ID_DIA", 1.0}},
         .rows = 1, .first = {{"ID_REGISTRO_ABATE", 1}, {"QUANTIDADE", 1}}},
        {.name = "VerificationQ_RegistroAbateByDiaOtherDay", .sql = registroAbate,
         .binds = {{"TIPO", QStringLiteral("DIA")}, {"DATA_ABATE", kDayTime.addDays(1)}, {"NUMERO_BRINCO", QVariant()}, {"ID_REGISTRO_ABATE", 2.0},
                   {"ID_DIA", 1.0}},
         .rows = 0},
        {.name = "VerificationQ_PsqIdadeByMonths", .sql = sqlVerificationQPsqIdadeByMonths,
         .binds = {{"MES", 1}, {"IDADE_MESES", 23.0}, {"CODIGO_IDADE", QVariant()}}, .rows = 1, .first = {{"ID_IDADE", 2}}},
        {.name = "VerificationQ_PsqIdadeByCode", .sql = sqlVerificationQPsqIdadeByMonths, .binds = {{"MES", 0}, {"IDADE_MESES", QVariant()}, {"CODIGO_IDADE", 3.0}},
         .rows = 1, .first = {{"ID_IDADE", 3}}},
        {.name = "VerificationQ_Gta", .sql = sqlVerificationQGta, .binds = {{"ID_LOTE_ABATE", 1.0}}, .rows = 1,
         .first = {{"FAIXA1_M", 0}, {"FAIXA3_M", 22}, {"FAIXA3_F", 5}, {"FAIXA4_M", 6}, {"FAIXA4_F", 3}, {"QTD_MACHO", 28}, {"QTD_FEMEA", 8}}},
        {.name = "VerificationQ_GtaEmptyLot", .sql = sqlVerificationQGta, .binds = {{"ID_LOTE_ABATE", 999.0}}, .rows = 1,
         .first = {{"FAIXA1_M", QVariant()}, {"QTD_MACHO", QVariant()}, {"QTD_FEMEA", QVariant()}}},
        {.name = "VerificationQ_FaixaAnimaisAbatidos", .sql = sqlVerificationQFaixaAnimaisAbatidos, .binds = {{"ID_LOTE_ABATE", 1.0}}, .rows = 1,
         .columns = {"QTD_MACHO", "QTD_FEMEA"}, .first = {{"QTD_MACHO", 28}, {"QTD_FEMEA", 8}}},
        {.name = "VerificationQ_FaixaAnimaisAbatidosEmptyLot", .sql = sqlVerificationQFaixaAnimaisAbatidos, .binds = {{"ID_LOTE_ABATE", 12.0}}, .rows = 1,
         .first = {{"QTD_MACHO", QVariant()}, {"QTD_FEMEA", QVariant()}}},
        {.name = "VerificationQ_VerificaDesclassificacao", .sql = sqlVerificationQVerificaDesclassificacao, .binds = {{"id_registro_abate", 30.0}}, .rows = 2,
         .columns = {"MOTIVO_DESCLASSIFICACAO", "COLUNA"}, .first = {{"MOTIVO_DESCLASSIFICACAO", "CIS"}, {"COLUNA", 1}}},
        {.name = "VerificationQ_VerificaDesclassificacaoDiaMotive", .sql = sqlVerificationQVerificaDesclassificacao, .binds = {{"id_registro_abate", 5.0}}, .rows = 2,
         .first = {{"MOTIVO_DESCLASSIFICACAO", "B#D.I.A."}, {"COLUNA", 2}}},
        {.name = "VerificationQ_VerificaDesclassificacaoNoHistory", .sql = sqlVerificationQVerificaDesclassificacao, .binds = {{"id_registro_abate", 1.0}}, .rows = 0},

        // Anomaly removal.
        {.name = "AnomalyRemovalQ_ClassificaPH", .sql = str(lotdetail::anomalyrules::Q_ClassificaPH), .binds = {{"p_id_registro_abate", 20.0}, {"banda", 1}},
         .check = str("SELECT COUNT(*) N FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = 20 AND MOTIVO_DESCLASSIFICACAO = 'PH'"),
         .checkFirst = {{"N", 1}}, .routine = "VORPA_PEC.PKG_REGISTRO_ABATE.CLASSIFICA_PH"},
        {.name = "AnomalyRemovalTypificationRule", .sql = R"SQL( SELECT T.id_Tipificacao_Gado
   FROM vorpa_pec.tipificacao_gado T
  WHERE T.motivo_desclassificacao = :motivo_desclassificacao)SQL", .binds = {{"motivo_desclassificacao", QStringLiteral("CIS")}}, .rows = 1,
         .first = {{"ID_TIPIFICACAO_GADO", 3}}},
        {.name = "AnomalyRemovalGtaRule", .sql = sqlAnomalyRemovalGtaRule, .binds = {{"sigla", QStringLiteral("GTA")}, {"id_lote_abate", 8.0}}, .rows = 24,
         .columns = {"EXISTE"}, .first = {{"EXISTE", 1}}},
        {.name = "AnomalyRemovalGtaRuleOtherLot", .sql = sqlAnomalyRemovalGtaRule, .binds = {{"sigla", QStringLiteral("GTA")}, {"id_lote_abate", 1.0}}, .rows = 0},
        {.name = "AnomalyRemovalDiaLevelRow", .sql = str(lotdetail::anomalyrules::ExcluiDiaDoMotivo), .binds = {{"id_dia", 5.0}, {"sigla", QStringLiteral("B#D.I.A.")}}, .rows = 1},
        {.name = "AnomalyRemovalQ_ExcluiAnomaliaDIA", .sql = sqlAnomalyRemovalQExcluiAnomaliaDIA,
         .binds = {{"ID_DIA", 5.0}, {"MOTIVO_DESCLASSIFICACAO", QStringLiteral("B#D.I.A.")}},
         .check = str("SELECT DESCLASSIFICADO, MOTIVO_DESCLASSIFICACAO FROM VORPA_PEC.DIA WHERE ID_DIA = 5"),
         .checkFirst = {{"DESCLASSIFICADO", 0}, {"MOTIVO_DESCLASSIFICACAO", QVariant()}}},
        {.name = "AnomalyRemovalQ_ExcluiAnomaliaDIAOneLeft", .sql = sqlAnomalyRemovalQExcluiAnomaliaDIA,
         .binds = {{"ID_DIA", 5.0}, {"MOTIVO_DESCLASSIFICACAO", QStringLiteral("B#D.I.A.")}},
         .before = {{inseriAnomaliaDia, {{"ID_DIA", 5.0}, {"MOTIVO", QStringLiteral("S#D.I.A.")}, {"RESULTADO_CLASSIFICACAO", QStringLiteral("NE")}}}},
         .check = str("SELECT DESCLASSIFICADO, MOTIVO_DESCLASSIFICACAO FROM VORPA_PEC.DIA WHERE ID_DIA = 5"),
         .checkFirst = {{"DESCLASSIFICADO", 1}, {"MOTIVO_DESCLASSIFICACAO", "S#D.I.A."}}},

        // Label layout engine.
        {.name = "LabelPrinterResolution", .sql = sqlLabelPrinterResolution, .binds = {{"estacao", QStringLiteral("BALANCA02")}}, .rows = 1,
         .columns = {"RESOLUCAO_IMPRESSORA_ZEBRA"}, .first = {{"RESOLUCAO_IMPRESSORA_ZEBRA", "2"}}},
        {.name = "LabelPrinterResolutionEmptyCode", .sql = sqlLabelPrinterResolution, .binds = {{"estacao", QStringLiteral("BALANCA03")}}, .rows = 1,
         .first = {{"RESOLUCAO_IMPRESSORA_ZEBRA", QVariant()}}},
        {.name = "LabelPrinterResolutionUnknownStation", .sql = sqlLabelPrinterResolution, .binds = {{"estacao", QStringLiteral("OUTRA")}}, .rows = 0},
        {.name = "LabelLayoutRead", .sql = sqlLabelLayoutRead, .binds = {{"ID_LAYOUT_EXP", 1.0}}, .rows = 1,
         .columns = {"SQL", "LAYOUT_ETIQUETA", "LAYOUT_ETIQUETA_300DPI", "LAYOUT_ETIQUETA_600DPI"}},
        {.name = "LabelLayoutReadFieldListLayout", .sql = sqlLabelLayoutRead, .binds = {{"ID_LAYOUT_EXP", 2.0}}, .rows = 0},
        {.name = "LabelTemplateDataStatement", .binds = kZplBinds, .rows = 6,
         .first = {{"CRACHA", "1001/1"}, {"BANDA", "A"}, {"ORIGEM", 1}, {"PECA", "TRASEIRO"}, {"PESO", "159,0"}, {"DATA_ABATE", "05/03/2024"},
                   {"DESTINO", "UNIÃO EUROPEIA"}, {"RAZAO_SOCIAL", "FRIGORÍFICO VALE DO CORRENTE LTDA"}, {"DESCRICAO_SEXO", "4D004100430048004F00"},
                   {"CODIGO_BARRAS", "2403050000111"}},
         .build = [](Session &s) { return layoutStatement(s, 1); }},
        {.name = "LabelSetarDataUtilizacaoLayout", .sql = str(labelengine::Q_DataUtilizacao), .binds = {{"id_layout_exp", 1.0}},
         .check = str("SELECT COUNT(*) N FROM VORPA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 1 AND DATA_UTILIZACAO > DATE '2024-03-05'"),
         .checkFirst = {{"N", 1}}, .routine = "VORPA_VEN.PKG_LAYOUT_EXP.SETAR_DATA_UTILIZACAO"},
        {.name = "LabelAtualizaImpressaoFirstPrint", .sql = str(labelengine::Q_MarcaImpressao),
         .binds = {{"CRACHA", QStringLiteral("1009/9")}, {"DATA_ABATE", kDayTime.addDays(1)}, {"CODIGO_EMPRESA", 1.0}}, .rows = 1,
         .check = str("SELECT IMPRIMIU, PROCEDENCIA_IMPRESSAO, PROCEDENCIA_IMPRESSAO_B FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 261"),
         .checkFirst = {{"IMPRIMIU", 1}, {"PROCEDENCIA_IMPRESSAO", 1}, {"PROCEDENCIA_IMPRESSAO_B", 1}}},
        {.name = "LabelAtualizaImpressaoReprint", .sql = atualizaImpressao,
         .binds = {{"CRACHA", QStringLiteral("1001/1")}, {"DATA_ABATE", kDayTime}, {"CODIGO_EMPRESA", 1.0}},
         .check = str("SELECT SEGUNDA_VIA, USUARIO_SEGUNDA_VIA, DATA_IMP_SEGUNDA_VIA, PROCEDENCIA_IMP_SEGUNDA_VIA_B FROM VORPA_PEC.REGISTRO_ABATE "
                      "WHERE ID_REGISTRO_ABATE = 1"),
         .checkFirst = {{"SEGUNDA_VIA", 1}, {"USUARIO_SEGUNDA_VIA", "OPERADOR"}, {"DATA_IMP_SEGUNDA_VIA", anyDate()}, {"PROCEDENCIA_IMP_SEGUNDA_VIA_B", 1}}},
        {.name = "LabelAtualizaImpressaoReprintNeverPrinted", .sql = atualizaImpressao,
         .binds = {{"CRACHA", QStringLiteral("1010/10")}, {"DATA_ABATE", kDayTime.addDays(1)}, {"CODIGO_EMPRESA", 1.0}},
         .check = str("SELECT IMPRIMIU, SEGUNDA_VIA FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 262"),
         .checkFirst = {{"IMPRIMIU", 1}, {"SEGUNDA_VIA", QVariant()}}},

        // Label printing from the lot detail.
        {.name = "LabelPrintingQ_SQL", .binds = kLinesBinds, .rows = 2,
         .columns = {"CRACHA", "SEQUENCIA_ABATE", "NUMERO_BRINCO", "DATA_ABATE", "BANDA", "PESO", "DESTINO"},
         .first = {{"BANDA", "A"}, {"PESO", 147.3}, {"DESTINO", "UNIÃO EUROPEIA"}, {"DATA_ABATE", kDayTime}},
         .build = [](Session &s) { return layoutStatement(s, 2); }},
        {.name = "LabelPrintingQ_SQLPieceAndBandWrap", .binds = kZplBinds, .rows = 1, .first = {{"BANDA", "B"}, {"ORIGEM", 3}, {"PECA", "DIANTEIRO"}},
         .before = {limpa(1), limpa(2), insereNumero(1, 3), insereTexto(2, "B"), insereTexto(2, "2")},
         .build = [](Session &s) { return pieceBandWrap(s, layoutStatement(s, 1), kZplBinds); }},
        {.name = "LabelPrintingComposedFieldList", .binds = kLinesBinds, .rows = 1,
         .columns = {"X1", "X2", "X2", "X2", "X2", "X3", "X3", "X3", "X3", "X4", "X4", "X5", "X5", "X5", "X6"},
         .firstLine = str("FRIGORIFICO VALE DO CORRENTE  |CRACHA: |1001/1    | SEQ: |000001|ABATE: |05/03/2024| BANDA: |A |BRINCO: |105171016964489|"
                          "PESO: |147,30   | KG|UNIÃO EUROPEIA                "),
         .before = {limpa(1), limpa(2), insereNumero(1, 1), insereTexto(2, "A"), insereTexto(2, "1")},
         .build = [](Session &s) { return composeLayout(s, 2, pieceBandWrap(s, layoutStatement(s, 2), kLinesBinds), kLinesBinds); }},
        {.name = "LabelPrintingComposedWithoutFields", .binds = kZplBinds, .rows = 6, .columns = {"LINHA"}, .first = {{"LINHA", QVariant()}},
         .build = [](Session &s) { return composeLayout(s, 1, layoutStatement(s, 1), kZplBinds); }},

        // GRF upload.
        {.name = "GrfDialogQ_Grf", .sql = R"SQL(SELECT 0 SELECIONADO,
P.*
FROM VORPA_PCP.PACOTE_GRF P
ORDER BY P.ID_PACOTE_GRF)SQL", .rows = 3, .columns = {"SELECIONADO", "ID_PACOTE_GRF", "DESCRICAO", "DATA_CADASTRO"},
         .first = {{"SELECIONADO", 0}, {"ID_PACOTE_GRF", 1}, {"DESCRICAO", "LOGOTIPOS"}}},
        {.name = "GrfDialogQ_ExpGRF", .sql = sqlGrfDialogQExpGRF, .rows = 2, .columns = {"ID_PACOTE_GRF"}, .first = {{"ID_PACOTE_GRF", 1}},
         .before = {limpa(99), insereNumero(99, 1)}},
        {.name = "GrfDialogQ_ExpGRFWithoutParameters", .sql = sqlGrfDialogQExpGRF, .rows = 0, .before = {limpa(99), insereNumero(99, 0)}},
        {.name = "GrfDialogQ_Layout", .sql = R"SQL(SELECT LE.ID_LAYOUT_EXP
,LE.DESCRICAO
FROM VORPA_VEN.LAYOUT_EXP LE
WHERE LE.ID_LAYOUT_EXP IN (SELECT NUMERO FROM VORPA.CLAUSULA_IN WHERE CHAVE = 99)
ORDER BY LE.ID_LAYOUT_EXP ASC)SQL", .rows = 1, .columns = {"ID_LAYOUT_EXP", "DESCRICAO"},
         .first = {{"ID_LAYOUT_EXP", 1}, {"DESCRICAO", "ETIQUETA CARCAÇA ZPL"}}, .before = {limpa(99), insereNumero(99, 1)}},
        {.name = "GrfDialogQ_GrfItem", .sql = R"SQL(SELECT 1 SELECIONADO, G.ID_ARQUIVOS_GRF, g.nome_arquivo, lpad(' ', 254) status
,P.DESCRICAO DESCRICAO_PACOTE
FROM VORPA_PCP.ARQUIVOS_GRF G
,VORPA_PCP.PACOTE_GRF   P
WHERE P.ID_PACOTE_GRF = G.ID_PACOTE_GRF
AND G.ID_PACOTE_GRF  IN (SELECT NUMERO
FROM VORPA.CLAUSULA_IN
WHERE CHAVE = 1)
ORDER BY P.ID_PACOTE_GRF)SQL", .rows = 2,
         .columns = {"SELECIONADO", "ID_ARQUIVOS_GRF", "NOME_ARQUIVO", "STATUS", "DESCRICAO_PACOTE"},
         .first = {{"SELECIONADO", 1}, {"STATUS", QString(254, u' ')}, {"DESCRICAO_PACOTE", "SELOS DE INSPEÇÃO"}},
         .before = {limpa(1), insereNumero(1, 2)}},
        {.name = "LotDetailQ_Grf", .sql = str(lotdetail::Q_Grf), .binds = {{"ID_LAYOUT_EXP", 1.0}}, .rows = 2, .first = {{"ID_PACOTE_GRF", 1}}},
        {.name = "GrfSendQ_ArqGRF", .sql = R"SQL(SELECT ARQUIVO
FROM VORPA_PCP.ARQUIVOS_GRF
WHERE ID_ARQUIVOS_GRF = :ID_ARQUIVOS_GRF)SQL", .binds = {{"ID_ARQUIVOS_GRF", 3.0}}, .rows = 1, .columns = {"ARQUIVO"}},
        {.name = "GrfSendLogBlock", .sql = grfLogBlock(),
         .binds = {{"id_arquivos_grf", 1.0}, {"descricao_pacote", QStringLiteral("LOGOTIPOS")}, {"nome_arquivo", QStringLiteral("LOGO.GRF")},
                   {"estacao_trabalho", QStringLiteral("ESTACAO01")}, {"porta_impressao", QStringLiteral("LPT1")}},
         .check = str("SELECT ID_ARQUIVOS_GRF_IMPRESSAO, USUARIO_IMPRESSAO, DATA_IMPRESSAO, PORTA_IMPRESSAO FROM VORPA_PCP.ARQUIVOS_GRF_IMPRESSAO"),
         .checkFirst = {{"ID_ARQUIVOS_GRF_IMPRESSAO", 1}, {"USUARIO_IMPRESSAO", "OPERADOR"}, {"DATA_IMPRESSAO", anyDate()}, {"PORTA_IMPRESSAO", "LPT1"}}},

        // Field-list layouts.
        {.name = "FieldListQ_Campos", .sql = str(kCampos), .binds = {{"ID_LAYOUT_EXP", 2.0}}, .rows = 15,
         .columns = {"ORDEM_REGISTRO", "ID_LAYOUT_EXP_CAMPO", "ID_LAYOUT_EXP_REGISTRO", "ORDEM", "TIPO", "FORMATO", "TAMANHO", "CONTEUDO", "NOME"},
         .first = {{"ORDEM_REGISTRO", 1}, {"TIPO", "C"}, {"CONTEUDO", "FRIGORIFICO VALE DO CORRENTE"}, {"TAMANHO", 30}}},
        {.name = "FieldListQ_CamposTemplateLayout", .sql = str(kCampos), .binds = {{"ID_LAYOUT_EXP", 1.0}}, .rows = 0},

        // What the data layer writes back.
        {.name = "RegistrationApplyUpdate",
         .sql = str("UPDATE VORPA_PEC.REGISTRO_ABATE SET NUMERO_BRINCO = :NUMERO_BRINCO, ID_DIA = :ID_DIA WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE"),
         .binds = {{"NUMERO_BRINCO", QStringLiteral("105521001997570")}, {"ID_DIA", 12.0}, {"ID_REGISTRO_ABATE", 12.0}}, .rows = 1},
        {.name = "RegistrationApplyDelete", .sql = str("DELETE FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE"),
         .binds = {{"ID_REGISTRO_ABATE", 264.0}}, .rows = 1},
        {.name = "AnomalyApplyInsert",
         .sql = str("INSERT INTO VORPA_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, MOTIVO_DESCLASSIFICACAO, "
                    "RESULTADO_CLASSIFICACAO, PONTO_CONTROLE, BANDA, MANUAL) VALUES (:ID_HISTORICO_ANOMALIA, :ID_REGISTRO_ABATE, "
                    ":MOTIVO_DESCLASSIFICACAO, :RESULTADO_CLASSIFICACAO, :PONTO_CONTROLE, :BANDA, :MANUAL)"),
         .binds = {{"ID_HISTORICO_ANOMALIA", 42.0}, {"ID_REGISTRO_ABATE", 1.0}, {"MOTIVO_DESCLASSIFICACAO", QStringLiteral("LESAO")},
                   {"RESULTADO_CLASSIFICACAO", QStringLiteral("EX")}, {"PONTO_CONTROLE", QStringLiteral("CUR")}, {"BANDA", QStringLiteral("AB")}, {"MANUAL", 1}},
         .rows = 1},
        {.name = "AnomalyApplyDelete", .sql = str("DELETE FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_HISTORICO_ANOMALIA = :ID_HISTORICO_ANOMALIA"),
         .binds = {{"ID_HISTORICO_ANOMALIA", 3.0}}, .rows = 1},
        // The occurrence grid writes through a table model: quoted names, its "?" numbered by the driver.
        {.name = "QualityApplyInsert",
         .sql = str("INSERT INTO \"VORPA_PEC\".\"REGISTRO_ABATE_OCORRENCIA\" (\"ID_REGISTRO_ABATE_OCORRENCIA\", \"ID_REGISTRO_ABATE\", "
                    "\"ID_OCORRENCIA_QUALIDADE\", \"BANDA\") VALUES (:1, :2, :3, :4)"),
         .binds = {{"1", 25.0}, {"2", 1.0}, {"3", 2.0}, {"4", QStringLiteral("B")}}, .rows = 1,
         .check = str("SELECT CODIGO FROM VORPA_PEC.REGISTRO_ABATE_OCORRENCIA RAO, VORPA_PEC.OCORRENCIA_QUALIDADE OQ "
                      "WHERE OQ.ID_OCORRENCIA_QUALIDADE = RAO.ID_OCORRENCIA_QUALIDADE AND RAO.ID_REGISTRO_ABATE_OCORRENCIA = 25"),
         .checkFirst = {{"CODIGO", "CONTUS"}}},
        {.name = "QualityApplyUpdate",
         .sql = str("UPDATE \"VORPA_PEC\".\"REGISTRO_ABATE_OCORRENCIA\" SET \"BANDA\"=:1 WHERE \"ID_REGISTRO_ABATE_OCORRENCIA\" = :2"),
         .binds = {{"1", QStringLiteral("A")}, {"2", 1.0}}, .rows = 1},
        {.name = "QualityApplyDelete",
         .sql = str("DELETE FROM \"VORPA_PEC\".\"REGISTRO_ABATE_OCORRENCIA\" WHERE \"ID_REGISTRO_ABATE_OCORRENCIA\" = :1"),
         .binds = {{"1", 1.0}}, .rows = 1},
    };
    return c;
}

// ---------------------------------------------------------------- the suite

void expectValue(const QVariant &actual, const QVariant &expected, const QString &what)
{
    // Adds the case and column to any failure reported below, as these lines are shared by all
    // cases.
    SCOPED_TRACE(what.toStdString());
    // NULL comes back from the engine as an invalid QVariant. An empty text or a zero is valid and
    // would fail here, so the two can't be confused.
    if (!expected.isValid()) {
        EXPECT_FALSE(actual.isValid()) << actual;
        return;
    }
    if (expected.typeId() == QMetaType::QDateTime) {
        // Asserted and not just expected: with another type, the comparison that follows would say
        // nothing useful. An ASSERT leaves this function alone, so the remaining columns of the
        // row are still checked.
        ASSERT_EQ(actual.typeId(), QMetaType::QDateTime) << actual;
        // A valid expected date must match exactly. The null one from anyDate() accepts any real
        // date-time but still refuses NULL, which the type check has already caught.
        if (expected.toDateTime().isValid())
            EXPECT_EQ(actual.toDateTime(), expected.toDateTime());
        else
            EXPECT_TRUE(actual.toDateTime().isValid());
        return;
    }
    // The three accepted types are ways of writing an expected text; the actual value must be a
    // QString in each case. A number that merely looks the same when printed therefore fails. The
    // comparison goes through std::string so that a failure prints readable text.
    if (expected.typeId() == QMetaType::QString || expected.typeId() == QMetaType::Char || expected.typeId() == QMetaType::QByteArray) {
        EXPECT_EQ(actual.typeId(), QMetaType::QString) << actual;
        EXPECT_EQ(actual.toString().toStdString(), expected.toString().toStdString());
        return;
    }
    // Whatever is left is a number. The engine may deliver a whole number or a double, and both
    // are fine: an expected 2 matches 2 and 2.0. A text "2" is refused here.
    ASSERT_TRUE(actual.typeId() == QMetaType::LongLong || actual.typeId() == QMetaType::Double) << actual;
    // The small tolerance is for values such as 147.3, which have no exact binary form.
    EXPECT_NEAR(actual.toDouble(), expected.toDouble(), 1e-9);
}

void expectFirstRow(const Result &r, const std::vector<Expect> &values, const char *what)
{
    // Leaving before the check for a row matters, because many cases expect an empty result and
    // list no values.
    if (values.empty())
        return;
    ASSERT_FALSE(r.rows.empty()) << what << ": no row";
    for (const Expect &e : values) {
        int index = -1;
        // Takes the first column with the name and stops. Case counts, so a column the module
        // reads as "Descrição" must be delivered in exactly that form.
        for (size_t i = 0; i < r.columns.size(); ++i) {
            if (r.columns[i].name == QString::fromUtf8(e.column)) {
                index = int(i);
                break;
            }
        }
        // Stops at a missing column, as the index below would be out of range. The message tells a
        // missing column from a wrong value.
        ASSERT_GE(index, 0) << what << ": no column " << e.column;
        expectValue(r.rows[0][index], e.value, QStringLiteral("%1.%2").arg(QLatin1String(what), QString::fromUtf8(e.column)));
    }
}

// One connection for the suite, set up once as the module sets up its
// connection; before each statement the sample content is copied back into it.
class CatalogueStatement : public ::testing::TestWithParam<Case> {
protected:
    // Runs once before the first case. Creating the sample is the slow part, so it is done a
    // single time and later copied back page by page. samplePath stays untouched as the master,
    // and the cases work on the copy.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir();
        samplePath = dir->filePath(QStringLiteral("sample.db"));
        InitOptions o;
        o.date = kDay;
        testsupport::createSampleDatabase(samplePath, o);
        const QString work = dir->filePath(QStringLiteral("work.db"));
        QFile::copy(samplePath, work);
        // release() hands the session over to the raw static pointer, so TearDownTestSuite must
        // delete it. It has to be one session for the whole suite, since the role is given to it
        // just once.
        session = Session::open(work, QLatin1String(SampleCredentials::user), QLatin1String(SampleCredentials::password)).release();
        // SetUp does not repeat this, unlike NLS and company. The statements of the cases run with
        // the rights the role gives.
        session->execute(QStringLiteral("SET ROLE VORPA_USER IDENTIFIED BY ") + QLatin1String(SampleCredentials::rolePassword));
    }
    static void TearDownTestSuite()
    {
        // The session goes first: deleting the QTemporaryDir removes the folder, and the database
        // in it should be closed by then. Setting the pointers to null keeps a later run of the
        // suite from using deleted objects.
        delete session;
        session = nullptr;
        delete dir;
        dir = nullptr;
    }

    // Puts the session back to a known state: no open transaction, the sample's content, then NLS
    // settings and company 1. The order matters, as the copy would overwrite anything set in the
    // database before it.
    void SetUp() override
    {
        ASSERT_TRUE(session);
        // Many cases change rows without a commit. SQLite refuses to start a backup into a
        // database that has a transaction open, so what the last case left must be rolled back
        // first.
        if (session->inTransaction())
            session->rollback();
        // A connection of its own to the master file, opened read-only so that nothing can alter
        // what later cases start from.
        sqlite3 *sample = nullptr;
        ASSERT_EQ(sqlite3_open_v2(samplePath.toUtf8().constData(), &sample, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        // The target comes first in this call and the source second. It writes into the session's
        // open database, so the session and its role survive while the content is replaced.
        sqlite3_backup *copy = sqlite3_backup_init(session->handle(), "main", sample, "main");
        ASSERT_TRUE(copy);
        // -1 copies all pages in one step, and SQLITE_DONE is the only result that means the copy
        // is complete. A busy or locked database would show here and not as odd results in the
        // case.
        EXPECT_EQ(sqlite3_backup_step(copy, -1), SQLITE_DONE);
        // Ends the backup and releases both databases. It must come before the source is closed,
        // because sqlite3_close fails while a backup still uses the connection.
        sqlite3_backup_finish(copy);
        sqlite3_close(sample);
        session->execute(QStringLiteral("BEGIN VORPA.SET_NLS_PARAMETERS; END;"));
        // Repeated for each case because some change it: ExportedSetEmpresa leaves 2 and another
        // leaves 0. EmpresaAtual relies on finding 1.
        session->execute(QStringLiteral("BEGIN VORPA.PKG_VORPA.SET_EMPRESA(:empresa); END;"), toBinds({{"empresa", 1.0}}));
    }

    // Static because GoogleTest makes a new fixture object for each case, while folder, master
    // file and session have to last for the whole suite.
    static QTemporaryDir *dir;
    static QString samplePath;
    static Session *session;
};

// The statics need a definition outside the class. They start out empty and are filled by
// SetUpTestSuite.
QTemporaryDir *CatalogueStatement::dir = nullptr;
QString CatalogueStatement::samplePath;
Session *CatalogueStatement::session = nullptr;

// Runs one case from start to end. First come its preparing steps and the text to send. Then one
// of three paths follows: the routine is missing, an error is expected, or the result is compared.
// The first two return early, so the comparisons below apply to statements that should succeed.
TEST_P(CatalogueStatement, RunsWithOracleResults)
{
    const Case &c = GetParam();
    // Done before build and before the statement, on the same session, since both may read what
    // these steps leave in CLAUSULA_IN. A step that throws ends the case at once, as its result
    // would mean nothing.
    for (const Step &s : c.before)
        ASSERT_NO_THROW(session->execute(s.sql, toBinds(s.binds))) << s.sql;
    // The composed text wins over the fixed one. build gets the session itself, because it has to
    // read layouts and column types from the restored sample.
    const QString sql = c.build ? c.build(*session) : c.sql;
    ASSERT_FALSE(sql.isEmpty());

    // Tested ahead of the expected error, so a case that has both, such as
    // LotBrowserQ_ReorganizaSeqUnfinishedDay, isn't held to its ORA-20001 before the routine
    // exists. Once it exists, the same case is judged by its full expectations without being
    // edited.
    if (c.routine && !findRoutine(QString::fromLatin1(c.routine))) {
        // Until the host routine exists the call must fail naming it.
        try {
            session->execute(sql, toBinds(c.binds));
            // Reached when the call went through although the routine isn't known. That would mean
            // the engine passes over unknown calls, and the checks for the effect would lose their
            // value.
            ADD_FAILURE() << "ran without the routine " << c.routine;
        } catch (const DbError &e) {
            EXPECT_TRUE(e.text().contains(QLatin1String(c.routine))) << e.text();
        }
        return;
    }
    // The case ends here whatever happens, since a refused statement has no result to compare. A
    // success is reported too, as the module's handling of that error depends on getting it.
    if (c.error) {
        try {
            session->execute(sql, toBinds(c.binds));
            ADD_FAILURE() << "no error, expected " << c.error;
        } catch (const DbError &e) {
            EXPECT_TRUE(e.text().startsWith(QLatin1String(c.error))) << e.text();
        }
        return;
    }

    // Declared outside the try block so that the checks below can use it.
    Result r;
    try {
        r = session->execute(sql, toBinds(c.binds));
    } catch (const DbError &e) {
        // Reports the engine's message with the full statement, which matters for composed texts
        // that appear nowhere in the source. FAIL also leaves the test, so an empty result isn't
        // compared afterwards.
        FAIL() << e.text() << "\n" << sql;
    }
    // A query is counted by the rows it returned, an INSERT, UPDATE or DELETE by the rows it
    // changed. The catalogue uses one field for both, so the result itself has to say which kind
    // it is.
    if (c.rows >= 0) {
        if (r.isQuery)
            EXPECT_EQ(int(r.rows.size()), c.rows);
        else
            EXPECT_EQ(r.rowsAffected, c.rows);
    }
    // Both lists are joined with commas and compared as one text. A failure then shows the
    // complete lists side by side, and a swapped pair is found as surely as a missing name.
    if (!c.columns.isEmpty()) {
        QStringList names;
        for (const ColumnInfo &ci : r.columns)
            names << ci.name;
        EXPECT_EQ(names.join(u',').toStdString(), c.columns.join(u',').toStdString());
    }
    expectFirstRow(r, c.first, c.name);
    // Joins the whole first row, so even columns with the same alias, which expectFirstRow can't
    // address singly, are compared. With no rows this is passed over; the row count above reports
    // that.
    if (!c.firstLine.isEmpty() && !r.rows.empty()) {
        QStringList texts;
        for (const QVariant &v : r.rows[0])
            texts << v.toString();
        EXPECT_EQ(texts.join(u'|').toStdString(), c.firstLine.toStdString());
    }
    // Looks at the database after the statement. The same session is needed, because an
    // uncommitted change would be invisible to another connection.
    if (!c.check.isEmpty()) {
        Result after;
        try {
            after = session->execute(c.check, toBinds(c.checkBinds));
        } catch (const DbError &e) {
            FAIL() << e.text() << "\n" << c.check;
        }
        expectFirstRow(after, c.checkFirst, "check");
    }
}

// The last argument names each test after its case and not by its position, giving
// Catalogue/CatalogueStatement.RunsWithOracleResults/EmpresaAtual. One statement can then be run
// with a filter on its name, and adding a case doesn't rename the others.
INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueStatement, ::testing::ValuesIn(catalogue()),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// The statement fuzzer starts from every fixed statement of the catalogue: its
// corpus holds each one as a file named, as libFuzzer names them, by the SHA-1
// of its bytes. HOSTDB_WRITE_FUZZ_SEEDS=1 writes the missing ones.
TEST(CatalogueSeeds, EveryStatementSeedsTheStatementFuzzer)
{
    // The macro is a string literal supplied by the build and is joined to "/statement" by the
    // preprocessor's literal concatenation.
    const QString folder = QStringLiteral(FUZZ_CORPUS_DIR "/statement");
    // An unset variable reads as 0, so a normal run checks the corpus and changes nothing.
    const bool write = qEnvironmentVariableIntValue("HOSTDB_WRITE_FUZZ_SEEDS") == 1;
    int seeds = 0;
    for (const Case &c : catalogue()) {
        // Collects the fixed texts of a case, its preparing steps included. Composed statements
        // have an empty sql and are passed over, since they depend on a session and there is none
        // here.
        QStringList texts;
        for (const Step &step : c.before)
            texts << step.sql;
        if (!c.sql.isEmpty())
            texts << c.sql;
        for (const QString &text : texts) {
            const QByteArray bytes = text.toUtf8();
            // The name follows from the content, so a changed statement looks for a new file and
            // is reported as missing until it is written. Equal texts, such as the repeated
            // clearing of CLAUSULA_IN, share one file.
            const QString file = folder + u'/' + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
            QFile f(file);
            // Existing files are left as they are, even in writing mode; a damaged one is found by
            // the comparison below and not silently replaced. The file is closed after writing
            // because the same object is opened again for reading.
            if (write && !f.exists()) {
                ASSERT_TRUE(QDir().mkpath(folder));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(bytes);
                f.close();
            }
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name << ": no seed " << file.toStdString() << " (run with HOSTDB_WRITE_FUZZ_SEEDS=1)";
            // Compares the bytes even though the name is their hash, as a file could have been
            // altered after it was named, for example by a conversion of line ends.
            EXPECT_EQ(f.readAll(), bytes) << c.name;
            // Counts the texts looked at and not the files, so a shared file counts once for every
            // use.
            ++seeds;
        }
    }
    // Keeps the test from passing without having looked at anything, should the catalogue ever
    // come out empty.
    EXPECT_GT(seeds, 0);
}

} // namespace
