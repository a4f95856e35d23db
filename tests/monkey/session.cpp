// One monkey session: the module loaded as the host loads it, the sample
// day shown in the browser, then operator input step by step, each step
// sent where the window system would send it (the popup, else the focus of
// the active window), and the database checked after it.
#include "monkey.h"

#include "daydialogs.h"
#include "loadedmodule.h"
#include "screen.h"
#include "testprinter.h"

#include "hostdb/engine/database.h"
#include "hostdb/engine/session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <memory>
#include <random>

namespace monkey {

using acceptance::DayMessage;
using acceptance::settle;

// ------------------------------------------------------------------ steps

QString Step::line() const
{
    // Gives "Y key F2", or "N editbutton" with no space at the end when there are no arguments. An
    // argument must not hold a space itself, since parse splits at spaces; generate writes "_" for
    // one.
    return QStringList{QLatin1String(yes ? "Y" : "N"), verb}.join(QLatin1Char(' ')) +
           (args.isEmpty() ? QString() : QLatin1Char(' ') + args.join(QLatin1Char(' ')));
}

bool Step::parse(const QString &text, Step &step)
{
    // step is changed only when the line is accepted. The verb isn't checked here: an unknown one
    // becomes a step for which execute does nothing. Several spaces in a row count as one.
    const QString line = text.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
        return false;
    const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 2 || (parts[0] != QLatin1String("Y") && parts[0] != QLatin1String("N")))
        return false;
    step.yes = parts[0] == QLatin1String("Y");
    step.verb = parts[1];
    step.args = parts.mid(2);
    return true;
}

QList<Step> parseSteps(const QString &text)
{
    QList<Step> steps;
    QString all = text;
    // A ";" counts as a line break, so "Y key F2;Y key Down" gives two steps. For this reason
    // generate takes ";" out of the text it types.
    all.replace(QLatin1Char(';'), QLatin1Char('\n'));
    for (const QString &line : all.split(QLatin1Char('\n'))) {
        Step s;
        if (Step::parse(line, s))
            steps << s;
    }
    return steps;
}

QList<Step> readSteps(const QString &path)
{
    // A file that can't be opened gives an empty list, the same as a file without steps.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return parseSteps(QString::fromUtf8(f.readAll()));
}

namespace {

struct KeySpec {
    // The spelling used in step lines; keyNamed looks it up with upper and lower case told apart.
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Relative to the keys allowed at that moment. The whole table adds up to 96, so Tab with 12
    // comes once in eight draws.
    int weight; // how often the operator presses it
};

// Shift+Tab arrives as Backtab with Shift, as the window system sends it.
const KeySpec kKeys[] = {
    {"Tab", Qt::Key_Tab, Qt::NoModifier, 12},       {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, 5},
    {"Return", Qt::Key_Return, Qt::NoModifier, 10}, {"Enter", Qt::Key_Enter, Qt::KeypadModifier, 2},
    {"Esc", Qt::Key_Escape, Qt::NoModifier, 3},     {"Up", Qt::Key_Up, Qt::NoModifier, 7},
    {"Down", Qt::Key_Down, Qt::NoModifier, 12},     {"Left", Qt::Key_Left, Qt::NoModifier, 5},
    {"Right", Qt::Key_Right, Qt::NoModifier, 7},    {"Home", Qt::Key_Home, Qt::NoModifier, 2},
    {"End", Qt::Key_End, Qt::NoModifier, 2},        {"PgUp", Qt::Key_PageUp, Qt::NoModifier, 1},
    {"PgDown", Qt::Key_PageDown, Qt::NoModifier, 1}, {"F2", Qt::Key_F2, Qt::NoModifier, 9},
    {"F3", Qt::Key_F3, Qt::NoModifier, 2},          {"F4", Qt::Key_F4, Qt::NoModifier, 4},
    {"Space", Qt::Key_Space, Qt::NoModifier, 3},    {"Alt+Down", Qt::Key_Down, Qt::AltModifier, 6},
    {"Alt+Up", Qt::Key_Up, Qt::AltModifier, 1},     {"Backspace", Qt::Key_Backspace, Qt::NoModifier, 2},
};

// Null for an unknown name; execute then sends no key.
const KeySpec *keyNamed(const QString &name)
{
    for (const KeySpec &k : kKeys)
        if (name == QLatin1String(k.name))
            return &k;
    return nullptr;
}

// The registration grid's editable columns and the fields they save.
struct Field {
    const char *field;
    // Must be the column's header text in the grid, because fieldOfColumn finds the field by it.
    const char *caption;
};
// The order is relied on elsewhere: the position here is the index into a snapshot's values,
// Before::shown and the intents. check reads 2 and 3 as the two destinations, settleIntents reads
// 0 as the D.I.A. and typedMayStand names 0 and 1.
const Field kFields[] = {{"NUMERO_DIA", "Número DIA"},      {"NUMERO_BRINCO", "Brinco"},
                         {"ID_TIPIFICACAO", "Destino Banda A"}, {"ID_TIPIFICACAO_B", "Destino Banda B"},
                         {"SEXO", "Sexo"},                  {"ID_IDADE", "Idade"},
                         {"ID_RACA", "Raça"}};
constexpr int kFieldCount = int(sizeof kFields / sizeof kFields[0]);
// The list cells a typed value may stand in (they show keys not in their list).
bool typedMayStand(int field) { return field == 0 || field == 1; }

// Brings values from the database and from the grid into one form, so that they compare as
// strings: null becomes empty, and a whole number held as a double, 12.0, becomes "12".
QString text(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double && v.toDouble() == double(qint64(v.toDouble())))
        return QString::number(qint64(v.toDouble()));
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return v.toString();
}

// ------------------------------------------------------------ the database

struct Snapshot {
    QHash<QString, QStringList> registrations; // id -> the fields above
    QHash<QString, QString> places;            // id -> lot|sequence
    QHash<QString, QString> anomalies;         // id -> registration|motive|band
    QHash<QString, QString> occurrences;       // id -> registration|occurrence|band
};

// Reads through a session of its own on the copied file, apart from the module's connection, so
// the checks don't rest on what the screens say they saved.
class Database {
public:
    explicit Database(const QString &path) : db_(hostdb::Session::open(path)) {}

    Snapshot take()
    {
        Snapshot s;
        QStringList fields;
        for (const Field &f : kFields)
            // The D.I.A.'s number is its row's, as the grid reads it.
            fields << (qstrcmp(f.field, "NUMERO_DIA") == 0 ? QStringLiteral("(SELECT D.NUMERO_DIA FROM VORPA_PEC.DIA D WHERE D.ID_DIA = R.ID_DIA)")
                                                          : QStringLiteral("R.") + QLatin1String(f.field));
        // Id, lot and sequence come first, so field i of kFields stands at row[3 + i].
        for (const QVariantList &row : query(QStringLiteral("SELECT R.ID_REGISTRO_ABATE, R.ID_LOTE_ABATE, R.SEQUENCIA_ABATE, ") +
                                             fields.join(QStringLiteral(", ")) + QStringLiteral(" FROM VORPA_PEC.REGISTRO_ABATE R"))) {
            QStringList values;
            for (int i = 0; i < kFieldCount; ++i)
                values << text(row[3 + i]);
            s.registrations.insert(text(row[0]), values);
            s.places.insert(text(row[0]), text(row[1]) + QLatin1Char('|') + text(row[2]));
        }
        // The row's meaning is joined into one string with the id as key, so two ids with equal
        // strings are what check counts as a doubled row.
        for (const QVariantList &row : query(QStringLiteral("SELECT ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, MOTIVO_DESCLASSIFICACAO, BANDA "
                                                            "FROM VORPA_PEC.HISTORICO_ANOMALIA")))
            s.anomalies.insert(text(row[0]), text(row[1]) + QLatin1Char('|') + text(row[2]) + QLatin1Char('|') + text(row[3]));
        for (const QVariantList &row : query(QStringLiteral("SELECT ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE, ID_OCORRENCIA_QUALIDADE, BANDA "
                                                            "FROM VORPA_PEC.REGISTRO_ABATE_OCORRENCIA")))
            s.occurrences.insert(text(row[0]), text(row[1]) + QLatin1Char('|') + text(row[2]) + QLatin1Char('|') + text(row[3]));
        return s;
    }

private:
    std::vector<QVariantList> query(const QString &sql) { return db_->execute(sql).rows; }
    std::unique_ptr<hostdb::Session> db_;
};

