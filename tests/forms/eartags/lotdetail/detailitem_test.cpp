// The registration entry window, opened over an open lot detail: its header
// and pick lists, the lot detail's current registration edited through it,
// and the lot detail's record control that carries it.
#include "lotdetail_fixture.h"

#include "forms/base/dbcontrols.h"
#include "forms/base/vpdatacontrol.h"
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalheitem.h"

#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlDriver>

using namespace lotdetailtest;

namespace {

// The window edits the lot detail's own dataset, so these tests act on the window's controls and
// then read cds_Brincos of the detail to see what was stored. Each test places the detail on a
// registration first, because that current row is what the window shows and changes.
class DetailItemTest : public DetailTest {
protected:
    // The screens shown modally (the fixture's own name is taken by a helper).
    QStringList &modalShows() { return testsupport::ScreenTest::shown; }
    // The window over the detail, after its show.
    static std::unique_ptr<TF_ManutencaoBrincosDetalheItem> openItem(TF_ManutencaoBrincosDetalhe &detail)
    {
        // The window works on the detail handed to it, so the detail has to outlive it. The tests
        // declare the detail first, and C++ then destroys the window before it.
        auto item = std::make_unique<TF_ManutencaoBrincosDetalheItem>(detail, &detail);
        item->Show();
        return item;
    }
    static QString field(TF_ManutencaoBrincosDetalhe &d, const char *name)
    {
        return d.cds_Brincos.FieldByName(QLatin1String(name)).AsString();
    }
    // The lot's D.I.A. numbers no registration of it uses, by ID_DIA descending.
    QStringList freeDias(int lote)
    {
        // The NOT EXISTS looks at registrations of every lot, so a D.I.A. used elsewhere is not
        // free either. ID_DIA is selected because a DISTINCT query can sort only by selected
        // columns. The replacement then cuts each joined row at its first bar, leaving the number
        // alone: "105521001205675|2" would become "105521001205675".
        return ownerRows(QStringLiteral(
                             "SELECT DISTINCT D.NUMERO_DIA, D.ID_DIA FROM VORPA_PEC.DIA D, VORPA_PEC.GTA G, "
                             "VORPA_PEC.ITEM_RECEBIMENTO_GADO I, VORPA_PEC.LOTE_ABATE_CURRAL L "
                             "WHERE D.ID_GTA = G.ID_GTA AND G.ID_RECEBIMENTO_GADO = I.ID_RECEBIMENTO_GADO "
                             "AND I.ID_ITEM_RECEBIMENTO_GADO = L.ID_ITEM_RECEBIMENTO_GADO AND L.ID_LOTE_ABATE = %1 "
                             "AND NOT EXISTS (SELECT 1 FROM VORPA_PEC.REGISTRO_ABATE R WHERE R.ID_DIA = D.ID_DIA) "
                             "ORDER BY 2 DESC")
                             .arg(lote))
            .replaceInStrings(QRegularExpression(QStringLiteral("\\|.*$")), QString());
    }
};

// The order matters: the expected lists are built as the free D.I.A.s followed by these three, and
// the comparison is by position.
const QStringList kCodes{QStringLiteral("SB"), QStringLiteral("SB-EX"), QStringLiteral("NR")};

TEST_F(DetailItemTest, ShowsTheRegistrationsDayTheLotAndTheLotsPickLists)
{
    login(kOperador);
    auto detail = openDetail(0);
    TF_ManutencaoBrincosDetalhe &d = *detail;
    ASSERT_TRUE(d.cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), 1));
    auto item = openItem(d);

    EXPECT_EQ(item->windowTitle(), "Consulta de Rastreabilidade Detalhe Item");
    EXPECT_EQ(item->ClientArea()->size(), QSize(493, 301));
    EXPECT_EQ(item->dateText->text(), "05/03/2024");
    EXPECT_EQ(item->lotText->text(), "1");

    // The lot's free D.I.A.s (the registration's own is not among them), then the codes.
    const QStringList dias = values(item->cds_Dia, "NUMERO_DIA");
    // Both sides are ordered lists, so this also checks that the newest D.I.A. by key comes first
    // and that the codes close the list.
    EXPECT_EQ(dias, freeDias(1) + kCodes);
    EXPECT_FALSE(dias.contains(QStringLiteral("105521001126482"))) << "used by this registration";
    // The last three keys belong to the codes, in the order of kCodes: SB is 0, SB-EX is -1 and NR
    // is -2. The other tests rely on this when they expect -2 in ID_DIA after choosing NR.
    EXPECT_EQ(values(item->cds_Dia, "ID_DIA").mid(dias.size() - 3), QStringList({"0", "-1", "-2"}));
    EXPECT_EQ(item->cds_Dia.FieldByName(QStringLiteral("NUMERO_DIA")).DisplayLabel(), "D.I.A.");
    EXPECT_EQ(item->DBLookupComboBoxDIA->currentText(), "SB") << "until the registration row refreshes it";

    // Age classes and the destinations that are not condemnations.
    EXPECT_EQ(values(item->cdsIdade, "ID_IDADE").size(), 6);
    // The expected names are read from the table and not written out here, so the test checks the
    // filter on CONDENACAO and the order by key, whatever destinations the sample holds.
    EXPECT_EQ(values(item->cds_Tipificacao, "DESCRICAO"),
              ownerRows(QStringLiteral("SELECT DESCRICAO FROM VORPA_PEC.TIPIFICACAO_GADO WHERE CONDENACAO = 0 "
                                       "ORDER BY ID_TIPIFICACAO_GADO")));
    EXPECT_EQ(item->dbLkpIdade->currentText(), "25 A 30 MESES (2 DENTES)");
    EXPECT_EQ(item->destinationCombo->currentText(), "LIBERADO");
    EXPECT_EQ(item->sexGroup->title(), "Sexo");
    EXPECT_EQ(item->sexGroup->Button(0)->text(), "Macho");
    EXPECT_EQ(item->sexGroup->Button(1)->text(), QStringLiteral("Fêmea"));
    EXPECT_EQ(item->sexGroup->ItemIndex(), field(d, "SEXO") == "F" ? 1 : 0);

    // Moving in the lot detail moves the window with it.
    ASSERT_TRUE(d.cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), 5));
    // The key is compared and not the text: a D.I.A. in use is left out of the pick list, so its
    // number may have no row there to be shown from.
    EXPECT_EQ(item->DBLookupComboBoxDIA->KeyValue().toInt(), d.cds_Brincos.FieldByName(QStringLiteral("ID_DIA")).AsInteger());
    EXPECT_EQ(d.cds_Brincos.State(), TDataSetState::dsBrowse) << "looking changes nothing";
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(DetailItemTest, ALotWhoseDiasAreAllUsedOffersOnlyTheCodes)
{
    login(kOperador);
    auto detail = openDetail(1);
    // The lot number is taken from the opened detail, since the argument of openDetail is not the
    // lot's key.
    const int lote = detail->cds_Brincos.FieldByName(QStringLiteral("ID_LOTE_ABATE")).AsInteger();
    // This guards the premise. If the sample gave the lot a free D.I.A., the test would stop here
    // and not blame the window for a longer list.
    ASSERT_TRUE(freeDias(lote).isEmpty()) << "the sample's lot " << lote;
    auto item = openItem(*detail);
    EXPECT_EQ(values(item->cds_Dia, "NUMERO_DIA"), kCodes);
    EXPECT_EQ(item->DBLookupComboBoxDIA->count(), 3);
    EXPECT_EQ(item->DBLookupComboBoxDIA->currentText(), "SB");
}

