// The template label engine against the stand-in database: resolution,
// layout validation, placeholders, the labels that reach the port, the usage
// date and the printed / second-copy marking.
#include "labels/labelengine.h"

#include "screenfixture.h"
#include "sessionfixture.h"

#include "data/dataset/query.h"
#include "data/errors.h"
#include "data/helpers.h"

#include <QFile>
#include <QSqlDriver>

using testsupport::SessionTest;
using testsupport::errorOf;

namespace {

// Each test starts with layout 90 in place, no resolution row for the workstation and LPT1 mapped
// to a file in the test's directory. Results are then read from two places: the bytes in that file
// and the DATA_UTILIZACAO column of the layout.
class LabelEngineTest : public SessionTest {
protected:
    void SetUp() override
    {
        // The port form's tests share this program: the application is a widget one.
        testsupport::ensureWidgetApplication();
        SessionTest::SetUp();
        port = dir.filePath(QStringLiteral("lpt1.out"));
        // Written before connect(), because the same settings carry the driver and the role
        // password as well as the port.
        writeSettings(QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=%1\n[Ports]\nLPT1=%2\n")
                          .arg(testsupport::sampleRolePassword(), port));
        connect(QStringLiteral("1"));
        // An empty table is a case of its own: the engine then falls back to the 203 dpi template.
        // Tests that need a resolution code insert one through resolution().
        owner(QStringLiteral("DELETE FROM VORPA_PCP.PARAMETRO_BALANCA"));
        // The three templates begin with different digits, so the output shows which one was
        // chosen. Only the 203 one mixes upper- and lower-case placeholders.
        layout(90, QLatin1String(kSql), QStringLiteral("^XA203<<CRACHA>>|<<cracha>>|<<UNICODE HEX>>|<<HEX>>|<<nome>>^XZ"),
               QStringLiteral("^XA300<<CRACHA>>^XZ"), QStringLiteral("^XA600<<CRACHA>>^XZ"));
    }

    // Replaces the row, so an id can be set up again within a test. A null QString is stored as
    // SQL NULL, while blank text is stored as given; the validation test uses both.
    // DATA_UTILIZACAO is left out of the insert.
    void layout(int id, const QString &sql, const QString &z203, const QString &z300, const QString &z600)
    {
        owner(QStringLiteral("DELETE FROM VORPA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = %1").arg(id));
        // Quotes are doubled because the layout's SQL is itself stored as a literal: 'A1' in kSql
        // goes into the statement as ''A1''.
        const auto text = [](const QString &s) {
            return s.isNull() ? QStringLiteral("NULL") : u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\'';
        };
        // The id is filled in first, then the four texts in a single arg() call. That call
        // replaces %2 to %5 in one pass, so a percent sign followed by a digit inside the SQL or
        // ZPL is not mistaken for a placeholder.
        owner(QStringLiteral("INSERT INTO VORPA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, LAYOUT_ETIQUETA, "
                             "LAYOUT_ETIQUETA_300DPI, LAYOUT_ETIQUETA_600DPI, NOVO_LAYOUT, ATIVO) VALUES (%1, 'T', %2, %3, %4, %5, 1, 1)")
                  .arg(id)
                  .arg(text(sql), text(z203), text(z300), text(z600)));
    }

    // Leaves exactly one row, for this workstation. A null code still inserts a row, holding NULL,
    // which the engine treats differently from having no row: it refuses instead of using 203 dpi.
    void resolution(const QVariant &code)
    {
        owner(QStringLiteral("DELETE FROM VORPA_PCP.PARAMETRO_BALANCA"));
        owner(QStringLiteral("INSERT INTO VORPA_PCP.PARAMETRO_BALANCA VALUES (1, '%1', %2)")
                  .arg(NomeEstacao(), code.isNull() ? QStringLiteral("NULL") : u'\'' + code.toString() + u'\''));
    }

    bool stamped(int id) { return !owner(QStringLiteral("SELECT DATA_UTILIZACAO FROM VORPA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = %1").arg(id)).isNull(); }

