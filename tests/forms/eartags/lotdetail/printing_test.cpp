// Carcass labels from the lot detail: the marks (one row, all, none,
// inverted, a 500-row lot without reloads), the refusals before anything is
// sent, first prints against reprints as the database records them, the
// piece and band filter on the sample layouts, the copies of a field-list
// layout, the print dialog closed without OK, and the port, the printer and
// the marking statement failing for real.
#include "lotdetail_fixture.h"

#include "../../../labels/printerstandin.h"
#include "../../../labels/statusprinter.h"

#include "forms/base/dbgrid.h"
#include "forms/base/guard.h"
#include "hostdb/engine/database.h"
#include "labels/f_mensagem.h"
#include "labels/f_visualizaetiqueta.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDriver>

using namespace lotdetailtest;

namespace {

const char kConfirma[] = "Deseja imprimir a(s) etiqueta(s) do(s) registro(s) selecionado(s)?";
const char kNenhumMarcado[] = "É necessário selecionar o(s) registro(s) que deseja imprimir as etiquetas.";
const char kSemPermissao[] =
    "Atenção! Usuário sem permissão para imprimir Etiquetas através deste programa!\r"
    "Verifique as permissões do Usuário no Cadastro de Entidades Aba \"Permissões\" - \"Produção\"";
const char kInativo[] =
    "O Layout (3) parametrizado nos Parâmetros de Compra Gado, encontrasse \"Inativo\", alterar o Layout no "
    "cadastro de Parâmetros de Compra Gado!";
const char kSemParametros[] =
    "É necessário informar o layout e quantidade de etiquetas a ser impressa no programa \"Parâmetros Compra de Gado\" !";
const char kPortaRecusada[] = "Problemas ao abrir a porta PRN da impressora !";

// The sample's lots: lot 1 (display row 0) was printed already, lot 7
// (row 6) never was. Company 2 prints the field-list layout, twice.
constexpr int kLotePrinted = 0;
constexpr int kLoteNew = 6;

// Ticks of the print dialog, in its order.
struct Choice {
    bool traseiro = true, pontaAgulha = true, dianteiro = true;
    bool bandaA = true, bandaB = true;
};

// A printer on the network that stops taking connections after a number of
// them, as one that went off line in the middle of a run.
class FailingPrinter {
public:
    explicit FailingPrinter(int accepted) : accepted_(accepted)
    {
        fd_ = testsupport::listenOnLoopback(port_, 1);
        thread_ = std::thread([this] {
            for (int i = 0; i < accepted_; ++i) {
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0)
                    break;
                char buffer[4096];
                while (::read(c, buffer, sizeof buffer) > 0) {
                }
                ::close(c);
            }
            // Gone: the next connection is refused.
            ::close(fd_);
            fd_ = -1;
        });
    }
    ~FailingPrinter()
    {
        if (fd_ >= 0)
            ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
    }
    quint16 port() const { return port_; }

private:
    int accepted_;
    std::atomic<int> fd_{-1};
    quint16 port_ = 0;
    std::thread thread_;
};

class PrintingTest : public DetailTest {
protected:
    void SetUp() override
    {
        DetailTest::SetUp();
        printer = dir.filePath(QStringLiteral("prn.out"));
        ports(printer);
        login(kOperador);
    }
    void TearDown() override
    {
        lib->DBXConnection().driver()->setProperty("fault", QString());
        lib->DBXConnection().driver()->setProperty("latencyMs", 0);
        DetailTest::TearDown();
    }