TEST_F(DetailItemTest, FemeaStoresFInTheCurrentRegistration)
{
    login(kOperador);
    auto detail = openDetail(0);
    TF_ManutencaoBrincosDetalhe &d = *detail;
    // A male is looked up so that clicking the second button is a real change of value. MIN over
    // no rows gives a null, which the check for an empty string below turns into a clear failure.
    const QString macho = ownerRows(QStringLiteral(
        "SELECT MIN(ID_REGISTRO_ABATE) FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 1 AND SEXO = 'M'")).value(0);
    ASSERT_FALSE(macho.isEmpty());
    ASSERT_TRUE(d.cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), macho.toInt()));
    auto item = openItem(d);
    ASSERT_EQ(item->sexGroup->ItemIndex(), 0);

    item->sexGroup->Button(1)->click();
    // The click alone must put the dataset into edit state and write the field; nothing is posted
    // yet, so the stored row still says M at this point.
    EXPECT_EQ(d.cds_Brincos.State(), TDataSetState::dsEdit);
    EXPECT_EQ(field(d, "SEXO"), "F");
    EXPECT_EQ(d.cds_Brincos.FieldByName(QStringLiteral("ID_REGISTRO_ABATE")).AsString(), macho)
        << "the registration the lot detail stands on";

    // Saved the lot detail's way, the registration holds it.
    d.cds_Brincos.Post();
    // The query goes to the table and not to the dataset, which would show F even if the Post had
    // stored nothing.
    EXPECT_EQ(ownerRows(QStringLiteral("SELECT SEXO FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1")
                            .arg(macho)),
              QStringList({"F"}));
    // Locating the row again makes the next check independent of where the dataset stands after
    // the Post.
    ASSERT_TRUE(d.cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), macho.toInt()));
    EXPECT_EQ(item->sexGroup->ItemIndex(), 1);
}