    // A file that cannot be opened reads as empty, so "nothing printed" holds whether the port
    // file was never created or has no content.
    QByteArray printed() const
    {
        QFile f(port);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The name is lower case while kSql asks for :X, so every print with this list also relies on
    // matching without case. With x = 1 both rows of kSql come back; with any other value, none
    // do.
    static TParametrosEtiquetaList parameters(int x = 1)
    {
        TParametrosEtiquetaList list;
        list.Add(new TParametrosEtiqueta{QStringLiteral("x"), x, TFieldType::ftInteger});
        return list;
    }

    // Two rows give two labels. The first carries HEX digits for the decoding placeholder, the
    // second has NULLs to show what empty columns print. :X occurs in both halves, and one list
    // entry serves both.
    static constexpr char kSql[] = "SELECT 'A1' CRACHA, '4F006C00E1002100' HEX, 'Boi' NOME FROM DUAL WHERE :X = 1 "
                                   "UNION ALL SELECT 'B2', NULL, NULL FROM DUAL WHERE :X = 1";
    QString port;
};

// Keeps the calls as text in the order they arrive, so one list comparison checks order, arguments
// and the absence of extra calls.
class RecordingProgress : public TLabelProgress {
public:
    void Start(int maximum, int position) override { steps << QStringLiteral("start %1 %2").arg(maximum).arg(position); }
    void Advance(int by) override { steps << QStringLiteral("advance %1").arg(by); }
    void Finish() override { steps << QStringLiteral("finish"); }
    QStringList steps;
};

} // namespace

TEST_F(LabelEngineTest, EachRowIsOneLabelWithItsPlaceholdersFilled)
{
    RecordingProgress progress;
    // The empty third argument leaves the layout's own SQL in force.
    EXPECT_TRUE(ImprimeLayoutEtiqueta(parameters(), QStringLiteral("LPT1"), QString(), &progress, 90));
    // No row for the workstation: the 203 dpi template. Upper-case placeholder
    // found, so both spellings replaced; "<<nome>>" (lower case) stays; the
    // UNICODE placeholder decodes the digits, the plain one prints them.
    EXPECT_EQ(printed(), QByteArray("^XA203A1|A1|Ol\xC3\xA1!|4F006C00E1002100|<<nome>>^XZ\r\n"
                                    "^XA203B2|B2|||<<nome>>^XZ\r\n"));
    // One advance for each label, between start and finish. The maximum given to Start is 1
    // although two labels follow, so it is not the label count.
    EXPECT_EQ(progress.steps, (QStringList{QStringLiteral("start 1 0"), QStringLiteral("advance 1"),
                                           QStringLiteral("advance 1"), QStringLiteral("finish")}));
    EXPECT_TRUE(stamped(90));
}

TEST_F(LabelEngineTest, TheWorkstationsResolutionChoosesTheTemplate)
{
    // A null error means the case must print. The last case has a row whose code is NULL, hence
    // the empty parentheses in its message.
    const struct {
        QVariant code;
        const char *label;
        const char *error;
    } cases[] = {
        {QStringLiteral("1"), "^XA203A1", nullptr},
        {QStringLiteral("2"), "^XA300A1^XZ\r\n", nullptr},
        {QStringLiteral("3"), "^XA600A1^XZ\r\n", nullptr},
        {QStringLiteral("4"), "", "Resolução da impressora (4) não prevista no Layout Etiqueta (90). Por favor verifique."},
        {QVariant(), "", "Resolução da impressora () não prevista no Layout Etiqueta (90). Por favor verifique."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code.toString().toStdString());
        // Output and stamp are cleared on each pass; otherwise the label and date left by an
        // accepted code would be seen by the refused ones after it.
        QFile::remove(port);
        owner(QStringLiteral("UPDATE VORPA_VEN.LAYOUT_EXP SET DATA_UTILIZACAO = NULL"));
        resolution(c.code);
        const QString error = errorOf([&] { ImprimeLayoutEtiqueta(parameters(), QStringLiteral("LPT1"), QString(), nullptr, 90); });
        if (c.error) {
            EXPECT_EQ(error, QString::fromUtf8(c.error));
            EXPECT_EQ(printed(), QByteArray());
            EXPECT_FALSE(stamped(90)) << "refused before the layout counts as used";
            continue;
        }
        EXPECT_EQ(error, QStringLiteral("<no error>"));
        // Only the start is compared, since the 203 dpi template goes on with further
        // placeholders.
        EXPECT_TRUE(printed().startsWith(c.label)) << printed().constData();
        EXPECT_TRUE(stamped(90));
    }
}

TEST_F(LabelEngineTest, ALayoutIsValidatedInOrderWithItsMessages)
{
    const QString sql = QLatin1String(kSql);
    const QString zpl = QStringLiteral("^XA^XZ");
    // Blanks alone count as empty, here for the SQL and in layout 92 for the 203 dpi template.
    layout(91, QStringLiteral("  "), zpl, zpl, zpl);
    layout(92, sql, QStringLiteral(" "), zpl, zpl);
    layout(93, sql, zpl, QString(), zpl);
    layout(94, sql, zpl, zpl, QString());
    // layout() writes NOVO_LAYOUT as 1, so it is switched off afterwards. Layout 94 also lacks the
    // 600 dpi template that code 3 selects; getting "não localizado" shows that the lookup comes
    // before the template check.
    owner(QStringLiteral("UPDATE VORPA_VEN.LAYOUT_EXP SET NOVO_LAYOUT = 0 WHERE ID_LAYOUT_EXP = 94"));
    const struct {
        int id;
        const char *code;
        const char *message;
    } cases[] = {
        {999, "1", "Layout Etiqueta (999) não localizado. Por favor verifique."},
        {94, "3", "Layout Etiqueta (94) não localizado. Por favor verifique."}, // not a template layout
        {91, "1", "O campo Comando SQL do Layout Etiqueta (91) está vazio. Por favor verifique."},
        {92, "1", "O campo Código ZPL 203 dpi do Layout Etiqueta (92) está vazio. Por favor verifique."},
        {92, "2", "<no error>"},
        {93, "2", "O campo Código ZPL 300 dpi do Layout Etiqueta (93) está vazio. Por favor verifique."},
    };
    // Only the template for the current resolution is checked: layout 92 fails under code 1 but
    // prints under code 2, although its 203 dpi text is blank.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        resolution(QString::fromLatin1(c.code));
        EXPECT_EQ(errorOf([&] { ImprimeLayoutEtiqueta(parameters(), QStringLiteral("LPT1"), QString(), nullptr, c.id); }),
                  QString::fromUtf8(c.message));
    }
    // A lone line break is also treated as empty.
    layout(95, sql, zpl, zpl, QStringLiteral("\n"));
    resolution(QStringLiteral("3"));
    EXPECT_EQ(errorOf([&] { ImprimeLayoutEtiqueta(parameters(), QStringLiteral("LPT1"), QString(), nullptr, 95); }),
              QStringLiteral("O campo Código ZPL 600 dpi do Layout Etiqueta (95) está vazio. Por favor verifique."));
}

