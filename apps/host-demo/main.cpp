// A host program for the module: loads the library at run time as the real
// host does (never linked), connects it to a stand-in database, opens the
// screen modally, then releases and unloads it.
//
// With --screenshot the run drives itself: every message box on the way and
// then the module's screen are grabbed to PNG files and closed, so nobody has
// to be at the keyboard (Xvfb, QT_QPA_PLATFORM=offscreen).
#include "hostdb/engine/database.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLibrary>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// What the module reads (its deployment settings).
constexpr const char *kSettingsVariable = "MANUTENCAOBRINCOS_SETTINGS";
// Only the name inside the run's temporary folder; writeSettings hands the full path over through
// the variable above.
constexpr const char *kSettingsFileName = "manutencaobrincos.ini";

using DBSyncXEFn = void (*)(std::int32_t, std::int32_t, const char *);
using ExFn = void (*)(std::int32_t, bool);
using LibExitFn = void (*)();
using LastErrorFn = const char *(*)();

// Flushed line by line: the watchdog ends the process with std::_Exit, which need not flush stdio,
// so a line still buffered for a pipe or file could be lost.
void out(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Reports on stderr with the program's name in front. It does not decide the exit code: the caller
// returns false or nullopt, or sets its failed_ flag, and main turns that into a code.
void err(const QString &line)
{
    std::fprintf(stderr, "host-demo: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// What parseOptions hands to main. The database, preview, screenshot and settings paths are
// absolute by then, while the library stays as typed. A preview, a print run and a screenshot
// exclude one another, because each answers the module's windows in its own way.
struct Options {
    QString database;
    QString user;
    QString password;
    int company = 1;
    QString library;
    QString screenshot;
    // Above zero after parsing. Preview and print runs use it too, not just screenshots.
    int timeoutSeconds = 60;
    // Slaughter sequence of the lot whose detail opens over the browser.
    std::optional<int> detail;
    // --label-preview: a registration's slaughter sequence and the PNG file.
    std::optional<int> previewSequence;
    // Filled together with previewSequence, and non-empty whenever that is set.
    QString previewFile;
    // --print: the slaughter sequences whose labels are printed, and --port.
    QList<int> printSequences;
    // Holds the option's default even without --print, so main looks at printSequences to tell
    // whether this is a print run.
    QString printPort;
    // --settings, else the environment's MANUTENCAOBRINCOS_SETTINGS; empty: the demo's own.
    QString settings;
};

// Gives nullopt after the reason has been written to stderr; main then leaves with code 2. The
// order of the checks matters in one place: --label-preview may take its file from the free
// arguments, so it is handled before leftovers are refused.
std::optional<Options> parseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Loads the ear-tag maintenance module as the host does and opens \"Consulta de Rastreabilidade\" "
        "on a stand-in database."));
    parser.addHelpOption();
    // Relative to the program's own folder, not the current one, so the default library is found
    // wherever the demo is started from.
    const QString defaultLibrary = QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                                                   + QStringLiteral(HOST_DEMO_LIBRARY_DIR "/" HOST_DEMO_LIBRARY_NAME));
    const QCommandLineOption database(
        QStringLiteral("database"), QStringLiteral("Stand-in database file; made with today's sample day when missing."),
        QStringLiteral("FILE"), QStringLiteral("sample/sample.db"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Database user."), QStringLiteral("NAME"),
                                  QLatin1String(hostdb::SampleCredentials::user));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Password of the user."),
                                      QStringLiteral("TEXT"), QLatin1String(hostdb::SampleCredentials::password));
    const QCommandLineOption company(QStringLiteral("company"), QStringLiteral("Default company of the session."),
                                     QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption library(QStringLiteral("library"), QStringLiteral("The module library to load."),
                                     QStringLiteral("PATH"), defaultLibrary);
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Grab the screen to FILE (PNG) and close it; message boxes go to FILE-msg1, -msg2, ..."),
        QStringLiteral("FILE"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("With --screenshot: give up after this many seconds."),
                                     QStringLiteral("SECONDS"), QStringLiteral("60"));
    const QCommandLineOption detail(
        QStringLiteral("detail"),
        QStringLiteral("Once the browser is up, open the detail of the shown day's lot with slaughter sequence N "
                       "(with --screenshot, the detail is the picture)."),
        QStringLiteral("N"));
    const QCommandLineOption labelPreview(
        QStringLiteral("label-preview"),
        QStringLiteral("Write the first label of the registration with slaughter sequence SEQ of the shown day's first lot "
                       "to FILE (PNG), as the print dialog's \"Visualizar\" draws it; nothing is printed. "
                       "Give SEQ and FILE as one value: SEQ:FILE, or SEQ then FILE as the next argument."),
        QStringLiteral("SEQ"));
    const QCommandLineOption print(
        QStringLiteral("print"),
        QStringLiteral("Print the labels of the registrations with these slaughter sequences (comma-separated) of the "
                       "shown day's first lot (or of the lot --detail names), as the operator does: marked, "
                       "printed to --port, marked printed."),
        QStringLiteral("SEQ,..."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("With --print: the port picked in the print dialog (where it leads: "
                                                 "the settings' [Ports])."),
                                  QStringLiteral("NAME"), QStringLiteral("LPT1"));
    const QCommandLineOption settings(
        QStringLiteral("settings"),
        QStringLiteral("The module's deployment settings file (default: the file MANUTENCAOBRINCOS_SETTINGS names, "
                       "else one the demo writes for the stand-in)."),
        QStringLiteral("FILE"));
    parser.addOptions({database, user, password, company, library, screenshot, timeout, detail, labelPreview, print, port,
                       settings});
    // Does not return for --help or for an unknown option or a missing value: Qt prints its text
    // and ends the process. What follows only has to check the values themselves.
    parser.process(app);
    QStringList positional = parser.positionalArguments();
    Options o;
    if (parser.isSet(labelPreview)) {
        QString seq = parser.value(labelPreview);
        QString file;
        // The file is cut out before seq is overwritten. "12:C:/out.png" gives the file
        // "C:/out.png" and the sequence "12": the first section call takes everything after the
        // first colon, so later colons stay in the path.
        if (seq.contains(QLatin1Char(':'))) {
            file = seq.section(QLatin1Char(':'), 1);
            seq = seq.section(QLatin1Char(':'), 0, 0);
        } else if (!positional.isEmpty()) {
            file = positional.takeFirst();
        }
        bool seqOk = false;
        // toInt answers 0 for text that is not a number, so the flag decides and not the value.
        o.previewSequence = seq.toInt(&seqOk);
        if (!seqOk || file.isEmpty()) {
            err(QStringLiteral("--label-preview needs a slaughter sequence number and a PNG file"));
            return std::nullopt;
        }
        o.previewFile = QFileInfo(file).absoluteFilePath();
        // Both would answer the same windows.
        if (parser.isSet(screenshot)) {
            err(QStringLiteral("--label-preview and --screenshot cannot be used together"));
            return std::nullopt;
        }
    }
    // Checked after --label-preview has had its chance to take one argument: "--label-preview 12
    // out.png" leaves nothing here, while "--label-preview 12:out.png extra" stops at "extra".
    if (!positional.isEmpty()) {
        err(QStringLiteral("unexpected argument %1").arg(positional.first()));
        return std::nullopt;
    }
    if (parser.isSet(print)) {
        // "3, 5,,7" gives 3, 5 and 7: empty parts are dropped and blanks around a number are
        // trimmed. A number given twice stays twice in the list, and markAndPrint then looks for
        // two rows with it.
        for (const QString &seq : parser.value(print).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool seqOk = false;
            o.printSequences << seq.trimmed().toInt(&seqOk);
            if (!seqOk) {
                err(QStringLiteral("--print needs slaughter sequence numbers, comma-separated"));
                return std::nullopt;
            }
        }
        // A value such as "," has no parts at all, so the loop above runs zero times and reports
        // nothing itself.
        if (o.printSequences.isEmpty()) {
            err(QStringLiteral("--print needs slaughter sequence numbers, comma-separated"));
            return std::nullopt;
        }
        if (parser.isSet(screenshot) || parser.isSet(labelPreview)) {
            err(QStringLiteral("--print cannot be used with --screenshot or --label-preview"));
            return std::nullopt;
        }
    }
    o.printPort = parser.value(port).trimmed();
    // The option wins over the environment. With neither, settings stays empty, which tells main
    // to write a file of its own.
    if (parser.isSet(settings)) {
        o.settings = QFileInfo(parser.value(settings)).absoluteFilePath();
    } else if (qEnvironmentVariableIsSet(kSettingsVariable)) {
        o.settings = QFileInfo(qEnvironmentVariable(kSettingsVariable)).absoluteFilePath();
    }
    if (!o.settings.isEmpty() && !QFileInfo(o.settings).isFile()) {
        err(QStringLiteral("no settings file %1").arg(o.settings));
        return std::nullopt;
    }

    o.database = QFileInfo(parser.value(database)).absoluteFilePath();
    o.user = parser.value(user);
    o.password = parser.value(password);
    o.library = parser.value(library);
    if (parser.isSet(screenshot))
        o.screenshot = QFileInfo(parser.value(screenshot)).absoluteFilePath();
    // Shared by the three conversions below; each toInt overwrites it, so it has to be tested
    // right after each one.
    bool ok = false;
    o.company = parser.value(company).toInt(&ok);
    if (!ok) {
        err(QStringLiteral("--company needs a number"));
        return std::nullopt;
    }
    if (parser.isSet(detail)) {
        o.detail = parser.value(detail).toInt(&ok);
        if (!ok) {
            err(QStringLiteral("--detail needs a slaughter sequence number"));
            return std::nullopt;
        }
    }
    // Zero or less is refused because the watchdog's wait would run out at once and end the
    // process before the module had shown anything.
    o.timeoutSeconds = parser.value(timeout).toInt(&ok);
    if (!ok || o.timeoutSeconds <= 0) {
        err(QStringLiteral("--timeout needs a positive number of seconds"));
        return std::nullopt;
    }
    return o;
}

// Makes the database only when no file is there. An existing one is used as it is, so its sample
// day remains the one it was made for, which need not be today. Only existence is tested; whether
// the file can be used shows when the module connects.
bool ensureDatabase(const QString &path)
{
    if (QFileInfo::exists(path))
        return true;
    try {
        // The default is sample/sample.db under the current folder, and that folder may not exist
        // on a first run.
        QDir().mkpath(QFileInfo(path).absolutePath());
        hostdb::InitOptions init;
        init.date = QDate::currentDate();
        hostdb::createDatabase(path, init);
        out(QStringLiteral("created %1 (sample day %2)").arg(path, init.date.toString(QStringLiteral("dd/MM/yyyy"))));
        return true;
    } catch (const std::exception &e) {
        err(QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(e.what())));
        return false;
    }
}

