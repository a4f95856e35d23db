// The HOSTDB Qt SQL driver as the application uses it: QSqlDatabase,
// QSqlQuery, binds, metadata, transactions, errors and the counters.
#include "samplecache.h"

#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTemporaryDir>

#include <future>
#include <thread>

namespace {

using hostdb::test::ensureApplication;

// Each test starts from a newly created sample database and one open connection, db_. The helpers
// build on one another: count() uses scalar(), which uses run(), and run() reports a failing
// statement itself, so a test that expects an error works with a QSqlQuery of its own.
class DriverTest : public ::testing::Test {
protected:
    // The driver is a plugin found through the application's library paths, so the application has
    // to exist and the path has to be added before the first connection is asked for.
    static void SetUpTestSuite()
    {
        ensureApplication();
        QCoreApplication::addLibraryPath(QStringLiteral(HOSTDB_PLUGIN_ROOT));
    }

    void SetUp() override
    {
        // These checks are fatal: when one fails GoogleTest does not run the test body, so no test
        // works on a missing file or a closed connection.
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("host.db"));
        hostdb::InitOptions options;
        options.date = QDate(2024, 3, 5);
        testsupport::createSampleDatabase(path_, options);
        db_ = connect(QStringLiteral("main"));
        ASSERT_TRUE(db_.isOpen()) << db_.lastError().text().toStdString();
    }

    void TearDown() override
    {
        // The lookup is told not to open the connection, because its default would open a closed
        // one again just to close it. Closing them all first ends their sessions before the
        // handles and names go.
        for (const QString &name : std::as_const(names_)) {
            QSqlDatabase::database(name, false).close();
        }
        // The member is a copy of the main connection's handle. It has to be dropped before
        // removeDatabase, which otherwise warns that the connection is still in use.
        db_ = QSqlDatabase();
        for (const QString &name : std::as_const(names_))
            QSqlDatabase::removeDatabase(name);
    }

    // A connection on this test's file; open unless the password is wrong.
    QSqlDatabase connect(const QString &name, const QString &options = {},
                         const QString &user = {}, const QString &password = {})
    {
        const QString full = QStringLiteral("driver-test-") + name;
        // The name is noted before the connection is opened, so TearDown also removes one that
        // failed to open.
        names_.append(full);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("HOSTDB"), full);
        db.setDatabaseName(path_);
        // Options are read when the connection opens, so this has to come before open().
        db.setConnectOptions(options);
        db.open(user, password);
        return db;
    }

    // Runs a prepared statement with named binds; fails the test on an error.
    QSqlQuery run(const QString &text, const QVariantMap &binds = {}, QSqlDatabase db = {})
    {
        // An argument left out is an invalid QSqlDatabase, which stands for the test's main
        // connection.
        QSqlQuery q(db.isValid() ? db : db_);
        EXPECT_TRUE(q.prepare(text)) << q.lastError().text().toStdString();
        // The map hands out its names in sorted order, not in the order of the statement. That
        // does no harm, since each value is bound by name.
        for (auto it = binds.cbegin(); it != binds.cend(); ++it)
            q.bindValue(it.key(), it.value());
        EXPECT_TRUE(q.exec()) << text.toStdString() << ": " << q.lastError().text().toStdString();
        return q;
    }

    // The single value of a one-row query.
    QVariant scalar(const QString &text, const QVariantMap &binds = {}, QSqlDatabase db = {})
    {
        // Only the first row is looked at; further rows would go unnoticed. The failed check on
        // next() does not stop the function, so the value returned is then invalid.
        QSqlQuery q = run(text, binds, db);
        EXPECT_TRUE(q.next()) << text.toStdString();
        return q.value(0);
    }

    // Counting through a chosen connection shows what that connection can see, which is how the
    // transaction tests tell committed rows from uncommitted ones.
    qlonglong count(QSqlDatabase db = {})
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM VORPA.CLAUSULA_IN"), {}, db).toLongLong();
    }

    // Reads the main connection only. Qt answers an unknown property name with an invalid
    // QVariant, which converts to 0, so a misspelt name would look like a counter at zero.
    QVariant counter(const char *name) const { return db_.driver()->property(name); }

    // Declared first and so destroyed last, after the handle to the database file that lies inside
    // the directory.
    QTemporaryDir dir_;
    QString path_;
    QSqlDatabase db_;
    QStringList names_;
};