TEST_F(DetailItemTest, ChoicesGoIntoTheRegistrationOnlyWhereTheOperatorMayEdit)
{
    const struct {
        const char *name;
        Login who;
        bool edits;
    } cases[] = {
        {"with the browser's rights", kOperador, true},
        {"without them", kConsulta, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        login(c.who);
        auto detail = openDetail(0);
        TF_ManutencaoBrincosDetalhe &d = *detail;
        ASSERT_TRUE(d.cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), 1));
        auto item = openItem(d);
        // Both values are kept before any control is touched, as the case without rights must find
        // exactly these again.
        const QString sexo = field(d, "SEXO");
        const QString dia = field(d, "ID_DIA");

        // "NR" from the D.I.A. list, the other sex from the group.
        const int nr = item->DBLookupComboBoxDIA->findText(QStringLiteral("NR"));
        ASSERT_GE(nr, 0);
        item->DBLookupComboBoxDIA->setCurrentIndex(nr);
        // Qt emits activated only when a user picks an entry; setCurrentIndex does not. The signal
        // is therefore emitted by hand to stand for the operator's choice.
        emit item->DBLookupComboBoxDIA->activated(nr);
        // Picks the sex the registration does not have: M leads to button 1, anything else to
        // button 0. Clicking the button already chosen would prove nothing.
        item->sexGroup->Button(sexo == "M" ? 1 : 0)->click();

        if (c.edits) {
            EXPECT_EQ(d.cds_Brincos.State(), TDataSetState::dsEdit);
            EXPECT_EQ(field(d, "ID_DIA"), "-2");
            EXPECT_NE(field(d, "SEXO"), sexo);
            // The unsaved edit is dropped so that it cannot be posted when the detail is closed,
            // and the next case finds registration 1 as it was.
            d.cds_Brincos.Cancel();
        } else {
            EXPECT_EQ(d.cds_Brincos.State(), TDataSetState::dsBrowse);
            EXPECT_EQ(field(d, "ID_DIA"), dia);
            EXPECT_EQ(field(d, "SEXO"), sexo);
            // The controls show the registration again.
            EXPECT_EQ(item->DBLookupComboBoxDIA->KeyValue().toString(), dia);
            EXPECT_EQ(item->sexGroup->ItemIndex(), sexo == "F" ? 1 : 0);
        }
        // The window goes before the detail it works on. The scripted messages are cleared too, so
        // the second case starts with none left from the first.
        item.reset();
        detail.reset();
        scripted.Reset();
    }
}