// The deployment settings the stand-in needs; the file holds the role
// password, so only this account may read it.
bool writeSettings(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QLatin1String(kSettingsFileName));
    QString role = QLatin1String(hostdb::SampleCredentials::rolePassword);
    // A # or ; can begin a comment in an INI file and cut the value short, so a value holding one
    // is quoted: ab#c would be written as "ab#c".
    if (role.contains(QLatin1Char('#')) || role.contains(QLatin1Char(';')))
        role = QLatin1Char('"') + role + QLatin1Char('"');
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        err(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    // Narrowed while the file is still empty, before the password is written into it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=%1\n").arg(role).toUtf8());
    // Closed before the path is published, so the buffered text is on disk by the time the module
    // opens the file.
    file.close();
    // Set in this process before main loads the library, which reads its settings through this
    // variable.
    qputenv(kSettingsVariable, QFile::encodeName(path));
    return true;
}

// Gives up on a run that neither finishes nor lets the event loop turn (a
// blocked UI thread never fires a QTimer).
class Watchdog {
public:
    // Starts a thread that sleeps until the destructor signals it or the time is up. It touches no
    // Qt object, so it works even while the UI thread hangs inside the module.
    explicit Watchdog(int seconds)
        : thread_([this, seconds] {
              std::unique_lock lock(mutex_);
              // wait_for tests finished_ before it sleeps and after each wake-up, and returns its
              // last value. A signal sent before the thread got here is therefore not missed, and
              // a spurious wake-up does not count as a timeout.
              if (!done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return finished_; })) {
                  std::fprintf(stderr, "host-demo: timed out after %d s without the module's screen being captured\n",
                               seconds);
                  std::fflush(stderr);
                  // Ends the process at once, without destructors or exit handlers, since those
                  // could wait on the very thread that is stuck. A temporary settings folder is
                  // left on disk in this case. Code 3 sets a timeout apart from the 1 and 2 that
                  // main returns.
                  std::_Exit(3);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            // Set under the lock, so the change cannot slip in between the thread's test of
            // finished_ and its going to sleep, where the notification would be lost.
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        // The thread uses the mutex, the condition and the flag, so it has to end before they are
        // destroyed.
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    // Read and written under mutex_ only.
    bool finished_ = false;
    std::thread thread_; // last: starts once the rest is ready
};

// Watches for windows the module shows and grabs them.
class Capturer : public QObject {
public:
    // Screens for which skip answers true are not the picture (yet).
    explicit Capturer(const QString &file, std::function<bool(QWidget *)> skip = {}) : file_(file), skip_(std::move(skip))
    {
        // main runs no event loop of its own. These ticks arrive inside the loop the module runs
        // while its screen is up, so the object must exist before the module is called.
        timer_.setInterval(100);
        connect(&timer_, &QTimer::timeout, this, &Capturer::poll);
        timer_.start();
    }