TEST_F(DriverTest, OpensByDriverNameAndReportsWhatItSupports)
{
    // Fails when the plugin was not found under the library path added in SetUpTestSuite, which is
    // a clearer message than a connection that does not open.
    ASSERT_TRUE(QSqlDatabase::isDriverAvailable(QStringLiteral("HOSTDB")));
    EXPECT_EQ(db_.driverName(), QStringLiteral("HOSTDB"));
    const QSqlDriver *driver = db_.driver();
    for (auto f : {QSqlDriver::PreparedQueries, QSqlDriver::NamedPlaceholders,
                   QSqlDriver::PositionalPlaceholders,
                   QSqlDriver::Transactions, QSqlDriver::BLOB, QSqlDriver::Unicode})
        EXPECT_TRUE(driver->hasFeature(f)) << f;
    // Like the OCI driver, it cannot tell a query's size before reading it.
    EXPECT_FALSE(driver->hasFeature(QSqlDriver::QuerySize));
    // Qt's generic code asks these features before it relies on them, so a driver claiming one it
    // lacks would mislead its callers without any error here.
    EXPECT_FALSE(driver->hasFeature(QSqlDriver::LastInsertId));
    EXPECT_FALSE(driver->hasFeature(QSqlDriver::LowPrecisionNumbers));
    // The handle is a QVariant. It yields null both when it is empty and when it holds some type
    // other than void *, so the check covers the presence and the type.
    EXPECT_NE(driver->handle().value<void *>(), nullptr);
    EXPECT_EQ(scalar(QStringLiteral("SELECT 'x' FROM DUAL")).toString(), QStringLiteral("x"));
}

TEST_F(DriverTest, UserLogsInWithPassword)
{
    // The name is given in lower case while USER reports it in capitals, so the login does not
    // depend on the case of the name.
    QSqlDatabase user = connect(QStringLiteral("user"), {}, QStringLiteral("operador"),
                                QStringLiteral("Operador#2026"));
    ASSERT_TRUE(user.isOpen()) << user.lastError().text().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT USER FROM DUAL"), {}, user).toString(), QStringLiteral("OPERADOR"));
}

TEST_F(DriverTest, OpenFailureIsAConnectionErrorWithoutThePassword)
{
    struct Case {
        const char *what;
        QString path;
        QString user;
        const char *code; // empty: any
    };
    const QString operador = QStringLiteral("OPERADOR");
    // A wrong password and an unknown user give the same code, so the error does not tell whether
    // the user exists. For the missing directory only the "ORA-" form of the text is required.
    const Case cases[] = {
        {"wrong password", path_, operador, "1017"},
        {"unknown user", path_, QStringLiteral("NO_SUCH_USER"), "1017"},
        {"no such directory", dir_.filePath(QStringLiteral("missing/dir/host.db")), operador, ""},
    };
    // An unusual text, so finding it in the error message can only mean that the password was
    // passed on.
    const QString secret = QStringLiteral("pw-not-shown");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Made without connect(), since the same name is used again for each case and removed at
        // the end of the loop body. The checks in between do not end the test, so that removal is
        // reached.
        QSqlDatabase bad = QSqlDatabase::addDatabase(QStringLiteral("HOSTDB"), QStringLiteral("driver-test-bad"));
        bad.setDatabaseName(c.path);
        EXPECT_FALSE(bad.open(c.user, secret));
        EXPECT_TRUE(bad.isOpenError());
        const QSqlError e = bad.lastError();
        EXPECT_EQ(e.type(), QSqlError::ConnectionError);
        if (*c.code) {
            EXPECT_EQ(e.nativeErrorCode(), QString::fromLatin1(c.code));
        }
        EXPECT_TRUE(e.databaseText().startsWith(QStringLiteral("ORA-"))) << e.databaseText();
        EXPECT_FALSE(e.text().contains(secret)) << e.text();
        // The local handle is released first for the same reason as in TearDown: a connection must
        // have no copies left when it is removed.
        bad = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("driver-test-bad"));
    }
}

// Qt keeps a value per placeholder it finds and matches a bind name by its
// exact spelling, colon included; the OCI driver then binds by position. A
// placeholder spelled otherwise than it was bound stays NULL.
TEST_F(DriverTest, NamedBindsMatchTheSpellingExactly)
{
    struct Case {
        const char *text;
        const char *bindAs;
        bool bound;
    };
    // With the right spelling the result is 41 + 1 = 42. Otherwise the placeholder stays NULL, and
    // NULL + 1 is NULL, so the statement still runs and the mistake shows only in its value.
    const Case cases[] = {
        {"SELECT :empresa + 1 FROM DUAL", ":empresa", true},
        {"SELECT :empresa + 1 FROM DUAL", ":EMPRESA", false},
        {"SELECT :EMPRESA + 1 FROM DUAL", ":Empresa", false},
        {"SELECT :EMPRESA + 1 FROM DUAL", ":EMPRESA", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " bound as " + c.bindAs);
        const QVariant v = scalar(QString::fromLatin1(c.text), {{QString::fromLatin1(c.bindAs), 41}});
        if (c.bound)
            EXPECT_EQ(v.toInt(), 42);
        else
            EXPECT_TRUE(v.isNull()) << v.toString().toStdString();
    }
}