    // PRN leads to target (a file, or tcp://...).
    void ports(const QString &target)
    {
        writeSettings(QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=%1\n[Ports]\nPRN=%2\n")
                          .arg(testsupport::sampleRolePassword(), target));
    }
    QByteArray sent() const
    {
        QFile f(printer);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The template labels sent, each as its piece and band ("DIANTEIRO - BANDA B").
    QStringList labels() const
    {
        QStringList found;
        const QList<QByteArray> parts = sent().split('^');
        for (const QByteArray &p : parts)
            if (p.contains(" - BANDA "))
                found << QString::fromUtf8(p.mid(p.indexOf("FD") + 2));
        return found;
    }

    std::unique_ptr<TF_ManutencaoBrincosDetalhe> open(int lotRow, int browserCompany = -1)
    {
        auto d = openDetail(lotRow, kSampleDay, browserCompany);
        scripted.Reset();
        dialogsShown().clear();
        return d;
    }
    static void mark(TF_ManutencaoBrincosDetalhe &d, std::initializer_list<int> registros)
    {
        for (int r : registros) {
            ASSERT_TRUE(d.cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), r));
            d.cbEtiquetasPropertiesEditValueChanged();
        }
    }
    static QList<int> marked(TF_ManutencaoBrincosDetalhe &d)
    {
        QList<int> ids;
        for (int row = 0; row < d.cxGridGTA->DisplayRowCount(); ++row)
            if (d.cxGridGTA->RowValue(row, QStringLiteral("ETIQUETA")).toInt() == 1)
                ids << d.cxGridGTA->RowValue(row, QStringLiteral("ID_REGISTRO_ABATE")).toInt();
        return ids;
    }

    // Answers the confirmation with Yes; the dialog gets the port and ticks
    // and OK (or is closed without it). A message expected after the dialog
    // is answered with OK.
    void print(TF_ManutencaoBrincosDetalhe &d, const Choice &choice = {}, bool ok = true, bool messageAfter = false)
    {
        scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
        if (messageAfter)
            scripted.Expect(TMessageKind::MessageDlg);
        onModal = [&](QDialog *dialog) {
            auto *m = qobject_cast<TF_Mensagem7 *>(dialog);
            EXPECT_NE(m, nullptr);
            if (!m || !ok)
                return int(QDialog::Rejected);
            EXPECT_EQ(m->Panel1->text(), QStringLiteral("Selecione a porta da Impressora                 "));
            EXPECT_TRUE(m->ComboBox1->isVisibleTo(m));
            m->ComboBox1->setCurrentText(QStringLiteral("PRN"));
            m->chkTraserio->setChecked(choice.traseiro);
            m->chkPontaAgulha->setChecked(choice.pontaAgulha);
            m->chkDianteiro->setChecked(choice.dianteiro);
            m->chkBandaA->setChecked(choice.bandaA);
            m->chkBandaB->setChecked(choice.bandaB);
            guarded([&] { m->SpeedButton1Click(); });
            return m->result();
        };
        guarded([&] { d.b_ImprimeClick(); });
        onModal = nullptr;
    }

    // IMPRIMIU, SEGUNDA_VIA, USUARIO_SEGUNDA_VIA, whether DATA_IMP_SEGUNDA_VIA
    // is set, PROCEDENCIA_IMPRESSAO and PROCEDENCIA_IMP_SEGUNDA_VIA as stored.
    QString printState(int registro)
    {
        return ownerRows(QStringLiteral("SELECT NVL(IMPRIMIU, 0), NVL(SEGUNDA_VIA, 0), NVL(USUARIO_SEGUNDA_VIA, '-'), "
                                        "DECODE(DATA_IMP_SEGUNDA_VIA, NULL, 'sem data', 'com data'), "
                                        "NVL(TO_CHAR(PROCEDENCIA_IMPRESSAO), '-'), NVL(TO_CHAR(PROCEDENCIA_IMP_SEGUNDA_VIA), '-') "
                                        "FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1")
                             .arg(registro))
            .value(0);
    }
    QStringList printed(std::initializer_list<int> registros)
    {
        QStringList states;
        for (int r : registros)
            states << QStringLiteral("%1:%2").arg(r).arg(printState(r).section(u'|', 0, 0));
        return states;
    }
    QStringList inList()
    {
        return ownerRows(QStringLiteral("SELECT CHAVE, NVL(TO_CHAR(NUMERO), CARACTER) FROM VORPA.CLAUSULA_IN "
                                        "WHERE CHAVE IN (1, 2) ORDER BY 1, 2"));
    }
    QStringList texts(TMessageKind kind) const
    {
        QStringList list;
        for (const TRecordedMessage &m : scripted.Messages(kind))
            list << m.text;
        return list;
    }

    QStringList &dialogsShown() { return testsupport::ScreenTest::shown; }

    QString printer;
};

// ------------------------------------------------------------------ marks

