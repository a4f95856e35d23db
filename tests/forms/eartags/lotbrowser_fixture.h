/*
 * Opens the form on a fixed day for a test and reads or changes the tables behind it through the
 * owner's own connection, so the checks do not depend on the screen under test. A test picks its
 * user with login, prepares rows with the owner helpers, calls browse, and then compares grid
 * texts or joined rows as string lists. The date separator is global state: SetUp saves the
 * settings and TearDown puts them back.
 */
#pragma once
// The slaughter-lot browser against the sample day of a fresh stand-in
// database (company 1 unless a test says so), for its own tests and for the
// screens it opens.
#include "screenfixture.h"

#include "data/errors.h"
#include "data/formatsettings.h"
#include "forms/base/dbcontrols.h"
#include "forms/base/dbgrid.h"
#include "forms/base/vpfiltro.h"
#include "forms/eartags/f_manutencaobrincohistoricosequencia.h"
#include "forms/eartags/f_manutencaobrincos.h"
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"

#include <QPointer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTest>
#include <memory>

namespace lotbrowsertest {

const QDate kSampleDay(2024, 3, 5);
// The day after the sample: tracked lots still without closing date.
const QDate kDayInProgress(2024, 3, 6);

// The leading blank and the two-digit code belong to the text, so a comparison with it must be
// exact.
const QString kEmpresa1 = QStringLiteral(" 01 - FRIGORÍFICO VALE DO CORRENTE LTDA");
const QString kEmpresa2 = QStringLiteral(" 02 - FRIGORÍFICO VALE DO CORRENTE - FILIAL ARAGUAIA");

// Both strings go through QLatin1String in login, so they must stay within Latin-1.
struct Login {
    const char *user;
    const char *password;
};
const Login kOperador{"OPERADOR", "Operador#2026"};
const Login kConsulta{"CONSULTA", "Consulta#2026"};
const Login kSemImpressao{"SEMIMPRESSAO", "SemImpressao#2026"};

class BrowserTest : public testsupport::ScreenTest {
protected:
    void SetUp() override
    {
        // The base runs first, so savedFormat holds the settings as the base set-up left them.
        testsupport::ScreenTest::SetUp();
        // The workstation of a Brazilian plant writes dates with "/".
        savedFormat = FormatSettings();
        FormatSettings().DateSeparator = QLatin1Char('/');
    }
    void TearDown() override
    {
        // FormatSettings is shared by the whole process; without this the "/" would carry over
        // into later tests.
        FormatSettings() = savedFormat;
        testsupport::ScreenTest::TearDown();
    }

    void login(const Login &who)
    {
        // A session that is already open belongs to the previous user. It is closed first, so that
        // connect opens one with the credentials set below.
        if (lib->DBXConnection().isOpen())
            lib->CloseDBXConnection();
        lib->DBXConnectionParams().UserName = QLatin1String(who.user);
        lib->DBXConnectionParams().Password = QLatin1String(who.password);
        connect(QStringLiteral("1"));
    }

    // The browser after its first show (today: no lots), then on day.
    std::unique_ptr<TF_ManutencaoBrincos> browse(const QDate &day = kSampleDay)
    {
        auto form = std::make_unique<TF_ManutencaoBrincos>();
        form->ShowModal();
        form->cxDateEditDataAbate->SetDate(day);
        // The handler is called directly, and only after the date is set, so that the search runs
        // for the new day.
        form->B_LocalizaClick();
        return form;
    }

    // Rows as the owner sees them, columns joined by "|".
    QStringList ownerRows(const QString &sql)
    {
        owner(QStringLiteral("SELECT 1 FROM DUAL")); // opens the owner's connection
        QSqlQuery q(QSqlDatabase::database(kOwner));
        // EXPECT lets the method go on after a failed statement; next() then returns false and the
        // caller gets an empty list.
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        QStringList rows;
        while (q.next()) {
            // NULL becomes an empty cell, so statements that must tell it apart use NVL.
            QStringList cols;
            for (int i = 0; i < q.record().count(); ++i)
                cols << q.value(i).toString();
            rows << cols.join(QLatin1Char('|'));
        }
        return rows;
    }

