// Logins, the application role, bookkeeping privacy and concurrency.
#include "engine_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

using namespace hostdb;
using hostdb::test::EngineTest;

namespace {
// Shared by the login, role and hash tests below. kRole holds the role's password, not its name;
// role names are spelled out in the SET ROLE statements.
const QString kUser = QLatin1String(SampleCredentials::user);
const QString kPassword = QLatin1String(SampleCredentials::password);
const QString kRole = QLatin1String(SampleCredentials::rolePassword);
} // namespace

TEST_F(EngineTest, LoginChecksThePassword)
{
    EXPECT_NO_THROW(Session::open(path, kUser, kPassword));
    EXPECT_NO_THROW(Session::open(path, kUser.toLower(), kPassword)) << "user names are not case-sensitive";
    // The upper-cased entry proves that passwords, unlike user names, are compared with their
    // letter case. It works while the sample password has a lower-case letter; without one, this
    // entry would be the right password and the login would succeed. QString() covers a login with
    // no password given.
    for (const QString &bad : {QStringLiteral("wrong"), kPassword.toUpper(), QString()}) {
        try {
            Session::open(path, kUser, bad);
            ADD_FAILURE() << "logged in with " << bad;
        } catch (const DbError &e) {
            EXPECT_TRUE(e.text().startsWith(QLatin1String("ORA-01017")));
        }
    }
    try {
        // No user is passed here, so the error can come from the file alone, not from a refused
        // login.
        Session::open(dir.filePath(QStringLiteral("missing.db")));
        ADD_FAILURE();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().startsWith(QLatin1String("ORA-12154")));
    }
}

TEST_F(EngineTest, HostSchemasNeedTheRoleAndItsPassword)
{
    // One session walks through the whole sequence: logged in without the role, refused attempts,
    // then role enabled. The order matters, because the first checks hold only while the role is
    // still off.
    auto s = Session::open(path, kUser, kPassword);
    const QString q = QStringLiteral("SELECT COUNT(*) FROM VORPA.CONFIG_VORPA");
    // Without the role, a table, a package procedure and a sequence are each reported as not
    // existing rather than as forbidden, so the error does not reveal that they are there.
    EXPECT_TRUE(error(*s, q).startsWith(QLatin1String("ORA-00942")));
    EXPECT_TRUE(error(*s, QStringLiteral("BEGIN VORPA.PKG_VORPA.SET_EMPRESA(1); END;")).startsWith(QLatin1String("ORA-00942")));
    EXPECT_TRUE(error(*s, QStringLiteral("SELECT VORPA_PEC.SQ_REGISTRO_ABATE.NEXTVAL FROM DUAL")).startsWith(QLatin1String("ORA-00942")));

    const QString wrong = error(*s, QStringLiteral("SET ROLE VORPA_USER IDENTIFIED BY WRONGPASSWORD123"));
    EXPECT_TRUE(wrong.startsWith(QLatin1String("ORA-01979"))) << wrong;
    EXPECT_FALSE(wrong.contains(QLatin1String("WRONGPASSWORD123"))) << "the message never repeats the password";
    // A refused SET ROLE must leave the session as it was, not half enabled.
    EXPECT_FALSE(s->roleEnabled());
    // A password the parser cannot take is refused without being quoted either.
    for (const char *bad : {"SET ROLE VORPA_USER IDENTIFIED BY 9abcSECRET", "set role vorpa_user identified by \"SEGREDO", "SET ROLE VORPA_USER IDENTIFIED BY SEGREDO!X"}) {
        const QString e = error(*s, QString::fromLatin1(bad));
        EXPECT_TRUE(e.startsWith(QLatin1String("ORA-"))) << bad;
        // The search is for a fragment of the password and ignores case, since a parser may stop
        // in the middle of a word or fold it. For 9abcSECRET, a message quoting just the part
        // after the digit would still be caught.
        EXPECT_FALSE(e.contains(QLatin1String("SECRET"), Qt::CaseInsensitive) || e.contains(QLatin1String("SEGREDO"), Qt::CaseInsensitive)) << e;
    }

    // An empty text from error() means the statement ran. The password is appended without quotes,
    // so the sample one has to be a word the parser accepts bare.
    EXPECT_EQ(error(*s, QStringLiteral("SET ROLE VORPA_USER IDENTIFIED BY ") + kRole), QString());
    EXPECT_TRUE(s->roleEnabled());
    // The query refused above now runs in the same session, so enabling the role takes effect
    // without a new login.
    EXPECT_EQ(s->execute(q).rows[0][0].toInt(), 1);
    // The role adds rights but does not change who the session is: USER still gives the login
    // name.
    EXPECT_EQ(s->execute(QStringLiteral("select user \"USER\" from dual")).rows[0][0].toString(), kUser);
    // The stand-in's bookkeeping stays the owner's.
    EXPECT_TRUE(error(*s, QStringLiteral("SELECT COUNT(*) FROM HOSTDB.USERS")).startsWith(QLatin1String("ORA-00942")));
    // With the role on, the refusal changes from "does not exist" to "insufficient privileges":
    // the schema is now visible, but creating tables in it is not granted.
    EXPECT_TRUE(error(*s, QStringLiteral("CREATE TABLE VORPA.X (A NUMBER)")).startsWith(QLatin1String("ORA-01031")));
}