    bool screenCaptured() const { return screenCaptured_; }
    // Set by any picture that could not be written, message boxes included, and not cleared again:
    // the run ends with code 1 even if the screen itself was captured.
    bool failed() const { return failed_; }

private:
    // Keeps the folder and suffix of the main picture: "shots/main.png" with n = 1 gives
    // "shots/main-msg1.png", "a.b.png" gives "a.b-msg1.png", and a name without a suffix gets
    // none.
    QString messageFile(int n) const
    {
        const QFileInfo info(file_);
        const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
        return info.dir().filePath(info.completeBaseName() + QStringLiteral("-msg%1").arg(n) + suffix);
    }

    bool save(QWidget *window, const QString &file)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        // The format is named, so the file is PNG whatever its suffix says.
        if (window->grab().save(file, "PNG"))
            return true;
        err(QStringLiteral("cannot write %1").arg(file));
        failed_ = true;
        return false;
    }

    // Deals with at most one window per tick. A message box comes first, because it blocks the
    // screen beneath it; closing one window lets the module go on, and the next tick sees what it
    // shows then.
    void poll()
    {
        // The host shows no windows of its own: every visible one is the module's.
        QList<QWidget *> shown;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                shown.append(w);
        QWidget *modal = QApplication::activeModalWidget();

        // The active modal window is tried first, then the visible ones, so a box that was shown
        // without being modal is found as well.
        QMessageBox *box = qobject_cast<QMessageBox *>(modal);
        for (int i = 0; !box && i < shown.size(); ++i)
            box = qobject_cast<QMessageBox *>(shown[i]);
        if (box) {
            closeMessage(box);
            return;
        }

        QWidget *screen = modal && modal->isVisible() ? modal : (shown.isEmpty() ? nullptr : shown.first());
        // Seen on two ticks in a row, so whatever it queued on showing (its
        // data) has run before the grab.
        if (!screen || screen != candidate_) {
            // First sight of this window: remember it and wait. A screen that appears before tick
            // 1 is stored there and grabbed on tick 2, about 100 ms later.
            candidate_ = screen;
            return;
        }
        // Cleared so that the next screen, or this one if it stays open, has to be seen on two
        // ticks again.
        candidate_ = nullptr;
        // A skipped screen is left open and asked about again later; the DetailOpener is still at
        // work on it. Once the picture is taken, skip no longer counts, so the browser gets closed
        // too.
        if (!screenCaptured_ && skip_ && skip_(screen))
            return;
        if (screenCaptured_) {
            // Only the first screen is the picture; anything after it is just closed.
            out(QStringLiteral("closed: %1").arg(screen->windowTitle()));
        } else if (save(screen, file_)) {
            screenCaptured_ = true;
            out(QStringLiteral("captured: %1 -> %2").arg(screen->windowTitle(), file_));
        }
        // Rejecting a dialog ends its modal loop with the cancelled result, and that lets the
        // module's call return.
        if (auto *dialog = qobject_cast<QDialog *>(screen))
            dialog->reject();
        else
            screen->close();
    }

