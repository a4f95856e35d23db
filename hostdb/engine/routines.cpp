#include "routines.h"
#include "error.h"
#include "sessionprivate.h"

#include <QMutex>
#include <map>
#include <mutex>

namespace hostdb {

namespace {
QMutex registryMutex;
// std::map keeps the addresses findRoutine hands out valid across insertions.
std::map<QString, Routine> &registry()
{
    static std::map<QString, Routine> r;
    return r;
}

// Reads one value with the session's own connection (bookkeeping tables).
QVariant scalar(Session &s, const char *sql, const QVariantList &args)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(s.handle(), sql, -1, &st, nullptr) != SQLITE_OK)
        s.d()->raiseSqlite(sqlite3_errcode(s.handle()));
    for (int i = 0; i < args.size(); ++i) {
        const QVariant &v = args[i];
        if (!v.isValid() || v.isNull())
            sqlite3_bind_null(st, i + 1);
        else if (v.typeId() == QMetaType::Double)
            sqlite3_bind_double(st, i + 1, v.toDouble());
        else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            sqlite3_bind_int64(st, i + 1, v.toLongLong());
        else {
            const QByteArray t = v.toString().toUtf8();
            sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
    }
    QVariant out;
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
        out = QVariant(qlonglong(sqlite3_column_int64(st, 0)));
    sqlite3_finalize(st);
    return out;
}

QVariant userFlag(Session &s, const char *column)
{
    if (s.isOwner())
        return QVariant();
    const QByteArray sql = QByteArray("SELECT ") + column + " FROM \"HOSTDB.USERS\" WHERE USERNAME = ?1";
    return scalar(s, sql.constData(), {s.user()});
}

void registerSessionRoutines()
{
    registerRoutine({QStringLiteral("VORPA.SET_NLS_PARAMETERS"), false, 0, 0, ColumnKind::Number,
                     [](Session &s, const QVariantList &) {
                         // The host's Brazilian settings: comma decimals, day/month/year dates.
                         s.d()->nlsNumeric = QStringLiteral(",.");
                         s.d()->nlsDate = QStringLiteral("DD/MM/YYYY");
                         return QVariant();
                     }});
    registerRoutine({QStringLiteral("VORPA.PKG_VORPA.SET_EMPRESA"), false, 1, 1, ColumnKind::Number,
                     [](Session &s, const QVariantList &a) {
                         s.d()->company = a.value(0);
                         return QVariant();
                     }});
    registerRoutine({QStringLiteral("VORPA.PKG_VORPA.GET_EMPRESA"), true, 0, 0, ColumnKind::Number,
                     [](Session &s, const QVariantList &) { return s.d()->company; }});
    registerRoutine({QStringLiteral("VORPA.PKG_VORPA.GET_NO_INSERT"), true, 0, 0, ColumnKind::Number,
                     [](Session &s, const QVariantList &) { return userFlag(s, "NO_INSERT"); }});
    registerRoutine({QStringLiteral("VORPA.PKG_VORPA.GET_NO_UPDATE"), true, 0, 0, ColumnKind::Number,
                     [](Session &s, const QVariantList &) { return userFlag(s, "NO_UPDATE"); }});
    registerRoutine({QStringLiteral("VORPA.PKG_VORPA.GET_NO_DELETE"), true, 0, 0, ColumnKind::Number,
                     [](Session &s, const QVariantList &) { return userFlag(s, "NO_DELETE"); }});
    registerRoutine({QStringLiteral("VORPA.PERMISSAO_EMPRESA"), true, 1, 1, ColumnKind::Number,
                     [](Session &s, const QVariantList &a) -> QVariant {
                         if (!a.value(0).isValid() || a.value(0).isNull())
                             return QVariant(0);
                         if (s.isOwner())
                             return QVariant(1);
                         const QVariant n = scalar(s, "SELECT COUNT(*) FROM \"HOSTDB.USER_COMPANIES\" WHERE USERNAME = ?1 AND CODIGO_EMPRESA = ?2",
                                                   {s.user(), a.value(0).toDouble()});
                         return QVariant(n.toLongLong() > 0 ? 1 : 0);
                     }});
}
} // namespace

void registerRoutine(const Routine &routine)
{
    QMutexLocker lock(&registryMutex);
    registry()[routine.name.toUpper()] = routine;
}

const Routine *findRoutine(const QString &upperName)
{
    QMutexLocker lock(&registryMutex);
    auto it = registry().find(upperName.toUpper());
    return it == registry().end() ? nullptr : &it->second;
}

void registerHostRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerSessionRoutines();
        registerBusinessRoutines();
    });
}

} // namespace hostdb