TEST_F(EngineTest, PasswordsAreStoredHashedOnly)
{
    const auto r = rows(QStringLiteral("SELECT PASSWORD_HASH FROM HOSTDB.USERS UNION ALL SELECT PASSWORD_HASH FROM HOSTDB.ROLES"));
    // Guards the loop below, which would pass without checking anything if the query returned no
    // rows.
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
    // In write-ahead mode SQLite may keep recent pages in the -wal file beside the database, so
    // both are searched. If that file is absent or cannot be opened, the lambda adds no bytes.
    const QByteArray all = f.readAll() + [&] { QFile w(path + QStringLiteral("-wal")); return w.open(QIODevice::ReadOnly) ? w.readAll() : QByteArray(); }();
    // The bytes are compared as UTF-8, SQLite's default encoding for stored text.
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
    // This read happens while the other session's write transaction is still open, so it must
    // neither fail on a lock nor see row 5.
    EXPECT_EQ(b->execute(q).rows[0][0].toInt(), 0) << "uncommitted rows are not visible";
    a->commit();
    // No transaction was begun on b, so its second query is not tied to the state its first one
    // saw.
    EXPECT_EQ(b->execute(q).rows[0][0].toInt(), 1);
    // Rollback undoes.
    a->beginTransaction();
    // DELETE without FROM is accepted Oracle syntax. The row is gone for a until the rollback, so
    // the count of 1 read through b afterwards shows that nothing was committed.
    a->execute(QStringLiteral("DELETE VORPA.CLAUSULA_IN WHERE CHAVE = 5"));
    a->rollback();
    EXPECT_EQ(b->execute(q).rows[0][0].toInt(), 1);
    // An update by one session is seen by the other on its next read.
    b->execute(QStringLiteral("UPDATE VORPA.CLAUSULA_IN SET NUMERO = 2 WHERE CHAVE = 5"));
    EXPECT_EQ(a->execute(QStringLiteral("SELECT NUMERO FROM VORPA.CLAUSULA_IN WHERE CHAVE = 5")).rows[0][0].toInt(), 2);
}