    void closeMessage(QMessageBox *box)
    {
        // Counted before saving, so a picture that fails still uses up its number and later ones
        // keep their order.
        const QString file = messageFile(++messages_);
        if (save(box, file))
            out(QStringLiteral("message: %1 -> %2").arg(box->text().simplified(), file));
        // The answer is the default button, else the escape button, else the first one, else a
        // plain reject. The box is answered even when its picture could not be saved; left open,
        // it would hold up the module until the watchdog struck.
        QAbstractButton *button = box->defaultButton();
        if (!button)
            button = box->escapeButton();
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().first();
        if (button)
            button->click();
        else
            box->reject();
    }

    QString file_;
    std::function<bool(QWidget *)> skip_;
    QTimer timer_;
    // Becomes null when the window is deleted, so a new window at the same address is not taken
    // for the one seen before.
    QPointer<QWidget> candidate_;
    int messages_ = 0;
    bool screenCaptured_ = false;
    bool failed_ = false;
};

// Opens a lot's detail over the browser as an operator would: the lot's row
// in the browser's list (the first one without a sequence), then "&Detalhe".
class DetailOpener : public QObject {
public:
    // Without a sequence the first row of the list is taken.
    explicit DetailOpener(std::optional<int> sequence) : sequence_(sequence)
    {
        timer_.setInterval(100);
        connect(&timer_, &QTimer::timeout, this, &DetailOpener::poll);
        timer_.start();
    }

    // The browser is up and the detail was asked for (or cannot be).
    bool done() const { return done_; }
    bool failed() const { return failed_; }
    // Recognised by object name: the host does not link the module, so it has no class of the
    // module's to cast to.
    bool isBrowser(const QWidget *w) const { return w && w->objectName() == QLatin1String(kBrowserName); }

private:
    static constexpr const char *kBrowserName = "F_ManutencaoBrincos";