TEST_F(LabelEngineTest, FailuresAfterValidationStillStampTheUsageDate)
{
    RecordingProgress progress;
    // A parameter the list does not have.
    TParametrosEtiquetaList other;
    other.Add(new TParametrosEtiqueta{QStringLiteral("Y"), 1, TFieldType::ftInteger});
    EXPECT_EQ(errorOf([&] { ImprimeLayoutEtiqueta(other, QStringLiteral("LPT1"), QString(), &progress, 90); }),
              QStringLiteral("Parâmetro (X) informado no SQL do Layout de Etiqueta (90) não previsto na Rotina de Impressão"));
    EXPECT_TRUE(stamped(90));
    // The missing parameter is found before Start is called, yet Finish still is, so a progress
    // display is closed on failure too.
    EXPECT_EQ(progress.steps, QStringList{QStringLiteral("finish")});

    // The data statement refused by the database: its message passes through.
    owner(QStringLiteral("UPDATE VORPA_VEN.LAYOUT_EXP SET DATA_UTILIZACAO = NULL"));
    // The fault is tied to the text UNION ALL, which occurs in kSql, so the layout lookup and the
    // stamping still go through and only the data statement fails.
    lib->DBXConnection().driver()->setProperty("fault", QStringLiteral("ORA-01013@text=UNION ALL"));
    EXPECT_EQ(errorOf([&] { ImprimeLayoutEtiqueta(parameters(), QStringLiteral("LPT1"), QString(), nullptr, 90); }),
              QStringLiteral("ORA-01013: user requested cancel of current operation"));
    // Cleared because the port case below runs the same SQL and has to get past it to reach the
    // port.
    lib->DBXConnection().driver()->setProperty("fault", QString());
    EXPECT_TRUE(stamped(90));
    EXPECT_EQ(printed(), QByteArray());

    // A port that cannot be opened: the first label fails with the port's message.
    owner(QStringLiteral("UPDATE VORPA_VEN.LAYOUT_EXP SET DATA_UTILIZACAO = NULL"));
    // The folders in this path do not exist. The new setting takes effect without another
    // connect().
    writeSettings(QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=%1\n[Ports]\nLPT1=%2\n")
                      .arg(testsupport::sampleRolePassword(), dir.filePath(QStringLiteral("no/such/folder"))));
    EXPECT_EQ(errorOf([&] { ImprimeLayoutEtiqueta(parameters(), QStringLiteral("LPT1"), QString(), nullptr, 90); }),
              QStringLiteral("Problemas ao abrir a porta LPT1 da impressora !"));
    EXPECT_TRUE(stamped(90));
}