TEST_F(PrintingTest, ClickingTheMarkTogglesItAndPostsTheRowWithoutWriting)
{
    auto d = open(kLoteNew);
    ASSERT_TRUE(d->cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), 185));
    const int row = d->cxGridGTA->FocusedDisplayRow();
    const QModelIndex cell = d->cxGridGTA->model()->index(row, d->cxGridGTA->Model().ColumnOfField(QStringLiteral("ETIQUETA")));
    const qint64 before = lib->DBXConnection().driver()->property("roundTrips").toLongLong();

    d->cxGridGTA->model()->setData(cell, Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(marked(*d), QList<int>{185});
    EXPECT_EQ(d->cds_Brincos.State(), TDataSetState::dsBrowse) << "posted at once";

    d->cxGridGTA->model()->setData(cell, Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_TRUE(marked(*d).isEmpty());
    EXPECT_EQ(d->cds_Brincos.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(lib->DBXConnection().driver()->property("roundTrips").toLongLong(), before)
        << "a mark lives in memory only";
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(PrintingTest, TheMarkingButtonsSetClearAndInvertEveryShownRow)
{
    const struct {
        const char *button;
        void (TF_ManutencaoBrincosDetalhe::*click)();
        bool first, second; // marks of the first two rows afterwards, from first marked and second not
        bool rest;
    } cases[] = {
        {"Selecionar Todos", &TF_ManutencaoBrincosDetalhe::b_SelecionarTodosClick, true, true, true},
        {"Desmarcar Todos", &TF_ManutencaoBrincosDetalhe::b_DesmarcarTodosClick, false, false, false},
        {"Inverter Seleção", &TF_ManutencaoBrincosDetalhe::b_InverterSelecaoClick, false, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        auto d = open(kLoteNew);
        const int first = d->cxGridGTA->RowValue(0, QStringLiteral("ID_REGISTRO_ABATE")).toInt();
        const int second = d->cxGridGTA->RowValue(1, QStringLiteral("ID_REGISTRO_ABATE")).toInt();
        mark(*d, {first});
        d->vUltimoPontoControle = QStringLiteral("not reloaded");

        EXPECT_EQ(guarded([&] { ((*d).*c.click)(); }), QString());

        const QList<int> now = marked(*d);
        EXPECT_EQ(now.contains(first), c.first);
        EXPECT_EQ(now.contains(second), c.second);
        EXPECT_EQ(now.size(), c.rest ? d->cxGridGTA->DisplayRowCount() - (c.first ? 0 : 1) : 0);
        EXPECT_FALSE(d->p_MarcouEtiqueta);
        EXPECT_EQ(d->vUltimoPontoControle, QStringLiteral("not reloaded")) << "no row change handling ran";
        EXPECT_EQ(d->cds_Brincos.State(), TDataSetState::dsBrowse);
    }
}

TEST_F(PrintingTest, MarkingAllOfA500RowLotNeedsNoRoundTrip)
{
    const QDate day = kSampleDay.addDays(30);
    {
        auto session = hostdb::Session::open(path);
        hostdb::GenerateOptions options;
        options.date = day;
        options.lots = 1;
        options.animals = 500;
        hostdb::generateDay(*session, options);
    }
    auto d = openDetail(0, day);
    ASSERT_EQ(d->cxGridGTA->DisplayRowCount(), 500);
    QSqlDriver *driver = lib->DBXConnection().driver();
    const qint64 before = driver->property("roundTrips").toLongLong();

    EXPECT_EQ(guarded([&] { d->b_SelecionarTodosClick(); }), QString());

    EXPECT_EQ(marked(*d).size(), 500);
    EXPECT_EQ(driver->property("roundTrips").toLongLong(), before) << "no per-row reload";
    EXPECT_FALSE(d->p_MarcouEtiqueta);

    EXPECT_EQ(guarded([&] { d->b_InverterSelecaoClick(); }), QString());
    EXPECT_TRUE(marked(*d).isEmpty());
    EXPECT_EQ(driver->property("roundTrips").toLongLong(), before);
}

// ------------------------------------------------------------------ refusals

TEST_F(PrintingTest, RefusalsSendNothingAndMarkNothing)
{
    const struct {
        const char *name;
        std::function<void()> arrange;
        bool marks;
        bool dialog;                 // the print dialog was shown
        TMessageKind kind;
        const char *text;
        QStringList port;            // porta afterwards
    } cases[] = {
        {"no right", [this] { loginTo(kSemImpressao, QStringLiteral("1")); }, true, false,
         TMessageKind::OsMessageBox, kSemPermissao, {QString()}},
        {"nothing marked", [] {}, false, true, TMessageKind::MessageDlg, kNenhumMarcado,
         {QStringLiteral("PRN")}},
        {"inactive layout",
         [this] {
             owner(QStringLiteral("UPDATE VORPA_PEC.PARAMETROS SET LAYOUT_ETIQUETA_CLASSIFICACAO = 3 WHERE CODIGO_EMPRESA = 1"));
         },
         true, true, TMessageKind::MessageDlg, kInativo, {QStringLiteral("PRN")}},
        {"no label parameters",
         [this] { owner(QStringLiteral("DELETE FROM VORPA_PEC.PARAMETROS WHERE CODIGO_EMPRESA = 1")); }, true,
         true, TMessageKind::MessageDlg, kSemParametros, {QStringLiteral("PRN")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        auto d = open(kLoteNew);
        if (c.marks)
            mark(*d, {185, 186});
        if (c.kind == TMessageKind::OsMessageBox) {
            scripted.Expect(c.kind);
            guarded([&] { d->b_ImprimeClick(); });
        } else {
            print(*d, {}, true, true);
        }
        EXPECT_EQ(!dialogsShown().isEmpty(), c.dialog);
        EXPECT_EQ(texts(c.kind).value(c.kind == TMessageKind::OsMessageBox ? 0 : 1), QString::fromUtf8(c.text));
        if (c.kind == TMessageKind::OsMessageBox) {
            EXPECT_EQ(scripted.Messages(TMessageKind::OsMessageBox).value(0).caption, QStringLiteral("Atenção"));
            EXPECT_TRUE(texts(TMessageKind::MessageDlg).isEmpty()) << "not even asked";
        }
        EXPECT_EQ(d->porta, c.port.value(0));
        EXPECT_TRUE(sent().isEmpty());
        EXPECT_EQ(printed({185, 186}), (QStringList{QStringLiteral("185:0"), QStringLiteral("186:0")}));
        EXPECT_EQ(marked(*d), (c.marks ? QList<int>{185, 186} : QList<int>{})) << "marks stay";
        EXPECT_FALSE(d->lblEtiquetas->isVisibleTo(d.get()));
        d.reset();
        browser.reset();
        loginTo(kOperador, QStringLiteral("1"));
        owner(QStringLiteral("UPDATE VORPA_PEC.PARAMETROS SET LAYOUT_ETIQUETA_CLASSIFICACAO = 1 WHERE CODIGO_EMPRESA = 1"));
        scripted.Reset();
    }
}

// ------------------------------------------------------------------ printing

TEST_F(PrintingTest, AFirstPrintMarksPrintedAndAReprintRecordsTheSecondCopy)
{
    const struct {
        const char *name;
        int lot;
        int registro;
        const char *before;
        const char *after;
    } cases[] = {
        {"first print", kLoteNew, 185, "0|0|-|sem data|-|-", "1|0|-|sem data|4|-"},
        {"reprint", kLotePrinted, 1, "1|0|-|sem data|1|-", "1|1|OPERADOR|com data|1|1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(printState(c.registro), QLatin1String(c.before));
        auto d = open(c.lot);
        mark(*d, {c.registro});
        print(*d);
        EXPECT_EQ(texts(TMessageKind::Exception), QStringList());
        EXPECT_EQ(printState(c.registro), QLatin1String(c.after));
        EXPECT_EQ(labels().size(), 6) << "three pieces of two halves";
        EXPECT_TRUE(marked(*d).isEmpty()) << "reloaded";
        EXPECT_EQ(d->cds_Brincos.FieldByName(QStringLiteral("ID_REGISTRO_ABATE")).AsInteger(), c.registro)
            << "back at the registration";
        EXPECT_EQ(d->cds_Brincos.FieldByName(QStringLiteral("IMPRIMIU")).AsInteger(), 1);
        EXPECT_FALSE(d->lblEtiquetas->isVisibleTo(d.get()));
        EXPECT_FALSE(d->Gauge1->isVisibleTo(d.get()));
        QFile::remove(printer);
    }
}

TEST_F(PrintingTest, PiecesAndBandsFilterTheTemplateLabels)
{
    const struct {
        Choice choice;
        QStringList labels;
        QStringList inList;
    } cases[] = {
        {{true, true, true, true, true},
         {"TRASEIRO - BANDA A", "PONTA DE AGULHA - BANDA A", "DIANTEIRO - BANDA A", "TRASEIRO - BANDA B",
          "PONTA DE AGULHA - BANDA B", "DIANTEIRO - BANDA B"},
         {"1|1", "1|2", "1|3", "2|1", "2|2", "2|A", "2|B"}},
        {{false, false, true, false, true}, {"DIANTEIRO - BANDA B"}, {"1|3", "2|2", "2|B"}},
        {{true, true, false, true, false}, {"TRASEIRO - BANDA A", "PONTA DE AGULHA - BANDA A"}, {"1|1", "1|2", "2|1", "2|A"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.labels.join(u',').toStdString());
        auto d = open(kLoteNew);
        mark(*d, {185});
        print(*d, c.choice);
        EXPECT_EQ(inList(), c.inList);
        EXPECT_EQ(labels(), c.labels);
        EXPECT_EQ(printed({185}), QStringList{QStringLiteral("185:1")});
        QFile::remove(printer);
        owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET IMPRIMIU = NULL WHERE ID_REGISTRO_ABATE = 185"));
    }
}

TEST_F(PrintingTest, TwoMarkedRegistrationsPrintInDisplayOrderEachWithItsOwnMark)
{
    // One never printed, one printed before: each gets its own marking.
    owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET IMPRIMIU = 1 WHERE ID_REGISTRO_ABATE = 187"));
    auto d = open(kLoteNew);
    mark(*d, {187, 185});
    print(*d, {false, false, true, true, false});
    EXPECT_EQ(labels(), (QStringList{"DIANTEIRO - BANDA A", "DIANTEIRO - BANDA A"}));
    const QByteArray bytes = sent();
    EXPECT_LT(bytes.indexOf("1185/185"), bytes.indexOf("1187/187")) << "display order";
    EXPECT_EQ(printState(185).section(u'|', 0, 1), QStringLiteral("1|0"));
    EXPECT_EQ(printState(187).section(u'|', 0, 1), QStringLiteral("1|1"));
}

TEST_F(PrintingTest, AFieldListLayoutWritesItsLinesOncePerCopy)
{
    const struct {
        const char *stored; // QUANTIDADE_ETIQUETAS
        int copies;
        Choice choice;
        int halves;
    } cases[] = {
        {"2", 2, {}, 2},
        {"3", 3, {true, true, true, false, true}, 1},
        {"NULL", 1, {}, 2},
        {"0", 1, {}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        owner(QStringLiteral("UPDATE VORPA_PEC.PARAMETROS SET QUANTIDADE_ETIQUETAS = %1 WHERE CODIGO_EMPRESA = 2")
                  .arg(QLatin1String(c.stored)));
        owner(QStringLiteral("UPDATE VORPA_VEN.LAYOUT_EXP SET DATA_UTILIZACAO = NULL WHERE ID_LAYOUT_EXP = 2"));
        auto d = open(1, 1); // company 2's second lot, never printed
        ASSERT_TRUE(d->cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), 245));
        mark(*d, {245});
        print(*d, c.choice);
        EXPECT_EQ(texts(TMessageKind::Exception), QStringList());

        const QStringList lines = QString::fromLatin1(sent()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 6 * c.halves * c.copies);
        for (int copy = 0; copy < c.copies; ++copy) {
            const QStringList one = lines.mid(copy * 6 * c.halves, 6 * c.halves);
            EXPECT_EQ(one, lines.mid(0, 6 * c.halves)) << "copy " << copy;
        }
        EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("CRACHA: 1015/15"))) << lines.at(1).toStdString();
        EXPECT_EQ(lines.filter(QStringLiteral("BANDA: A")).isEmpty(), !c.choice.bandaA);
        EXPECT_FALSE(owner(QStringLiteral("SELECT DATA_UTILIZACAO FROM VORPA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 2")).isNull());
        EXPECT_EQ(printed({245}), QStringList{QStringLiteral("245:1")});
        QFile::remove(printer);
        owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET IMPRIMIU = NULL WHERE ID_REGISTRO_ABATE = 245"));
        d.reset();
        browser.reset();
        scripted.Reset();
    }
}

TEST_F(PrintingTest, ClosingTheDialogWithoutOkCancelsThePrinting)
{
    auto d = open(kLoteNew);
    mark(*d, {185});
    print(*d, {false, false, true, false, true});
    ASSERT_EQ(labels(), QStringList{"DIANTEIRO - BANDA B"});
    QFile::remove(printer);
    const QStringList choices = inList();
    mark(*d, {186});
    scripted.Reset();

    print(*d, {}, false);

    EXPECT_EQ(dialogsShown(), (QStringList{"TF_Mensagem7", "TF_Mensagem7"}));
    EXPECT_EQ(texts(TMessageKind::MessageDlg), QStringList{QString::fromUtf8(kConfirma)}) << "no message after";
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(printed({186}), QStringList{QStringLiteral("186:0")});
    EXPECT_EQ(d->porta, QStringLiteral("PRN"));
    EXPECT_EQ(inList(), choices);
    EXPECT_EQ(marked(*d), QList<int>{186}) << "not reloaded";
}

// ------------------------------------------------------------------ preview

// The first label as printing with the same ticks would send it.
TEST_F(PrintingTest, VisualizarGivesTheFirstLabelPrintingWouldSend)
{
    const struct {
        Choice choice;
        const char *first; // "" when no label passes
    } cases[] = {
        {{true, true, true, true, true}, "TRASEIRO - BANDA A"},
        {{false, false, true, false, true}, "DIANTEIRO - BANDA B"},
        {{false, true, false, true, false}, "PONTA DE AGULHA - BANDA A"},
    };
    owner(QStringLiteral("UPDATE VORPA_VEN.LAYOUT_EXP SET DATA_UTILIZACAO = NULL"));
    auto d = open(kLoteNew);
    mark(*d, {185});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        // The dialog's own reading of its ticks.
        TF_Mensagem7 m;
        m.chkTraserio->setChecked(c.choice.traseiro);
        m.chkPontaAgulha->setChecked(c.choice.pontaAgulha);
        m.chkDianteiro->setChecked(c.choice.dianteiro);
        m.chkBandaA->setChecked(c.choice.bandaA);
        m.chkBandaB->setChecked(c.choice.bandaB);
        lotdetail::LabelJob job;
        ASSERT_TRUE(d->cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), 185));
        job.cracha = d->cds_Brincos.FieldByName(QStringLiteral("CRACHA")).AsString();
        job.idCarcacaPesagem = d->cds_Brincos.FieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).Value();
        job.empresa = 1;
        job.dataAbate = kSampleDay;
        const lotdetail::LabelPreview preview = d->labelPrinting.Visualiza(job, m.PecasMarcadas(), m.BandasMarcadas());
        ASSERT_FALSE(preview.refusal) << preview.refusal->toStdString();
        ASSERT_TRUE(preview.found);
        EXPECT_TRUE(preview.zpl.contains(QStringLiteral("^XA")));
        EXPECT_TRUE(preview.zpl.contains(QString::fromUtf8(c.first))) << preview.zpl.toStdString();
        EXPECT_EQ(preview.dpi, 203);

        // Printing with the same ticks sends that label first.
        print(*d, c.choice);
        ASSERT_FALSE(labels().isEmpty());
        EXPECT_EQ(labels().first(), QString::fromUtf8(c.first));
        QFile::remove(printer);
        owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET IMPRIMIU = NULL WHERE ID_REGISTRO_ABATE = 185"));
        owner(QStringLiteral("UPDATE VORPA_VEN.LAYOUT_EXP SET DATA_UTILIZACAO = NULL"));
        owner(QStringLiteral("DELETE FROM VORPA.CLAUSULA_IN"));
        mark(*d, {185});
    }
}

TEST_F(PrintingTest, VisualizarFromTheDialogShowsThePictureAndPrintsNothing)
{
    owner(QStringLiteral("UPDATE VORPA_VEN.LAYOUT_EXP SET DATA_UTILIZACAO = NULL"));
    auto d = open(kLoteNew);
    mark(*d, {185});
    const QStringList choices = inList();
    const QString state = printState(185);
    QImage shown;
    QString size;
    bool buttonShown = false;
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
    onModal = [&](QDialog *dialog) {
        if (auto *v = qobject_cast<TF_VisualizaEtiqueta *>(dialog)) {
            shown = v->imgEtiqueta->pixmap().toImage();
            size = v->lblTamanho->text();
            return int(QDialog::Accepted);
        }
        auto *m = qobject_cast<TF_Mensagem7 *>(dialog);
        EXPECT_NE(m, nullptr);
        if (!m)
            return int(QDialog::Rejected);
        buttonShown = m->btnVisualizar->isVisibleTo(m);
        m->chkTraserio->setChecked(false);
        m->btnVisualizar->click();
        // Closed without OK: the look printed nothing.
        return int(QDialog::Rejected);
    };
    guarded([&] { d->b_ImprimeClick(); });
    onModal = nullptr;

    EXPECT_TRUE(buttonShown);
    EXPECT_FALSE(shown.isNull());
    EXPECT_TRUE(size.contains(QStringLiteral("203 dpi"))) << size.toStdString();
    EXPECT_EQ(dialogsShown(), (QStringList{"TF_Mensagem7", "TF_VisualizaEtiqueta"}));
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(printState(185), state);
    EXPECT_EQ(inList(), choices);
    EXPECT_TRUE(owner(QStringLiteral("SELECT MAX(DATA_UTILIZACAO) FROM VORPA_VEN.LAYOUT_EXP")).isNull()) << "no usage stamped";
    EXPECT_EQ(marked(*d), QList<int>{185});
}

// ------------------------------------------------------------------ failures

TEST_F(PrintingTest, APortRefusedAtTheFirstRegistrationMarksNothing)
{
    ports(QStringLiteral("tcp://127.0.0.1:%1").arg(testsupport::closedPort()));
    auto d = open(kLoteNew);
    mark(*d, {185, 186});
    scripted.ExpectExceptions();
    print(*d);
    EXPECT_EQ(texts(TMessageKind::Exception), QStringList{QString::fromUtf8(kPortaRecusada)});
    EXPECT_EQ(printed({185, 186}), (QStringList{"185:0", "186:0"}));
    EXPECT_EQ(marked(*d), (QList<int>{185, 186})) << "marks stay, no reload";
    EXPECT_FALSE(d->lblEtiquetas->isVisibleTo(d.get()));
}

TEST_F(PrintingTest, APrinterLostAfterThreeOfTenRegistrationsKeepsTheThreePrinted)
{
    // Six labels a registration: the printer takes the first three registrations' labels.
    FailingPrinter printer(3 * 6);
    ports(QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port()));
    auto d = open(kLoteNew);
    QList<int> ten;
    for (int row = 0; row < 10; ++row)
        ten << d->cxGridGTA->RowValue(row, QStringLiteral("ID_REGISTRO_ABATE")).toInt();
    for (int id : ten)
        mark(*d, {id});
    // Time for the printer to go before the fourth registration connects.
    lib->DBXConnection().driver()->setProperty("latencyMs", 20);
    scripted.ExpectExceptions();
    print(*d);
    lib->DBXConnection().driver()->setProperty("latencyMs", 0);

    EXPECT_EQ(texts(TMessageKind::Exception), QStringList{QString::fromUtf8(kPortaRecusada)});
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(printState(ten[i]).section(u'|', 0, 0), i < 3 ? QStringLiteral("1") : QStringLiteral("0")) << i;
    EXPECT_EQ(marked(*d), ten) << "marks stay, no reload";
}

