// Statement texts into the stand-in: the tokenizer, parser, translator,
// Oracle functions and PL/SQL runner on a sample database. Any error must be
// a DbError; a crash, a sanitizer report or another exception is a finding.
#include "hostdb/engine/database.h"
#include "hostdb/engine/error.h"
#include "hostdb/engine/session.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

hostdb::Session *session()
{
    static QTemporaryDir *dir = nullptr;
    static std::unique_ptr<hostdb::Session> owner;
    if (!owner) {
        dir = new QTemporaryDir(); // lives as long as the process
        if (!dir->isValid())
            std::abort();
        const QString path = dir->filePath(QStringLiteral("fuzz.db"));
        hostdb::createDatabase(path, {QDate(2024, 3, 5), false});
        owner = hostdb::Session::open(path);
        owner->execute(QStringLiteral("BEGIN VORPA.SET_NLS_PARAMETERS; VORPA.PKG_VORPA.SET_EMPRESA(1); END;"));
    }
    return owner.get();
}

} // namespace

// Making the sample database takes a while; it is done before the clock of the first input starts.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    session();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    hostdb::Session *s = session();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    hostdb::Binds binds;
    binds.positional = {QVariant(1), QVariant(QStringLiteral("05/03/2024")), QVariant(2.5), QVariant()};
    // Each statement's work is undone, so the database stays the same for the next.
    try {
        s->beginTransaction();
    } catch (const hostdb::DbError &) {
        s->rollback();
        s->beginTransaction();
    }
    try {
        s->execute(text, binds);
    } catch (const hostdb::DbError &) {
    }
    try {
        s->rollback();
    } catch (const hostdb::DbError &) {
    }
    return 0;
}
