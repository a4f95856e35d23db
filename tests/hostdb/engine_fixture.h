/*
 * Gives a test its own sample database file in a temporary directory and an open session on it,
 * with helpers that run SQL through that session and reduce the outcome to rows, one value or an
 * error text. SetUp creates the file before it opens the session, and the helpers dereference that
 * session, so they need a SetUp that succeeded. The stream operators at the end print Qt strings
 * and variants in failure messages.
 */
#pragma once
// A fresh stand-in database per test, with an owner session.
#include "samplecache.h"

#include "hostdb/engine/database.h"
#include "hostdb/engine/error.h"
#include "hostdb/engine/session.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace hostdb::test {

// The tests share one main (gtest_main); Qt's application object comes lazily.
inline void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps using argc and argv after its constructor, so they need static
    // storage.
    static int argc = 1;
    static char name[] = "hostdb_tests";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv); // lives until exit
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("t.db"));
        testsupport::createSampleDatabase(path);
        owner = Session::open(path);
    }

    // Runs a query and returns its rows.
    std::vector<QVariantList> rows(const QString &sql, const Binds &b = {}) { return owner->execute(sql, b).rows; }
    QVariant one(const QString &sql, const Binds &b = {})
    {
        const auto r = owner->execute(sql, b);
        EXPECT_EQ(r.rows.size(), 1u) << sql.toStdString();
        // EXPECT_EQ does not end the function, so a missing row still needs a return value.
        if (r.rows.empty() || r.rows[0].isEmpty())
            return QVariant(QStringLiteral("<no row>"));
        return r.rows[0][0];
    }
    // The error text a statement raises, or "" when it runs.
    QString error(Session &s, const QString &sql, const Binds &b = {})
    {
        try {
            s.execute(sql, b);
        } catch (const DbError &e) {
            return e.text();
        }
        return QString();
    }
    QString error(const QString &sql, const Binds &b = {}) { return error(*owner, sql, b); }

    static Binds named(std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        Binds b;
        for (const auto &v : values)
            b.named.insert(QString::fromLatin1(v.first).toUpper(), v.second);
        return b;
    }

    // Destroyed in reverse order: the session goes before the directory deletes its files.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Session> owner;
};

} // namespace hostdb::test

inline std::ostream &operator<<(std::ostream &os, const QString &s) { return os << s.toStdString(); }
inline std::ostream &operator<<(std::ostream &os, const QVariant &v)
{
    return os << (v.isValid() ? QStringLiteral("%1(%2)").arg(QString::fromLatin1(v.typeName()), v.toString()).toStdString() : std::string("NULL"));
}