    // Registration key and slaughter sequence of company 1 on the sample day.
    QStringList sequences()
    {
        return ownerRows(QStringLiteral(
            "SELECT ID_REGISTRO_ABATE, SEQUENCIA_ABATE FROM VORPA_PEC.REGISTRO_ABATE "
            "WHERE CODIGO_EMPRESA = 1 AND DATA_ABATE = TO_DATE('05/03/2024','DD/MM/YYYY') ORDER BY 1"));
    }
    // Neither company nor day limits this list; sorting by all four columns makes it comparable
    // with a fixed list.
    QStringList history()
    {
        return ownerRows(QStringLiteral(
            "SELECT ID_REGISTRO_ABATE, REORGANIZAR_SEQUENCIA, SEQUENCIA_ABATE_ANTERIOR, SEQUENCIA_ABATE_ATUAL "
            "FROM VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE ORDER BY 1, 2, 3, 4"));
    }
    // A NULL sequence comes back as 0.
    int sequenceOf(int registro)
    {
        return owner(QStringLiteral("SELECT SEQUENCIA_ABATE FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1")
                         .arg(registro))
            .toInt();
    }
    void dropWholeDayReorganization()
    {
        owner(QStringLiteral("DELETE FROM VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE WHERE REORGANIZAR_SEQUENCIA = 1"));
    }
    // Every lot of the sample day closed again, as the sample has them.
    void closeSampleDay()
    {
        // Oracle counts date sums in days, so 0.75 is 18 hours: the lots of 05/03/2024 close at
        // 18:00 that day.
        owner(QStringLiteral("UPDATE VORPA_PEC.LOTE_ABATE SET DATA_ENCERRAMENTO = DATA + 0.75 "
                             "WHERE DATA = TO_DATE('05/03/2024','DD/MM/YYYY')"));
    }
    void reopenLot(int lote)
    {
        owner(QStringLiteral("UPDATE VORPA_PEC.LOTE_ABATE SET DATA_ENCERRAMENTO = NULL WHERE ID_LOTE_ABATE = %1")
                  .arg(lote));
    }

    static QStringList column(const TDBGrid &grid, const QString &field)
    {
        QStringList texts;
        for (int row = 0; row < grid.DisplayRowCount(); ++row)
            texts << grid.DisplayText(row, field);
        return texts;
    }
    static QStringList captions(const TDBGrid &grid)
    {
        QStringList list;
        for (int i = 0; i < grid.model()->columnCount(); ++i)
            list << grid.model()->headerData(i, Qt::Horizontal).toString();
        return list;
    }
    static bool reorganizeShown(const TF_ManutencaoBrincos &form)
    {
        // The form is no longer on screen once ShowModal has returned, so isVisible would be
        // false. isVisibleTo asks whether the button would show along with its form.
        EXPECT_EQ(form.b_Reorganizar->isVisibleTo(&form), form.b_DesfazerReorganizacao->isVisibleTo(&form))
            << "the two buttons go together";
        return form.b_Reorganizar->isVisibleTo(&form);
    }

    TFormatSettings savedFormat;
};

class HistoryTest : public BrowserTest {
protected:
    // Lot order 4 moved from sequence 10 to 12 reads "4:10>12".
    static QStringList rows(const TF_ManutencaoBrincoHistoricoSequencia &h)
    {
        QStringList list;
        for (int row = 0; row < h.grdHistorico->DisplayRowCount(); ++row)
            // lot order: previous > current sequence
            list << QStringLiteral("%1:%2>%3")
                        .arg(h.grdHistorico->DisplayText(row, QStringLiteral("SEQUENCIA_LOTE")),
                             h.grdHistorico->DisplayText(row, QStringLiteral("SEQUENCIA_ABATE_ANTERIOR")),
                             h.grdHistorico->DisplayText(row, QStringLiteral("SEQUENCIA_ABATE_ATUAL")));
        return list;
    }
};

} // namespace lotbrowsertest
