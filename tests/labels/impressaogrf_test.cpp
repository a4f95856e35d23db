// The GRF upload: the packages of the company's label layout preselected,
// the chosen files sent to the port of PORT.INI as stored, one record per
// file sent, failures listed per file while the others go on.
#include "../forms/eartags/lotdetail/lotdetail_fixture.h"
#include "printerstandin.h"

#include "data/helpers.h"
#include "forms/base/guard.h"
#include "labels/f_impressaogrf.h"
#include "labels/f_portaimpressao.h"
#include "labels/grfstatements.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QSqlDriver>
#include <QSqlError>
#include <QTabWidget>

namespace {

using namespace lotdetailtest;
using testsupport::PrinterListener;

// Drives the GRF package dialog and its file dialog against the sample database, with a local TCP
// listener as the printer. A test logs in, opens the package form with packages() or through the
// lot detail's button, and calls pressArquivos(), which hands the modal file dialog to a callback
// that presses send and reads the results while the dialog is still open. The outcome is then
// compared in the grid rows, the memo, the recorded messages, the bytes the listener received and
// the print log. Two lists in CLAUSULA_IN link the steps: key 99 holds the layouts and key 1 the
// marked packages.
const char kInsufficient[] = "ORA-01031: insufficient privileges";

// PORT.INI is written to the current directory, so each test works in a temporary directory of its
// own and one test's port choice cannot reach the next.
class GrfTest : public DetailTest {
protected:
    void SetUp() override
    {
        DetailTest::SetUp();
        ASSERT_TRUE(cwd_.isValid());
        previous_ = QDir::currentPath();
        QDir::setCurrent(cwd_.path());
    }
    void TearDown() override
    {
        // The process must leave the temporary directory before cwd_ is destroyed and removes it.
        QDir::setCurrent(previous_);
        DetailTest::TearDown();
    }

    // The operator's port ZEBRA leads to the printer stand-in; PORT.INI names port.
    void usePrinter(const PrinterListener &printer, const QString &port = QStringLiteral("ZEBRA"))
    {
        // The listener picks its port number at run time, so it has to exist before the settings
        // are written. Only the settings hold the address; PORT.INI holds just the name that leads
        // to it.
        writeSettings(QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=%1\n[Ports]\nZEBRA=tcp://127.0.0.1:%2\n")
                          .arg(testsupport::sampleRolePassword())
                          .arg(printer.port()));
        WritePortIni(QDir::current().filePath(QStringLiteral("PORT.INI")), port);
    }

    // The package dialog of layouts, after its show.
    std::unique_ptr<TF_ImpressaoGRF7> packages(const QList<double> &layouts = {1})
    {
        // Fills the layout list before Show(), since the dialog preselects packages from it. Old
        // entries are dropped first so that only the given layouts count.
        LimpaClausulaIn(99);
        for (double layout : layouts)
            InsereClausulaIn(99, layout);
        auto form = std::make_unique<TF_ImpressaoGRF7>();
        form->Show();
        return form;
    }

    // Presses "&Arquivos"; the file dialog, if it opens, is handed to drive.
    bool pressArquivos(TF_ImpressaoGRF7 &form, const std::function<void(TF_ImpressaoGRF7_Enviar &)> &drive = {})
    {
        // Returned to the caller: false means that the press was refused before the file dialog
        // came up.
        bool opened = false;
        // The handler refers to locals of this function, so it must be taken away again before the
        // function returns. A modal dialog of another type is simply rejected and does not hold up
        // the test.
        onModal = [&](QDialog *d) {
            if (auto *files = qobject_cast<TF_ImpressaoGRF7_Enviar *>(d)) {
                opened = true;
                if (drive)
                    drive(*files);
            }
            return int(QDialog::Rejected);
        };
        // The handler is called directly; a click() on a disabled button would do nothing.
        guarded([&] { form.btnConfirmarClick(); });
        onModal = nullptr;
        return opened;
    }