TEST_F(DriverTest, RepeatedNamesInSqlAreBoundPerOccurrence)
{
    // One spelling bound once fills every occurrence of it.
    QSqlQuery q = run(QStringLiteral("SELECT :n * :n + :n, :s || :s FROM DUAL"),
                      {{QStringLiteral(":n"), 6}, {QStringLiteral(":s"), QStringLiteral("ab")}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 42);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("abab"));

    // Binding again and re-running uses the new value.
    q.bindValue(QStringLiteral(":n"), 2);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 6);

    // Another spelling of the same name is another placeholder for Qt: the
    // server gets NULL there, though it counts names without case.
    QSqlQuery mixed = run(QStringLiteral("SELECT NVL(:n, -1), NVL(:N, -1) FROM DUAL"), {{QStringLiteral(":n"), 6}});
    ASSERT_TRUE(mixed.next());
    EXPECT_EQ(mixed.value(0).toInt(), 6);
    EXPECT_EQ(mixed.value(1).toInt(), -1);
}

TEST_F(DriverTest, PositionalBindsFillPlaceholdersInOrder)
{
    QSqlQuery q(db_);
    ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO VORPA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (:a, :b)")));
    // addBindValue fills the placeholders from left to right, whatever their names are.
    q.addBindValue(1);
    q.addBindValue(QStringLiteral("one"));
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    EXPECT_EQ(q.numRowsAffected(), 1);
    // The positions count from 0. They replace the values of the first run, and the prepared
    // INSERT is used again for the second row.
    q.bindValue(0, 2);
    q.bindValue(1, QStringLiteral("two"));
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();

    // Qt's own '?' placeholders (QSqlTableModel writes them) work too; a '?'
    // inside a string literal is text.
    ASSERT_TRUE(q.prepare(QStringLiteral(
        "SELECT CARACTER || '?' FROM VORPA.CLAUSULA_IN WHERE CHAVE = ? OR CHAVE = ? ORDER BY CHAVE")));
    q.addBindValue(2);
    q.addBindValue(1);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    QStringList got;
    while (q.next())
        got.append(q.value(0).toString());
    // The keys were bound as 2 and then 1, but ORDER BY sorts the rows, so "one" comes first.
    EXPECT_EQ(got, (QStringList{QStringLiteral("one?"), QStringLiteral("two?")}));
}

TEST_F(DriverTest, BoundQtValuesArriveWithTheirTypes)
{
    const QDateTime at(QDate(2024, 3, 5), QTime(14, 30, 15));
    // The text has an accented letter and quotes, which would break if values were pasted into the
    // statement or pushed through an 8-bit encoding.
    run(QStringLiteral("INSERT INTO VORPA.CLAUSULA_IN (CHAVE, NUMERO, DATA, CARACTER) VALUES (:k, :n, :d, :c)"),
        {{QStringLiteral(":k"), qlonglong(1)}, {QStringLiteral(":n"), 2.5},
         {QStringLiteral(":d"), QDate(2024, 3, 5)}, {QStringLiteral(":c"), QStringLiteral("árvore 'x'")}});
    // The second row sends other Qt types into the same columns: an int, a bool, a date with a
    // time, and an empty QVariant that has to become NULL.
    run(QStringLiteral("INSERT INTO VORPA.CLAUSULA_IN (CHAVE, NUMERO, DATA, CARACTER) VALUES (:k, :n, :d, :c)"),
        {{QStringLiteral(":k"), 2}, {QStringLiteral(":n"), true},
         {QStringLiteral(":d"), at}, {QStringLiteral(":c"), QVariant()}});

    QSqlQuery q = run(QStringLiteral("SELECT CHAVE, NUMERO, DATA, CARACTER FROM VORPA.CLAUSULA_IN ORDER BY CHAVE"));
    ASSERT_TRUE(q.next());
    // The column is read as a double, yet this comparison holds because QVariant compares numbers
    // by value across types.
    EXPECT_EQ(q.value(0), QVariant(qlonglong(1)));
    EXPECT_EQ(q.value(1), QVariant(2.5));
    // A column of type DATE always has a time of day, so the plain QDate bound above comes back as
    // a QDateTime at midnight.
    EXPECT_EQ(q.value(2), QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0))));
    EXPECT_EQ(q.value(3), QVariant(QStringLiteral("árvore 'x'")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1), QVariant(1.0)); // a whole value in a Double field stays double
    EXPECT_EQ(q.value(2), QVariant(at));
    EXPECT_TRUE(q.isNull(3));
    EXPECT_TRUE(q.value(3).isNull());
    // A NULL keeps the type of its column, so code that looks at the type of a value need not
    // treat NULL apart.
    EXPECT_EQ(q.value(3).metaType(), QMetaType::fromType<QString>());
    EXPECT_FALSE(q.next());
}