// ------------------------------------------------------------- the session

// What the operator means for a cell: the last value picked or typed there.
struct Intent {
    QString value;  // the key the cell must save
    QString shown;  // as the operator picked or typed it
    QString before; // what the database held then
    // Decides between the "typed-" and "picked-" kinds when the value is not found in the
    // database.
    bool typed = false;
    int step = 0;
};

// The registration grid as the operator sees it before a step.
struct Before {
    bool popup = false;
    QPointer<QComboBox> popupCombo; // a list dropped down from a registration cell
    // The entry that Return or Enter would take; -1 when the list has none marked.
    int popupRow = -1;
    // Copied before the step, because the editor and its list may be gone once it has run.
    QList<QPair<QString, QString>> items; // the open list editor's entries: text, key
    // A cell editor that is no combo box counts as editable too.
    bool editable = false;
    // A guarded pointer, as the step may destroy the editor; check compares it to tell whether
    // typing goes on in the same one.
    QPointer<QWidget> editor;       // the open registration cell editor with the focus
    // Also set when the focus is in an editor's dropped-down list, not just in the editor itself.
    QString editorRow;
    int editorField = -1;
    bool gridFocus = false;         // the focus in the registration grid or its editor
    QString row;                    // current registration
    // A position in visibleColumns, not a column number of the model, so neighbours on the screen
    // differ by 1 even with hidden columns between them.
    int column = -1;                // current visible column
    // In the order of kFields; empty when there is no current registration.
    QStringList shown;              // the current registration's fields as the grid holds them
};

// Holds one run. drive takes a step from nextStep, records the screen with observe, runs execute
// and lets check compare the database with the snapshot before. A modal screen opened by a step
// comes back in through onModal and gets its own drive loop inside the outer execute, so steps
// nest while step_, last_ and intents_ are shared by all levels. What the operator picked or typed
// waits in intents_ until its row is saved or left, and settleIntents then judges it.
class Session {
public:
    explicit Session(const RunOptions &options) : options_(options), rng_(options.seed) {}
    int run();

private:
    // --------------------------------------------------------- windows
    void drive(QWidget *window);
    int onModal(QDialog *dialog);
    void closeWindow(QWidget *window);
    bool nextStep(QWidget *window, Step &step);
    Step generate(QWidget *window);
    void execute(const Step &step, QWidget *window);
    void activate(QWidget *window);
    void showDay(QWidget *browser);

    // ----------------------------------------------------------- input
    QWindow *keyTarget(QWidget *window) const;
    void sendKey(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers);
    void sendChar(QWidget *window, char c);
    void clickAt(QWidget *widget, QPoint pos, bool twice = false);
    QTableView *gridNamed(QWidget *window, const QString &name) const;
    QList<int> visibleColumns(const QTableView *grid) const;
    QList<QWidget *> clickable(QWidget *window) const;

    // ---------------------------------------------------------- checks
    QTableView *registrationGrid() const;
    int idColumn(const QTableView *grid) const;
    int fieldOfColumn(const QTableView *grid, int column) const;
    QString rowId(const QTableView *grid, int row) const;
    QString currentRowId() const;
    QWidget *editorOf(const QTableView *grid, QWidget *w, int *field, QString *row) const;
    Before observe() const;
    void check(const Step &step, const Before &before, bool nested);
    void settleIntents(const QSet<QString> &posted, bool detailGone);
    void finding(const QString &kind, const QString &detail);

    // From 0 to n - 1, and 0 for n of 0 or less. The engine's sequence is fixed by the standard
    // and the remainder is plain arithmetic, so a seed gives the same numbers with another
    // standard library.
    int roll(int n) { return int(rng_() % quint64(std::max(1, n))); }

    RunOptions options_;
    std::mt19937_64 rng_;
    // Members are destroyed from the bottom up: the database reader goes first, then the module,
    // and last the printer whose port the module's settings name.
    std::unique_ptr<acceptance::TestPrinter> printer_;
    std::unique_ptr<acceptance::LoadedModule> module_;
    std::unique_ptr<Database> db_;
    QString dbPath_;
    // The database as the last check left it, the base for the next comparison.
    Snapshot last_;
    // Turns null by itself when the dialog is deleted; registrationGrid relies on that.
    QPointer<QDialog> detail_;
    QPointer<QWidget> browser_;
    // Registration id, then field index. A later value for the same cell replaces the earlier one,
    // so only the last is judged.
    QHash<QString, QHash<int, Intent>> intents_;
    // The editor that typed_ was collected in; typing in another one starts a new text.
    QPointer<QWidget> typingEditor_;
    QString typed_;
    // Grows over the whole run; finding prints the last six.
    QStringList shownMessages_;
    QFile log_;
    QElapsedTimer clock_;
    // Set for generated steps only, so that generate can repeat a key.
    Step lastStep_;
    bool justMeant_ = false; // the last step picked or typed a registration cell's value
    int step_ = 0;     // steps run so far
    int replayAt_ = 0; // next replayed step
    // Once set, nextStep refuses at all levels, so nested screens close one after the other and
    // run comes to its end.
    bool stopping_ = false;
};

// ---------------------------------------------------------------- set-up