// A network printer with the status check: asked once per run, before the
// first label; one that cannot print stops the run with nothing sent or marked.
TEST_F(PrintingTest, ThePrinterStatusIsAskedOncePerRunAndAPrinterOutOfPaperGetsNothing)
{
    const struct {
        const char *name;
        int lotRow, browserCompany, layout;
    } cases[] = {
        {"template layout", kLoteNew, -1, 1},
        {"field-list layout", 1, 1, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        owner(QStringLiteral("UPDATE VORPA_VEN.LAYOUT_EXP SET DATA_UTILIZACAO = NULL"));
        {
            testsupport::StatusPrinter printer(testsupport::StatusPrinter::Behaviour::Answer,
                                               testsupport::StatusPrinter::answer(true, false, false, false));
            ports(QStringLiteral("tcp://127.0.0.1:%1?status=1").arg(printer.port()));
            auto d = open(c.lotRow, c.browserCompany);
            const QList<int> two = {d->cxGridGTA->RowValue(0, QStringLiteral("ID_REGISTRO_ABATE")).toInt(),
                                    d->cxGridGTA->RowValue(1, QStringLiteral("ID_REGISTRO_ABATE")).toInt()};
            const QStringList before = printed({two[0], two[1]});
            mark(*d, {two[0], two[1]});
            scripted.ExpectExceptions();
            print(*d);
            EXPECT_EQ(texts(TMessageKind::Exception), QStringList{QStringLiteral("A impressora da porta PRN está sem papel !")});
            EXPECT_EQ(printer.waitFor(1), std::vector<QByteArray>{QByteArray("~HS\r\n")}) << "asked, then nothing sent";
            EXPECT_EQ(printed({two[0], two[1]}), before);
            EXPECT_EQ(marked(*d), two) << "marks stay";
            EXPECT_TRUE(owner(QStringLiteral("SELECT MAX(DATA_UTILIZACAO) FROM VORPA_VEN.LAYOUT_EXP")).isNull());
            d.reset();
            browser.reset();
            scripted.Reset();
        }
        {
            testsupport::StatusPrinter printer(testsupport::StatusPrinter::Behaviour::Answer,
                                               testsupport::StatusPrinter::answer(false, false, false, false));
            ports(QStringLiteral("tcp://127.0.0.1:%1?status=1").arg(printer.port()));
            auto d = open(c.lotRow, c.browserCompany);
            const QList<int> two = {d->cxGridGTA->RowValue(0, QStringLiteral("ID_REGISTRO_ABATE")).toInt(),
                                    d->cxGridGTA->RowValue(1, QStringLiteral("ID_REGISTRO_ABATE")).toInt()};
            mark(*d, {two[0], two[1]});
            print(*d);
            EXPECT_EQ(texts(TMessageKind::Exception), QStringList());
            EXPECT_EQ(printed({two[0], two[1]}),
                      QStringList({QStringLiteral("%1:1").arg(two[0]), QStringLiteral("%1:1").arg(two[1])}));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const std::vector<QByteArray> connections = printer.connections();
            ASSERT_GE(connections.size(), 2u);
            EXPECT_EQ(connections[0], QByteArray("~HS\r\n"));
            EXPECT_EQ(std::count(connections.begin(), connections.end(), QByteArray("~HS\r\n")), 1) << "once for the run";
            owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET IMPRIMIU = NULL WHERE ID_REGISTRO_ABATE IN (%1, %2)")
                      .arg(two[0])
                      .arg(two[1]));
            d.reset();
            browser.reset();
            scripted.Reset();
        }
    }
}