TEST_F(DriverTest, RecordDescribesTableColumnsAndExpressions)
{
    // A negative length or precision means that the loop below does not compare it. It is used
    // where there is nothing definite to expect.
    struct Expect {
        const char *name;
        QMetaType type;
        int length;
        int precision;
        const char *table;
    };
    struct Case {
        const char *text;
        std::vector<Expect> fields;
    };
    // As the OCI driver describes a result: under the default precision
    // policy every NUMBER is a double; the length is a text's length or a
    // number's precision (38 when it has none), the precision is the scale
    // (-127 for a NUMBER without one); no table name.
    const QMetaType dbl = QMetaType::fromType<double>();
    const QMetaType str = QMetaType::fromType<QString>();
    const QMetaType dt = QMetaType::fromType<QDateTime>();
    // A NUMBER(12,2) is expected with length 12 and precision 2, a NUMBER(10) with 10 and 0. The
    // quoted alias "Data" has to keep its case, while plain column names come in capitals.
    const Case cases[] = {
        {"SELECT CHAVE, NUMERO, DATA, CARACTER FROM VORPA.CLAUSULA_IN",
         {{"CHAVE", dbl, 10, 0, ""},
          {"NUMERO", dbl, 38, -127, ""},
          {"DATA", dt, -1, -1, ""},
          {"CARACTER", str, 4000, -1, ""}}},
        {"SELECT VERSAO_RASTREABILIDADE, TIPO_SEQUENCIA_ABATE FROM VORPA.CONFIG_VORPA",
         {{"VERSAO_RASTREABILIDADE", dbl, 2, 0, ""},
          {"TIPO_SEQUENCIA_ABATE", str, 1, -1, ""}}},
        {"SELECT VALOR, QTD FROM VORPA.T_PRECO",
         {{"VALOR", dbl, 12, 2, ""}, {"QTD", dbl, 18, 0, ""}}},
        {"SELECT SYSDATE \"Data\" FROM DUAL", {{"Data", dt, -1, -1, ""}}},
        {"select user \"USER\" from dual", {{"USER", str, -1, -1, ""}}},
    };
    // Has to come before the loop, since one of the cases selects from this table.
    run(QStringLiteral("CREATE TABLE VORPA.T_PRECO (VALOR NUMBER(12,2) NOT NULL, QTD NUMBER(18))"));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The record is taken without fetching a row. The description of the columns exists as
        // soon as the statement has run, also for tables without rows.
        const QSqlRecord r = run(QString::fromLatin1(c.text)).record();
        ASSERT_EQ(r.count(), int(c.fields.size()));
        for (int i = 0; i < r.count(); ++i) {
            const Expect &e = c.fields[size_t(i)];
            const QSqlField f = r.field(i);
            SCOPED_TRACE(e.name);
            EXPECT_EQ(f.name(), QString::fromLatin1(e.name));
            EXPECT_EQ(f.metaType(), e.type);
            if (e.length >= 0) {
                EXPECT_EQ(f.length(), e.length);
            }
            if (e.precision >= 0) {
                EXPECT_EQ(f.precision(), e.precision);
            }
            EXPECT_EQ(f.tableName(), QString::fromLatin1(e.table));
        }
    }

    // Required status comes from the table's NOT NULL.
    const QSqlRecord preco = db_.record(QStringLiteral("VORPA.T_PRECO"));
    ASSERT_EQ(preco.count(), 2);
    EXPECT_EQ(preco.field(0).requiredStatus(), QSqlField::Required);
    EXPECT_EQ(preco.field(1).requiredStatus(), QSqlField::Optional);
    EXPECT_EQ(preco.field(0).metaType(), dbl);
}

TEST_F(DriverTest, SysdateAndUserValues)
{
    // "USER" is quoted as an alias since it is also the name of the function selected. The field
    // can then be fetched by that name as well as by its position.
    QSqlQuery q = run(QStringLiteral("SELECT SYSDATE \"Data\", user \"USER\" FROM DUAL"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).metaType(), QMetaType::fromType<QDateTime>());
    EXPECT_TRUE(q.value(0).toDateTime().isValid());
    EXPECT_EQ(q.value(1).metaType(), QMetaType::fromType<QString>());
    EXPECT_EQ(q.value(QStringLiteral("USER")), q.value(1));
}

TEST_F(DriverTest, TableMetadataThroughTheDriver)
{
    run(QStringLiteral("CREATE TABLE VORPA.T_CHAVE (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(30))"));
    const QSqlRecord r = db_.record(QStringLiteral("VORPA.T_CHAVE"));
    ASSERT_EQ(r.count(), 2);
    EXPECT_EQ(r.fieldName(0), QStringLiteral("ID"));
    EXPECT_EQ(r.field(1).length(), 30);
    // The index describes the key columns only, so NOME must not be part of it. QSqlTableModel
    // uses this index to pick out the row it updates.
    const QSqlIndex pk = db_.primaryIndex(QStringLiteral("VORPA.T_CHAVE"));
    ASSERT_EQ(pk.count(), 1);
    EXPECT_EQ(pk.fieldName(0), QStringLiteral("ID"));
    // An unknown table is not a failure of the call: the caller gets an empty record and has to
    // test for it.
    EXPECT_TRUE(db_.record(QStringLiteral("VORPA.NO_SUCH_TABLE")).isEmpty());

    const QStringList tables = db_.tables();
    // The names come with their schema in front, in the form that record() and primaryIndex() take
    // above.
    EXPECT_TRUE(tables.contains(QStringLiteral("VORPA.CLAUSULA_IN"))) << tables.join(u' ').toStdString();
    EXPECT_TRUE(tables.contains(QStringLiteral("VORPA.T_CHAVE")));
}