    void poll()
    {
        // The browser has to be the topmost modal window. While a message box stands over it, this
        // tick does nothing and the waiting count stands still.
        QWidget *browser = QApplication::activeModalWidget();
        if (!isBrowser(browser) || !browser->isVisible())
            return;
        auto *list = browser->findChild<QAbstractItemView *>(QStringLiteral("cds_brincos"));
        auto *open = browser->findChild<QAbstractButton *>(QStringLiteral("B_Altera"));
        // The browser may be up before its lots are: give them a few ticks.
        if ((!list || !list->model() || list->model()->rowCount() == 0) && ++waited_ < 30)
            return;
        // Reached as soon as the list has rows, or on the 30th tick without them, about three
        // seconds at 100 ms. The timer stops here because the opener acts once; a list that is
        // still empty falls through the loop to the last failure below.
        timer_.stop();
        done_ = true;
        if (!list || !list->model() || !open) {
            fail(browser, QStringLiteral("the browser has no lot list to open a detail from"));
            return;
        }
        QAbstractItemModel *model = list->model();
        // The list's first column is the lot's slaughter sequence.
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex cell = model->index(row, 0);
            // Compared as trimmed text, so the cell must show the plain number: 7 matches "7" but
            // not "07".
            if (!sequence_ || model->data(cell).toString().trimmed() == QString::number(*sequence_)) {
                // Has to come before the click, which opens the detail of the current lot.
                list->setCurrentIndex(cell);
                // Later: the detail's modal loop must not run inside this tick.
                QTimer::singleShot(0, open, [open] { open->click(); });
                return;
            }
        }
        fail(browser, sequence_ ? QStringLiteral("no lot with slaughter sequence %1 on the shown day").arg(*sequence_)
                                : QStringLiteral("no lot on the shown day"));
    }

    // Closing the browser ends the module's modal call, so main gets control back and can return
    // its code.
    void fail(QWidget *browser, const QString &why)
    {
        err(why);
        failed_ = true;
        browser->close();
    }

    std::optional<int> sequence_;
    int waited_ = 0;
    QTimer timer_;
    bool done_ = false;
    bool failed_ = false;
};

// Once the lot's detail is up: marks the registrations and asks to print.
// Previewing (a file given): in the print dialog presses "Visualizar", saves
// the label's picture and leaves the dialog without OK, so nothing is
// printed. Printing (a port given): picks the port in the print dialog and
// presses OK, so the labels go out as an operator's would. Then the screens
// are closed.
class LabelPreviewer : public QObject {
public:
    // A non-empty port makes this a print run, otherwise the label is previewed into the file.
    // sequences must not be empty, as messages take its first element; parseOptions sees to that
    // for --print, and a preview passes exactly one.
    LabelPreviewer(QList<int> sequences, const QString &file, const QString &port)
        : sequences_(std::move(sequences)), file_(file), port_(port)
    {
        timer_.setInterval(100);
        connect(&timer_, &QTimer::timeout, this, &LabelPreviewer::poll);
        timer_.start();
    }

    // Closing is reached after a failure as well, so the step alone does not prove success.
    bool saved() const { return step_ == Step::Closing && !failed_; }
    bool failed() const { return failed_; }

private:
    // A preview goes Mark, Confirm, Dialog, Picture, Closing; a print run goes Mark, Confirm,
    // Dialog, Printing, Closing. fail() jumps to Closing from wherever the run stands, and in
    // Closing each window that comes to the top is shut.
    enum class Step { Mark, Confirm, Dialog, Picture, Printing, Closing };