    // Rows of a data set, the fields joined by "|".
    static QStringList rows(const TDataSet &set, const QStringList &fields)
    {
        // Goes by row number in the data set's own order, whatever order the grid displays. A file
        // row reads like "1|SIF.GRF|Falhou".
        QStringList out;
        for (int row = 0; row < set.RowCount(); ++row) {
            QStringList cols;
            for (const QString &f : fields)
                cols << grf::keyText(set.RowValue(row, set.FieldByName(f).Index()));
            out << cols.join(QLatin1Char('|'));
        }
        return out;
    }
    static QStringList fileRows(TF_ImpressaoGRF7 &form)
    {
        // The file rows belong to the package form's data set, hence the form as parameter and not
        // the file dialog.
        return rows(form.Q_GrfItem, {QStringLiteral("SELECIONADO"), QStringLiteral("NOME_ARQUIVO"), QStringLiteral("STATUS")});
    }
    static QStringList memo(const TF_ImpressaoGRF7_Enviar &files)
    {
        // Empty parts are skipped, so an empty memo gives an empty list and not a list with one
        // empty line.
        return files.Memo1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList messages() const
    {
        // Each message becomes its type number, a blank and its text. msg() builds the expected
        // entries the same way, so one comparison covers both the type and the wording.
        QStringList out;
        for (const TRecordedMessage &m : scripted.Messages())
            out << QString::number(int(m.type)) + QLatin1Char(' ') + m.text;
        return out;
    }
    static QString msg(TMsgDlgType type, const QString &text) { return QString::number(int(type)) + QLatin1Char(' ') + text; }

    QStringList logged()
    {
        // The print date changes with every run, so only its presence is compared. Ordering by the
        // record's key gives the order in which the records were written.
        return ownerRows(QStringLiteral(
            "SELECT ID_ARQUIVOS_GRF, DESCRICAO_PACOTE, NOME_ARQUIVO, USUARIO_IMPRESSAO, ESTACAO_TRABALHO, PORTA_IMPRESSAO, "
            "CASE WHEN DATA_IMPRESSAO IS NULL THEN 'sem data' ELSE 'com data' END "
            "FROM VORPA_PCP.ARQUIVOS_GRF_IMPRESSAO ORDER BY ID_ARQUIVOS_GRF_IMPRESSAO"));
    }
    QByteArray stored(int file)
    {
        return owner(QStringLiteral("SELECT ARQUIVO FROM VORPA_PCP.ARQUIVOS_GRF WHERE ID_ARQUIVOS_GRF = %1").arg(file))
            .toString()
            .toUtf8();
    }
    void storeFile(int file, const QByteArray &content)
    {
        // The result is not used; going through owner() first means the connection fetched by name
        // on the next line is there.
        owner(QStringLiteral("SELECT 1 FROM DUAL"));
        QSqlQuery q(QSqlDatabase::database(kOwner));
        // The content is bound and not written into the statement, because one test stores about
        // 12 million characters.
        ASSERT_TRUE(q.prepare(QStringLiteral("UPDATE VORPA_PCP.ARQUIVOS_GRF SET ARQUIVO = :A WHERE ID_ARQUIVOS_GRF = :ID")));
        q.bindValue(QStringLiteral(":A"), QString::fromUtf8(content));
        q.bindValue(QStringLiteral(":ID"), file);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // The rule is an error message followed by "@text=" and a piece of the statement it applies
    // to. It stays in force until an empty rule replaces it.
    void fault(const QString &rule) { lib->DBXConnection().driver()->setProperty("fault", rule); }
    QStringList listed(int key)
    {
        return ownerRows(QStringLiteral("SELECT NUMERO FROM VORPA.CLAUSULA_IN WHERE CHAVE = %1 ORDER BY NUMERO").arg(key));
    }

    // The class names of the dialogs shown modally.
    QStringList &dialogsShown() { return testsupport::ScreenTest::shown; }

    QTemporaryDir cwd_;
    QString previous_;
};

TEST_F(GrfTest, CarregarGrfOffersThePackagesOfTheSessionCompanysLayout)
{
    // marks are "package|selected" and layouts are "id|description". Without a parameter row the
    // layout is 0, which matches nothing, so all three packages are offered unmarked and the
    // layout tab is empty.
    const struct {
        const char *name;
        const char *sessionCompany;
        bool dropParameters;
        QStringList key99, marks, layouts;
    } cases[] = {
        {"company 1: layout 1 and its two packages", "1", false, {"1"}, {"1|1", "2|1", "3|0"}, {"1|ETIQUETA CARCAÇA ZPL"}},
        {"company 2: layout 2 links no package", "2", false, {"2"}, {"1|0", "2|0", "3|0"}, {"2|ETIQUETA CARCAÇA EM LINHAS"}},
        {"no parameters: layout 0", "1", true, {"0"}, {"1|0", "2|0", "3|0"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        loginTo(kOperador, QLatin1String(c.sessionCompany));
        // The browser is on company 1 whatever the session's company.
        auto detail = openDetail(0, kSampleDay, 0);
        // Drops what was recorded while the lot detail opened, so the final check for no messages
        // concerns the button alone.
        scripted.Reset();
        if (c.dropParameters)
            owner(QStringLiteral("DELETE FROM VORPA_PEC.PARAMETROS WHERE CODIGO_EMPRESA = 1"));
        // The dialog's state is copied out inside the handler and compared after the click, when
        // the dialog has already closed.
        QStringList marks, layouts, tabs;
        QString caption, tab;
        bool arquivos = false;
        QList<int> strip;
        onModal = [&](QDialog *d) {
            auto *form = qobject_cast<TF_ImpressaoGRF7 *>(d);
            EXPECT_NE(form, nullptr);
            if (!form)
                return int(QDialog::Rejected);
            caption = form->windowTitle();
            marks = rows(form->Q_Grf, {QStringLiteral("ID_PACOTE_GRF"), QStringLiteral("SELECIONADO")});
            layouts = rows(form->Q_Layout, {QStringLiteral("ID_LAYOUT_EXP"), QStringLiteral("DESCRICAO")});
            tab = form->PageControl1->tabText(form->PageControl1->currentIndex());
            for (int i = 0; i < form->PageControl1->count(); ++i)
                tabs << form->PageControl1->tabText(i);
            arquivos = form->btnConfirmar->isEnabled();
            // Takes each button's position in the toolbar layout, so the order is checked without
            // depending on pixels.
            for (QWidget *b : {static_cast<QWidget *>(form->btnConfirmar), static_cast<QWidget *>(form->btnPorta),
                               static_cast<QWidget *>(form->B_Sair)})
                strip << form->ToolBar1->layout()->indexOf(b);
            return int(QDialog::Rejected);
        };
        dialogsShown().clear();
        detail->B_CarregarGRF->click();
        onModal = nullptr;
        EXPECT_EQ(dialogsShown(), QStringList({"TF_ImpressaoGRF7"}));
        EXPECT_EQ(caption, QStringLiteral("Impressão Etiquetas GRF"));
        // The handler rejects the dialog without pressing "&Sair", so the layout list is still
        // there to be read.
        EXPECT_EQ(listed(99), c.key99);
        EXPECT_EQ(marks, c.marks);
        EXPECT_EQ(layouts, c.layouts);
        EXPECT_EQ(tab, QStringLiteral("Pacotes"));
        EXPECT_EQ(tabs, QStringList({"Pacotes", "Layouts Utilizados"}));
        EXPECT_TRUE(arquivos);
        ASSERT_EQ(strip.size(), 3);
        EXPECT_LT(strip[0], strip[1]);
        EXPECT_LT(strip[1], strip[2]); // "&Arquivos", "&Porta", then "&Sair"
        EXPECT_TRUE(scripted.Messages().isEmpty());
        // The forms go before the connection they read from, and the next case logs in again for
        // its own company.
        detail.reset();
        browser.reset();
        lib->CloseDBXConnection();
    }
}

TEST_F(GrfTest, EveryLinkedPackageIsPreselectedWhateverElseTheLinksHold)
{
    // Package 4 is linked but does not exist, and the link after it must still mark package 5. In
    // the third case package 1 is linked from layouts 1 and 2: marking must set the value, as
    // toggling it twice would leave it at 0.
    const struct {
        const char *name;
        QStringList arrange;
        QList<double> layouts;
        QStringList marks;
    } cases[] = {
        {"the sample's links", {}, {1}, {"1|1", "2|1", "3|0"}},
        {"a link to a package that is gone, before a good one",
         {"INSERT INTO VORPA_PCP.PACOTE_GRF (ID_PACOTE_GRF, DESCRICAO) VALUES (5, 'NOVOS')",
          "INSERT INTO VORPA_VEN.LAYOUT_EXP_GRF (ID_LAYOUT_EXP, ID_PACOTE_GRF) VALUES (1, 4)",
          "INSERT INTO VORPA_VEN.LAYOUT_EXP_GRF (ID_LAYOUT_EXP, ID_PACOTE_GRF) VALUES (1, 5)"},
         {1},
         {"1|1", "2|1", "3|0", "5|1"}},
        {"the same package linked twice, before another one",
         {"INSERT INTO VORPA_PCP.PACOTE_GRF (ID_PACOTE_GRF, DESCRICAO) VALUES (5, 'NOVOS')",
          "INSERT INTO VORPA_VEN.LAYOUT_EXP_GRF (ID_LAYOUT_EXP, ID_PACOTE_GRF) VALUES (2, 1)",
          "INSERT INTO VORPA_VEN.LAYOUT_EXP_GRF (ID_LAYOUT_EXP, ID_PACOTE_GRF) VALUES (2, 5)"},
         {1, 2},
         {"1|1", "2|1", "3|0", "5|1"}},
        {"a layout without links", {}, {2}, {"1|0", "2|0", "3|0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        login(kOperador);
        for (const QString &sql : c.arrange)
            owner(sql);
        auto form = packages(c.layouts);
        EXPECT_EQ(rows(form->Q_Grf, {QStringLiteral("ID_PACOTE_GRF"), QStringLiteral("SELECIONADO")}), c.marks);
        // Preselection leaves the focus on the first row, wherever the last mark was made.
        EXPECT_EQ(form->cxGridPacotes->FocusedDisplayRow(), 0);
        // The button depends on packages being offered, not on any being marked, so it is enabled
        // in the last case too.
        EXPECT_TRUE(form->btnConfirmar->isEnabled());
        // Marks stay in memory.
        EXPECT_EQ(form->Q_Grf.ChangeCount() > 0, c.marks.join(QString()).contains(QStringLiteral("|1")));
        form.reset();
        // Undoes the case's inserts. Layout 1 keeps its own links to packages 1 and 2, which the
        // next case counts on.
        owner(QStringLiteral("DELETE FROM VORPA_VEN.LAYOUT_EXP_GRF WHERE ID_PACOTE_GRF IN (4, 5) OR ID_LAYOUT_EXP = 2"));
        owner(QStringLiteral("DELETE FROM VORPA_PCP.PACOTE_GRF WHERE ID_PACOTE_GRF = 5"));
        lib->CloseDBXConnection();
    }
}

TEST_F(GrfTest, WithoutPackagesArquivosIsDisabled)
{
    login(kOperador);
    owner(QStringLiteral("DELETE FROM VORPA_PCP.ARQUIVOS_GRF"));
    owner(QStringLiteral("DELETE FROM VORPA_PCP.PACOTE_GRF"));
    auto form = packages();
    EXPECT_FALSE(form->btnConfirmar->isEnabled());
    EXPECT_EQ(form->Q_Grf.RecordCount(), 0);
}

TEST_F(GrfTest, MarkingButtonsWorkOnEveryPackageRow)
{
    login(kOperador);
    auto form = packages();
    const QStringList fields{QStringLiteral("ID_PACOTE_GRF"), QStringLiteral("SELECIONADO")};
    // Starts from the preselection 1, 1, 0, so inverting gives 0, 0, 1.
    form->b_InverterSelecao->click();
    EXPECT_EQ(rows(form->Q_Grf, fields), QStringList({"1|0", "2|0", "3|1"}));
    form->b_SelecionarTodos->click();
    EXPECT_EQ(rows(form->Q_Grf, fields), QStringList({"1|1", "2|1", "3|1"}));
    form->b_DesmarcarTodos->click();
    EXPECT_EQ(rows(form->Q_Grf, fields), QStringList({"1|0", "2|0", "3|0"}));
    // Every mark has been posted; a data set left in edit state would still hold an unsaved row.
    EXPECT_EQ(form->Q_Grf.State(), TDataSetState::dsBrowse);
    // In display order: by description, descending, the last row is LOGOTIPOS.
    form->cxGridPacotes->SortByField(QStringLiteral("DESCRICAO"), Qt::DescendingOrder);
    form->b_SelecionarTodos->click();
    EXPECT_EQ(form->Q_Grf.FieldByName(QStringLiteral("ID_PACOTE_GRF")).AsInteger(), 1); // focus left on the last
    // rows() follows the data set and not the sorted grid, so the packages still read 1, 2, 3.
    EXPECT_EQ(rows(form->Q_Grf, fields), QStringList({"1|1", "2|1", "3|1"}));
}

TEST_F(GrfTest, ArquivosRefusesWithoutAPortOrWithoutFiles)
{
    PrinterListener printer;
    login(kOperador);
    // The form opens although no port is chosen yet; the port is looked at only when "&Arquivos"
    // is pressed.
    auto form = packages();
    InsereClausulaIn(1, 42.0); // a piece list of the label printing: replaced by every press

    // No PORT.INI.
    scripted.Expect(TMessageKind::MessageDlg);
    EXPECT_FALSE(pressArquivos(*form));
    EXPECT_EQ(messages(), QStringList({msg(TMsgDlgType::Error, "A porta de impressão não foi selecionada!")}));
    // The old entry 42 is gone although the press was refused, so the list is emptied before the
    // port is checked.
    EXPECT_EQ(listed(1), QStringList());
    scripted.Reset();

    // Only the package without files.
    usePrinter(printer);
    // Inverting the preselection leaves only package 3 marked, the one without files.
    form->b_InverterSelecao->click();
    scripted.Expect(TMessageKind::MessageDlg);
    EXPECT_FALSE(pressArquivos(*form));
    EXPECT_EQ(messages(), QStringList({msg(TMsgDlgType::Warning, "É Necessário selecionar ao menos um pacote com arquivo!")}));
    // The marked package is already listed when the missing files are noticed.
    EXPECT_EQ(listed(1), QStringList({"3"}));
    scripted.Reset();

    // Nothing marked.
    form->b_DesmarcarTodos->click();
    scripted.Expect(TMessageKind::MessageDlg);
    EXPECT_FALSE(pressArquivos(*form));
    // Nothing is marked, so the 3 left by the previous press must be gone.
    EXPECT_EQ(listed(1), QStringList());
    EXPECT_TRUE(printer.connections().empty());
}

TEST_F(GrfTest, SendsEachChosenFileAsStoredAndRecordsIt)
{
    PrinterListener printer;
    usePrinter(printer);
    login(kOperador);
    auto form = packages();
    QStringList before, after, lines;
    QString port;
    // The callback runs while the file dialog is open, which lets the test read the rows both
    // before and after the press.
    ASSERT_TRUE(pressArquivos(*form, [&](TF_ImpressaoGRF7_Enviar &files) {
        port = files.sPorta;
        EXPECT_EQ(files.windowTitle(), QStringLiteral("Selecionar Arquivos"));
        EXPECT_EQ(files.btnConfirmar->text(), QStringLiteral("&Enviar"));
        EXPECT_EQ(files.lblPorta->text(), QStringLiteral("Porta: ZEBRA"));
        // Adds "open" if the file content query is already active. The expected list has no such
        // entry, so that query must still be closed when the dialog appears.
        before = files.Q_ArqGRF.Active() ? QStringList{"open"} : QStringList{};
        before += rows(form->Q_GrfItem, {QStringLiteral("SELECIONADO"), QStringLiteral("NOME_ARQUIVO"),
                                         QStringLiteral("ID_ARQUIVOS_GRF"), QStringLiteral("DESCRICAO_PACOTE")});
        // The closing message is modal, so its answer has to be scripted before the click.
        scripted.Expect(TMessageKind::MessageDlg);
        files.btnConfirmar->click();
        after = fileRows(*form);
        lines = memo(files);
    }));
    EXPECT_EQ(port, QStringLiteral("ZEBRA"));
    EXPECT_EQ(listed(1), QStringList({"1", "2"}));
    // Every file of the marked packages starts selected, listed by package.
    EXPECT_EQ(before, QStringList({"1|LOGO.GRF|1|LOGOTIPOS", "1|SIF.GRF|2|SELOS DE INSPEÇÃO", "1|UE.GRF|3|SELOS DE INSPEÇÃO"}));
    // A file that was sent loses its mark, which keeps a second press from sending it again.
    EXPECT_EQ(after, QStringList({"0|LOGO.GRF|Enviado com sucesso!", "0|SIF.GRF|Enviado com sucesso!",
                                  "0|UE.GRF|Enviado com sucesso!"}));
    EXPECT_EQ(lines, QStringList({"SUCESSO: Arquivo LOGO.GRF OK!", "SUCESSO: Arquivo SIF.GRF OK!", "SUCESSO: Arquivo UE.GRF OK!"}));
    EXPECT_EQ(messages(), QStringList({msg(TMsgDlgType::Information, "Procedimento de Envio concluído!")}));

    // One connection per file, each file's bytes exactly as stored: no line end added.
    const std::vector<QByteArray> got = printer.waitFor(3);
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(got[size_t(i)].startsWith("~DGR:"));
        // The files have the numbers 1 to 3 and are sent in that order, so connection i carries
        // file i + 1.
        EXPECT_EQ(got[size_t(i)], stored(i + 1));
    }
    // The workstation name differs from machine to machine, so it is asked for at run time.
    const QString estacao = NomeEstacaoTrabalho();
    EXPECT_EQ(logged(), QStringList({"1|LOGOTIPOS|LOGO.GRF|OPERADOR|" + estacao + "|ZEBRA|com data",
                                     QStringLiteral("2|SELOS DE INSPEÇÃO|SIF.GRF|OPERADOR|") + estacao + "|ZEBRA|com data",
                                     QStringLiteral("3|SELOS DE INSPEÇÃO|UE.GRF|OPERADOR|") + estacao + "|ZEBRA|com data"}));
}

TEST_F(GrfTest, AFileThePrinterDropsIsAFailureTheOthersGoOnAndOnlyItIsSentAgain)
{
    // The printer hangs up, unread, on the connection carrying BIG.GRF; a
    // download larger than the socket buffers cannot be taken for sent.
    PrinterListener printer(PrinterListener::Behaviour::HangUp, {}, QByteArray("~DGR:BIG.GRF"));
    usePrinter(printer);
    login(kOperador);
    // Kept before the row is overwritten, to be put back between the two presses.
    const QByteArray sif = stored(2);
    // BIG.GRF is a name inside the content only; the row is still called SIF.GRF in the grid, the
    // memo and the log.
    const QByteArray big = QByteArray("~DGR:BIG.GRF,12000000,100,") + QByteArray(12000000, 'F');
    storeFile(2, big);
    auto form = packages();
    QStringList first, second, firstLines, secondLines, firstMessages;
    ASSERT_TRUE(pressArquivos(*form, [&](TF_ImpressaoGRF7_Enviar &files) {
        scripted.Expect(TMessageKind::MessageDlg);
        files.btnConfirmar->click();
        first = fileRows(*form);
        firstLines = memo(files);
        firstMessages = messages();
        // Clears the first press's messages so that those of the second can be compared alone.
        scripted.Reset();
        // The download fixed, the second press sends only the failed file.
        storeFile(2, sif);
        scripted.Expect(TMessageKind::MessageDlg);
        files.btnConfirmar->click();
        second = fileRows(*form);
        secondLines = memo(files);
    }));
    // The failed file keeps its mark while the other two lose theirs; this is how the second press
    // finds what is left to send. The failure in the middle did not stop UE.GRF.
    EXPECT_EQ(first, QStringList({"0|LOGO.GRF|Enviado com sucesso!", "1|SIF.GRF|Falhou", "0|UE.GRF|Enviado com sucesso!"}));
    ASSERT_EQ(firstLines.size(), 3);
    EXPECT_EQ(firstLines[0], QStringLiteral("SUCESSO: Arquivo LOGO.GRF OK!"));
    // The reason in the middle comes from the broken connection and may be worded differently, so
    // only the beginning and the end are fixed.
    EXPECT_TRUE(firstLines[1].startsWith(QStringLiteral("FALHA: "))) << firstLines[1].toStdString();
    EXPECT_TRUE(firstLines[1].endsWith(QStringLiteral(". Arquivo SIF.GRF"))) << firstLines[1].toStdString();
    EXPECT_EQ(firstLines[2], QStringLiteral("SUCESSO: Arquivo UE.GRF OK!"));
    EXPECT_EQ(firstMessages,
              QStringList({msg(TMsgDlgType::Warning, "Procedimento de Envio concluído com falhas, verifique e tente novamente!")}));

    EXPECT_EQ(second, QStringList({"0|LOGO.GRF|Enviado com sucesso!", "0|SIF.GRF|Enviado com sucesso!",
                                   "0|UE.GRF|Enviado com sucesso!"}));
    // A single line: each press clears the memo before it reports.
    EXPECT_EQ(secondLines, QStringList({"SUCESSO: Arquivo SIF.GRF OK!"}));
    EXPECT_EQ(messages(), QStringList({msg(TMsgDlgType::Information, "Procedimento de Envio concluído!")}));

    // Three connections from the first press and one from the second.
    const std::vector<QByteArray> got = printer.waitFor(4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], stored(1));
    EXPECT_LT(got[1].size(), big.size()); // dropped part way
    EXPECT_EQ(got[2], stored(3));
    EXPECT_EQ(got[3], sif);
    const QStringList log = logged();
    // The failed attempt left no record. File 2 therefore comes last, after 1 and 3, with the
    // record of its second, successful press.
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("1|")));
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("3|")));
    EXPECT_TRUE(log[2].startsWith(QStringLiteral("2|")));
}

TEST_F(GrfTest, APrinterThatRefusesTheConnectionIsAccessDeniedForEachFile)
{
    login(kOperador);
    // Written out here because usePrinter() needs a listener, while this address is a port on
    // which nobody listens.
    writeSettings(QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=%1\n[Ports]\nZEBRA=tcp://127.0.0.1:%2\n")
                      .arg(testsupport::sampleRolePassword())
                      .arg(testsupport::closedPort()));
    WritePortIni(QDir::current().filePath(QStringLiteral("PORT.INI")), QStringLiteral("ZEBRA"));
    auto form = packages();
    QStringList after, lines;
    ASSERT_TRUE(pressArquivos(*form, [&](TF_ImpressaoGRF7_Enviar &files) {
        scripted.Expect(TMessageKind::MessageDlg);
        files.btnConfirmar->click();
        after = fileRows(*form);
        lines = memo(files);
    }));
    // Nothing went out, so all three files stay marked for another try.
    EXPECT_EQ(after, QStringList({"1|LOGO.GRF|Falhou", "1|SIF.GRF|Falhou", "1|UE.GRF|Falhou"}));
    EXPECT_EQ(lines, QStringList({"FALHA: Acesso Negado. Arquivo LOGO.GRF", "FALHA: Acesso Negado. Arquivo SIF.GRF",
                                  "FALHA: Acesso Negado. Arquivo UE.GRF"}));
    EXPECT_EQ(logged(), QStringList());
}

TEST_F(GrfTest, TheGenericPortIsRefusedForEveryFileAndNothingIsSent)
{
    PrinterListener printer;
    // The listener still runs behind ZEBRA, so the check at the end would notice a file sent there
    // in place of the refused port.
    usePrinter(printer, QStringLiteral("GENERIC"));
    login(kOperador);
    auto form = packages();
    QStringList after, lines;
    ASSERT_TRUE(pressArquivos(*form, [&](TF_ImpressaoGRF7_Enviar &files) {
        // Four dialogs: one refusal for each of the three files and the closing warning.
        for (int i = 0; i < 4; ++i)
            scripted.Expect(TMessageKind::MessageDlg);
        files.btnConfirmar->click();
        after = fileRows(*form);
        lines = memo(files);
    }));
    const QString refused = msg(TMsgDlgType::Error, "Porta inválida! (GENERIC)");
    EXPECT_EQ(messages(), QStringList({refused, refused, refused,
                                       msg(TMsgDlgType::Warning,
                                           "Procedimento de Envio concluído com falhas, verifique e tente novamente!")}));
    EXPECT_EQ(after, QStringList({"1|LOGO.GRF|Falhou", "1|SIF.GRF|Falhou", "1|UE.GRF|Falhou"}));
    EXPECT_EQ(lines, QStringList({"FALHA: Porta inválida! (GENERIC). Arquivo LOGO.GRF",
                                  "FALHA: Porta inválida! (GENERIC). Arquivo SIF.GRF",
                                  "FALHA: Porta inválida! (GENERIC). Arquivo UE.GRF"}));
    EXPECT_EQ(logged(), QStringList());
    // The name is relative to the test's temporary directory, where a port name taken for a file
    // name would have left a file.
    EXPECT_FALSE(QFile::exists(QStringLiteral("GENERIC")));
    EXPECT_TRUE(printer.connections().empty());
}

TEST_F(GrfTest, AFailingRecordLeavesTheFileSentUnmarkedAndFailed)
{
    PrinterListener printer;
    usePrinter(printer);
    login(kOperador);
    auto form = packages({1});
    form->b_DesmarcarTodos->click();
    form->cxGridPacotes->FocusDisplayRow(0); // LOGOTIPOS only
    // Marks one package by editing the row directly, since the buttons work on all rows at once.
    // Only LOGO.GRF is then offered.
    form->Q_Grf.Edit();
    form->Q_Grf.FieldByName(QStringLiteral("SELECIONADO")).SetValue(1);
    form->Q_Grf.Post();
    QStringList after, lines, again;
    ASSERT_TRUE(pressArquivos(*form, [&](TF_ImpressaoGRF7_Enviar &files) {
        // The rule hits only statements that name the log table, so the file's content can still
        // be read and sent. It is set once the dialog is open and lifted right after the press,
        // before anything else is queried.
        fault(QString::fromLatin1(kInsufficient) + QStringLiteral("@text=arquivos_grf_impressao"));
        scripted.Expect(TMessageKind::MessageDlg);
        files.btnConfirmar->click();
        fault(QString());
        after = fileRows(*form);
        lines = memo(files);
        EXPECT_EQ(messages(), QStringList({msg(TMsgDlgType::Warning,
                                               "Procedimento de Envio concluído com falhas, verifique e tente novamente!")}));
        // Nothing left marked: a second press sends nothing.
        scripted.Reset();
        scripted.Expect(TMessageKind::MessageDlg);
        files.btnConfirmar->click();
        again = messages();
        EXPECT_TRUE(files.Memo1->toPlainText().isEmpty());
    }));
    // The mark tells whether the file still has to be sent and the status whether all steps
    // succeeded. Here the printer has the file, so it is unmarked, while the missing record makes
    // it "Falhou".
    EXPECT_EQ(after, QStringList({"0|LOGO.GRF|Falhou"}));
    // One file gives two lines, success for the sending and failure for the record.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("SUCESSO: Arquivo LOGO.GRF OK!"));
    EXPECT_EQ(lines[1], QStringLiteral("FALHA: ") + QString::fromLatin1(kInsufficient) + QStringLiteral(". Arquivo LOGO.GRF"));
    EXPECT_EQ(again, QStringList({msg(TMsgDlgType::Warning, "É Necessário selecionar ao menos um arquivo!")}));
    const std::vector<QByteArray> got = printer.waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], stored(1)); // the file was sent
    // The refused insert left nothing behind, although the printer did get the file.
    EXPECT_EQ(logged(), QStringList());
}