TEST_F(EngineTest, InitRefusesAnExistingFileUnlessForced)
{
    // The fixture's own connection is closed first, so the file is not in use when the forced call
    // replaces it.
    owner.reset();
    try {
        // Default options leave force off, so the call must throw and the file from the fixture
        // stays for the second attempt.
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
        // The shift is set through the owner before the session is opened, so the new session
        // cannot have read the previous value.
        setServerClockShift(*owner, shift);
        const auto session = Session::open(path);
        const QDateTime server = session->execute(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")).rows[0][0].toDateTime();
        // secsTo counts from the local clock to the server's, so a shift of 7200 gives about +7200
        // and -5 * 3600 about -18000. The 5 seconds of tolerance absorb rounding to whole seconds
        // and the time the query takes.
        EXPECT_NEAR(QDateTime::currentDateTime().secsTo(server), shift, 5);
    }
}

TEST_F(EngineTest, RolePasswordsKeepTheirLetterCaseQuotedOrNot)
{
    // Unquoted passwords are not folded to upper case as Oracle names are: SEGREDO1 set and
    // segredo1 given is a mismatch, ORA-01979. ORA-00988 marks text that cannot be read as a
    // password at all, such as nothing, or a bare word starting with a digit; the same 9abc in
    // quotes is accepted.
    const struct {
        const char *password; // as set
        const char *given;    // after IDENTIFIED BY
        const char *error;    // nullptr: the role is enabled
    } cases[] = {
        {"Segredo1", "Segredo1", nullptr},
        {"Segredo1", "\"Segredo1\"", nullptr},
        {"Segredo1", "SEGREDO1", "ORA-01979"},
        {"Segredo1", "segredo1", "ORA-01979"},
        {"Segredo1", "\"SEGREDO1\"", "ORA-01979"},
        {"SEGREDO1", "segredo1", "ORA-01979"},
        {"Abc_$#9", "Abc_$#9", nullptr},
        {"9abc", "\"9abc\"", nullptr},
        {"9abc", "9abc", "ORA-00988"},
        {"com espaço", "\"com espaço\"", nullptr},
        {"Segredo1", "", "ORA-00988"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        setRolePassword(*owner, QStringLiteral("PAPEL_TESTE"), QString::fromUtf8(c.password));
        // A new session for each case starts with the role off, so a success in one row cannot
        // make roleEnabled() true in the next.
        auto s = Session::open(path, kUser, kPassword);
        const QString e = error(*s, QStringLiteral("SET ROLE PAPEL_TESTE IDENTIFIED BY %1").arg(QString::fromUtf8(c.given)));
        if (c.error) {
            EXPECT_TRUE(e.startsWith(QLatin1String(c.error))) << e;
            // Ignoring case matters here: after SEGREDO1 is given for Segredo1, a message
            // repeating what was typed would also give the password away.
            EXPECT_FALSE(e.contains(QString::fromUtf8(c.password), Qt::CaseInsensitive)) << "the message never repeats the password";
        } else {
            EXPECT_EQ(e, QString());
        }
        EXPECT_EQ(s->roleEnabled(), c.error == nullptr);
    }
}

TEST_F(EngineTest, WhatIsNotAStandInDatabaseIsRefusedAndLeftAlone)
{
    // The third file holds the 15 visible characters of SQLite's header without the zero byte that
    // ends it, so it resembles a database but is cut short. The explicit length keeps the content
    // exact.
    const struct {
        const char *name;
        QByteArray content;
        const char *message;
    } cases[] = {
        {"vazio.db", QByteArray(), "empty file"},
        {"texto.db", QByteArray("isto nao e um banco de dados\n"), "not a stand-in database"},
        {"cabecalho.db", QByteArray("SQLite format 3", 15), "not a stand-in database"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QLatin1String(c.name));
        {
            // The inner block closes the file, which flushes the bytes to disk before the session
            // tries to open it.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        try {
            Session::open(file);
            ADD_FAILURE() << "opened";
        } catch (const DbError &e) {
            // The code is the same as for a missing file; the wording after it tells the causes
            // apart.
            EXPECT_TRUE(e.text().startsWith(QLatin1String("ORA-12154"))) << e.text();
            EXPECT_TRUE(e.text().contains(QLatin1String(c.message))) << e.text();
        }
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.content) << "the file is not touched";
        // A -wal file left here would mean the refused file had been opened for database work.
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
    }
    // An SQLite database of something else is no stand-in database either.
    const QString other = dir.filePath(QStringLiteral("outro.db"));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(other.toUtf8().constData(), &db), SQLITE_OK);
    // The table has to be written: SQLite leaves a new database at zero bytes until the first
    // write, and the file would then fall under the "empty file" case instead.
    sqlite3_exec(db, "CREATE TABLE X (A); INSERT INTO X VALUES (1);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    try {
        Session::open(other);
        ADD_FAILURE() << "opened";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.text().contains(QLatin1String("not a stand-in database"))) << e.text();
    }
    // A folder is not a database file.
    EXPECT_THROW(Session::open(dir.path()), DbError);
}