    // Looks at the topmost modal window and takes the one action that fits it and the current
    // step. After a preview the windows go one by one: label picture, print dialog, lot detail,
    // browser.
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (step_ == Step::Confirm && box->button(QMessageBox::Yes)) {
                // Moved on before the click, so whatever the click sets off already meets the new
                // step.
                step_ = Step::Dialog;
                box->button(QMessageBox::Yes)->click();
                return;
            }
            // The question answered above is the one box expected. Any other counts as a failure,
            // also in the middle of printing: fail() moves the step to Closing, and markAndPrint
            // then does not report the labels as printed.
            fail(QStringLiteral("the module said: %1").arg(box->text().simplified()));
            QAbstractButton *button = box->defaultButton() ? box->defaultButton() : box->escapeButton();
            if (button)
                button->click();
            else
                box->reject();
            return;
        }
        if (!modal || !modal->isVisible())
            return;
        const QString name = modal->objectName();
        // The lot detail is on top both before the print dialog and after it. In Mark it gets
        // until the third tick to settle; in Confirm, Dialog or Picture more than 100 ticks, about
        // ten seconds, means the dialog is not coming. Printing is not timed here, since its
        // length depends on the labels.
        if (name == QLatin1String("F_ManutencaoBrincosDetalhe")) {
            if (step_ == Step::Mark && ++ticks_ > 2)
                markAndPrint(modal);
            else if (step_ == Step::Closing)
                modal->close();
            else if (step_ != Step::Mark && step_ != Step::Printing && ++ticks_ > 100)
                fail(QStringLiteral("the print dialog did not come up"));
        } else if (name == QLatin1String("F_Mensagem7") && !port_.isEmpty()) {
            pickPortAndPrint(static_cast<QDialog *>(modal));
        } else if (name == QLatin1String("F_Mensagem7")) {
            auto *look = modal->findChild<QAbstractButton *>(QStringLiteral("btnVisualizar"));
            // The step is set before the click is queued, so a later tick cannot press the button
            // twice. The click itself waits for the next turn of the event loop, because the
            // picture window's modal loop would otherwise run inside this tick and hold back the
            // ones that must close it.
            if (step_ == Step::Dialog && look && look->isVisible()) {
                step_ = Step::Picture;
                QTimer::singleShot(0, look, [look] { look->click(); });
            } else {
                // In Closing the picture is done and the dialog is merely left; in other steps,
                // getting here is a failure. Either way it is rejected, so nothing is printed.
                if (step_ != Step::Closing)
                    fail(QStringLiteral("the print dialog has no \"Visualizar\""));
                static_cast<QDialog *>(modal)->reject();
            }
        } else if (name == QLatin1String("F_VisualizaEtiqueta")) {
            save(modal);
            step_ = Step::Closing;
            static_cast<QDialog *>(modal)->reject();
        } else if (name == QLatin1String("F_ManutencaoBrincos") && (step_ == Step::Closing || failed_)) {
            // Before the detail is open the browser is on top too and has to stay, hence the test
            // of the step.
            modal->close();
        }
    }

    // Finds the tick column and the sequence column, ticks the wanted rows and then queues the
    // print button. Nothing is printed unless all the wanted sequences were found; rows ticked
    // before a miss was noticed stay ticked, but the print button is not pressed.
    void markAndPrint(QWidget *detail)
    {
        auto *grid = detail->findChild<QAbstractItemView *>(QStringLiteral("cxGridGTA"));
        auto *print = detail->findChild<QAbstractButton *>(QStringLiteral("b_Imprime"));
        QAbstractItemModel *model = grid ? grid->model() : nullptr;
        if (!model || !print || !print->isVisible()) {
            fail(QStringLiteral("the lot detail offers no label printing to this user"));
            return;
        }
        int markColumn = -1;
        int sequenceColumn = -1;
        for (int c = 0; c < model->columnCount(); ++c) {
            // The tick column is the first whose cell in row 0 carries a check state. An empty
            // grid has no such cell, so the column stays -1 and the run fails below.
            if (markColumn < 0 && model->rowCount() > 0 && model->index(0, c).data(Qt::CheckStateRole).isValid())
                markColumn = c;
            if (model->headerData(c, Qt::Horizontal).toString() == QLatin1String("Seq."))
                sequenceColumn = c;
        }
        // Wanted sequences not yet met. With 3 and 5 wanted and rows 3, 4 and 5, rows 3 and 5 are
        // ticked and the list ends empty; with 9 wanted it ends holding 9, which the failure
        // names.
        QList<int> missing = sequences_;
        for (int row = 0; markColumn >= 0 && sequenceColumn >= 0 && row < model->rowCount(); ++row) {
            bool isNumber = false;
            const int seq = model->index(row, sequenceColumn).data().toString().trimmed().toInt(&isNumber);
            // The flag keeps a blank cell from passing as sequence 0. removeOne takes out a single
            // entry, so a second row with the same number is not ticked unless that number was
            // asked for twice.
            if (isNumber && missing.removeOne(seq))
                model->setData(model->index(row, markColumn), Qt::Checked, Qt::CheckStateRole);
        }
        if (markColumn < 0 || sequenceColumn < 0 || !missing.isEmpty()) {
            fail(QStringLiteral("no registration with slaughter sequence %1 in the lot")
                     .arg(missing.isEmpty() ? sequences_.first() : missing.first()));
            return;
        }
        step_ = Step::Confirm;
        // The same counter now times the wait for the print dialog instead of the settling of the
        // detail.
        ticks_ = 0;
        // The whole run happens inside the click: when it returns, printing is over.
        QTimer::singleShot(0, print, [this, print] {
            print->click();
            // Still Printing means the port was picked and no message box got in the way. After a
            // failure or a preview the step is already Closing, and nothing is reported here.
            if (step_ == Step::Printing) {
                out(QStringLiteral("printed: registrations %1 to port %2").arg(joined(), port_));
                step_ = Step::Closing;
            }
        });
    }

    // Valid in the Dialog step alone. In another step, or when the port or the OK button is not
    // there, the dialog is rejected, and this counts as a failure unless the run is already
    // closing.
    void pickPortAndPrint(QDialog *dialog)
    {
        auto *ports = dialog->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
        auto *ok = dialog->findChild<QAbstractButton *>(QStringLiteral("SpeedButton1"));
        // MatchFixedString ignores case, so "lpt1" finds "LPT1"; the whole text has to match. A
        // port that is not in the list gives -1.
        const int at = ports ? ports->findText(port_, Qt::MatchFixedString) : -1;
        if (step_ != Step::Dialog || !ok || at < 0) {
            if (step_ != Step::Closing)
                fail(QStringLiteral("the print dialog offers no port %1").arg(port_));
            dialog->reject();
            return;
        }
        ports->setCurrentIndex(at);
        // Set before the queued click, because markAndPrint takes this step as proof that OK was
        // pressed.
        step_ = Step::Printing;
        QTimer::singleShot(0, ok, [ok] { ok->click(); });
    }

    QString joined() const
    {
        QStringList texts;
        for (int seq : sequences_)
            texts << QString::number(seq);
        return texts.join(QStringLiteral(", "));
    }

    void save(QWidget *window)
    {
        // The label is taken from the window's property and not grabbed from the screen, so the
        // file has the label's own size in dots. A window without the property gives a null image,
        // which the test below turns into a failure.
        const QImage label = window->property("etiqueta").value<QImage>();
        QDir().mkpath(QFileInfo(file_).absolutePath());
        if (label.isNull() || !label.save(file_, "PNG")) {
            fail(QStringLiteral("cannot write %1").arg(file_));
            return;
        }
        out(QStringLiteral("label: registration %1, %2 x %3 dots at %4 dpi -> %5")
                .arg(sequences_.first())
                .arg(label.width())
                .arg(label.height())
                .arg(window->property("dpi").toInt())
                .arg(file_));
        for (const QString &line : window->property("ignorados").toStringList())
            out(QStringLiteral("  %1").arg(line));
    }

    // Only the first reason is printed; closing the remaining windows can lead here again, and
    // those later reasons would hide the real one. failed_ is not cleared afterwards.
    void fail(const QString &why)
    {
        if (!failed_)
            err(why);
        failed_ = true;
        step_ = Step::Closing;
    }

    QList<int> sequences_;
    QString file_;
    QString port_;
    Step step_ = Step::Mark;
    // Counts ticks in Mark, then from zero again while waiting for the print dialog.
    int ticks_ = 0;
    QTimer timer_;
    bool failed_ = false;
};