TEST_F(DetailItemTest, NovoReadsTheListsAgainAndPutsTheDiaBackOnSb)
{
    login(kOperador);
    auto detail = openDetail(0);
    auto item = openItem(*detail);
    const QStringList before = freeDias(1);
    // The first free number is used below, so an empty list has to stop the test here.
    ASSERT_FALSE(before.isEmpty());
    const int nr = item->DBLookupComboBoxDIA->findText(QStringLiteral("NR"));
    item->DBLookupComboBoxDIA->setCurrentIndex(nr);
    emit item->DBLookupComboBoxDIA->activated(nr);
    ASSERT_EQ(item->DBLookupComboBoxDIA->currentText(), "NR");

    // Meanwhile another registration of the lot takes the free D.I.A.
    owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_DIA = (SELECT ID_DIA FROM VORPA_PEC.DIA "
                         "WHERE NUMERO_DIA = '%1') WHERE ID_REGISTRO_ABATE = 2")
              .arg(before.first()));
    // The lists hold what was read when the window opened, so the D.I.A. taken meanwhile is still
    // offered until this click reads them again.
    item->B_Novo->click();
    const QStringList after = values(item->cds_Dia, "NUMERO_DIA");
    EXPECT_EQ(after, freeDias(1) + kCodes);
    EXPECT_FALSE(after.contains(before.first()));
    EXPECT_TRUE(after.contains(QStringLiteral("105521001205675"))) << "the one registration 2 let go of";
    EXPECT_EQ(item->DBLookupComboBoxDIA->currentText(), "SB");
    // The list shows SB, whose key is 0, while the registration keeps the -2 of NR chosen before.
    // Writing the 0 through would silently replace the operator's choice.
    EXPECT_EQ(detail->cds_Brincos.FieldByName(QStringLiteral("ID_DIA")).AsInteger(), -2)
        << "only the display went back";
    detail->cds_Brincos.Cancel();
}

TEST_F(DetailItemTest, TheLotDetailsRecordControlCarriesTheWindowAndNothingElse)
{
    login(kOperador);
    auto detail = openDetail(0);
    modalShows().clear(); // the browser's
    TvpDataControl &control = *detail->vpDataControl1;
    EXPECT_EQ(control.MainTable(), nullptr);
    for (QAbstractButton *b : {control.ButtonInsert(), control.ButtonEdit(), control.ButtonDelete(), control.ButtonPost(),
                               control.ButtonPostInsert()})
        EXPECT_EQ(b, nullptr);

    // Its commands reach nothing.
    control.Insert(true);
    control.Edit();
    control.Delete();
    control.Post();
    EXPECT_EQ(control.vFormDetail(), nullptr);
    EXPECT_TRUE(modalShows().isEmpty());
    EXPECT_EQ(detail->cds_Brincos.State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(scripted.Messages().isEmpty());

    // The form it would show is the registration entry window.
    QString title;
    // The handler stands in for the modal loop: it notes the title while the dialog is up and
    // returns 0, which Qt defines as QDialog::Rejected.
    onModal = [&](QDialog *dialog) {
        title = dialog->windowTitle();
        return 0;
    };
    control.CreateFormDetail();
    EXPECT_EQ(modalShows(), QStringList({"TF_ManutencaoBrincosDetalheItem"}));
    EXPECT_EQ(title, "Consulta de Rastreabilidade Detalhe Item");
    // The form still exists after its modal show and is merely hidden, so it can be asked here;
    // before CreateFormDetail the same call gave null.
    EXPECT_FALSE(control.vFormDetail()->isVisible());
}

} // namespace
