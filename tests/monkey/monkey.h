#pragma once
// The keyboard monkey: seeded random operator input on the loaded module's
// screens, the database checked after every step. A run is a list of steps,
// one line each, so that a finding replays from its file and can be cut
// down to the steps it needs.
#include <QString>
#include <QStringList>

namespace monkey {

// One operator action and the answer (Yes or No) to every question it meets.
struct Step {
    bool yes = true;
    QString verb;      // key, char, type, click, dclick, pick, widget, tab, editbutton
    QStringList args;

    QString line() const;
    // False for a line that is no step (a comment, an empty line, a typo).
    static bool parse(const QString &line, Step &step);
};

QList<Step> readSteps(const QString &path);
QList<Step> parseSteps(const QString &text); // lines or ';'-separated

struct RunOptions {
    QString library;     // the built module
    QString database;    // a fresh sample database (copied, never written)
    QString workDir;
    quint64 seed = 1;
    int maxSteps = 400;  // generated runs
    double seconds = 60;
    QString stepLog;     // every generated step is written here before it runs
    QList<Step> replay;  // non-empty: these steps instead of generated ones
    bool replaying = false;
    bool verbose = false;
};

// Exit code of a run that met a finding (a crash ends the process on its own).
constexpr int kFindingExit = 3;

// Runs one session of the monkey in this process: 0 when clean; on a
// finding prints "MONKEY-FINDING <kind> <step>: <detail>" and exits.
int runSession(const RunOptions &options);

} // namespace monkey