TEST_F(DriverTest, TableModelReadsAndWritesThroughGeneratedStatements)
{
    run(QStringLiteral("CREATE TABLE VORPA.T_CHAVE (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(30))"));
    run(QStringLiteral("INSERT INTO VORPA.T_CHAVE (ID, NOME) VALUES (1, 'um')"));

    QSqlTableModel model(nullptr, db_);
    model.setTable(QStringLiteral("VORPA.T_CHAVE"));
    // Edits stay in the model until submitAll(), so the insert and the update below reach the
    // database together and through statements Qt writes itself.
    model.setEditStrategy(QSqlTableModel::OnManualSubmit);
    ASSERT_TRUE(model.select()) << model.lastError().text().toStdString();
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("um"));

    QSqlRecord added = model.record();
    added.setValue(0, 2);
    added.setValue(1, QStringLiteral("dois"));
    // Row -1 appends at the end, so the row already there keeps index 0 and the edit on the next
    // line still hits it.
    ASSERT_TRUE(model.insertRecord(-1, added));
    ASSERT_TRUE(model.setData(model.index(0, 1), QStringLiteral("one")));
    ASSERT_TRUE(model.submitAll()) << model.lastError().text().toStdString();

    // Read back through a separate query and not from the model, whose own copy would show the
    // edits even if they had not been written.
    QSqlQuery q = run(QStringLiteral("SELECT ID, NOME FROM VORPA.T_CHAVE ORDER BY ID"));
    QStringList rows;
    while (q.next())
        rows.append(q.value(0).toString() + u'=' + q.value(1).toString());
    EXPECT_EQ(rows, (QStringList{QStringLiteral("1=one"), QStringLiteral("2=dois")}));
}

TEST_F(DriverTest, FormattedLiteralsReadBackAsTheValue)
{
    const QSqlDriver *driver = db_.driver();
    // The name is split at the dot and each part quoted by itself. Quotes around the whole would
    // name one object with a dot in its name.
    EXPECT_EQ(driver->escapeIdentifier(QStringLiteral("VORPA.CLAUSULA_IN"), QSqlDriver::TableName),
              QStringLiteral("\"VORPA\".\"CLAUSULA_IN\""));

    QSqlField text(QStringLiteral("T"), QMetaType::fromType<QString>());
    text.setValue(QStringLiteral("it's"));
    QSqlField date(QStringLiteral("D"), QMetaType::fromType<QDateTime>());
    date.setValue(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 0)));
    QSqlField null(QStringLiteral("N"), QMetaType::fromType<QString>());
    // The quote inside the text is doubled, so it does not end the literal early.
    EXPECT_EQ(driver->formatValue(text), QStringLiteral("'it''s'"));
    // The date is written with its format spelled out, so the literal means the same whatever date
    // format the session has.
    EXPECT_EQ(driver->formatValue(date),
              QStringLiteral("TO_DATE('2024-03-05 14:30:00','YYYY-MM-DD HH24:MI:SS')"));
    EXPECT_EQ(driver->formatValue(null), QStringLiteral("NULL"));

    // The three texts go to one arg() call, which replaces the markers in a single pass. With
    // chained calls, a "%2" inside an earlier value would be replaced as well.
    QSqlQuery q = run(QStringLiteral("SELECT %1, %2, %3 FROM DUAL")
                          .arg(driver->formatValue(text), driver->formatValue(date), driver->formatValue(null)));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0), text.value());
    EXPECT_EQ(q.value(1), date.value());
    EXPECT_TRUE(q.isNull(2));
}

TEST_F(DriverTest, UnpreparedStatementsRunDirectly)
{
    QSqlQuery q(db_);
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO VORPA.CLAUSULA_IN (CHAVE) VALUES (7)")))
        << q.lastError().text().toStdString();
    // The same query object runs an INSERT and then a SELECT, and isSelect() has to follow the
    // statement run last.
    EXPECT_FALSE(q.isSelect());
    EXPECT_EQ(q.numRowsAffected(), 1);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT CHAVE FROM VORPA.CLAUSULA_IN")));
    EXPECT_TRUE(q.isSelect());
    // Qt uses -1 for a size that is not known. The row is there nevertheless, so callers have to
    // step with next() rather than trust size().
    EXPECT_EQ(q.size(), -1);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0), QVariant(7.0));
}