int Session::run()
{
    // Started before the module loads, so loading counts against the session's seconds.
    clock_.start();
    QDir().mkpath(options_.workDir);
    // The process id keeps the files apart, since several sessions use the same work folder.
    dbPath_ = QDir(options_.workDir).filePath(QStringLiteral("monkey-%1.db").arg(QCoreApplication::applicationPid()));
    // QFile::copy doesn't overwrite: a file left under this name would make it fail.
    QFile::remove(dbPath_);
    if (!QFile::copy(options_.database, dbPath_)) {
        std::fprintf(stderr, "monkey: cannot copy %s\n", qPrintable(options_.database));
        // 2 is neither clean nor kFindingExit, so the parent sees a failed start as a failure and
        // not as an empty clean run.
        return 2;
    }
    // The copy takes over the permissions of its source, so the right to write is set explicitly.
    QFile::setPermissions(dbPath_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!options_.stepLog.isEmpty()) {
        log_.setFileName(options_.stepLog);
        // Unbuffered, so that a step is in the file before it runs and a crash can't lose it.
        log_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        log_.write(QStringLiteral("# seed %1\n").arg(options_.seed).toUtf8());
    }

    // The platform's timers made short and the type-ahead long, so that a
    // delayed edit fires within its step and a replay types as the run did.
    QApplication::setDoubleClickInterval(5);
    QApplication::setKeyboardInputInterval(600000);

    printer_ = std::make_unique<acceptance::TestPrinter>();
    const QString settings = QDir(options_.workDir).filePath(QStringLiteral("monkey-%1.ini").arg(QCoreApplication::applicationPid()));
    // The settings must be on disk before the module is loaded with their path, and the printer
    // must exist before that to have a port.
    acceptance::writeModuleSettings(settings, printer_->port());
    module_ = std::make_unique<acceptance::LoadedModule>(options_.library, settings);
    if (!module_->error().isEmpty()) {
        std::fprintf(stderr, "monkey: the module did not load: %s\n", qPrintable(module_->error()));
        return 2;
    }
    const QString error = module_->connect(dbPath_, QLatin1String(hostdb::SampleCredentials::user),
                                           QLatin1String(hostdb::SampleCredentials::password), 1);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "monkey: DBSyncXE: %s\n", qPrintable(error));
        return 2;
    }
    db_ = std::make_unique<Database>(dbPath_);
    if (qEnvironmentVariableIsSet("MONKEY_MAPS"))
        // Where the libraries sit, to place the frames of a report made after they went.
        dl_iterate_phdr(
            [](dl_phdr_info *info, size_t, void *) {
                // The main program comes with an empty name and is left out. Returning 0 tells
                // dl_iterate_phdr to go on to the next library.
                if (info->dlpi_name && *info->dlpi_name)
                    std::fprintf(stderr, "MONKEY-MAP 0x%lx %s\n", static_cast<unsigned long>(info->dlpi_addr), info->dlpi_name);
                return 0;
            },
            nullptr);
    // Set before the browser opens, so that a modal screen shown from here on is driven by steps
    // too.
    module_->onModal([this](QDialog *d) { return onModal(d); });
    QDialog *browser = module_->openBrowser();
    browser_ = browser;
    settle();
    if (!browser) {
        std::fprintf(stderr, "monkey: no browser\n");
        return 2;
    }
    showDay(browser);
    // Messages from the set-up are dropped, or the first step's check would take them for its own.
    module_->dialogs().Take();
    // Taken once the day is shown, so that changes made by the set-up are not blamed on a step.
    last_ = db_->take();

    // The operator who closes the browser opens it again, as the host offers.
    for (int opened = 0; opened < 1000; ++opened) {
        // Comes back when the operator has closed the browser or when the steps or the time have
        // run out; only in the first case is it opened again.
        drive(browser);
        if (stopping_ || !(browser = module_->openBrowser()))
            break;
        browser_ = browser;
        settle();
        showDay(browser);
    }

    // Whatever the operator left pending is judged with the screens closed.
    settleIntents({}, true);
    // Taken off before unloading, so that no screen calls back into a session that is ending.
    module_->onModal({});
    // MONKEY_KEEP_LOADED: the library stays mapped after LibExit, so that a
    // leak report can name the module's frames.
    if (qEnvironmentVariableIsSet("MONKEY_KEEP_LOADED"))
        dlopen(QFile::encodeName(options_.library).constData(), RTLD_NOW | RTLD_NOLOAD);
    const bool unloaded = module_->unload();
    // The parent reads the number of steps from this line; its start must keep to the pattern in
    // runChild.
    std::printf("MONKEY-STEPS %d in %.1f s%s\n", step_, clock_.elapsed() / 1000.0, unloaded ? "" : " (the module stayed loaded)");
    std::fflush(stdout);
    QFile::remove(dbPath_);
    QFile::remove(settings);
    return 0;
}

// The sample's finished day in the browser, as the operator starts.
void Session::showDay(QWidget *browser)
{
    activate(browser);
    if (auto *date = acceptance::find<QLineEdit>(browser, QStringLiteral("cxDateEditDataAbate"))) {
        date->setFocus();
        // Selects the text there, so that the typed date replaces it instead of being added to it.
        QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(date, QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        // Takes the focus out of the date field before the search button is pressed.
        QTest::keyClick(date, Qt::Key_Tab);
        acceptance::press(browser, QStringLiteral("B_Localiza"));
    }
    module_->dialogs().Take();
}

void Session::activate(QWidget *window)
{
    // An open popup has the input, and activating a window under it would disturb it.
    if (QApplication::activePopupWidget() || QApplication::activeWindow() == window)
        return;
    window->activateWindow();
    // Tells Qt directly as well, so that the focus is right at once and doesn't wait for the
    // window system's answer.
    QApplication::setActiveWindow(window);
}

// ---------------------------------------------------------- the windows

void Session::drive(QWidget *window)
{
    // A step may close and delete the window, so it is tested before each step. The test comes
    // before nextStep, or a step would be counted and logged without a window to run in.
    const QPointer<QWidget> alive(window);
    Step step;
    while (alive && alive->isVisible() && nextStep(window, step)) {
        activate(window);
        const Before before = observe();
        // If step_ has grown by the time execute is back, a modal screen ran steps of its own in
        // between. The picture in before is then out of date, and check skips the parts that need
        // it.
        const int serial = step_;
        execute(step, window);
        settle();
        // Longer than the 5 ms double-click interval set in run, so an edit delayed by that time
        // opens within its own step.
        QTest::qWait(12);
        settle();
        check(step, before, step_ != serial);
    }
    // Still visible means that the steps ran out. A modal screen must be closed here for the outer
    // step to return; the browser is left to run.
    if (alive && alive->isVisible() && window != browser_)
        closeWindow(window);
}

bool Session::nextStep(QWidget *window, Step &step)
{
    if (stopping_)
        return false;
    if (options_.replaying) {
        if (replayAt_ >= options_.replay.size()) {
            stopping_ = true;
            return false;
        }
        step = options_.replay[replayAt_++];
    } else {
        // Both limits hold for generated steps only; a replay runs through its whole list however
        // long it takes.
        if (step_ >= options_.maxSteps || clock_.elapsed() > qint64(options_.seconds * 1000)) {
            stopping_ = true;
            return false;
        }
        step = generate(window);
        lastStep_ = step;
        if (log_.isOpen())
            log_.write((step.line() + QLatin1Char('\n')).toUtf8());
    }
    // The first step is number 1, which is why report can keep the steps up to a failing one by
    // its number alone.
    ++step_;
    // Set before the step runs, as a question may come up in the middle of it.
    module_->dialogs().SetDefaultAnswer(step.yes ? TModalResult::Yes : TModalResult::No);
    if (options_.verbose)
        std::fprintf(stderr, "step %d [%s]: %s\n", step_, qPrintable(window->objectName()), qPrintable(step.line()));
    return true;
}

int Session::onModal(QDialog *dialog)
{
    // Remembered by name, because the registration grid and the checks around it belong to this
    // one screen.
    if (dialog->objectName() == QLatin1String("F_ManutencaoBrincosDetalhe"))
        detail_ = dialog;
    if (!dialog->isVisible())
        dialog->show();
    // The dialog may be deleted while its steps run; the result is read only if it is still there,
    // and a deleted one counts as rejected.
    const QPointer<QDialog> d(dialog);
    QWidget *under = QApplication::activeWindow();
    activate(dialog);
    settle();
    if (options_.verbose)
        std::fprintf(stderr, "  screen %s opens\n", qPrintable(dialog->objectName()));
    drive(dialog);
    if (options_.verbose)
        std::fprintf(stderr, "  screen %s closes\n", d ? qPrintable(d->objectName()) : "?");
    const int result = d ? d->result() : int(QDialog::Rejected);
    // Gives the input back to the window that was active before, or the next keys would have no
    // proper target. An open popup keeps it.
    if (under && under != dialog && !QApplication::activePopupWidget()) {
        under->activateWindow();
        QApplication::setActiveWindow(under);
    }
    return result;
}

// At the end of a run a screen still open is left as the operator leaves it.
void Session::closeWindow(QWidget *window)
{
    const QPointer<QWidget> w(window);
    // Popups go first, since they would swallow the clicks on the buttons below. One may uncover
    // another, hence the loop.
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    module_->dialogs().SetDefaultAnswer(TModalResult::Yes);
    const Before before = observe();
    // The buttons are tried in turn, and once the screen has gone the visibility test keeps the
    // others from being clicked. A dialog that is still open after that is rejected.
    for (const char *name : {"B_Sair", "B_Cancelar", "btnCancelar"}) {
        auto *b = acceptance::find<QAbstractButton>(window, QLatin1String(name));
        if (w && w->isVisible() && b && b->isVisible() && b->isEnabled()) {
            QTest::mouseClick(b, Qt::LeftButton);
            settle();
        }
    }
    if (w && w->isVisible())
        if (auto *dialog = qobject_cast<QDialog *>(w.data()))
            dialog->reject();
    settle();
    // A made-up step, so that what closing saved or lost is checked too. Its yes is true by
    // default and agrees with the answer set above.
    Step closing;
    closing.verb = QStringLiteral("close");
    check(closing, before, false);
}

// ------------------------------------------------------------ generating

QList<int> Session::visibleColumns(const QTableView *grid) const
{
    // Model column numbers in model order. Positions in this list are what click steps and the
    // cursor check count with.
    QList<int> columns;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            columns << c;
    return columns;
}

QTableView *Session::gridNamed(QWidget *window, const QString &name) const
{
    // The search also goes into child windows; comparing the window leaves out a grid of the same
    // name in a dialog opened over this one.
    for (QTableView *g : window->findChildren<QTableView *>(name))
        if (g->isVisible() && g->window() == window)
            return g;
    return nullptr;
}

QList<QWidget *> Session::clickable(QWidget *window) const
{
    QList<QWidget *> out;
    // A step holds only the object name, and execute clicks the first widget that fits, so each
    // name is offered once.
    QSet<QString> names;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || names.contains(name) || w->window() != window)
            continue;
        if (!w->isVisible() || !w->isEnabled())
            continue;
        // Grids and tabs have verbs of their own, since a click in their middle would say nothing
        // about the cell or tab meant.
        if (qobject_cast<QAbstractItemView *>(w) || qobject_cast<QTabWidget *>(w) || qobject_cast<QTabBar *>(w))
            continue;
        // Inside a grid: the cells are clicked as cells.
        bool inGrid = false;
        // Climbs through all the parents, because an editor's inner field or button lies several
        // levels below its grid.
        for (QWidget *p = w->parentWidget(); p && !inGrid; p = p->parentWidget())
            inGrid = qobject_cast<QAbstractItemView *>(p) != nullptr;
        if (inGrid)
            continue;
        // Buttons count even when they take no focus; other widgets must be able to take it, which
        // leaves out labels and frames.
        if (qobject_cast<QAbstractButton *>(w) || w->focusPolicy() != Qt::NoFocus) {
            names.insert(name);
            out << w;
        }
    }
    return out;
}

