// Field-list layouts against the stand-in database: the composed statement
// as text, the lines that reach the port (grouping, cut and pad, copies, code
// page), the progress, and what a failing step leaves behind.
#include "labels/fieldlist.h"

#include "screenfixture.h"
#include "sessionfixture.h"

#include "data/dataset/query.h"
#include "data/errors.h"

#include <QFile>
#include <QSqlDriver>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using labels::FieldListPort;
using testsupport::SessionTest;
using testsupport::errorOf;

namespace {

// Two rows, one per layout row 95 and 96: a text, a number, a date and a large text.
constexpr char kSql[] = "SELECT CASE WHEN L.ID_LAYOUT_EXP = 95 THEN 'CARCACA' ELSE 'BO' END NOME, "
                        "L.ID_LAYOUT_EXP * 100.5 PESO, DATE '2024-03-05' DATA, L.SQL OBS "
                        "FROM VORPA_VEN.LAYOUT_EXP L WHERE L.ID_LAYOUT_EXP IN (95, 96) AND :X = 1 "
                        "ORDER BY L.ID_LAYOUT_EXP";

class RecordingProgress : public TLabelProgress {
public:
    void Start(int maximum, int position) override { steps << QStringLiteral("start %1 %2").arg(maximum).arg(position); }
    void Advance(int by) override { steps << QStringLiteral("advance %1").arg(by); }
    void Finish() override { steps << QStringLiteral("finish"); }
    QStringList steps;
};

class FieldListTest : public SessionTest {
protected:
    void SetUp() override
    {
        testsupport::ensureWidgetApplication();
        SessionTest::SetUp();
        out = dir.filePath(QStringLiteral("lpt1.out"));
        connect(QStringLiteral("1"));
        layout(95);
        layout(96); // no records: the "no fields" layout
        // Record 1: a constant with an apostrophe, a text cut to 5.
        record(951, 95, 1);
        field(9511, 951, 1, "C", "D'AGUA", nullptr, 8);
        field(9512, 951, 2, "V", "NOME", nullptr, 5);
        // Record 2: a number, a date, a constant, a large text (left out).
        record(952, 95, 2);
        field(9521, 952, 1, "V", "PESO", "9G990D00", 9);
        field(9522, 952, 2, "V", "DATA", "DD/MM/YYYY", 10);
        field(9523, 952, 3, "C", "FIM", nullptr, 3);
        field(9524, 952, 4, "V", "OBS", nullptr, 10);
    }

    void layout(int id)
    {
        owner(QStringLiteral("INSERT INTO VORPA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, NOVO_LAYOUT, ATIVO) "
                             "VALUES (%1, 'LINHAS', 'SELECT 1 FROM DUAL', 0, 1)")
                  .arg(id));
    }
    void record(int id, int layoutId, int ordem)
    {
        owner(QStringLiteral("INSERT INTO VORPA_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM) "
                             "VALUES (%1, %2, %3)")
                  .arg(id)
                  .arg(layoutId)
                  .arg(ordem));
    }
    void field(int id, int recordId, int ordem, const char *tipo, const char *conteudo, const char *formato, int tamanho)
    {
        const auto text = [](const char *s) {
            return s ? u'\'' + QString::fromUtf8(s).replace(u'\'', QStringLiteral("''")) + u'\'' : QStringLiteral("NULL");
        };
        owner(QStringLiteral("INSERT INTO VORPA_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_CAMPO, ID_LAYOUT_EXP_REGISTRO, ORDEM, NOME, "
                             "TIPO, CONTEUDO, FORMATO, TAMANHO) VALUES (%1, %2, %3, 'F', %4, %5, %6, %7)")
                  .arg(id)
                  .arg(recordId)
                  .arg(ordem)
                  .arg(text(tipo), text(conteudo), text(formato))
                  .arg(tamanho));
    }

    // The layout's data statement opened with its parameter, as the print run has it.
    std::unique_ptr<TQuery> dataStatement(const char *sql = kSql)
    {
        auto q = std::make_unique<TQuery>(QStringLiteral("Q_SQL"));
        q->SetSQL(QString::fromUtf8(sql));
        q->ParamByName(QStringLiteral("X")).SetValue(1);
        q->Open();
        return q;
    }

    FieldListPort port(const QString &codePage = QStringLiteral("Windows-1252"))
    {
        return FieldListPort(QStringLiteral("LPT1"), {{QStringLiteral("LPT1"), out}}, codePage);
    }

    QByteArray printed() const
    {
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
    }