TEST_F(GrfTest, TheRecordIsTheHostsBlockPaddedLineByLine)
{
    const QStringList lines = grf::LogBlock().split(QLatin1Char('\n'));
    // Fatal, because the checks below index into the lines.
    ASSERT_EQ(lines.size(), 21);
    for (const QString &line : lines)
        EXPECT_EQ(line.size(), 72) << line.toStdString();
    EXPECT_EQ(lines.first().trimmed(), QStringLiteral("BEGIN"));
    // The key is drawn from the sequence inside the block itself, so a caller does not supply one.
    EXPECT_EQ(lines[11].trimmed(), QStringLiteral("(vorpa_pcp.sq_arquivos_grf_impressao.nextval ,"));
    EXPECT_EQ(lines.last().trimmed(), QStringLiteral("end ;"));
}

TEST_F(GrfTest, SairClearsTheLayoutListAndPortaOpensThePortForm)
{
    login(kOperador);
    auto form = packages();
    // Stands for a package list left by an earlier press.
    InsereClausulaIn(1, 7.0);
    form->btnPorta->click();
    EXPECT_EQ(dialogsShown(), QStringList({"TF_PortaImpressao7"}));
    // Opening the port form must not disturb the layout list, which the package dialog still
    // needs.
    EXPECT_EQ(listed(99), QStringList({"1"}));
    form->B_Sair->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(listed(99), QStringList());
    EXPECT_EQ(listed(1), QStringList({"7"})); // the package list stays until the next "&Arquivos"

    // Escape is the menu's "&Sair".
    auto again = packages();
    // The shortcut and its action are checked separately; a simulated key press would depend on
    // which window has the focus.
    EXPECT_EQ(again->Sair1->shortcut(), QKeySequence(Qt::Key_Escape));
    again->Sair1->trigger();
    EXPECT_EQ(listed(99), QStringList());
}

} // namespace