TEST_F(LabelEngineTest, TheCallersStatementAndAPreparedQuerysParameters)
{
    // A statement of the caller replaces the layout's; its parameter matches the list without case.
    TQuery prepared{QStringLiteral("Q_SQL")};
    // The parameter is written :Lote here, set as LOTE and used as :LOTE in the statement passed
    // to the engine.
    prepared.SetSQL(QStringLiteral("SELECT 'C3' CRACHA FROM DUAL WHERE :Lote = 7"));
    prepared.ParamByName(QStringLiteral("LOTE")).DataType = TFieldType::ftInteger;
    prepared.ParamByName(QStringLiteral("LOTE")).SetValue(7);
    EXPECT_TRUE(ImprimeLayoutEtiquetaQuery(nullptr, prepared, QStringLiteral("LPT1"),
                                           QStringLiteral("SELECT 'C3' CRACHA FROM DUAL WHERE :LOTE = 7"), 90));
    // The statement returns only CRACHA, so the check stops after the two badge placeholders.
    EXPECT_TRUE(printed().startsWith("^XA203C3|C3|"));

    // No row: nothing printed, still true, still stamped.
    QFile::remove(port);
    owner(QStringLiteral("UPDATE VORPA_VEN.LAYOUT_EXP SET DATA_UTILIZACAO = NULL"));
    // With x = 2 the condition :X = 1 is false in both halves of kSql.
    EXPECT_TRUE(ImprimeLayoutEtiqueta(parameters(2), QStringLiteral("LPT1"), QString(), nullptr, 90));
    EXPECT_EQ(printed(), QByteArray());
    EXPECT_TRUE(stamped(90));
}