TEST_F(EngineTest, DatabaseInAReadOnlyFolderCanBeRead)
{
    owner->execute(QStringLiteral("CREATE TABLE VORPA.T_LEITURA (A NUMBER(4))"));
    owner->execute(QStringLiteral("INSERT INTO VORPA.T_LEITURA VALUES (42)"));
    owner.reset(); // the last connection folds the log back into the file
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Copying this one file is enough because the owner's connection was closed first; with a log
    // still beside it, the inserted row could be missing from the copy.
    const QString copy = folder.filePath(QStringLiteral("somente_leitura.db"));
    ASSERT_TRUE(QFile::copy(path, copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // Without write permission on the folder SQLite cannot create its side files next to the
    // database. The execute bits stay, since they are needed to reach a file inside, and the bits
    // for others let the child read after it changes user.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                         | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
    // Root may write anywhere: the reading runs as an ordinary user in a child process.
    auto readAsUser = [&]() -> int {
        // Changing user cannot be undone here, which is why it happens in the child and the test
        // process keeps its rights.
        if (::geteuid() == 0 && ::setuid(65534) != 0)
            return 10;
        try {
            auto s = Session::open(copy);
            if (s->execute(QStringLiteral("SELECT A FROM VORPA.T_LEITURA")).rows.at(0).at(0).toInt() != 42)
                return 11;
            // The inner try keeps the expected write error apart from a failed open or read, which
            // the outer catch reports as 14.
            try {
                s->execute(QStringLiteral("INSERT INTO VORPA.T_LEITURA VALUES (1)"));
                return 12;
            } catch (const DbError &e) {
                if (!e.text().startsWith(QLatin1String("ORA-16000")))
                    return 13;
            }
        } catch (const DbError &) {
            return 14;
        }
        return 0;
    };
    // Test assertions made in the child would not reach the parent, so the outcome travels back as
    // an exit code.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit skips destructors and exit handlers. A normal exit could run cleanup in the child for
    // things the parent still uses.
    if (child == 0)
        ::_exit(readAsUser());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Write permission is restored before the checks that may leave the test early; otherwise
    // QTemporaryDir could not delete the copy when it goes out of scope.
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setuid, 11 wrong value, 12 write accepted, 13 wrong error, 14 not opened";
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("-wal")));
}

TEST_F(EngineTest, StatementCacheKeepsItsOwnCopyOfTheText)
{
    // A caller's statement may live in memory that goes away (a literal of an
    // unloaded library); the cache must not keep pointing at it.
    const QString sql = QStringLiteral("SELECT 'texto do chamador' FROM DUAL WHERE 4 = 4");
    auto *buffer = new char16_t[size_t(sql.size())];
    std::copy(sql.utf16(), sql.utf16() + sql.size(), buffer);
    // fromRawData does not copy: the string points straight into buffer, so it must not be read
    // once the buffer is overwritten and freed.
    const QString borrowed = QString::fromRawData(reinterpret_cast<const QChar *>(buffer), sql.size());
    EXPECT_EQ(owner->execute(borrowed).rows.at(0).at(0).toString(), QStringLiteral("texto do chamador"));
    // Overwriting before freeing makes a stale pointer show itself, since freed memory often keeps
    // its old content and a wrong key could still match by luck.
    std::fill(buffer, buffer + sql.size(), u'#');
    delete[] buffer;
    // The same text from elsewhere finds the cached entry by comparing keys.
    EXPECT_EQ(owner->execute(sql).rows.at(0).at(0).toString(), QStringLiteral("texto do chamador"));
    for (int i = 0; i < 300; ++i) // grows the cache, which rehashes every key
        owner->execute(QStringLiteral("SELECT %1 FROM DUAL").arg(i));
    EXPECT_EQ(owner->execute(sql).rows.at(0).at(0).toString(), QStringLiteral("texto do chamador"));
}

