#pragma once
// The lot detail opened from the browser on the sample day, for the tests of
// the screen and of its rules.
#include "../lotbrowser_fixture.h"

#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"

#include <QEvent>
#include <QPointer>
#include <QProgressBar>

namespace lotdetailtest {

using namespace lotbrowsertest;

class DetailTest : public BrowserTest {
protected:
    void TearDown() override
    {
        browser.reset();
        BrowserTest::TearDown();
    }

    // Logged in with the session on company.
    void loginTo(const Login &who, const QString &company)
    {
        if (lib->DBXConnection().isOpen())
            lib->CloseDBXConnection();
        lib->DBXConnectionParams().UserName = QLatin1String(who.user);
        lib->DBXConnectionParams().Password = QLatin1String(who.password);
        connect(company);
    }

    // The browser on day at a lot row, choosing browserCompany first when
    // given; then the detail of that lot after its show.
    std::unique_ptr<TF_ManutencaoBrincosDetalhe> openDetail(int lotRow, const QDate &day = kSampleDay,
                                                            int browserCompanyIndex = -1)
    {
        browser = browse(day);
        if (browserCompanyIndex >= 0) {
            browser->DBLookupComboBoxEmpresa->setCurrentIndex(browserCompanyIndex);
            emit browser->DBLookupComboBoxEmpresa->activated(browserCompanyIndex);
            browser->B_LocalizaClick();
            scripted.Reset();
        }
        browser->cds_brincos->FocusDisplayRow(lotRow);
        auto detail = std::make_unique<TF_ManutencaoBrincosDetalhe>(*browser);
        detail->Show();
        return detail;
    }

    static QStringList values(TDataSet &list, const char *field)
    {
        QStringList texts;
        if (!list.Active())
            return {QStringLiteral("<closed>")};
        for (int row = 0; row < list.RecordCount(); ++row)
            texts << list.RowValue(row, list.FieldByName(QLatin1String(field)).Index()).toString();
        return texts;
    }
    static bool columnShown(const TDBGrid &grid, const char *field)
    {
        const int c = grid.Model().ColumnOfField(QLatin1String(field));
        EXPECT_GE(c, 0) << field;
        return c >= 0 && !grid.isColumnHidden(c);
    }
    static bool shown(const QWidget &form, const QWidget *w) { return w->isVisibleTo(&form); }

    std::unique_ptr<TF_ManutencaoBrincos> browser;
};

// The values a progress gauge showed each time it was painted.
class GaugePaints : public QObject {
public:
    explicit GaugePaints(QProgressBar *gauge) : gauge_(gauge) { gauge_->installEventFilter(this); }
    ~GaugePaints() override
    {
        if (gauge_)
            gauge_->removeEventFilter(this);
    }
    QList<int> values;
    // Every step from 1 to the gauge's maximum was painted, in order.
    bool everyStepPainted() const
    {
        int expected = 1;
        for (int v : values)
            if (v == expected)
                ++expected;
        return expected > gauge_->maximum();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            if (auto *gauge = qobject_cast<QProgressBar *>(watched))
                values << gauge->value();
        return false;
    }

private:
    QPointer<QProgressBar> gauge_;
};

} // namespace lotdetailtest