TEST_F(DriverTest, RollbackUndoesAndCommitKeeps)
{
    const QString insert = QStringLiteral("INSERT INTO VORPA.CLAUSULA_IN (CHAVE) VALUES (:k)");
    ASSERT_TRUE(db_.transaction());
    run(insert, {{QStringLiteral(":k"), 1}});
    // The connection sees its own uncommitted row. Without this check, the 0 after the rollback
    // could also mean that the insert never took place.
    EXPECT_EQ(count(), 1);
    ASSERT_TRUE(db_.rollback());
    EXPECT_EQ(count(), 0);

    ASSERT_TRUE(db_.transaction());
    run(insert, {{QStringLiteral(":k"), 2}});
    ASSERT_TRUE(db_.commit());
    // One row and not two: the row with key 1 was rolled back and stayed away, only the one with
    // key 2 was committed.
    EXPECT_EQ(count(), 1);
}

TEST_F(DriverTest, TwoConnectionsOnOneFileSeeCommittedRows)
{
    // The timeout gives this connection up to two seconds to wait for a lock, so a short overlap
    // with the main connection does not fail the test.
    QSqlDatabase other = connect(QStringLiteral("other"), QStringLiteral("HOSTDB_BUSY_TIMEOUT_MS=2000"));
    ASSERT_TRUE(other.isOpen()) << other.lastError().text().toStdString();

    ASSERT_TRUE(db_.transaction());
    run(QStringLiteral("INSERT INTO VORPA.CLAUSULA_IN (CHAVE) VALUES (1)"));
    // The read returns while the other transaction is still open: it neither waits for the writer
    // nor sees its row.
    EXPECT_EQ(count(other), 0); // not yet committed
    ASSERT_TRUE(db_.commit());
    EXPECT_EQ(count(other), 1);

    // Without a transaction each statement commits on its own.
    run(QStringLiteral("INSERT INTO VORPA.CLAUSULA_IN (CHAVE) VALUES (2)"), {}, other);
    // The row written by the other connection is visible here at once, although that connection
    // never called commit().
    EXPECT_EQ(count(), 2);
}