namespace {
QString randomDigits(std::mt19937_64 &rng, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + int(rng() % 10));
    return s;
}
} // namespace

Step Session::generate(QWidget *window)
{
    // The same seed gives the same steps only while the random draws come in the same order, so an
    // added or moved draw changes all later steps of that seed.
    Step s;
    s.yes = rng_() % 2 == 0;
    // Draws a key by weight: one pass adds up the weights allowed, the second takes them off r
    // until it drops below 0. With Down, Up, Tab, Shift+Tab and Return the total is 46; r = 20
    // goes to 8 after Tab, 3 after Shift+Tab and -7 at Return, which is chosen. An empty list
    // allows all keys.
    auto key = [&](std::initializer_list<const char *> only = {}) {
        int total = 0;
        for (const KeySpec &k : kKeys)
            if (only.size() == 0 || std::find_if(only.begin(), only.end(), [&](const char *n) { return qstrcmp(n, k.name) == 0; }) != only.end())
                total += k.weight;
        int r = roll(total);
        for (const KeySpec &k : kKeys) {
            if (only.size() != 0 && std::find_if(only.begin(), only.end(), [&](const char *n) { return qstrcmp(n, k.name) == 0; }) == only.end())
                continue;
            if ((r -= k.weight) < 0) {
                s.verb = QStringLiteral("key");
                s.args = {QLatin1String(k.name)};
                break;
            }
        }
        return s;
    };
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    auto character = [&] {
        s.verb = QStringLiteral("char");
        s.args = {QString(letters[roll(int(letters.size()))])};
        return s;
    };
    // Text for a list: one of its entries, a number near one, the start of one.
    auto typing = [&](QComboBox *box) {
        s.verb = QStringLiteral("type");
        QString t;
        // Without a list, or with an empty one, entry stays empty and the text is always 1 to 15
        // random digits.
        const int n = box ? box->count() : 0;
        const QString entry = n > 0 ? box->itemText(roll(n)) : QString();
        // 0 to 3 types the whole entry. 4 to 7 gives a long number a new tail, or else types the
        // start of the entry: for "123456789012" the "1234" stays and 8 random digits follow. 8
        // and 9 type digits that have nothing to do with the list.
        const int r = roll(10);
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (!entry.isEmpty() && r < 4)
            t = entry;
        else if (numeric && entry.size() > 8 && r < 8)
            t = entry.left(entry.size() - 8) + randomDigits(rng_, 8);
        else if (!entry.isEmpty() && r < 8)
            t = entry.left(1 + roll(int(entry.size())));
        else
            t = randomDigits(rng_, 1 + roll(15));
        // A space is written "_" in the step's line.
        t.replace(QLatin1Char(' '), QLatin1Char('_'));
        // A ";" would cut the step in two when it is read back.
        t.remove(QLatin1Char(';'));
        // An entry made of nothing but ";" would leave a step without text.
        if (t.isEmpty())
            t = randomDigits(rng_, 3);
        s.args = {t};
        return s;
    };

    // A value just picked or typed: the operator mostly moves on, to the
    // next cell or the next carcass.
    if (justMeant_ && !QApplication::activePopupWidget() && roll(100) < 60)
        return key({"Down", "Up", "Tab", "Shift+Tab", "Return"});
    // An operator presses the same key again and again (Tab, Tab, Tab; Down, Down).
    if (lastStep_.verb == QLatin1String("key") && roll(100) < 30) {
        // Only verb and key are repeated; the answer to questions was drawn anew above. The
        // repeated step becomes lastStep_ again, so a key may come many times in a row.
        s.verb = lastStep_.verb;
        s.args = lastStep_.args;
        return s;
    }
    if (QWidget *popup = QApplication::activePopupWidget()) {
        // A combo box is the parent of its dropped-down list. For any other popup box is null, no
        // entry is picked, and characters take that share of the draws as well.
        auto *box = qobject_cast<QComboBox *>(popup->parentWidget());
        const int r = roll(100);
        if (box && r < 35) {
            s.verb = QStringLiteral("pick");
            s.args = {QString::number(roll(std::max(1, box->count())))};
            return s;
        }
        if (r < 42)
            return character();
        return key({"Up", "Down", "Return", "Enter", "Esc", "PgUp", "PgDown", "Home", "End", "F4", "Alt+Down", "Alt+Up", "Tab", "Space"});
    }

    QWidget *focus = QApplication::focusWidget();
    QComboBox *editorBox = nullptr;
    // Looks for a combo box between the focus and the grid around it, and stops at the grid so
    // that nothing outside it is found.
    for (QWidget *w = focus; w; w = w->parentWidget()) {
        if (!editorBox)
            editorBox = qobject_cast<QComboBox *>(w);
        if (qobject_cast<QAbstractItemView *>(w))
            break;
    }
    bool inEditor = false;
    // Starts at the parent: the focus on the grid itself is not yet an open editor. Without a grid
    // around it, a combo box found above is dropped, as it belongs to the screen.
    for (QWidget *w = focus ? focus->parentWidget() : nullptr; w; w = w->parentWidget())
        if (qobject_cast<QAbstractItemView *>(w))
            inEditor = true;
    if (!inEditor)
        editorBox = nullptr;

    const bool browser = window == browser_;
    // The work is in the lot detail: other screens over it are left soon.
    if (!browser && window != detail_ && roll(100) < 12)
        return key({"Esc"});
    // One draw picks the kind of step by bands. In the browser, 0 to 29 is a click on a lot;
    // elsewhere keys take what lies below 60, less the first 14 when a cell editor is open. A band
    // that finds nothing to act on falls through to the random widget at the end.
    int r = roll(100);
    if (browser) {
        // The browser is the way to the lots: mostly a lot and "&Detalhe".
        if (r < 30) {
            s.verb = QStringLiteral("click");
            s.args = {QStringLiteral("cds_brincos"), QString::number(roll(1000)), QString::number(roll(1000))};
            return s;
        }
        if (r < 55) {
            s.verb = QStringLiteral("widget");
            s.args = {QStringLiteral("B_Altera")};
            return s;
        }
        if (r < 80)
            return key({"Tab", "Shift+Tab", "Return", "Up", "Down", "Left", "Right", "Home", "End", "F2", "F4", "Space", "Alt+Down"});
        if (r < 85)
            return character();
    } else {
        if (inEditor && r < 14)
            return typing(editorBox);
        if (r < 60)
            return key();
        if (r < 66)
            return character();
        if (r < 80 || r < 83) {
            const QList<QTableView *> grids = window->findChildren<QTableView *>();
            QList<QTableView *> shown;
            for (QTableView *g : grids)
                if (g->isVisible() && !g->objectName().isEmpty())
                    shown << g;
            if (!shown.isEmpty()) {
                QTableView *g = shown[roll(int(shown.size()))];
                // In six of ten cases the registration grid takes the place of the grid drawn,
                // since most checks are about it.
                if (auto *reg = gridNamed(window, QStringLiteral("cxGridGTA")); reg && roll(10) < 6)
                    g = reg;
                s.verb = r < 80 ? QStringLiteral("click") : QStringLiteral("dclick");
                // Row and column are plain numbers from 0 to 999; execute fits them to the grid it
                // finds. The step thus stays usable when a shortened replay has another number of
                // rows.
                s.args = {g->objectName(), QString::number(roll(1000)), QString::number(roll(1000))};
                return s;
            }
        }
        if (r < 87) {
            if (auto *tabs = window->findChild<QTabWidget *>(); tabs && tabs->isVisible()) {
                s.verb = QStringLiteral("tab");
                s.args = {tabs->objectName(), QString::number(roll(tabs->count()))};
                return s;
            }
        }
        if (r < 89 && inEditor) {
            s.verb = QStringLiteral("editbutton");
            return s;
        }
    }
    const QList<QWidget *> widgets = clickable(window);
    if (widgets.isEmpty())
        return key();
    // A leaving or loading button is mostly swapped for a key: B_Sair is never clicked in the
    // browser and once in four draws elsewhere, B_CarregarGRF once in ten.
    QWidget *w = widgets[roll(int(widgets.size()))];
    // Leaving the screen is rare: the work is in it.
    if ((w->objectName() == QLatin1String("B_Sair") && (browser || roll(4) != 0)) ||
        (w->objectName() == QLatin1String("B_CarregarGRF") && roll(10) != 0))
        return key();
    s.verb = QStringLiteral("widget");
    s.args = {w->objectName()};
    return s;
}

