// Logins, the application role, bookkeeping privacy and concurrency.
#include "engine_fixture.h"

#include <sqlite3.h>

using namespace hostdb;
using hostdb::test::EngineTest;

namespace {
const QString kUser = QLatin1String(SampleCredentials::user);
const QString kPassword = QLatin1String(SampleCredentials::password);
const QString kRole = QLatin1String(SampleCredentials::rolePassword);
} // namespace

TEST_F(EngineTest, LoginChecksThePassword)
{
    EXPECT_NO_THROW(Session::open(path, kUser, kPassword));
    EXPECT_NO_THROW(Session::open(path, kUser.toLower(), kPassword)) << "user names are not case-sensitive";
    for (const QString &bad : {QStringLiteral("wrong"), kPassword.toUpper(), QString()}) {
        try {
            Session::open(path, kUser, bad);
            ADD_FAILURE() << "logged in with " << bad;
        } catch (const DbError &e) {
            EXPECT_TRUE(e.text().startsWith(QLatin1String("ORA-01017")));
        }
    }
    try {
        Session::open(dir.filePath(QStringLiteral("missing.db")));
        ADD_FAILURE();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().startsWith(QLatin1String("ORA-12154")));
    }
}

TEST_F(EngineTest, HostSchemasNeedTheRoleAndItsPassword)
{
    auto s = Session::open(path, kUser, kPassword);
    const QString q = QStringLiteral("SELECT COUNT(*) FROM VORPA.CONFIG_VORPA");
    EXPECT_TRUE(error(*s, q).startsWith(QLatin1String("ORA-00942")));
    EXPECT_TRUE(error(*s, QStringLiteral("BEGIN VORPA.PKG_VORPA.SET_EMPRESA(1); END;")).startsWith(QLatin1String("ORA-00942")));
    EXPECT_TRUE(error(*s, QStringLiteral("SELECT VORPA_PEC.SQ_REGISTRO_ABATE.NEXTVAL FROM DUAL")).startsWith(QLatin1String("ORA-00942")));

    const QString wrong = error(*s, QStringLiteral("SET ROLE VORPA_USER IDENTIFIED BY WRONGPASSWORD123"));
    EXPECT_TRUE(wrong.startsWith(QLatin1String("ORA-01979"))) << wrong;
    EXPECT_FALSE(wrong.contains(QLatin1String("WRONGPASSWORD123"))) << "the message never repeats the password";
    EXPECT_FALSE(s->roleEnabled());
    // A password the parser cannot take is refused without being quoted either.
    for (const char *bad : {"SET ROLE VORPA_USER IDENTIFIED BY 9abcSECRET", "set role vorpa_user identified by \"SEGREDO", "SET ROLE VORPA_USER IDENTIFIED BY SEGREDO!X"}) {
        const QString e = error(*s, QString::fromLatin1(bad));
        EXPECT_TRUE(e.startsWith(QLatin1String("ORA-"))) << bad;
        EXPECT_FALSE(e.contains(QLatin1String("SECRET"), Qt::CaseInsensitive) || e.contains(QLatin1String("SEGREDO"), Qt::CaseInsensitive)) << e;
    }

    EXPECT_EQ(error(*s, QStringLiteral("SET ROLE VORPA_USER IDENTIFIED BY ") + kRole), QString());
    EXPECT_TRUE(s->roleEnabled());
    EXPECT_EQ(s->execute(q).rows[0][0].toInt(), 1);
    EXPECT_EQ(s->execute(QStringLiteral("select user \"USER\" from dual")).rows[0][0].toString(), kUser);
    // The stand-in's bookkeeping stays the owner's.
    EXPECT_TRUE(error(*s, QStringLiteral("SELECT COUNT(*) FROM HOSTDB.USERS")).startsWith(QLatin1String("ORA-00942")));
    EXPECT_TRUE(error(*s, QStringLiteral("CREATE TABLE VORPA.X (A NUMBER)")).startsWith(QLatin1String("ORA-01031")));
}

TEST_F(EngineTest, PasswordsAreStoredHashedOnly)
{
    const auto r = rows(QStringLiteral("SELECT PASSWORD_HASH FROM HOSTDB.USERS UNION ALL SELECT PASSWORD_HASH FROM HOSTDB.ROLES"));
    ASSERT_GE(r.size(), 2u);
    for (const auto &row : r) {
        const QString h = row[0].toString();
        EXPECT_TRUE(h.startsWith(QLatin1String("pbkdf2-sha256$")));
        EXPECT_FALSE(h.contains(kPassword));
        EXPECT_FALSE(h.contains(kRole));
    }
    // Nothing in the file holds a password in clear.
    owner.reset();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll() + [&] { QFile w(path + QStringLiteral("-wal")); return w.open(QIODevice::ReadOnly) ? w.readAll() : QByteArray(); }();
    EXPECT_FALSE(all.contains(kPassword.toUtf8()));
    EXPECT_FALSE(all.contains(kRole.toUtf8()));
}

TEST_F(EngineTest, TwoConnectionsSeeEachOthersCommittedRows)
{
    auto a = Session::open(path);
    auto b = Session::open(path);
    a->beginTransaction();
    a->execute(QStringLiteral("INSERT INTO VORPA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (5, 1)"));
    const QString q = QStringLiteral("SELECT COUNT(*) FROM VORPA.CLAUSULA_IN WHERE CHAVE = 5");
    EXPECT_EQ(b->execute(q).rows[0][0].toInt(), 0) << "uncommitted rows are not visible";
    a->commit();
    EXPECT_EQ(b->execute(q).rows[0][0].toInt(), 1);
    // Rollback undoes.
    a->beginTransaction();
    a->execute(QStringLiteral("DELETE VORPA.CLAUSULA_IN WHERE CHAVE = 5"));
    a->rollback();
    EXPECT_EQ(b->execute(q).rows[0][0].toInt(), 1);
    // An update by one session is seen by the other on its next read.
    b->execute(QStringLiteral("UPDATE VORPA.CLAUSULA_IN SET NUMERO = 2 WHERE CHAVE = 5"));
    EXPECT_EQ(a->execute(QStringLiteral("SELECT NUMERO FROM VORPA.CLAUSULA_IN WHERE CHAVE = 5")).rows[0][0].toInt(), 2);
}

TEST_F(EngineTest, InitRefusesAnExistingFileUnlessForced)
{
    owner.reset();
    try {
        createDatabase(path, {});
        ADD_FAILURE() << "overwrote an existing database";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().contains(QLatin1String("already exists")));
    }
    InitOptions force;
    force.force = true;
    EXPECT_NO_THROW(createDatabase(path, force));
}

TEST_F(EngineTest, ServerClockCanBeShifted)
{
    // Each shift replaces the last; a session reads it when it first needs the clock.
    for (const qint64 shift : {qint64(7200), qint64(-5 * 3600), qint64(0)}) {
        SCOPED_TRACE(shift);
        setServerClockShift(*owner, shift);
        const auto session = Session::open(path);
        const QDateTime server = session->execute(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")).rows[0][0].toDateTime();
        EXPECT_NEAR(QDateTime::currentDateTime().secsTo(server), shift, 5);
    }
}
