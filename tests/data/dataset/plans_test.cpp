// The lookups of the lot detail and of label printing, sent as the module
// sends them (dates bound as text made a DATE on the server), are planned on
// the host's indexes, exactly as the same texts run by the database owner.
#include "sessionfixture.h"

#include "data/dataset/sql.h"
#include "forms/eartags/lotdetail/statements.h"
#include "labels/statements.h"
#include "hostdb/engine/database.h"
#include "hostdb/engine/session.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace {

const QDate kDay(2024, 3, 5);

class PlansTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::ensureApplication(); }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("plans.db"));
        hostdb::InitOptions options;
        options.date = kDay;
        testsupport::createSampleDatabase(path, options);
        owner = hostdb::Session::open(path);
        module = hostdb::Session::open(path, QLatin1String(hostdb::SampleCredentials::user),
                                       QLatin1String(hostdb::SampleCredentials::password));
        module->execute(QStringLiteral("SET ROLE VORPA_USER IDENTIFIED BY ") + QLatin1String(hostdb::SampleCredentials::rolePassword));
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<hostdb::Session> owner;
    std::unique_ptr<hostdb::Session> module;
};

TEST_F(PlansTest, TheModulesLookupsSearchByIndexWithTheOwnersPlan)
{
    const QVariant lot = owner->execute(QStringLiteral("SELECT MIN(ID_LOTE_ABATE) FROM VORPA_PEC.LOTE_ABATE")).rows.at(0).at(0);
    const QVariant registration = owner->execute(QStringLiteral("SELECT MIN(ID_REGISTRO_ABATE) FROM VORPA_PEC.REGISTRO_ABATE "
                                                                "WHERE ID_LOTE_ABATE = %1").arg(lot.toLongLong()))
                                      .rows.at(0).at(0);
    // The company's label layout holds the label statement.
    const QString labelStatement =
        owner->execute(QStringLiteral("SELECT SQL FROM VORPA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 1")).rows.at(0).at(0).toString();
    ASSERT_FALSE(labelStatement.isEmpty());
    // The values with the types the module binds (keys as doubles, the day as a date).
    const SqlBinds common = {{QStringLiteral(":EMPRESA"), 1.0},
                             {QStringLiteral(":DATA"), kDay},
                             {QStringLiteral(":DATA_ABATE"), kDay},
                             {QStringLiteral(":CODIGO_EMPRESA"), 1.0},
                             {QStringLiteral(":LOTE"), lot.toDouble()},
                             {QStringLiteral(":ID_LOTE_ABATE"), lot.toDouble()},
                             {QStringLiteral(":ID_REGISTRO_ABATE"), registration.toDouble()},
                             {QStringLiteral(":ID_DIA"), 1.0},
                             {QStringLiteral(":TIPO"), QStringLiteral("BRINCO")},
                             {QStringLiteral(":NUMERO_BRINCO"), QStringLiteral("105500000000001")},
                             {QStringLiteral(":CRACHA"), QStringLiteral("1001/1")},
                             {QStringLiteral(":BANDA"), QStringLiteral("AB")}};
    const struct {
        const char *name;
        QString statement;
        QStringList indexes; // each searched somewhere in the plan
    } cases[] = {
        {"D.I.A. pick list", QString::fromUtf8(lotdetail::Q_Dia), {QStringLiteral("IX_REGISTRO_ABATE_DIA")}},
        {"ear-tag pick list", QString::fromUtf8(lotdetail::Q_NumeroBrinco), {QStringLiteral("IX_REGISTRO_ABATE_BRINCO")}},
        {"same ear tag or D.I.A. on the day", QString::fromUtf8(lotdetail::diaverification::Q_RegistroAbate),
         {QStringLiteral("IX_REGISTRO_ABATE_BRINCO"), QStringLiteral("IX_REGISTRO_ABATE_DIA")}},
        {"the lot's registrations", QString::fromUtf8(lotdetail::Q_Brincos), {QStringLiteral("IX_REGISTRO_ABATE_LOTE")}},
        {"a badge's labels", labelStatement, {QStringLiteral("IX_REGISTRO_ABATE_CRACHA")}},
        {"a carcass marked printed", QString::fromUtf8(labelengine::Q_MarcaImpressao), {QStringLiteral("IX_REGISTRO_ABATE_CRACHA_DIA")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // As the module sends it, through its own session; as written, by the owner.
        const BoundStatement sent = bindStatement(c.statement, common);
        const QStringList modulePlan = module->queryPlan(sent.text);
        const QStringList ownerPlan = owner->queryPlan(c.statement);
        EXPECT_EQ(modulePlan, ownerPlan);
        const QString plan = modulePlan.join(u'\n');
        for (const QString &index : c.indexes)
            EXPECT_TRUE(plan.contains(QStringLiteral("INDEX VORPA_PEC.") + index)) << plan.toStdString();
        EXPECT_FALSE(plan.contains(QStringLiteral("IX_REGISTRO_ABATE_DATA"))) << "not the whole day: " << plan.toStdString();
    }
}

// The planner knows how large the day is: statistics come with a new
// database and with every generated day.
TEST_F(PlansTest, StatisticsFollowTheData)
{
    const auto registrations = [&] {
        const hostdb::Result r = owner->execute(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE"));
        return r.rows.at(0).at(0).toLongLong();
    };
    // The first number of SQLite's statistics of an index is the table's rows.
    const auto counted = [&] {
        sqlite3_stmt *st = nullptr;
        qlonglong rows = -1;
        if (sqlite3_prepare_v2(owner->handle(), "SELECT stat FROM sqlite_stat1 WHERE idx = 'VORPA_PEC.IX_REGISTRO_ABATE_DIA'", -1,
                               &st, nullptr)
                == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            rows = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))).section(u' ', 0, 0).toLongLong();
        sqlite3_finalize(st);
        return rows;
    };
    EXPECT_EQ(counted(), registrations());
    hostdb::GenerateOptions day;
    day.date = kDay.addDays(20);
    day.lots = 2;
    day.animals = 300;
    hostdb::generateDay(*owner, day);
    EXPECT_EQ(counted(), registrations());
    EXPECT_GT(counted(), 300);
}

} // namespace