// ------------------------------------------------------------- executing

QWindow *Session::keyTarget(QWidget *window) const
{
    // Keys go to a window and not to a widget, so that Qt's own dispatch finds the receiver. The
    // popup must be asked first, since it takes the keys while it is open.
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->windowHandle();
    if (QWidget *active = QApplication::activeWindow(); active && active->isVisible())
        return active->windowHandle();
    // With no active window, the one being driven gets the key.
    return window->window()->windowHandle();
}

void Session::sendKey(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // A window that has no native handle yet gets nothing; the step then passes without effect.
    if (QWindow *target = keyTarget(window))
        QTest::keyClick(target, key, modifiers);
}

void Session::sendChar(QWidget *window, char c)
{
    if (QWindow *target = keyTarget(window))
        QTest::keyClick(target, c);
}

// A click where the widget shows on screen, through the window it is in.
void Session::clickAt(QWidget *widget, QPoint pos, bool twice)
{
    // The position is turned into window coordinates and sent to the window, so Qt decides which
    // widget is hit, as with a real mouse.
    QWidget *top = widget->window();
    QWindow *handle = top->windowHandle();
    if (!handle)
        return;
    const QPoint at = widget->mapTo(top, pos);
    if (twice)
        QTest::mouseDClick(handle, Qt::LeftButton, {}, at);
    else
        QTest::mouseClick(handle, Qt::LeftButton, {}, at);
}

