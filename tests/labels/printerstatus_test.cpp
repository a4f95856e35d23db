// The network printer's status before a run: the three host status lines
// read by position, the [Ports] option that turns the check on, what the
// operator reads for each condition, the printers that answer nothing or hang
// up, and a template run stopped before a label is sent or the layout stamped.
#include "labels/printerstatus.h"

#include "labels/labelengine.h"
#include "data/dataset/sql.h"
#include "screenfixture.h"
#include "sessionfixture.h"
#include "statusprinter.h"

#include <gtest/gtest.h>

using labels::checkPrinterStatus;
using labels::parseHostStatus;
using labels::PortMap;
using testsupport::StatusPrinter;

namespace {

QString messageOf(const std::function<void()> &call)
{
    return testsupport::errorOf(call);
}

PortMap zebraAt(quint16 port, const char *options = "?status=1")
{
    return {{QStringLiteral("ZEBRA"), QStringLiteral("tcp://127.0.0.1:%1%2").arg(port).arg(QLatin1String(options))}};
}

} // namespace

TEST(PrinterStatusTest, ReadsTheFlagsAtTheirPlacesInTheThreeLines)
{
    // The first rows raise one flag at a time, so two flags read from each other's places would
    // show. The flags go to answer() in the order of the fields here: paper, pause, head, ribbon.
    // In the malformed rows all flags must stay false, even where the whole answer would have said
    // that the paper is out: an answer is taken complete or not at all.
    const struct {
        QByteArray answer;
        bool answered, paperOut, paused, headOpen, ribbonOut;
    } cases[] = {
        {StatusPrinter::answer(false, false, false, false), true, false, false, false, false},
        {StatusPrinter::answer(true, false, false, false), true, true, false, false, false},
        {StatusPrinter::answer(false, true, false, false), true, false, true, false, false},
        {StatusPrinter::answer(false, false, true, false), true, false, false, true, false},
        {StatusPrinter::answer(false, false, false, true), true, false, false, false, true},
        {StatusPrinter::answer(true, true, true, true), true, true, true, true, true},
        // Two lines only, an unframed or a cut answer: not an answer.
        {StatusPrinter::answer(true, false, false, false).left(StatusPrinter::answer(true, false, false, false).lastIndexOf('\x02')), false,
         false, false, false, false},
        {"030,1,0,1245,000,0,0,0,000,0,0,0\r\n001,0,0,0\r\n1234,0\r\n", false, false, false, false, false},
        {StatusPrinter::answer(true, false, false, false).chopped(4), false, false, false, false, false},
        {"\x02" "030\x03\x02" "001\x03\x02" "1\x03", false, false, false, false, false},
        {"", false, false, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        const labels::PrinterStatus s = parseHostStatus(c.answer);
        EXPECT_EQ(s.answered, c.answered);
        EXPECT_EQ(s.paperOut, c.paperOut);
        EXPECT_EQ(s.paused, c.paused);
        EXPECT_EQ(s.headOpen, c.headOpen);
        EXPECT_EQ(s.ribbonOut, c.ribbonOut);
    }
}

TEST(PrinterStatusTest, TheCheckIsAPortsTargetOptionOffByDefault)
{
    const PortMap ports{{QStringLiteral("Z1"), QStringLiteral("tcp://10.0.0.5:9100?status=1")},
                        {QStringLiteral("Z2"), QStringLiteral("tcp://10.0.0.5:9100")},
                        {QStringLiteral("Z3"), QStringLiteral("tcp://10.0.0.5:9100?status=0")},
                        {QStringLiteral("LPT1"), QStringLiteral("/dev/usb/lp0?status=1")}};
    const labels::PortTarget z1 = labels::resolvePort(QStringLiteral("z1"), labels::OutputKind::LabelText, ports);
    EXPECT_EQ(z1.kind, labels::PortTarget::Kind::Network);
    EXPECT_EQ(z1.host, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(z1.port, 9100);
    EXPECT_TRUE(z1.statusCheck);
    EXPECT_FALSE(labels::resolvePort(QStringLiteral("Z2"), labels::OutputKind::LabelText, ports).statusCheck);
    EXPECT_FALSE(labels::resolvePort(QStringLiteral("Z3"), labels::OutputKind::LabelText, ports).statusCheck);
    EXPECT_FALSE(labels::resolvePort(QStringLiteral("LPT1"), labels::OutputKind::LabelText, ports).statusCheck);
}

TEST(PrinterStatusTest, APrinterThatCannotPrintStopsWithThePortAndTheCondition)
{
    // The message has its own order: paper, ribbon, head, pause. It differs from the order of the
    // fields. Several conditions are joined by commas, with "e" before the last: paper, pause and
    // ribbon together read "sem papel, sem fita e em pausa".
    const struct {
        bool paperOut, paused, headOpen, ribbonOut;
        const char *message;
    } cases[] = {
        {false, false, false, false, "<no error>"},
        {true, false, false, false, "A impressora da porta zebra está sem papel !"},
        {false, false, false, true, "A impressora da porta zebra está sem fita !"},
        {false, false, true, false, "A impressora da porta zebra está com a cabeça aberta !"},
        {false, true, false, false, "A impressora da porta zebra está em pausa !"},
        {true, true, false, true, "A impressora da porta zebra está sem papel, sem fita e em pausa !"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        StatusPrinter printer(StatusPrinter::Behaviour::Answer, StatusPrinter::answer(c.paperOut, c.paused, c.headOpen, c.ribbonOut));
        // The name is passed in small letters although the map holds ZEBRA, and the message
        // repeats it as the caller wrote it.
        EXPECT_EQ(messageOf([&] { checkPrinterStatus(QStringLiteral("zebra"), zebraAt(printer.port()), 2000); }),
                  QString::fromUtf8(c.message));
        // The printer was asked once, for its status and nothing else.
        for (int i = 0; i < 100 && printer.connections().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A condition was reported without a second connection: one question has to yield all four
        // flags.
        ASSERT_EQ(printer.connections().size(), 1u);
        EXPECT_EQ(printer.connections()[0], QByteArray("~HS\r\n"));
    }
}

TEST(PrinterStatusTest, APrinterThatDoesNotAnswerIsPrintedToAsBefore)
{
    {
        // The query reports "not answered", and the check takes that as leave to print: a printer
        // that does not know the status request must not block the run.
        StatusPrinter silent(StatusPrinter::Behaviour::Silent);
        EXPECT_FALSE(labels::queryHostStatus(QStringLiteral("127.0.0.1"), silent.port(), 300).answered);
        EXPECT_EQ(messageOf([&] { checkPrinterStatus(QStringLiteral("ZEBRA"), zebraAt(silent.port()), 300); }), QStringLiteral("<no error>"));
    }
    {
        StatusPrinter hangsUp(StatusPrinter::Behaviour::HangUp);
        EXPECT_FALSE(labels::queryHostStatus(QStringLiteral("127.0.0.1"), hangsUp.port(), 2000).answered);
        EXPECT_EQ(messageOf([&] { checkPrinterStatus(QStringLiteral("ZEBRA"), zebraAt(hangsUp.port()), 2000); }), QStringLiteral("<no error>"));
    }
    {
        // Half an answer, then the connection closes.
        StatusPrinter cut(StatusPrinter::Behaviour::Answer, StatusPrinter::answer(true, false, false, false).left(20));
        // The answer this piece was cut from says that the paper is out. Cut short it counts as no
        // answer, so no condition is reported from it.
        EXPECT_EQ(messageOf([&] { checkPrinterStatus(QStringLiteral("ZEBRA"), zebraAt(cut.port()), 300); }), QStringLiteral("<no error>"));
    }
    // Nobody listening: the sending reports the port as before.
    quint16 closed = 0;
    {
        StatusPrinter gone(StatusPrinter::Behaviour::Silent);
        closed = gone.port();
    }
    EXPECT_EQ(messageOf([&] { checkPrinterStatus(QStringLiteral("ZEBRA"), zebraAt(closed), 300); }), QStringLiteral("<no error>"));
}

TEST(PrinterStatusTest, PortsWithoutTheOptionAreNeverAsked)
{
    // The printer would claim to be out of paper, so a question asked by mistake would show twice:
    // as a message and as a recorded connection.
    StatusPrinter printer(StatusPrinter::Behaviour::Answer, StatusPrinter::answer(true, false, false, false));
    EXPECT_EQ(messageOf([&] { checkPrinterStatus(QStringLiteral("ZEBRA"), zebraAt(printer.port(), ""), 2000); }), QStringLiteral("<no error>"));
    EXPECT_EQ(messageOf([&] { checkPrinterStatus(QStringLiteral("LPT1"), {}, 2000); }), QStringLiteral("<no error>"));
    // TSPRN is a print job, so the option on the ZEBRA entry of the same map does not concern it.
    EXPECT_EQ(messageOf([&] { checkPrinterStatus(QStringLiteral("TSPRN"), zebraAt(printer.port()), 2000); }), QStringLiteral("<no error>"));
    // There is no event to wait for when nothing should happen; the pause gives a stray connection
    // time to be recorded before the list is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(printer.connections().empty());
}

// ------------------------------------------------------------------ a template run

class StatusRunTest : public testsupport::SessionTest {
protected:
    void SetUp() override
    {
        testsupport::ensureWidgetApplication();
        SessionTest::SetUp();
    }

    // Runs the sample carcass layout for a registration of company 1 on port ZEBRA.
    QString run(quint16 port)
    {
        writeSettings(QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=%1\n[Ports]\nZEBRA=tcp://127.0.0.1:%2?status=1\n")
                          .arg(testsupport::sampleRolePassword())
                          .arg(port));
        connect(QStringLiteral("1"));
        // Clears the stamp left by sample data or an earlier run, so that stamped() speaks of this
        // run alone.
        owner(QStringLiteral("UPDATE VORPA_VEN.LAYOUT_EXP SET DATA_UTILIZACAO = NULL WHERE ID_LAYOUT_EXP = 1"));
        // The date and the CRACHA value must come from the same row to name a registration that
        // exists. The sort order makes the first row the same one each time.
        QSqlQuery registration = runStatement(QSqlDatabase::database(kOwner),
                                              QStringLiteral("SELECT DATA_ABATE, CRACHA FROM VORPA_PEC.REGISTRO_ABATE "
                                                             "WHERE CODIGO_EMPRESA = 1 ORDER BY DATA_ABATE, CRACHA"));
        EXPECT_TRUE(nextRow(registration));
        TParametrosEtiquetaList list;
        list.Add(new TParametrosEtiqueta{QStringLiteral("DATA_ABATE"), registration.value(0), TFieldType::ftDate});
        list.Add(new TParametrosEtiqueta{QStringLiteral("EMPRESA"), 1, TFieldType::ftInteger});
        list.Add(new TParametrosEtiqueta{QStringLiteral("CRACHA"), registration.value(1), TFieldType::ftString});
        list.Add(new TParametrosEtiqueta{QStringLiteral("BANDA"), QStringLiteral("A"), TFieldType::ftString});
        // A stopped run comes back as its message and a full one as "<no error>", so the tests can
        // go on to look at the connections and the stamp in both cases.
        return messageOf([&] { ImprimeLayoutEtiqueta(list, QStringLiteral("ZEBRA"), QString(), nullptr, 1); });
    }
    bool stamped() { return !owner(QStringLiteral("SELECT DATA_UTILIZACAO FROM VORPA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 1")).isNull(); }
};

TEST_F(StatusRunTest, APrinterOutOfPaperGetsNoLabelAndTheLayoutIsNotStamped)
{
    StatusPrinter printer(StatusPrinter::Behaviour::Answer, StatusPrinter::answer(true, false, false, false));
    EXPECT_EQ(run(printer.port()), QStringLiteral("A impressora da porta ZEBRA está sem papel !"));
    // Leaves time for a label sent by mistake to arrive; without the pause a count of one could be
    // true merely because it was taken too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(printer.connections().size(), 1u);
    EXPECT_EQ(printer.connections()[0], QByteArray("~HS\r\n"));
    // The stamp marks a layout as used, so a run stopped by the status check has to end before it
    // is set.
    EXPECT_FALSE(stamped());
}

TEST_F(StatusRunTest, AReadyPrinterGetsEveryLabelAfterTheStatusQuestion)
{
    StatusPrinter printer(StatusPrinter::Behaviour::Answer, StatusPrinter::answer(false, false, false, false));
    EXPECT_EQ(run(printer.port()), QStringLiteral("<no error>"));
    // Waits for the last connection for up to 100 times 10 ms, about a second, and ends early once
    // all four are in.
    for (int i = 0; i < 100 && printer.connections().size() < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // One copy is taken, so that the count and the indexing below see the same list.
    const auto connections = printer.connections();
    ASSERT_EQ(connections.size(), 4u); // the question, then the three pieces of band A
    EXPECT_EQ(connections[0], QByteArray("~HS\r\n"));
    // Starts at 1 because the first connection carried the status question, not a label.
    for (size_t i = 1; i < connections.size(); ++i)
        EXPECT_TRUE(connections[i].startsWith("^XA")) << connections[i].left(40).toStdString();
    EXPECT_TRUE(stamped());
}