    bool stamped(int id)
    {
        return !owner(QStringLiteral("SELECT DATA_UTILIZACAO FROM VORPA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = %1").arg(id)).isNull();
    }

    QString out;
};

} // namespace

TEST_F(FieldListTest, TheFieldsComposeOneStatementOverTheDataStatement)
{
    const auto dados = dataStatement();
    // Quoted column names, literals with doubled apostrophes, the decimal
    // characters fixed in the call, CR before a constant that is not the
    // first, and nothing for the large text.
    EXPECT_EQ(ComposeFieldListStatement(95, *dados, QString::fromUtf8(kSql)),
              QStringLiteral("SELECT RPAD('D''AGUA', 8) AS X1"
                             ", RPAD(\"NOME\", 5) AS X1"
                             ", RPAD(TRIM(TO_CHAR(\"PESO\", '9G990D00', 'NLS_NUMERIC_CHARACTERS='',.''')), 9) AS X2"
                             ", RPAD(TO_CHAR(\"DATA\" , 'DD/MM/YYYY'), 10) AS X2"
                             "\r, RPAD('FIM', 3) AS X2"
                             "   FROM (") +
                  QString::fromUtf8(kSql) + u')');
    EXPECT_EQ(ComposeFieldListStatement(96, *dados, QStringLiteral("S")), QStringLiteral("SELECT NULL LINHA FROM (S)"));
}

TEST_F(FieldListTest, EachRecordIsOneLineRowByRowCopyByCopy)
{
    // The session writing numbers with a decimal point changes nothing.
    session(QStringLiteral("ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,'"));
    const auto dados = dataStatement();
    FieldListPort lpt = port();
    RecordingProgress progress;
    ImprimeLayoutCampos(lpt, *dados, QString::fromUtf8(kSql), 2, 95, &progress);

    // "CARCACA" cut to 5, "BO" padded to 5 and trimmed at the line's end; the
    // number's padding stays before the date; 2 rows x 2 records x 2 copies.
    const QByteArray copy = "D'AGUA  CARCA\r\n"
                            "9.547,50 05/03/2024FIM\r\n"
                            "D'AGUA  BO\r\n"
                            "9.648,00 05/03/2024FIM\r\n";
    EXPECT_EQ(printed(), copy + copy);
    EXPECT_EQ(progress.steps, (QStringList{QStringLiteral("start 2 0"), QStringLiteral("advance 1"), QStringLiteral("advance 1"),
                                           QStringLiteral("start 2 0"), QStringLiteral("advance 1"), QStringLiteral("advance 1")}));
    EXPECT_TRUE(stamped(95));
    EXPECT_FALSE(lpt.isOpen());
}

TEST_F(FieldListTest, CopiesAndLayoutsWithoutFields)
{
    const struct {
        int layout;
        int copies;
        QByteArray lines;
    } cases[] = {
        {96, 2, "\r\n\r\n\r\n\r\n"}, // one empty line per row and copy
        {96, 1, "\r\n\r\n"},
        {95, 0, ""}, // no copy: the port opens and closes, the date is stamped
        {95, -1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.layout) + " x " + std::to_string(c.copies));
        QFile::remove(out);
        owner(QStringLiteral("UPDATE VORPA_VEN.LAYOUT_EXP SET DATA_UTILIZACAO = NULL"));
        const auto dados = dataStatement();
        FieldListPort lpt = port();
        ImprimeLayoutCampos(lpt, *dados, QString::fromUtf8(kSql), c.copies, c.layout, nullptr);
        EXPECT_EQ(printed(), c.lines);
        EXPECT_TRUE(stamped(c.layout));
    }
}

