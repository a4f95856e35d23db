// The lot detail under the operator's keys and mouse: an anomaly entered in
// any column order, the refusal of changing a stored anomaly reached from its
// cell, the focus in a new row, a window that grows, and the registration
// grid's moves through real key events that reload the lot after each post.
#include "lotdetail_fixture.h"

#include "forms/base/dbgrid.h"
#include "forms/base/guard.h"
#include "forms/base/pesquisaglobal_vp.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QToolButton>

using namespace lotdetailtest;

namespace {

// Lot 1 of company 1 (control points and halves): registration 1 has no
// anomaly, 25 has HEM at DIF on half B.
class OperatorKeysTest : public DetailTest {
protected:
    void SetUp() override
    {
        DetailTest::SetUp();
        login(kOperador);
        owner(QStringLiteral("UPDATE VORPA.CONFIG_VORPA SET VERSAO_RASTREABILIDADE = 0"));
    }

    std::unique_ptr<TF_ManutencaoBrincosDetalhe> openAt(int registro)
    {
        auto d = openDetail(0);
        EXPECT_TRUE(d->cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), registro));
        activate(d.get());
        scripted.Reset();
        return d;
    }
    QStringList anomalies(int registro)
    {
        return ownerRows(QStringLiteral("SELECT MOTIVO_DESCLASSIFICACAO, BANDA, NVL(PONTO_CONTROLE, '-'), MANUAL "
                                        "FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = %1 ORDER BY 1, 2")
                             .arg(registro));
    }
    QStringList texts() const
    {
        QStringList t;
        for (const TRecordedMessage &m : scripted.Messages())
            t << m.text;
        return t;
    }

    static QWidget *focused()
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            return popup->focusWidget() ? popup->focusWidget() : popup;
        return QApplication::focusWidget();
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = focused();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
    }
    static void type(const QString &text)
    {
        for (const QChar c : text) {
            QWidget *target = focused();
            ASSERT_NE(target, nullptr);
            // Latin-1 letters have the key code of their capital.
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
        }
    }
    static QModelIndex cell(TDBGrid &grid, int displayRow, const char *field)
    {
        return grid.SortModel().index(displayRow, grid.Model().ColumnOfField(QLatin1String(field)));
    }
    static QString focusedField(TDBGrid &grid)
    {
        const TDBGridColumn *c = grid.FocusedColumn();
        return c ? c->FieldName : QString();
    }
    // The open list editor of the current cell: Alt+Down, the arrows to the
    // entry whose key is given, Enter.
    static void pickKey(const QVariant &key)
    {
        auto *box = qobject_cast<TDBGridComboBox *>(focused());
        ASSERT_NE(box, nullptr) << "no list editor has the focus";
        press(Qt::Key_Down, Qt::AltModifier);
        const int target = box->IndexOfValue(key);
        ASSERT_GE(target, 0);
        for (int guard = 0; box->view()->currentIndex().row() != target && guard <= box->count(); ++guard)
            press(box->view()->currentIndex().row() < target ? Qt::Key_Down : Qt::Key_Up);
        press(Qt::Key_Return);
    }
    // Opens a cell's editor from the keyboard, in the current row: the
    // arrows to its column, then F2.
    static void openCell(TDBGrid &grid, const char *field)
    {
        if (QWidget *editor = grid.indexWidget(grid.currentIndex()); editor && editor->isAncestorOf(focused()))
            press(Qt::Key_Escape); // the open editor closes, its value kept
        grid.setFocus();
        const int target = grid.Model().ColumnOfField(QLatin1String(field));
        for (int guard = 0; grid.currentIndex().column() != target && guard < grid.ColumnCount(); ++guard)
            press(grid.currentIndex().column() < target ? Qt::Key_Right : Qt::Key_Left);
        ASSERT_EQ(grid.currentIndex().column(), target);
        press(Qt::Key_F2);
    }
};

