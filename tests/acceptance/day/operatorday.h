#pragma once
// A slaughter day through the module as the host runs it: the day's
// database made, the module loaded with dlopen, the browser and the lot
// details driven through their widgets as an operator works, the slaughter
// line writing at the same time, faults injected on the way; then the
// database and the printer's bytes compared with what the day must have
// left, worked out apart from the module.
#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

namespace acceptance {

struct DayOptions {
    QString library;      // the built module
    QString workDir;      // database, settings and printer files go here
    QDate day;            // the generated slaughter day
    int registrations = 2000;
    int lots = 20;
    int lotsWorked = 3;   // open lots the operator works through
    bool line = true;     // the slaughter line writes meanwhile
    bool faults = true;   // injected faults, refusing printer, held lock
};

struct DayReport {
    // Operation kind -> times done / round trips of the module's connection.
    QMap<QString, int> operations;
    QMap<QString, qint64> roundTrips;
    // Operation kind -> statements its steps require on the day's data.
    QMap<QString, qint64> required;
    int lineWrites = 0;
    // Registrations the operator posted that the line had written to first.
    int sharedRows = 0;
    int labels = 0;        // labels the printer stand-in received
    double seconds = 0;
    // Everything that differs from what the day must have left; empty when it passed.
    QStringList problems;
    // What the operator was shown, in order.
    QStringList messages;
    bool unloaded = false; // the library went on dlclose after LibExit
    int connectionsLeft = 0; // Qt SQL connections still registered after LibExit
};

// Makes the day's database at path: the sample content and a generated day
// of registrations in lots, two companies.
void makeDayDatabase(const QString &path, const DayOptions &options);

// Runs the day on a database made by makeDayDatabase.
DayReport runDay(const QString &databasePath, const DayOptions &options);

} // namespace acceptance