TEST_F(PrintingTest, ARunStoppedByAnErrorShowsWhatTheDatabaseHoldsWithTheMarksKept)
{
    // Shown in this order: one never printed, one printed before (its second
    // copy is refused), one the run never reaches.
    owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET IMPRIMIU = 1 WHERE ID_REGISTRO_ABATE = 186"));
    auto d = open(kLoteNew);
    QList<int> order;
    for (int row = 0; row < d->cxGridGTA->DisplayRowCount(); ++row)
        order << d->cxGridGTA->RowValue(row, QStringLiteral("ID_REGISTRO_ABATE")).toInt();
    ASSERT_LT(order.indexOf(185), order.indexOf(186));
    ASSERT_LT(order.indexOf(186), order.indexOf(187));
    mark(*d, {185, 186, 187});
    ASSERT_TRUE(d->cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), 187));
    lib->DBXConnection().driver()->setProperty("fault",
                                               QStringLiteral("ORA-01031: insufficient privileges@text=SET SEGUNDA_VIA = 1"));
    scripted.ExpectExceptions();
    print(*d);
    lib->DBXConnection().driver()->setProperty("fault", QString());

    EXPECT_EQ(texts(TMessageKind::Exception), QStringList{QStringLiteral("ORA-01031: insufficient privileges")});
    EXPECT_EQ(printed({185, 186, 187}), (QStringList{"185:1", "186:1", "187:0"}));
    EXPECT_EQ(d->registrations.CurrentKey(), 187) << "still where the operator was";
    QStringList shownPrinted;
    for (int id : {185, 186, 187}) {
        ASSERT_TRUE(d->cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), id));
        shownPrinted << QStringLiteral("%1:%2").arg(id).arg(d->cds_Brincos.FieldByName(QStringLiteral("IMPRIMIU")).AsInteger());
    }
    EXPECT_EQ(shownPrinted, (QStringList{"185:1", "186:1", "187:0"})) << "the grid as the database holds it";
    EXPECT_EQ(marked(*d), (QList<int>{185, 186, 187})) << "the marks stay for the operator to adjust";
    EXPECT_FALSE(d->lblEtiquetas->isVisibleTo(d.get()));
    EXPECT_FALSE(d->Gauge1->isVisibleTo(d.get()));
}

TEST_F(PrintingTest, AFailingMarkingStatementStopsAfterTheLabelsWereSent)
{
    auto d = open(kLoteNew);
    mark(*d, {185, 186});
    lib->DBXConnection().driver()->setProperty("fault", QStringLiteral("ORA-01031: insufficient privileges@text=SET IMPRIMIU = 1"));
    scripted.ExpectExceptions();
    print(*d);
    lib->DBXConnection().driver()->setProperty("fault", QString());

    EXPECT_EQ(texts(TMessageKind::Exception), QStringList{QStringLiteral("ORA-01031: insufficient privileges")});
    EXPECT_EQ(labels().size(), 6) << "the first registration's labels went out; the second's never started";
    EXPECT_EQ(printed({185, 186}), (QStringList{"185:0", "186:0"}));
    EXPECT_EQ(marked(*d), (QList<int>{185, 186}));
}

} // namespace