// "Incluir Anomalia" puts the operator into the new row; the cells can then
// be filled in any order, the control point first included, and the row is
// saved only by "Gravar Anomalia".
TEST_F(OperatorKeysTest, AnAnomalyIsEnteredInAnyColumnOrderAndSavedByTheButton)
{
    using Step = std::function<void(OperatorKeysTest &, TF_ManutencaoBrincosDetalhe &)>;
    const Step ponto = [](OperatorKeysTest &, TF_ManutencaoBrincosDetalhe &d) {
        openCell(*d.cxGrid1, "PONTO_CONTROLE");
        pickKey(QStringLiteral("FIN"));
    };
    const Step banda = [](OperatorKeysTest &, TF_ManutencaoBrincosDetalhe &d) {
        openCell(*d.cxGrid1, "BANDA");
        pickKey(QStringLiteral("A"));
    };
    const Step motivo = [](OperatorKeysTest &, TF_ManutencaoBrincosDetalhe &d) {
        openCell(*d.cxGrid1, "MOTIVO_DESCLASSIFICACAO");
        type(QStringLiteral("peso"));
        press(Qt::Key_Tab);
    };
    const struct {
        const char *name;
        QList<Step> steps;
    } orders[] = {
        {"left to right", {ponto, banda, motivo}},
        {"motive first", {motivo, ponto, banda}},
        {"band, point, motive", {banda, ponto, motivo}},
    };
    for (const auto &o : orders) {
        SCOPED_TRACE(o.name);
        owner(QStringLiteral("DELETE FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = 1"));
        auto d = openAt(1);
        d->b_adicionaAnomalia->click();
        ASSERT_EQ(d->cds_HistoricoAnomalia.State(), TDataSetState::dsInsert);
        for (const Step &step : o.steps) {
            step(*this, *d);
            EXPECT_EQ(d->cds_HistoricoAnomalia.State(), TDataSetState::dsInsert) << "the row waits for the save";
            EXPECT_TRUE(scripted.Messages().isEmpty()) << texts().join(u'/').toStdString();
        }
        EXPECT_TRUE(anomalies(1).isEmpty()) << "nothing stored before the save";
        d->SpeedButton1->click();
        EXPECT_TRUE(scripted.Messages().isEmpty()) << texts().join(u'/').toStdString();
        EXPECT_EQ(anomalies(1), QStringList{QStringLiteral("PESO|A|FIN|1")});
    }
}