TEST_F(DriverTest, ErrorsCarryTheOracleTextAndCode)
{
    struct Case {
        const char *text;
        const char *code;
        const char *startsWith;
    };
    // A statement the server cannot parse fails when run; one that fails
    // producing a row fails when that row is fetched.
    const Case cases[] = {
        {"SELECT NO_SUCH_FUNCTION(1) FROM DUAL", "904", "ORA-00904: \"NO_SUCH_FUNCTION\": invalid identifier"},
        {"SELEC 1 FROM DUAL", "900", "ORA-00900: "},
        {"SELECT 1 / 0 FROM DUAL", "1476", "ORA-01476: divisor is equal to zero"},
        {"SELECT * FROM VORPA.NO_SUCH_TABLE", "942", "ORA-00942: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QSqlQuery q(db_);
        // The result is not checked, as only the error after exec() counts. The error is the same
        // whether the text is first looked at in prepare or in exec.
        q.prepare(QString::fromLatin1(c.text));
        const bool ran = q.exec();
        // Only the division by zero may get past exec(). The other three must be refused there,
        // and the first check fails if one of them runs.
        if (ran) {
            EXPECT_EQ(QString::fromLatin1(c.code), QStringLiteral("1476"));
            EXPECT_FALSE(q.next());
        }
        const QSqlError e = q.lastError();
        EXPECT_EQ(e.type(), QSqlError::StatementError);
        EXPECT_EQ(e.nativeErrorCode(), QString::fromLatin1(c.code));
        EXPECT_TRUE(e.databaseText().startsWith(QString::fromLatin1(c.startsWith)))
            << e.databaseText().toStdString();
        // A query whose row failed counts as active until it is finished, while one refused by
        // exec() was never active. After this both kinds must behave alike: inactive, and next()
        // returns false.
        if (ran)
            q.finish();
        EXPECT_FALSE(q.isActive());
        EXPECT_FALSE(q.next());
    }
    // The connection is still usable after an error.
    EXPECT_EQ(scalar(QStringLiteral("SELECT 1 FROM DUAL")).toInt(), 1);
}

TEST_F(DriverTest, CountersCountStatementsRowsAndBatches)
{
    // An array insert is one statement and one round trip.
    QVariantList keys;
    for (int i = 1; i <= 120; ++i)
        keys.append(i);
    // One prepared INSERT receives a list of 120 keys and a single text. The number of rows
    // follows the list, and the text stands for each of them.
    QSqlQuery insert(db_);
    ASSERT_TRUE(insert.prepare(QStringLiteral("INSERT INTO VORPA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (:k, :c)")));
    insert.bindValue(QStringLiteral(":k"), keys);
    insert.bindValue(QStringLiteral(":c"), QStringLiteral("same for every row"));
    ASSERT_TRUE(insert.execBatch()) << insert.lastError().text().toStdString();
    EXPECT_EQ(insert.numRowsAffected(), 120);
    EXPECT_EQ(counter("statementsExecuted").toLongLong(), 1);
    EXPECT_EQ(counter("roundTrips").toLongLong(), 1);

    // Called by name through the meta-object, since the test knows the driver only as a
    // QSqlDriver. The return value shows whether such a method was found.
    ASSERT_TRUE(QMetaObject::invokeMethod(db_.driver(), "resetCounters"));
    EXPECT_EQ(counter("statementsExecuted").toLongLong(), 0);
    EXPECT_EQ(counter("rowsFetched").toLongLong(), 0);
    EXPECT_EQ(counter("roundTrips").toLongLong(), 0);

    // The query is not forward-only, which the steps back further down depend on.
    QSqlQuery q = run(QStringLiteral("SELECT CHAVE FROM VORPA.CLAUSULA_IN ORDER BY CHAVE"));
    EXPECT_EQ(counter("statementsExecuted").toLongLong(), 1);
    EXPECT_EQ(counter("roundTrips").toLongLong(), 1);
    struct Step {
        int fetchUpTo; // rows 0..fetchUpTo-1 fetched by now
        qlonglong rows;
        qlonglong trips;
    };
    // The first batch of 50 comes with the statement; row 51 opens the second, row 101 the third.
    const Step steps[] = {{1, 1, 1}, {50, 50, 1}, {51, 51, 2}, {120, 120, 3}};
    int fetched = 0;
    for (const Step &s : steps) {
        while (fetched < s.fetchUpTo) {
            ASSERT_TRUE(q.next());
            ++fetched;
        }
        EXPECT_EQ(counter("rowsFetched").toLongLong(), s.rows) << "after " << s.fetchUpTo;
        EXPECT_EQ(counter("roundTrips").toLongLong(), s.trips) << "after " << s.fetchUpTo;
    }
    EXPECT_FALSE(q.next());

    // Going back over rows already fetched costs nothing.
    ASSERT_TRUE(q.first());
    // Positions count from 0, so position 60 is the 61st row, and its key is 61.
    ASSERT_TRUE(q.seek(60));
    EXPECT_EQ(q.value(0), QVariant(qlonglong(61)));
    EXPECT_EQ(counter("rowsFetched").toLongLong(), 120);
    EXPECT_EQ(counter("roundTrips").toLongLong(), 3);

    // A failing statement is still a round trip.
    QSqlQuery bad(db_);
    EXPECT_FALSE(bad.exec(QStringLiteral("SELECT 1 FROM VORPA.NO_SUCH_TABLE")));
    // The counters were reset after the batch, so the SELECT and the failing statement make 2. The
    // round trips are the 3 for the rows plus 1 for the failure.
    EXPECT_EQ(counter("statementsExecuted").toLongLong(), 2);
    EXPECT_EQ(counter("roundTrips").toLongLong(), 4);

    // The counters belong to the connection.
    QSqlDatabase other = connect(QStringLiteral("other"));
    EXPECT_EQ(other.driver()->property("statementsExecuted").toLongLong(), 0);
}

TEST_F(DriverTest, LatencyComesFromTheOptionElseTheEnvironment)
{
    struct Case {
        const char *environment; // nullptr: unset
        const char *options;
        int expected;
    };
    // The third case is the telling one: an option of 0 has to win over the 2 in the environment.
    // A driver that took 0 for "not given" would report 2.
    const Case cases[] = {
        {nullptr, "", 0},
        {"2", "", 2},
        {"2", "HOSTDB_LATENCY_MS=0", 0},
        {nullptr, "HOSTDB_LATENCY_MS=3;HOSTDB_BUSY_TIMEOUT_MS=100", 3},
    };
    // A variable that was not set gives a null array, which is different from an empty one. The
    // end of the test uses this to unset it or put the old value back.
    const QByteArray saved = qgetenv("HOSTDB_LATENCY_MS");
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.environment ? c.environment : "unset") + " / " + c.options);
        if (c.environment)
            qputenv("HOSTDB_LATENCY_MS", c.environment);
        else
            qunsetenv("HOSTDB_LATENCY_MS");
        // The environment is looked at when a connection opens, so each case needs a new one. The
        // counter makes the names distinct.
        QSqlDatabase db = connect(QStringLiteral("latency%1").arg(++n), QString::fromLatin1(c.options));
        ASSERT_TRUE(db.isOpen());
        EXPECT_EQ(db.driver()->property("latencyMs").toInt(), c.expected);
    }
    if (saved.isNull())
        qunsetenv("HOSTDB_LATENCY_MS");
    else
        qputenv("HOSTDB_LATENCY_MS", saved);
}