// A client that makes each value when it reads it gets the same values as
// one that takes them made: every kind of column, NULLs, repeated texts,
// expressions typed by their first value, a text that is no number.
TEST_F(EngineTest, ValuesMadeWhenReadAreTheValuesMadeAtOnce)
{
    // The four rows mix whole, fractional, negative and large numbers, a repeated name, dates with
    // and without a time, and NULLs in each column except ID.
    owner->execute(QStringLiteral("CREATE TABLE VORPA.TESTE_VALORES (ID NUMBER(4), VALOR NUMBER(9,2), NOME VARCHAR2(20), "
                                  "DIA DATE, NOTA CLOB)"));
    const char *const rows[] = {
        "1, 2.5, 'ABC', TO_DATE('05/03/2024 14:30:00', 'DD/MM/YYYY HH24:MI:SS'), 'nota longa'",
        "2, NULL, 'ABC', TO_DATE('05/03/2024', 'DD/MM/YYYY'), NULL",
        "3, -7, NULL, NULL, 'x'",
        "4, 1000000.25, 'Ação', TO_DATE('29/02/2024', 'DD/MM/YYYY'), ''",
    };
    for (const char *r : rows)
        owner->execute(QStringLiteral("INSERT INTO VORPA.TESTE_VALORES VALUES (%1)").arg(QLatin1String(r)));
    // Each query has an ORDER BY because the two results are compared row by row. In QUARTO, 2.5
    // gives 0.625, the NULL counts as 0 and -7 gives -1.75, so one column mixes whole and
    // fractional values. MISTO begins with '12,5' and goes on with 'doze', which must survive as
    // text.
    const struct {
        const char *name;
        const char *sql;
    } cases[] = {
        {"table columns", "SELECT * FROM VORPA.TESTE_VALORES ORDER BY ID"},
        {"expressions", "SELECT ID * 2 DOBRO, NOME || '-' || ID ROTULO, DECODE(ID, 3, NULL, DIA + 1) DEPOIS, "
                        "NVL(VALOR, 0) / 4 QUARTO, TO_CHAR(ID) TEXTO_ID, NULL NADA FROM VORPA.TESTE_VALORES ORDER BY ID"},
        {"text kept when it is no number", "SELECT DECODE(ID, 1, '12,5', 'doze') MISTO FROM VORPA.TESTE_VALORES ORDER BY ID"},
        // The routine's own query runs while the client's does, in the default form.
        {"a host routine's value", "SELECT OC.ID_ORDEM_COMPRA_GADO, VORPA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA(OC.ID_ORDEM_COMPRA_GADO) "
                                   "PECUARISTA FROM VORPA_PEC.ORDEM_COMPRA_GADO OC ORDER BY 1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The value form belongs to the connection and applies to later statements, so it is set
        // back to the default before the reference result is made.
        owner->setValueForm({});
        const Result made = owner->execute(QLatin1String(c.sql));
        ValueForm later;
        later.whenRead = true;
        owner->setValueForm(later);
        const Result kept = owner->execute(QLatin1String(c.sql));
        // The form is reset before kept is read, so its values have to follow the form in force
        // when the statement ran, not the current one.
        owner->setValueForm({});
        // These sizes are asserted, not just expected, because the loops below index both results
        // by the row and column counts of made.
        ASSERT_EQ(kept.rowCount(), made.rows.size());
        ASSERT_EQ(kept.columns.size(), made.columns.size());
        ASSERT_GT(made.rows.size(), 1u);
        EXPECT_TRUE(kept.rows.empty()) << "nothing made before it is read";
        for (size_t r = 0; r < made.rows.size(); ++r) {
            for (int col = 0; col < int(made.columns.size()); ++col) {
                SCOPED_TRACE(QStringLiteral("row %1, %2").arg(r).arg(made.columns[size_t(col)].name).toStdString());
                EXPECT_EQ(kept.columns[size_t(col)].kind, made.columns[size_t(col)].kind);
                const QVariant a = made.rows[r].value(col);
                const QVariant b = kept.value(r, col);
                // The type is checked separately because QVariant treats numbers of different
                // types as equal when their values match: an integer 1 equals a double 1.0.
                EXPECT_EQ(b.metaType(), a.metaType());
                EXPECT_EQ(b, a);
                // SQL NULL is represented by an invalid QVariant, so isNull() must agree with the
                // validity of the value made at once.
                EXPECT_EQ(kept.isNull(r, col), !a.isValid());
            }
        }
    }
    // Numbers as doubles when asked, as they come otherwise when not.
    ValueForm later;
    later.whenRead = true;
    later.numbersAsDouble = true;
    owner->setValueForm(later);
    const Result block = owner->execute(QStringLiteral("SELECT ID FROM VORPA.TESTE_VALORES WHERE ID = 1"));
    EXPECT_EQ(block.value(0, 0), QVariant(1.0));
    owner->setValueForm({});
    // Back in the default form, a whole number arrives as a 64-bit integer, which shows that
    // numbersAsDouble does not linger after the reset.
    EXPECT_EQ(owner->execute(QStringLiteral("SELECT ID FROM VORPA.TESTE_VALORES WHERE ID = 1")).rows.at(0).at(0), QVariant(qlonglong(1)));
}
