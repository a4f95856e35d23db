#pragma once
// Host package routines (functions usable in SQL, procedures callable from
// PL/SQL blocks), written in C++ against the session's tables.
#include "session.h"

#include <QString>
#include <QVariantList>
#include <functional>

namespace hostdb {

struct Routine {
    QString name;                 // upper case, qualified: "VORPA.PKG_VORPA.GET_EMPRESA"
    bool isFunction = false;
    int minArgs = 0;
    int maxArgs = 0;
    ColumnKind resultKind = ColumnKind::Number;
    // Runs on the calling session; throws DbError to refuse.
    std::function<QVariant(Session &, const QVariantList &)> body;
};

// Process-wide registry, filled once (thread-safe).
void registerRoutine(const Routine &routine);
const Routine *findRoutine(const QString &upperName);

// Registers the host routines this stand-in provides (idempotent).
void registerHostRoutines();

// The slaughter-line packages (host_routines.cpp).
void registerBusinessRoutines();

} // namespace hostdb