TEST_F(DriverTest, LatencyIsWritableAndCountersAreNot)
{
    // The latency can be changed after opening, and a value set here holds for the connection
    // already in use.
    EXPECT_TRUE(db_.driver()->setProperty("latencyMs", 1));
    EXPECT_EQ(counter("latencyMs").toInt(), 1);
    scalar(QStringLiteral("SELECT 1 FROM DUAL")); // one statement, its row coming with it
    EXPECT_EQ(counter("roundTrips").toLongLong(), 1);

    // Qt returns false when a declared property cannot be written. The counters change only by
    // running statements or by a reset as a whole, and the last check shows that the refused
    // writes changed nothing.
    EXPECT_FALSE(db_.driver()->setProperty("roundTrips", 0));
    EXPECT_FALSE(db_.driver()->setProperty("rowsFetched", 0));
    EXPECT_FALSE(db_.driver()->setProperty("statementsExecuted", 0));
    EXPECT_EQ(counter("roundTrips").toLongLong(), 1);
}

TEST_F(DriverTest, BusyTimeoutIsWritableOnTheOpenConnection)
{
    EXPECT_EQ(counter("busyTimeoutMs").toInt(), -1) << "the stand-in's default until set";
    const QString insert = QStringLiteral("INSERT INTO VORPA.CLAUSULA_IN (CHAVE) VALUES (:k)");

    // Another client holds the write lock: past the busy timeout a write is refused.
    auto other = hostdb::Session::open(path_);
    other->beginTransaction();
    // The row stays uncommitted until the commit further down, and so does the lock that blocks
    // the other writers.
    other->execute(QStringLiteral("INSERT INTO VORPA.CLAUSULA_IN (CHAVE) VALUES (1)"));
    EXPECT_TRUE(db_.driver()->setProperty("busyTimeoutMs", 100));
    EXPECT_EQ(counter("busyTimeoutMs").toInt(), 100);
    QSqlQuery q(db_);
    ASSERT_TRUE(q.prepare(insert));
    q.bindValue(QStringLiteral(":k"), 2);
    // The write waits up to the 100 ms just set and then fails with 54, the code for a busy
    // resource. The error belongs to the statement; the connection stays usable.
    EXPECT_FALSE(q.exec());
    const QSqlError e = q.lastError();
    EXPECT_EQ(e.type(), QSqlError::StatementError);
    EXPECT_EQ(e.driverText(), QStringLiteral("Unable to execute statement"));
    EXPECT_EQ(e.nativeErrorCode(), QStringLiteral("54"));
    EXPECT_TRUE(e.databaseText().startsWith(QStringLiteral("ORA-00054: resource busy"))) << e.databaseText().toStdString();

    other->commit();
    // The refused query runs again as it is: the prepared statement and its bound key 2 outlive
    // the failure. With the other client's row this makes two.
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    EXPECT_EQ(count(), 2);

    // A longer timeout set on the open connection waits for a holder that
    // lets go within it; the connection option's own 0 would have refused.
    QSqlDatabase impatient = connect(QStringLiteral("impatient"), QStringLiteral("HOSTDB_BUSY_TIMEOUT_MS=0"));
    ASSERT_TRUE(impatient.isOpen());
    EXPECT_EQ(impatient.driver()->property("busyTimeoutMs").toInt(), 0);
    // Tells the main thread that the lock is really held. Without it the write below could come
    // before the holder's insert and succeed.
    std::promise<void> held;
    std::thread holder([&] {
        // The thread opens its own session and shares none with the main thread. It reports only
        // after its insert, then keeps the lock for 200 ms.
        auto s = hostdb::Session::open(path_);
        s->beginTransaction();
        s->execute(QStringLiteral("INSERT INTO VORPA.CLAUSULA_IN (CHAVE) VALUES (3)"));
        held.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        s->commit();
    });
    held.get_future().wait();
    QSqlQuery refused(impatient);
    ASSERT_TRUE(refused.prepare(insert));
    refused.bindValue(QStringLiteral(":k"), 4);
    // With a timeout of 0 the write does not wait and is refused while the holder sleeps.
    EXPECT_FALSE(refused.exec());
    EXPECT_EQ(refused.lastError().nativeErrorCode(), QStringLiteral("54"));
    // Ten seconds are far more than the 200 ms the holder needs, so the same query now waits for
    // the commit and succeeds. This shows that the new value acts on an open connection.
    EXPECT_TRUE(impatient.driver()->setProperty("busyTimeoutMs", 10000));
    EXPECT_TRUE(refused.exec()) << refused.lastError().text().toStdString();
    // A std::thread has to be joined before it is destroyed, or the program ends. After the join
    // the holder's commit is surely done and its row can be counted.
    holder.join();
    // The keys are 1 from the first client, 2 from the main connection, 3 from the thread and 4
    // from the impatient connection. The refused attempts left no extra rows.
    EXPECT_EQ(count(), 4);
}

} // namespace