TEST_F(LabelEngineTest, PrintedAndSecondCopyMarking)
{
    // Both flags start as NULL, and the two origin columns get different values, 5 and 6, so
    // copying one into the other's place would show.
    owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET IMPRIMIU = NULL, SEGUNDA_VIA = NULL, PROCEDENCIA_FINAL = 5, "
                         "PROCEDENCIA_FINAL_B = 6 WHERE CODIGO_EMPRESA = 1"));
    const QVariant badge = owner(QStringLiteral("SELECT MIN(CRACHA) FROM VORPA_PEC.REGISTRO_ABATE WHERE CODIGO_EMPRESA = 1 "
                                                "AND DATA_ABATE = TO_DATE('05/03/2024','DD/MM/YYYY')"));
    ASSERT_FALSE(badge.isNull());
    // Marking works on the first four characters of the badge, so one call covers all rows of that
    // company and date sharing them. The counts below use the same condition.
    const QString prefix = badge.toString().left(4);
    const QString where = QStringLiteral(" FROM VORPA_PEC.REGISTRO_ABATE WHERE CODIGO_EMPRESA = 1 AND SUBSTR(CRACHA,1,4) = '%1' "
                                         "AND DATA_ABATE = TO_DATE('05/03/2024','DD/MM/YYYY')").arg(prefix);
    const int rows = owner(QStringLiteral("SELECT COUNT(*)") + where).toInt();
    // With no matching rows, the comparisons against rows would pass as 0 = 0 and prove nothing.
    ASSERT_GT(rows, 0);
    const auto count = [&](const char *condition) {
        return owner(QStringLiteral("SELECT COUNT(*)") + where + QStringLiteral(" AND ") + QLatin1String(condition)).toInt();
    };

    // Counts marked rows outside the group under test. NVL is needed because NULL plus a number is
    // NULL, which would hide a row with only one flag set.
    const QString outside = QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE NVL(IMPRIMIU, 0) + NVL(SEGUNDA_VIA, 0) > 0 "
                                           "AND NOT (CODIGO_EMPRESA = 1 AND SUBSTR(CRACHA,1,4) = '%1' "
                                           "AND DATA_ABATE = TO_DATE('05/03/2024','DD/MM/YYYY'))").arg(prefix);
    const int markedElsewhere = owner(outside).toInt();

    // A reprint of a badge never printed is a first printing.
    AtualizaImpressaoEtiqueta(prefix + QStringLiteral("-x"), 1, 1, QDate(2024, 3, 5));
    EXPECT_EQ(count("IMPRIMIU = 1 AND PROCEDENCIA_IMPRESSAO = 5 AND PROCEDENCIA_IMPRESSAO_B = 6"), rows);
    EXPECT_EQ(count("SEGUNDA_VIA IS NULL"), rows);
    // Then a second copy, with who and when.
    AtualizaImpressaoEtiqueta(badge.toString(), 1, 1, QDate(2024, 3, 5));
    EXPECT_EQ(count("SEGUNDA_VIA = 1 AND USUARIO_SEGUNDA_VIA = 'OPERADOR' AND DATA_IMP_SEGUNDA_VIA IS NOT NULL "
                    "AND PROCEDENCIA_IMP_SEGUNDA_VIA = 5 AND PROCEDENCIA_IMP_SEGUNDA_VIA_B = 6"),
              rows);
    // Other badges, dates and companies are untouched.
    EXPECT_EQ(owner(outside).toInt(), markedElsewhere);
}

TEST(LabelTextTest, UnicodeDigitsAndParameterNames)
{
    // Four hex digits make one character, low byte first: 4100 is U+0041, "A". An incomplete group
    // at the end is dropped, so 4100420 gives "A" and 410 gives nothing.
    const struct {
        const char *digits;
        const char *text;
    } cases[] = {
        {"", ""}, {"4100", "A"}, {"41004200", "AB"}, {"4F006C00E1002100", "Olá!"}, {"410", ""}, {"4100420", "A"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.digits);
        EXPECT_EQ(DecodificaTextoUnicode(QByteArray(c.digits)), QString::fromUtf8(c.text));
    }
    TParametrosEtiquetaList list;
    // Add returns the index of the new entry and accepts a name that differs only in case, so
    // duplicates can exist.
    EXPECT_EQ(list.Add(new TParametrosEtiqueta{QStringLiteral("Lote"), 1, TFieldType::ftInteger}), 0);
    EXPECT_EQ(list.Add(new TParametrosEtiqueta{QStringLiteral("LOTE"), 2, TFieldType::ftInteger}), 1);
    // Lookup ignores case and stops at the first match: both spellings lead to entry 0 with value
    // 1, never to the later 2. An unknown name gives nullptr.
    EXPECT_EQ(list.GetParam(QStringLiteral("lote")), list.Get(0)); // the first match
    EXPECT_EQ(list.Params(QStringLiteral("LOTE"))->valor, QVariant(1));
    EXPECT_EQ(list.GetParam(QStringLiteral("data")), nullptr);
    EXPECT_EQ(list.Count(), 2);
}