// The motive cell of a stored anomaly opens from the keyboard like any other;
// changing it by its search or by typing meets the refusal, and the stored
// row stays as it was.
TEST_F(OperatorKeysTest, ChangingAStoredAnomalysMotiveFromItsCellIsRefused)
{
    const struct {
        const char *name;
        std::function<void(TF_ManutencaoBrincosDetalhe &)> change;
    } cases[] = {
        {"the search by F3",
         [this](TF_ManutencaoBrincosDetalhe &d) {
             onModal = [](QDialog *dialog) {
                 auto *search = static_cast<TF_PesquisaGlobal_vp *>(dialog);
                 EXPECT_TRUE(search->cdsPesquisa.Locate(QStringLiteral("Sigla"), QStringLiteral("PESO")));
                 return int(QDialog::Accepted);
             };
             press(Qt::Key_F3);
             EXPECT_EQ(d.cds_HistoricoAnomalia.FieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).AsString(), "PESO");
         }},
        {"the search button",
         [this](TF_ManutencaoBrincosDetalhe &d) {
             onModal = [](QDialog *dialog) {
                 auto *search = static_cast<TF_PesquisaGlobal_vp *>(dialog);
                 EXPECT_TRUE(search->cdsPesquisa.Locate(QStringLiteral("Sigla"), QStringLiteral("PESO")));
                 return int(QDialog::Accepted);
             };
             auto *edit = qobject_cast<TDBGridButtonEdit *>(d.cxGrid1->indexWidget(d.cxGrid1->currentIndex()));
             ASSERT_NE(edit, nullptr);
             QTest::mouseClick(edit->Button(0), Qt::LeftButton);
         }},
        {"typing",
         [](TF_ManutencaoBrincosDetalhe &) {
             press(Qt::Key_A, Qt::ControlModifier);
             type(QStringLiteral("abs"));
             press(Qt::Key_Tab);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto d = openAt(25);
        const QStringList before = anomalies(25);
        ASSERT_EQ(before.size(), 1);
        ASSERT_TRUE(before[0].startsWith(QLatin1String("HEM|B|DIF|"))) << before[0].toStdString();
        openCell(*d->cxGrid1, "MOTIVO_DESCLASSIFICACAO");
        ASSERT_NE(qobject_cast<QLineEdit *>(focused()), nullptr) << "the stored row's motive cell opened no editor";
        c.change(*d);
        onModal = nullptr;
        scripted.Expect(TMessageKind::MessageDlg);
        d->SpeedButton1->click();
        EXPECT_EQ(texts(), QStringList{QStringLiteral("Opreração não Permitida!\nExclua a Anomalia e Insira Novamente .")});
        EXPECT_EQ(anomalies(25), before);
        EXPECT_EQ(d->cxGrid1->DisplayText(0, QStringLiteral("MOTIVO_DESCLASSIFICACAO")), "HEM");
        scripted.Reset();
    }
}

// A new anomaly or occurrence row takes typing at once: the focus is in its
// first editable cell.
TEST_F(OperatorKeysTest, ANewRowHasTheFocusInItsFirstEditableCell)
{
    auto d = openAt(1);
    d->b_adicionaAnomalia->click();
    ASSERT_EQ(d->cds_HistoricoAnomalia.State(), TDataSetState::dsInsert);
    EXPECT_TRUE(d->cxGrid1->isAncestorOf(focused()));
    EXPECT_EQ(focusedField(*d->cxGrid1), "PONTO_CONTROLE");
    EXPECT_EQ(d->cxGrid1->DataRowOfDisplayRow(d->cxGrid1->currentIndex().row()), d->cds_HistoricoAnomalia.CurrentRow());
    press(Qt::Key_Escape);
    press(Qt::Key_Escape);
    EXPECT_EQ(d->cds_HistoricoAnomalia.State(), TDataSetState::dsBrowse);

    d->PageControl1->setCurrentWidget(d->tabOcorrencias);
    d->btnInserirOcorrencias->click();
    ASSERT_EQ(d->cds_OcorrenciaQualidade.State(), TDataSetState::dsInsert);
    EXPECT_TRUE(d->cxGridOcorrenciaQualidade->isAncestorOf(focused()));
    EXPECT_EQ(focusedField(*d->cxGridOcorrenciaQualidade), "BANDA");
    press(Qt::Key_Escape);
    press(Qt::Key_Escape);
}

// The window keeps its default size and grows when the operator wants room:
// the registration grid and the tabs take the extra height.
TEST_F(OperatorKeysTest, TheWindowResizesAndTheGridsGrowWithIt)
{
    auto d = openAt(1);
    EXPECT_EQ(d->width(), 1000);
    EXPECT_TRUE(d->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_GT(d->maximumWidth(), 1000);
    const int gridHeight = d->cxGridGTA->height();
    const int tabsHeight = d->PageControl1->height();
    d->resize(1400, d->height() + 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(d->width(), 1400);
    EXPECT_GT(d->cxGridGTA->height(), gridHeight + 100);
    EXPECT_GT(d->PageControl1->height(), tabsHeight + 50);
}

// The registration grid: the sex picked from its list, then Tab out of the
// row's last editable column. Leaving the row posts it and the lot is read
// again in the middle of the move; the move still lands in the next carcass.
TEST_F(OperatorKeysTest, ASexPickedThenTabbedOutOfTheRowIsSavedAndTheNextCarcassIsCurrent)
{
    auto d = openAt(1);
    TDBGrid &grid = *d->cxGridGTA;
    const int row = grid.DisplayRowOfDataRow(d->cds_Brincos.CurrentRow());
    const QString sexo = QStringLiteral("SELECT SEXO FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1");
    const QString before = ownerRows(sexo).value(0);
    const QString wanted = before == QLatin1String("F") ? QStringLiteral("M") : QStringLiteral("F");
    openCell(grid, "SEXO");
    pickKey(wanted);
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Tab);
    EXPECT_TRUE(scripted.Messages().isEmpty()) << texts().join(u'/').toStdString();
    EXPECT_EQ(ownerRows(sexo).value(0), wanted);
    EXPECT_EQ(grid.currentIndex().row(), row + 1);
    EXPECT_EQ(grid.DataRowOfDisplayRow(grid.currentIndex().row()), d->cds_Brincos.CurrentRow());
    EXPECT_TRUE(grid.isAncestorOf(focused()) || focused() == &grid) << "the keyboard stays in the grid";
    // The anomaly list follows the carcass now current.
    EXPECT_EQ(d->anomalies.Q_HistoricoAnomalia.ParamByName(QStringLiteral("id_registro_abate")).Value().toDouble(),
              d->cds_Brincos.FieldByName(QStringLiteral("ID_REGISTRO_ABATE")).Value().toDouble());
}

} // namespace