void Session::execute(const Step &step, QWidget *window)
{
    // A step that doesn't fit the screen does nothing and is no error. Cutting down depends on
    // this: with earlier steps gone, later ones may meet another screen.
    const QString verb = step.verb;
    if (verb == QLatin1String("key")) {
        if (const KeySpec *k = keyNamed(step.args.value(0)))
            sendKey(window, k->key, k->modifiers);
    } else if (verb == QLatin1String("char")) {
        const QString c = step.args.value(0);
        if (!c.isEmpty())
            sendChar(window, c[0].toLatin1());
    } else if (verb == QLatin1String("type")) {
        for (const QChar c : step.args.value(0)) {
            // The reverse of what generate does to spaces; check turns "_" back in the same way.
            if (c == QLatin1Char('_'))
                sendKey(window, Qt::Key_Space, Qt::NoModifier);
            else
                sendChar(window, c.toLatin1());
        }
    } else if (verb == QLatin1String("click") || verb == QLatin1String("dclick")) {
        if (QApplication::activePopupWidget()) {
            // The click lands outside the list: the window system closes it first.
            QApplication::activePopupWidget()->close();
            // Closing the list may save or close an editor, so this has to be over before the grid
            // is looked up.
            settle();
        }
        QTableView *grid = gridNamed(window, step.args.value(0));
        // An empty grid must be left out here, as the remainder below would divide by 0.
        if (!grid || grid->model()->rowCount() == 0)
            return;
        const QList<int> columns = visibleColumns(grid);
        if (columns.isEmpty())
            return;
        // The remainder fits the number to the grid: 537 with 10 rows is row 7.
        const int row = step.args.value(1).toInt() % grid->model()->rowCount();
        const int column = columns[step.args.value(2).toInt() % int(columns.size())];
        const QModelIndex cell = grid->model()->index(row, column);
        // A cell outside the visible part has no place to click, so it is scrolled into view
        // before its rectangle is asked for.
        grid->scrollTo(cell);
        settle(1);
        clickAt(grid->viewport(), grid->visualRect(cell).center(), verb == QLatin1String("dclick"));
    } else if (verb == QLatin1String("pick")) {
        QWidget *popup = QApplication::activePopupWidget();
        auto *box = popup ? qobject_cast<QComboBox *>(popup->parentWidget()) : nullptr;
        if (!box || box->count() == 0)
            return;
        QAbstractItemView *list = box->view();
        // The same remainder that check uses to work out the picked entry; the two must stay
        // alike.
        const QModelIndex item = list->model()->index(step.args.value(0).toInt() % box->count(), box->modelColumn());
        list->scrollTo(item);
        settle(1);
        // Scrolling handled events, and the list may have closed meanwhile; the click would then
        // hit what lies under it.
        if (!QApplication::activePopupWidget())
            return;
        clickAt(list->viewport(), list->visualRect(item).center());
    } else if (verb == QLatin1String("widget")) {
        if (QApplication::activePopupWidget()) {
            QApplication::activePopupWidget()->close();
            settle();
        }
        for (QWidget *w : window->findChildren<QWidget *>(step.args.value(0)))
            if (w->window() == window && w->isVisible() && w->isEnabled()) {
                // Only the first widget that fits is clicked. The click may open or close screens,
                // so the list from findChildren must not be used after it.
                clickAt(w, w->rect().center());
                break;
            }
    } else if (verb == QLatin1String("tab")) {
        auto *tabs = window->findChild<QTabWidget *>(step.args.value(0));
        // The tabs are out of reach while a popup is open, and a count of 0 would break the
        // remainder below.
        if (!tabs || !tabs->isVisible() || tabs->count() == 0 || QApplication::activePopupWidget())
            return;
        QTabBar *bar = tabs->tabBar();
        const int i = step.args.value(1).toInt() % tabs->count();
        // A hidden tab has no place to click; the step is passed by instead of choosing another
        // one.
        if (bar->isTabVisible(i))
            clickAt(bar, bar->tabRect(i).center());
    } else if (verb == QLatin1String("editbutton")) {
        QWidget *focus = QApplication::focusWidget();
        // Takes the focus to be in the editor's inner field, so that its parent is the editor and
        // the buttons are the parent's direct children.
        QWidget *editor = focus ? focus->parentWidget() : nullptr;
        if (!editor || QApplication::activePopupWidget())
            return;
        for (QToolButton *b : editor->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
            if (b->isVisible()) {
                clickAt(b, b->rect().center());
                break;
            }
    }
}

// -------------------------------------------------------------- checking

QTableView *Session::registrationGrid() const
{
    // Null tells the callers that the lot detail is closed or hidden; check then takes all open
    // intents as ready to be judged.
    if (!detail_ || !detail_->isVisible())
        return nullptr;
    return detail_->findChild<QTableView *>(QStringLiteral("cxGridGTA"));
}

int Session::idColumn(const QTableView *grid) const
{
    // Found by its header text, so its place among the columns doesn't matter; -1 when the grid
    // has no such column.
    const QAbstractItemModel *m = grid->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == QLatin1String("ID_REGISTRO_ABATE"))
            return c;
    return -1;
}

int Session::fieldOfColumn(const QTableView *grid, int column) const
{
    // -1 for a column that isn't in kFields; such a cell's edits are not followed.
    const QString caption = grid->model()->headerData(column, Qt::Horizontal).toString();
    for (int f = 0; f < kFieldCount; ++f)
        if (caption == QString::fromUtf8(kFields[f].caption))
            return f;
    return -1;
}

QString Session::rowId(const QTableView *grid, int row) const
{
    const int id = idColumn(grid);
    if (id < 0 || row < 0 || row >= grid->model()->rowCount())
        return {};
    // Goes through text() so that the id is spelled like the keys of the snapshot.
    return text(grid->model()->index(row, id).data(Qt::EditRole));
}

QString Session::currentRowId() const
{
    QTableView *grid = registrationGrid();
    return grid ? rowId(grid, grid->currentIndex().row()) : QString();
}

// The registration cell whose editor holds w.
QWidget *Session::editorOf(const QTableView *grid, QWidget *w, int *field, QString *row) const
{
    QWidget *editor = w;
    // Climbs from an inner field up to the direct child of the viewport, which is where an item
    // view puts its cell editors. Anything outside the grid runs out of parents and gives null.
    while (editor && editor->parentWidget() != grid->viewport())
        editor = editor->parentWidget();
    if (!editor)
        return nullptr;
    const QAbstractItemModel *m = grid->model();
    // Only the current row is searched, because the cell being edited is the current one. field
    // and row are written only when the editor is found.
    for (int r : {grid->currentIndex().row()})
        for (int c = 0; r >= 0 && c < m->columnCount(); ++c)
            if (grid->indexWidget(m->index(r, c)) == editor) {
                *field = fieldOfColumn(grid, c);
                *row = rowId(grid, r);
                return editor;
            }
    return nullptr;
}

Before Session::observe() const
{
    Before b;
    QTableView *grid = registrationGrid();
    QWidget *popup = QApplication::activePopupWidget();
    b.popup = popup != nullptr;
    // Without the registration grid just the popup flag is filled in, and the empty rows make
    // check skip what concerns its cells.
    if (!grid)
        return b;
    if (popup) {
        if (auto *box = qobject_cast<QComboBox *>(popup->parentWidget())) {
            int field = -1;
            QString row;
            if (editorOf(grid, box, &field, &row)) {
                b.popupCombo = box;
                for (int i = 0; i < box->count(); ++i)
                    b.items.append({box->itemText(i), text(box->itemData(i))});
                // The marked entry has to be read now, since Return closes the list.
                b.popupRow = box->view()->currentIndex().row();
                b.editorRow = row;
                b.editorField = field;
                b.gridFocus = true;
            }
        }
    } else if (QWidget *focus = QApplication::focusWidget()) {
        int field = -1;
        QString row;
        // The focus is usually in a field inside the editor, so editorOf also gives back the
        // editor itself, whose class tells whether there is a list to copy.
        if (QWidget *editor = editorOf(grid, focus, &field, &row)) {
            b.editor = editor;
            if (auto *box = qobject_cast<QComboBox *>(editor)) {
                b.editable = box->isEditable();
                for (int i = 0; i < box->count(); ++i)
                    b.items.append({box->itemText(i), text(box->itemData(i))});
            } else {
                b.editable = true;
            }
            b.editorRow = row;
            b.editorField = field;
            b.gridFocus = true;
        } else if (focus == grid) {
            b.gridFocus = true;
        }
    }
    const QModelIndex current = grid->currentIndex();
    b.row = rowId(grid, current.row());
    // -1 when there is no current cell or when it lies in a hidden column.
    b.column = current.isValid() ? int(visibleColumns(grid).indexOf(current.column())) : -1;
    if (!b.row.isEmpty())
        for (int f = 0; f < kFieldCount; ++f) {
            // A field without a column in the grid adds an empty string, so the positions still
            // match kFields.
            int col = -1;
            for (int c = 0; c < grid->model()->columnCount() && col < 0; ++c)
                if (fieldOfColumn(grid, c) == f)
                    col = c;
            b.shown << (col >= 0 ? text(grid->model()->index(current.row(), col).data(Qt::EditRole)) : QString());
        }
    return b;
}

void Session::finding(const QString &kind, const QString &detail)
{
    // MONKEY_IGNORE: kinds written down and passed by, to look for the others.
    static const QStringList ignored = qEnvironmentVariable("MONKEY_IGNORE").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (ignored.contains(kind)) {
        std::printf("MONKEY-IGNORED %s %d: %s\n", qPrintable(kind), step_, qPrintable(detail));
        std::fflush(stdout);
        // Returns for an ignored kind, so code after a call to finding must be able to go on.
        return;
    }
    // The parent reads this line by its pattern: the kind must be without spaces, and of the
    // detail only the first line is caught.
    std::printf("MONKEY-FINDING %s %d: %s\n", qPrintable(kind), step_, qPrintable(detail));
    if (!shownMessages_.isEmpty())
        std::printf("MONKEY-SHOWN %s\n", qPrintable(shownMessages_.mid(std::max<qsizetype>(0, shownMessages_.size() - 6)).join(QStringLiteral(" / "))));
    // _Exit doesn't write out the stdio buffers, so without these flushes the finding could be
    // lost in a pipe.
    std::fflush(stdout);
    std::fflush(stderr);
    // No unwinding through the screens' handlers and no leak report: the finding is the result.
    std::_Exit(kFindingExit);
}