TEST_F(FieldListTest, LinesGoOutInTheConfiguredCodePage)
{
    const struct {
        const char *codePage;
        QByteArray bytes;
    } cases[] = {
        {"Windows-1252", "Touro \xE9 \x80 ?\r\n"}, // the default: é E9, € 80, no Ω
        {"IBM850", "Touro \x82 ? ?\r\n"},
        {"ISO-8859-15", "Touro \xE9 \xA4 ?\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codePage);
        QFile::remove(out);
        writeSettings(QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=%1\n[Ports]\nLPT1=%2\n[Labels]\nCodePage=%3\n")
                          .arg(testsupport::sampleRolePassword(), out, QLatin1String(c.codePage)));
        FieldListPort lpt(QStringLiteral("lpt1"));
        lpt.open();
        lpt.writeLine(QStringLiteral("Touro é € Ω"));
        lpt.close();
        EXPECT_EQ(printed(), c.bytes);
    }

    // Without the setting, Windows-1252.
    QFile::remove(out);
    writeSettings(QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=%1\n[Ports]\nLPT1=%2\n")
                      .arg(testsupport::sampleRolePassword(), out));
    FieldListPort lpt(QStringLiteral("LPT1"));
    lpt.open();
    lpt.writeLine(QStringLiteral("é"));
    lpt.close();
    EXPECT_EQ(printed(), QByteArray("\xE9\r\n"));

    EXPECT_EQ(errorOf([] { labels::CodePageEncoder("NO-SUCH-PAGE"); }),
              QStringLiteral("Página de código NO-SUCH-PAGE não reconhecida pelo sistema."));
}

TEST_F(FieldListTest, AFailingStepEndsTheRunWithItsMessageAndNoStamp)
{
    // A column the data statement does not have: the data layer's message, no line.
    record(961, 96, 1);
    field(9611, 961, 1, "V", "NAO_EXISTE", nullptr, 4);
    {
        const auto dados = dataStatement();
        FieldListPort lpt = port();
        EXPECT_TRUE(errorOf([&] { ImprimeLayoutCampos(lpt, *dados, QString::fromUtf8(kSql), 1, 96, nullptr); })
                        .contains(QLatin1String("Field 'NAO_EXISTE' not found")));
        EXPECT_FALSE(lpt.isOpen());
        EXPECT_EQ(printed(), QByteArray());
        EXPECT_FALSE(stamped(96));
    }

    // The composed statement refused by the database.
    {
        QFile::remove(out);
        const auto dados = dataStatement();
        lib->DBXConnection().driver()->setProperty("fault", QStringLiteral("ORA-01722@text=NLS_NUMERIC_CHARACTERS"));
        FieldListPort lpt = port();
        const QString message = errorOf([&] { ImprimeLayoutCampos(lpt, *dados, QString::fromUtf8(kSql), 2, 95, nullptr); });
        lib->DBXConnection().driver()->setProperty("fault", QString());
        EXPECT_TRUE(message.contains(QLatin1String("ORA-01722"))) << message.toStdString();
        EXPECT_FALSE(lpt.isOpen());
        EXPECT_EQ(printed(), QByteArray());
        EXPECT_FALSE(stamped(95));
    }

    // A row that fails to come (division by zero in the last row): the
    // whole result is read before the first line, so nothing half goes out.
    {
        QFile::remove(out);
        layout(97);
        static constexpr char kDividing[] =
            "SELECT CASE WHEN L.ID_LAYOUT_EXP = 95 THEN 'CARCACA' ELSE 'BO' END NOME, "
            "L.ID_LAYOUT_EXP * 100.5 / (L.ID_LAYOUT_EXP - 97) PESO, DATE '2024-03-05' DATA, L.SQL OBS "
            "FROM VORPA_VEN.LAYOUT_EXP L WHERE L.ID_LAYOUT_EXP IN (95, 96, 97) AND :X = 1";
        auto dados = std::make_unique<TQuery>(QStringLiteral("Q_SQL"));
        dados->SetSQL(QLatin1String(kDividing));
        dados->ParamByName(QStringLiteral("X")).SetValue(1);
        dados->PacketRecords = 1; // the first row is enough to know the column types
        dados->Open();
        FieldListPort lpt = port();
        const QString message = errorOf([&] { ImprimeLayoutCampos(lpt, *dados, QLatin1String(kDividing), 1, 95, nullptr); });
        EXPECT_TRUE(message.contains(QLatin1String("ORA-01476"))) << message.toStdString();
        EXPECT_EQ(printed(), QByteArray());
        EXPECT_FALSE(stamped(95));
    }
}

TEST_F(FieldListTest, APortThatCannotOpenGivesTheSystemsMessage)
{
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const auto dados = dataStatement();
    const struct {
        QString target;
        int error;
    } cases[] = {
        {fifo, ENXIO}, // a device nobody reads
        {dir.filePath(QStringLiteral("no/such/folder/lp")), ENOENT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        FieldListPort lpt(QStringLiteral("LPT1"), {{QStringLiteral("LPT1"), c.target}}, QStringLiteral("Windows-1252"));
        EXPECT_EQ(errorOf([&] { ImprimeLayoutCampos(lpt, *dados, QString::fromUtf8(kSql), 1, 95, nullptr); }),
                  QString::fromLocal8Bit(std::strerror(c.error)));
        EXPECT_FALSE(stamped(95));
    }
}