// Gives null after reporting the missing name. The cast cannot be checked: F has to match the
// signature and calling convention of the exported function, or the call has undefined behaviour.
template <typename F>
F resolve(QLibrary &library, const char *name)
{
    auto fn = reinterpret_cast<F>(library.resolve(name));
    if (!fn)
        err(QStringLiteral("%1 does not export %2").arg(library.fileName(), QLatin1String(name)));
    return fn;
}

} // namespace

// The usage is printed without a display: only a widget application needs one.
bool asksForHelp(int argc, char **argv)
{
    // Runs before an application object exists, so it reads the raw arguments. Only whole
    // arguments count, and the search ends at "--".
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--") // what follows are arguments, not options
            break;
        if (arg == "-h" || arg == "--help" || arg == "-?" || arg == "--help-all")
            return true;
    }
    return false;
}

// Prepares database and settings, loads the module, sets up the helpers that drive it and then
// makes its calls in a fixed order. Returns 0 on success, 1 when something failed and 2 for
// refused options; the watchdog leaves with 3.
int main(int argc, char **argv)
{
    if (asksForHelp(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("host-demo"));
        parseOptions(app); // prints the usage and leaves
        return 0;
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("host-demo"));
    const std::optional<Options> options = parseOptions(app);
    if (!options)
        return 2;

    if (!ensureDatabase(options->database))
        return 1;
    // The operator's own settings (ports and all) are used as they are; without them the
    // demo writes what the stand-in needs.
    QTemporaryDir settingsDir;
    if (!options->settings.isEmpty()) {
        // Written back even if it came from the environment, because the path is absolute now and
        // --settings has to override an inherited value.
        qputenv(kSettingsVariable, QFile::encodeName(options->settings));
        out(QStringLiteral("settings: %1").arg(options->settings));
    } else {
        // The folder is removed with its file when settingsDir goes out of scope at the end of
        // main, after the module is unloaded, so the settings last as long as the module may read
        // them.
        if (!settingsDir.isValid()) {
            err(QStringLiteral("no temporary folder for the settings: %1").arg(settingsDir.errorString()));
            return 1;
        }
        if (!writeSettings(settingsDir))
            return 1;
    }
    // The HOSTDB driver plugin of this build.
    QCoreApplication::addLibraryPath(
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" HOST_DEMO_PLUGIN_DIR)));

    QLibrary module(options->library);
    if (!module.load()) {
        err(QStringLiteral("cannot load %1: %2").arg(options->library, module.errorString()));
        return 1;
    }
    const auto DBSyncXE = resolve<DBSyncXEFn>(module, "DBSyncXE");
    const auto Ex_F_ManutencaoBrincos = resolve<ExFn>(module, "Ex_F_ManutencaoBrincos");
    const auto LibExit = resolve<LibExitFn>(module, "LibExit");
    const auto ModuleLastError = resolve<LastErrorFn>(module, "ModuleLastError");
    // All four names are looked up before this test, so one run reports every missing one.
    if (!DBSyncXE || !Ex_F_ManutencaoBrincos || !LibExit || !ModuleLastError) {
        module.unload();
        return 1;
    }

    // Set up before the module is called, since that call keeps the UI thread until the screen
    // closes. capturer comes after opener because its skip function refers to it: destruction goes
    // backwards, so the reference stays valid. A plain --detail run gets no watchdog, as the
    // operator closes the windows.
    std::optional<Watchdog> watchdog;
    std::optional<DetailOpener> opener;
    std::optional<Capturer> capturer;
    std::optional<LabelPreviewer> previewer;
    if (options->detail)
        opener.emplace(*options->detail);
    // Marking and printing happen in a lot's detail, so an opener is needed here even without
    // --detail; it then takes the first lot.
    if (options->previewSequence || !options->printSequences.isEmpty()) {
        if (!opener)
            opener.emplace(std::nullopt);
        if (options->previewSequence)
            previewer.emplace(QList<int>{*options->previewSequence}, options->previewFile, QString());
        else
            previewer.emplace(options->printSequences, QString(), options->printPort);
        if (!watchdog)
            watchdog.emplace(options->timeoutSeconds);
    }
    if (!options->screenshot.isEmpty()) {
        watchdog.emplace(options->timeoutSeconds);
        // Left empty without an opener, and then the first screen is the picture.
        std::function<bool(QWidget *)> skip;
        if (opener) // the browser is only the way to the detail
            skip = [&opener](QWidget *w) { return !opener->failed() && opener->isBrowser(w); };
        capturer.emplace(options->screenshot, skip);
    }

    // The connection text as the host builds it, in the system's code page.
    const QByteArray text = QStringLiteral("SERVER NAME=%1\r\nUSER NAME=%2\r\nPASSWORD=%3\r\nDEFAULT COMPANY=%4\r\n")
                                .arg(options->database, options->user, options->password)
                                .arg(options->company)
                                .toLocal8Bit();
    QString failure;
    DBSyncXE(0, 0, text.constData());
    // Copied into a QString straight away, before another call into the module can change the text
    // behind the pointer. An empty text means success.
    failure = QString::fromLocal8Bit(ModuleLastError());
    if (failure.isEmpty()) {
        // Reached only with a working connection. The screen is modal, so this returns once it is
        // closed, and the helpers' timers fire in the meantime.
        Ex_F_ManutencaoBrincos(0, true);
        failure = QString::fromLocal8Bit(ModuleLastError());
    }
    // Called after a failure too, and before the library is unloaded. Its own error is asked for
    // only if nothing failed earlier, so the first cause is the one reported.
    LibExit();
    if (failure.isEmpty())
        failure = QString::fromLocal8Bit(ModuleLastError());

    int code = 0;
    if (!failure.isEmpty()) {
        err(QStringLiteral("the module failed: %1").arg(failure));
        code = 1;
    } else if ((capturer && capturer->failed()) || (opener && opener->failed())) {
        // No message here: capturer and opener printed their reason when they failed.
        code = 1;
    } else if (previewer && !previewer->saved()) {
        // Without a failure of its own, the previewer was simply not reached, for example because
        // a window was closed by hand; that has not been reported yet.
        if (!previewer->failed())
            err(options->previewSequence ? QStringLiteral("the label preview was not reached")
                                         : QStringLiteral("the labels were not printed"));
        code = 1;
    } else if (capturer && !capturer->screenCaptured()) {
        err(QStringLiteral("the module showed no screen to capture"));
        code = 1;
    }
    // The timer and the watchdog thread stop before the library goes. The time limit thus covers
    // the module's calls but not the unloading.
    capturer.reset();
    watchdog.reset();
    // A failed unload is reported but leaves the exit code as it is.
    if (!module.unload())
        err(QStringLiteral("cannot unload %1: %2").arg(options->library, module.errorString()));
    return code;
}