void Session::check(const Step &step, const Before &before, bool nested)
{
    // Take empties the list, so a message counts for one step only; a nested step has already
    // taken its own.
    const QList<DayMessage> messages = module_->dialogs().Take();
    // Set when a question came up and the step's answer is Yes. It excuses rows lost, added or
    // doubled in this step, whatever the question was about.
    bool confirmed = false;
    // Narrower than refused: questions, beeps and messages of kind Screen don't count. Only this
    // one leads to the check of the cursor.
    bool refusal = false;
    // Any message, a beep included, tells the operator something went otherwise.
    const bool refused = !messages.isEmpty();
    for (const DayMessage &m : messages) {
        shownMessages_ << acceptance::describe({m});
        if (m.question && step.yes)
            confirmed = true;
        if (!m.question && m.kind != DayMessage::Beep && m.kind != DayMessage::Screen)
            refusal = true;
    }
    const Snapshot now = db_->take();
    if (options_.verbose) {
        QWidget *f = QApplication::focusWidget();
        std::fprintf(stderr, "    focus %s popup %d row %s col %d grid-focus %d\n", f ? f->metaObject()->className() : "-",
                     int(QApplication::activePopupWidget() != nullptr), qPrintable(currentRowId()),
                     registrationGrid() ? registrationGrid()->currentIndex().column() : -1, int(before.gridFocus));
    }
    QTableView *grid = registrationGrid();
    // The current row after the step. Compared with before.row, it tells whether the operator left
    // the registration.
    const QString after = currentRowId();
    const QString where = QStringLiteral("after \"%1\"").arg(step.line());

    justMeant_ = false;
    // The operator's intent, from what this step picked or typed in a registration cell.
    if (!nested && !before.editorRow.isEmpty() && before.editorField >= 0) {
        const QString verb = step.verb;
        const QString keyName = step.args.value(0);
        Intent intent;
        bool set = false;
        // Return and Enter pick an entry only with the list open; the condition on the popup
        // follows below.
        const bool picking = (verb == QLatin1String("key") && (keyName == QLatin1String("Return") || keyName == QLatin1String("Enter"))) ||
                             verb == QLatin1String("pick");
        if (before.popup && !before.items.isEmpty() && picking) {
            // A pick of 7 in a list of 5 is entry 2, as in execute; a key takes the entry that was
            // marked before the step.
            const int row = verb == QLatin1String("pick") ? step.args.value(0).toInt() % int(before.items.size()) : before.popupRow;
            if (row >= 0 && row < before.items.size()) {
                intent.value = before.items[row].second;
                intent.shown = before.items[row].first;
                set = true;
            }
            // The pick ends the typing, so that later characters in the same editor start a new
            // text.
            typingEditor_ = nullptr;
        } else if (before.editor && !before.popup && (verb == QLatin1String("type") || verb == QLatin1String("char"))) {
            // Typing goes on over several steps in one editor: "type 12" and then "char 3" mean
            // "123". Another editor starts from nothing.
            if (typingEditor_ != before.editor)
                typed_.clear();
            typingEditor_ = before.editor;
            typed_ += verb == QLatin1String("type") ? QString(step.args.value(0)).replace(QLatin1Char('_'), QLatin1Char(' ')) : step.args.value(0);
            // The text itself is meant unless it equals an entry, upper and lower case alike; then
            // that entry's key is, since the key is what the database holds.
            intent.value = typed_;
            for (const auto &item : before.items)
                if (item.first.compare(typed_, Qt::CaseInsensitive) == 0)
                    intent.value = item.second;
            if (!before.editable) {
                // A closed list that takes no text: typing that starts no entry shows nothing.
                bool starts = false;
                for (const auto &item : before.items)
                    starts = starts || item.first.startsWith(typed_, Qt::CaseInsensitive);
                // A number where one may stand is meant as typed, entry or not.
                bool number = !typed_.isEmpty();
                for (const QChar c : typed_)
                    number = number && c.isDigit();
                // A number that starts no entry is therefore meant for the D.I.A. and the earring
                // number, but not for the other lists.
                set = starts || (typedMayStand(before.editorField) && number);
            } else {
                set = true;
            }
            intent.shown = typed_;
            intent.typed = true;
        }
        if (options_.verbose)
            std::fprintf(stderr, "    cell %s/%s popup %d items %lld editable %d -> %s\n", qPrintable(before.editorRow),
                         kFields[before.editorField].field, int(before.popup), qlonglong(before.items.size()), int(before.editable),
                         set ? qPrintable(QStringLiteral("meant \"%1\" (%2)").arg(intent.shown, intent.value)) : "nothing meant");
        justMeant_ = set;
        if (set) {
            // last_ still holds the state from before this step, as it is replaced further down.
            // The old value later tells a value not kept from one changed to something else.
            intent.before = last_.registrations.value(before.editorRow).value(before.editorField);
            intent.step = step_;
            intents_[before.editorRow][before.editorField] = intent;
        }
    }
    // Esc gives up the row's pending edit: nothing of it is meant any more.
    if (!nested && step.verb == QLatin1String("key") && step.args.value(0) == QLatin1String("Esc") && !before.popup && before.gridFocus) {
        // The current row and the row of the open editor are mostly the same, but either may be
        // empty; removing an id that isn't there does nothing.
        intents_.remove(before.row);
        intents_.remove(before.editorRow);
    }
    // A message said why: the rows it spoke about keep what the operator meant no more.
    if (refused) {
        intents_.remove(before.row);
        intents_.remove(before.editorRow);
        // The step may have moved on to another row before the message came, so that row is let go
        // as well.
        intents_.remove(after);
    }

    // Rows the screen posted: what the grid held for them, what the operator meant.
    QSet<QString> posted;
    // Only rows found in both snapshots whose fields differ; new and vanished rows are judged by
    // the checks further down.
    for (auto it = now.registrations.cbegin(); it != now.registrations.cend(); ++it)
        if (last_.registrations.contains(it.key()) && last_.registrations.value(it.key()) != it.value())
            posted.insert(it.key());
    // The grid's values from before the step count only when the step worked in the grid or
    // clicked into it.
    const bool gridStep = before.gridFocus || ((step.verb == QLatin1String("click") || step.verb == QLatin1String("dclick")) &&
                                               step.args.value(0) == QLatin1String("cxGridGTA"));
    if (!nested && gridStep && !before.row.isEmpty() && posted.contains(before.row) && before.shown.size() == kFieldCount) {
        const QStringList saved = now.registrations.value(before.row);
        const QHash<int, Intent> meant = intents_.value(before.row);
        for (int f = 0; f < kFieldCount; ++f) {
            // The field being edited may rightly differ from what the grid held, and a field with
            // an intent is judged by settleIntents.
            if (f == before.editorField || meant.contains(f))
                continue;
            // A field the post wrote: the grid's value, nothing else.
            const QString was = last_.registrations.value(before.row).value(f);
            // With "3" in the database before and "5" in the grid, saving "5" is right and "3"
            // means not written; a "7" is a finding.
            if (saved[f] != was && saved[f] != before.shown[f])
                finding(QStringLiteral("grid-vs-database"),
                        QStringLiteral("registration %1 %2: the grid showed \"%3\" when it was posted, the database holds \"%4\" (was \"%5\"; %6)")
                            .arg(before.row, QLatin1String(kFields[f].field), before.shown[f], saved[f], was, where));
        }
    }

    // The cursor stays where the operator was when a post is refused.
    if (!nested && refusal && grid && before.gridFocus && !before.row.isEmpty() && after == before.row && step.verb == QLatin1String("key")) {
        const QString k = step.args.value(0);
        const QList<int> columns = visibleColumns(grid);
        const int column = grid->currentIndex().isValid() ? int(columns.indexOf(grid->currentIndex().column())) : -1;
        // Where the key itself goes: the next cell, or round the row with Tab.
        const bool tab = k == QLatin1String("Tab") || k == QLatin1String("Shift+Tab");
        // From column 3 the key may lead to 2, 3 or 4, and Home, End or Tab round the row may go
        // further. A jump from 3 to 6 on an arrow key is a finding.
        const bool keyMove = std::abs(column - before.column) <= 1 || k == QLatin1String("Home") || k == QLatin1String("End") ||
                             (tab && (column == 0 || column == int(columns.size()) - 1));
        if (before.column >= 0 && column >= 0 && !keyMove)
            finding(QStringLiteral("cursor-moved-after-refusal"),
                    QStringLiteral("registration %1: the current cell went from column %2 to column %3 as a refusal showed (%4)")
                        .arg(before.row)
                        .arg(before.column)
                        .arg(column)
                        .arg(where));
    }

    // Nothing lost or doubled but by what the operator confirmed.
    for (auto it = last_.registrations.cbegin(); it != last_.registrations.cend(); ++it)
        if (!now.registrations.contains(it.key()) && !confirmed)
            finding(QStringLiteral("registration-lost"), QStringLiteral("registration %1 went without a confirmed question (%2)").arg(it.key(), where));
    for (auto it = now.registrations.cbegin(); it != now.registrations.cend(); ++it)
        if (!last_.registrations.contains(it.key()) && !confirmed)
            finding(QStringLiteral("registration-added"), QStringLiteral("registration %1 appeared without a confirmed question (%2)").arg(it.key(), where));
    // once: a row the operator may enter again on purpose (an occurrence) is
    // doubled only when one step writes it twice.
    auto doubled = [&](const QHash<QString, QString> &was, const QHash<QString, QString> &is, const char *what, bool once = false) {
        // Counts equal strings before and after the step and reports only an increase, so a double
        // that was there already is not reported again. A place that goes from 1 to 2 is a
        // finding; with once set, 1 to 2 passes, while 0 to 2 or 1 to 3 is reported.
        QHash<QString, int> before2, after2;
        for (const QString &v : was)
            ++before2[v];
        for (const QString &v : is)
            ++after2[v];
        for (auto it = after2.cbegin(); it != after2.cend(); ++it)
            if (it.value() > 1 && it.value() > before2.value(it.key()) + (once ? 1 : 0) && !confirmed)
                finding(QStringLiteral("%1-doubled").arg(QLatin1String(what)),
                        QStringLiteral("%1 %2 is there %3 times (%4)").arg(QLatin1String(what), it.key()).arg(it.value()).arg(where));
    };
    doubled(last_.places, now.places, "registration-place");
    doubled(last_.anomalies, now.anomalies, "anomaly");
    doubled(last_.occurrences, now.occurrences, "occurrence", true);
    for (auto it = last_.anomalies.cbegin(); it != last_.anomalies.cend(); ++it) {
        if (now.anomalies.contains(it.key()) || confirmed)
            continue;
        // A destination change takes the old motive's anomaly off by the rules.
        const QString reg = it.value().section(QLatin1Char('|'), 0, 0);
        // Positions 2 and 3 are the destinations in kFields. If one of them changed, the anomaly
        // may go; if the registration itself is missing, the excuse does not hold.
        const QStringList was = last_.registrations.value(reg), is = now.registrations.value(reg);
        if (!is.isEmpty() && (was.value(2) != is.value(2) || was.value(3) != is.value(3)))
            continue;
        finding(QStringLiteral("anomaly-lost"), QStringLiteral("anomaly %1 (%2) went without a confirmed question (%3)").arg(it.key(), it.value(), where));
    }
    for (auto it = last_.occurrences.cbegin(); it != last_.occurrences.cend(); ++it)
        if (!now.occurrences.contains(it.key()) && !confirmed)
            finding(QStringLiteral("occurrence-lost"),
                    QStringLiteral("occurrence %1 (%2) went without a confirmed question (%3)").arg(it.key(), it.value(), where));

    // Must come after the comparisons above, which need the old state, and before settleIntents,
    // which reads last_ as the present one.
    last_ = now;
    // A registration posted or left: what the operator meant must be what it holds.
    QSet<QString> settled = posted;
    for (auto it = intents_.cbegin(); it != intents_.cend(); ++it)
        if (!after.isEmpty() && it.key() != after)
            settled.insert(it.key());
    settleIntents(settled, !grid);
}

void Session::settleIntents(const QSet<QString> &rows, bool detailGone)
{
    // The keys are copied, because take() changes the hash while the loop runs.
    const QList<QString> ids = intents_.keys();
    for (const QString &id : ids) {
        if (!detailGone && !rows.contains(id))
            continue;
        // Taken out, so that an intent is judged once, whatever the result.
        const QHash<int, Intent> meant = intents_.take(id);
        if (!last_.registrations.contains(id))
            continue; // deleted, by a confirmed question
        const QStringList saved = last_.registrations.value(id);
        for (auto it = meant.cbegin(); it != meant.cend(); ++it) {
            const Intent &i = it.value();
            const QString field = QLatin1String(kFields[it.key()].field);
            if (saved[it.key()] == i.value)
                continue;
            // The D.I.A. list's entry that is no number ("no D.I.A.") leaves the registration without one.
            bool number = false;
            i.value.toLongLong(&number);
            // Field 0 is the D.I.A.; for a picked text such as a "none" entry, an empty field is
            // the right result.
            if (it.key() == 0 && !number && saved[it.key()].isEmpty())
                continue;
            const QString how = i.typed ? QStringLiteral("typed") : QStringLiteral("picked");
            // With "3" before and "5" meant, a "3" in the database is "not-kept" and an "8" is
            // "changed". The kinds differ so that cutting down doesn't swap one fault for the
            // other.
            if (saved[it.key()] == i.before) {
                finding(QStringLiteral("%1-value-not-kept").arg(how),
                        QStringLiteral("registration %1 %2: %3 \"%4\" (key %5) at step %6, no message, the database kept \"%7\"")
                            .arg(id, field, how, i.shown, i.value)
                            .arg(i.step)
                            .arg(saved[it.key()]));
                // Needed for an ignored kind, where finding returns: the same value would
                // otherwise be reported a second time below.
                continue;
            }
            finding(QStringLiteral("%1-value-changed").arg(how),
                    QStringLiteral("registration %1 %2: %3 \"%4\" (key %5) at step %6, the database holds \"%7\" (was \"%8\")")
                        .arg(id, field, how, i.shown, i.value)
                        .arg(i.step)
                        .arg(saved[it.key()], i.before));
        }
    }
}

} // namespace

int runSession(const RunOptions &options)
{
    // Destroyed on a normal return, which closes the database reader, the module and the printer;
    // a finding ends the process before that.
    Session session(options);
    return session.run();
}

} // namespace monkey
