#include "operatorday.h"

#include "loadedmodule.h"
#include "screen.h"
#include "slaughterline.h"
#include "testprinter.h"

#include "hostdb/engine/database.h"
#include "hostdb/engine/error.h"
#include "hostdb/engine/session.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace acceptance {

namespace {

const QString kConnection = QStringLiteral("DBXConnection");
const QString kId = QStringLiteral("ID_REGISTRO_ABATE");
// A registration's printed flags: 1 once printed, 2 once a second copy went too.
const QString kPrinted = QStringLiteral("NVL(IMPRIMIU, 0) + NVL(SEGUNDA_VIA, 0)");
// A template layout's labels per registration: three pieces of each half.
constexpr int kLabelsPerRegistration = 6;

// The statements the screens' steps run, the figure each operation's round
// trips are set against. Counted as the operations bench counts them, on a
// lot of 100 registrations, where every read fits one batch.
namespace steps {
// A registration becoming current: its anomalies, its occurrences and the
// occurrence codes.
constexpr int kRowChange = 3;
// The two D.I.A. pick lists of the current registration.
constexpr int kDiaLists = 2;
// The browser's lots read again before a relevant post, with its check of the day.
constexpr int kLotsAgain = 2;
// What every applied post runs after the rules: the apply, the pH
// classification, the registrations refreshed, both pick lists, the
// registrations reopened, its two row changes and the anomaly list.
constexpr int kAfterApply = 1 + 1 + 1 + kDiaLists + 1 + 2 * kRowChange + 1;
// A post met by the database's refusal: the failing update, then the row
// and the registrations read again for the update-conflict dialog.
constexpr int kRefusedPost = 1 + 2;
// Before a changed ear tag or D.I.A. is checked: the operator's click on the
// row, its lists as it becomes current and as its editor opens, the lots again.
constexpr int kEditOpened = kRowChange + 2 * kDiaLists + kLotsAgain;
// The ear-tag rules: the D.I.A.'s key and its rule at the destination, the
// D.I.A.'s age, the ear-tag search. Then the age class and the remaining anomalies.
constexpr int kEarTagChecks = 4;
constexpr int kBeforeApply = 2;
// The D.I.A. rules: its key, its four rules at the destination, its age, the
// D.I.A. search.
constexpr int kDiaChecks = 1 + 4 + 1 + 1;
// The browser's day: its lots, the lots already closed, whether the day was reorganized.
constexpr int kShowDay = 3;
// Opening a lot: the two configuration reads, registrations, anomalies,
// label parameters, both D.I.A. lists, ages, breeds, both bands'
// destinations, the destination siglas, the control points, the session's
// company, the label parameters for the buttons, the GRF package and the age
// adjustment; where the company records occurrences, the first
// registration's occurrences and their codes as well.
constexpr int kOpenLot = 2 + 1 + 1 + 1 + kDiaLists + 1 + 1 + 2 + 1 + 1 + 1 + 1 + 1 + 1;
constexpr int kLotOccurrences = 2;
// A destination change: the lots again, the D.I.A.'s key, the destination's
// activity, the D.I.A.'s age; the old motive (its destination, marking,
// removal), the new one (its destination, sigla, rule, the anomaly), the
// weighing, the remaining anomalies.
constexpr int kDestination = kLotsAgain + 3 + 3 + 4 + 1 + 1 + kAfterApply;
// A typed anomaly: the next key, the destination's result, the motive, the
// check that it is not there yet, its sigla and typification, the insert,
// the age, the remaining anomalies of both bands and the registration's motive.
constexpr int kNewAnomaly = 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 2 + 1;
// The typed row's own band result, read once more.
constexpr int kTypedAnomaly = kNewAnomaly + 1;
// An occurrence: its next key and the insert.
constexpr int kOccurrence = 2;
// A typed anomaly the database refuses: its checks, the typed row's result, the insert.
constexpr int kAnomalyRefused = 6 + 1 + 1;
// A marked registration that already has it: key, result, motive, the check.
constexpr int kAnomalyThere = 4;
// Taking one off: its typification, the D.I.A. anomaly rule, the manual mark,
// the D.I.A.'s anomaly, the delete; then the registrations refreshed, two
// row changes and the anomaly list.
constexpr int kRemoveAnomaly = 5 + 1 + 2 * kRowChange + 1;
// What follows a move or a deletion: the registrations refreshed, the row
// changes and the lots again.
constexpr int kAfterMove = 1 + 2 * kRowChange + kLotsAgain;
// A print run: the run's keys written to the IN-clause table (two clears,
// seven rows); for each registration the parameters, the layout's statement,
// its data, then for templates the printer's resolution, the layout and the
// label rows, for field lists the fields and their rows; the usage date and
// the printed mark; then the registrations refreshed, two row changes and
// the anomaly list.
constexpr int kPrintKeys = 2 + 7;
constexpr int kTemplateLabel = 3 + 3 + 1 + 1;
constexpr int kFieldListLabel = 3 + 2 + 1 + 1;
constexpr int kAfterPrint = 1 + 2 * kRowChange + 1;
} // namespace steps

// The day's registrations as the database holds them, read on a connection
// of the test's own: what the module must have left is worked out from these.
class Owner {
public:
    explicit Owner(const QString &path) : db_(hostdb::Session::open(path)) {}

    hostdb::Result run(const QString &sql, const QVariantList &binds = {})
    {
        // "?" marks, in order, as Oracle's named ones.
        QString text;
        int n = 0;
        for (const QChar c : sql)
            text += c == QLatin1Char('?') ? QStringLiteral(":P%1").arg(++n) : QString(c);
        hostdb::Binds b;
        b.positional = binds;
        return db_->execute(text, b);
    }
    QString value(const QString &sql, const QVariantList &binds = {})
    {
        const hostdb::Result r = run(sql, binds);
        return r.rows.empty() || r.rows[0].isEmpty() ? QString() : text(r.rows[0][0]);
    }
    QStringList rows(const QString &sql, const QVariantList &binds = {})
    {
        QStringList out;
        for (const QVariantList &row : run(sql, binds).rows) {
            QStringList cols;
            for (const QVariant &v : row)
                cols << text(v);
            out << cols.join(QLatin1Char('|'));
        }
        return out;
    }
    hostdb::Session &session() { return *db_; }

    static QString text(const QVariant &v)
    {
        if (!v.isValid() || v.isNull())
            return {};
        if (v.typeId() == QMetaType::Double && v.toDouble() == double(qint64(v.toDouble())))
            return QString::number(qint64(v.toDouble()));
        return v.toString();
    }

private:
    std::unique_ptr<hostdb::Session> db_;
};

// A fact the day must leave in the database: an owner query and its answer.
struct Expectation {
    QString what;
    QString sql;
    QVariantList binds;
    QString value;
};

qint64 moduleRoundTrips()
{
    if (!QSqlDatabase::contains(kConnection))
        return 0;
    return QSqlDatabase::database(kConnection, false).driver()->property("roundTrips").toLongLong();
}

void moduleDriver(const char *property, const QVariant &value)
{
    if (QSqlDatabase::contains(kConnection))
        QSqlDatabase::database(kConnection, false).driver()->setProperty(property, value);
}

class Day {
public:
    Day(const QString &path, const DayOptions &options) : path_(path), options_(options), owner_(path) {}

    DayReport run();

private:
    // ------------------------------------------------------------ set-up
    void prepare();
    QList<qint64> registrationsOf(qint64 lot)
    {
        QList<qint64> ids;
        for (const QString &r : owner_.rows(QStringLiteral("SELECT ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = ? "
                                                           "ORDER BY SEQUENCIA_ABATE"),
                                            {lot}))
            ids << r.toLongLong();
        return ids;
    }
    QString column(qint64 registro, const QString &name)
    {
        return owner_.value(QStringLiteral("SELECT %1 FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = ?").arg(name), {registro});
    }
    QString diaNumber(qint64 registro)
    {
        return owner_.value(QStringLiteral("SELECT D.NUMERO_DIA FROM VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.DIA D "
                                           "WHERE D.ID_DIA = R.ID_DIA AND R.ID_REGISTRO_ABATE = ?"),
                            {registro});
    }

    // ------------------------------------------------------------ checks
    // A later expectation of the same fact replaces the earlier one at the
    // end of the day (an anomaly copied, then removed again).
    void expect(const QString &what, const QString &sql, const QVariantList &binds, const QString &value)
    {
        expectations_.append({what, sql, binds, value});
    }
    void expectColumn(qint64 registro, const QString &name, const QString &value, const QString &why)
    {
        expect(QStringLiteral("%1: registration %2 %3").arg(why).arg(registro).arg(name),
               QStringLiteral("SELECT %1 FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = ?").arg(name), {registro}, value);
    }
    void expectAnomaly(qint64 registro, const QString &motive, const QString &band, bool present, const QString &why)
    {
        expect(QStringLiteral("%1: anomaly %2/%3 on registration %4").arg(why, motive, band).arg(registro),
               QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = ? "
                              "AND MOTIVO_DESCLASSIFICACAO = ? AND BANDA = ?"),
               {registro, motive, band}, present ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // Checked now, and again at the end of the day.
    void check(const QString &what)
    {
        for (const Expectation &e : expectations_.mid(checked_)) {
            const QString now = owner_.value(e.sql, e.binds);
            if (now != e.value)
                problem(QStringLiteral("%1 (%2): %3 instead of %4").arg(e.what, what, now.isEmpty() ? QStringLiteral("nothing") : now, e.value));
        }
        checked_ = int(expectations_.size());
    }
    void checkAll()
    {
        QList<Expectation> last;
        for (const Expectation &e : std::as_const(expectations_)) {
            auto same = std::find_if(last.begin(), last.end(), [&](const Expectation &o) { return o.sql == e.sql && o.binds == e.binds; });
            if (same != last.end())
                *same = e;
            else
                last.append(e);
        }
        for (const Expectation &e : std::as_const(last)) {
            const QString now = owner_.value(e.sql, e.binds);
            if (now != e.value)
                problem(QStringLiteral("end of day: %1: %2 instead of %3").arg(e.what, now.isEmpty() ? QStringLiteral("nothing") : now, e.value));
        }
    }
    void problem(const QString &text) { report_.problems << text; }

    // The messages since the last call; those named must be among them, in order.
    QList<DayMessage> messages(const QString &operation, const QStringList &expected = {}, bool nothingElse = true)
    {
        const QList<DayMessage> got = module_->dialogs().Take();
        for (const DayMessage &m : got)
            report_.messages << operation + QStringLiteral(": ") + describe({m}).value(0);
        int at = 0;
        QStringList seen;
        for (const DayMessage &m : got) {
            // Every reload of the browser while lots are open says so.
            if (m.kind == DayMessage::Beep || m.text.startsWith(QStringLiteral("Ainda não terminou o abate")))
                continue;
            seen << m.text;
            if (at < expected.size() && m.text.contains(expected[at]))
                ++at;
            else if (nothingElse)
                problem(QStringLiteral("%1: unexpected message \"%2\"").arg(operation, m.text));
        }
        if (at < expected.size())
            problem(QStringLiteral("%1: message \"%2\" not shown (shown: %3)").arg(operation, expected[at], seen.join(QStringLiteral(" / "))));
        return got;
    }

    // One operation of the operator: its round trips are counted by kind.
    // An operation run inside another (the lot detail's work inside its
    // opening) counts for itself only.
    void operation(const QString &kind, int required, const std::function<void()> &body)
    {
        const qint64 before = moduleRoundTrips();
        const qint64 innerBefore = innerTrips_;
        // With HOSTDB_TRACE the driver's statements print between these marks.
        static const bool debug = qEnvironmentVariableIsSet("DAY_DEBUG");
        if (debug)
            qWarning("operation %s: begins", qPrintable(kind));
        ++depth_;
        body();
        --depth_;
        const qint64 total = moduleRoundTrips() - before;
        if (debug)
            qWarning("operation %s: ends, %lld round trips (inner ones included), %d required", qPrintable(kind), total, required);
        report_.operations[kind] += 1;
        report_.required[kind] += required;
        report_.roundTrips[kind] += total - (innerTrips_ - innerBefore);
        innerTrips_ = innerBefore + total;
    }
    qint64 innerTrips_ = 0;
    int depth_ = 0;
    int company_ = 1;

    // ------------------------------------------------------------ screens
    void openBrowser(int company);
    void showDay(int company);
    void workLot(int lotSequence, const std::function<void(QDialog *)> &script);
    // Screens the lot detail opens over itself.
    int childScreen(QDialog *screen);
    std::function<int(QDialog *)> printDialog_;
    QTableView *registrations(QDialog *detail) { return find<QTableView>(detail, QStringLiteral("cxGridGTA")); }
    int rowOf(QDialog *detail, qint64 registro)
    {
        QTableView *g = registrations(detail);
        return rowWhere(g, columnOf(g, kId), QString::number(registro));
    }
    bool select(QDialog *detail, qint64 registro, const QString &caption = QStringLiteral("Seq."))
    {
        QTableView *g = registrations(detail);
        const int row = rowOf(detail, registro);
        if (row < 0) {
            problem(QStringLiteral("registration %1 is not in the lot's grid").arg(registro));
            return false;
        }
        clickCell(g, row, columnOf(g, caption));
        return true;
    }
    // Clicks elsewhere in the grid, as an operator leaving the row.
    void leaveRow(QDialog *detail, qint64 registro)
    {
        QTableView *g = registrations(detail);
        const int row = rowOf(detail, registro);
        clickCell(g, row == 0 ? 1 : 0, columnOf(g, QStringLiteral("Seq.")));
    }
    // The registration's list cell under caption set to value, then the row
    // left so that it posts; false (and a problem) when it could not be chosen.
    bool chooseAndLeave(QDialog *detail, qint64 registro, const QString &caption, const QString &value)
    {
        QTableView *g = registrations(detail);
        if (!select(detail, registro) || !editCell(g, rowOf(detail, registro), columnOf(g, caption), value)) {
            problem(QStringLiteral("%1 %2 could not be chosen for registration %3").arg(caption, value).arg(registro));
            return false;
        }
        leaveRow(detail, registro);
        return true;
    }
    // A new row of the anomaly or occurrence grid typed in: the row without a
    // value in keyColumn yet gets the band, then the key.
    void typeNewRow(QTableView *grid, const QString &keyColumn, const QString &band, const QString &key)
    {
        const int row = rowWhere(grid, columnOf(grid, keyColumn), QString());
        editCell(grid, row, columnOf(grid, QStringLiteral("Banda")), band);
        editCell(grid, row, columnOf(grid, keyColumn), key);
    }
    void mark(QDialog *detail, const QList<qint64> &ids)
    {
        QTableView *g = registrations(detail);
        for (qint64 id : ids) {
            const int row = rowOf(detail, id);
            if (row >= 0 && !checked(g, row, 0))
                toggle(g, row, 0);
        }
    }
    void unmarkAll(QDialog *detail) { press(detail, QStringLiteral("b_DesmarcarTodos")); }
    QStringList choices(QTableView *grid, int row, int column);

    // ------------------------------------------------------------ the day's work
    void earTags(QDialog *detail, const QList<qint64> &ids);
    void duplicateEarTag(QDialog *detail, qint64 registro, qint64 elsewhere);
    void heldLock(QDialog *detail, qint64 registro);
    void failingPost(QDialog *detail, qint64 registro);
    void destinations(QDialog *detail, qint64 registro);
    void anomalies(QDialog *detail, qint64 current, const QList<qint64> &others);
    void occurrence(QDialog *detail, qint64 registro);
    void move(QDialog *detail, qint64 registro);
    void remove(QDialog *detail, qint64 registro);
    void print(QDialog *detail, const QList<qint64> &ids, const QString &what);
    void reorganize();
    void printerLostMidRun(QDialog *detail, const QList<qint64> &ids);
    void printMarkRefused(QDialog *detail, const QList<qint64> &ids);
    void faults(QDialog *detail, const QList<qint64> &ids);
    void diaCorrection(QDialog *detail, qint64 registro, const QString &numero, const QString &idDia, qint64 elsewhere);
    // The database refuses statements containing text while body runs.
    // A button whose question the operator answers Yes.
    void confirm(QWidget *screen, const QString &button)
    {
        module_->dialogs().Answer(TModalResult::Yes);
        press(screen, button);
    }
    // HEM on half B typed into a new anomaly row and saved.
    void typeAnomaly(QDialog *detail, QTableView *grid)
    {
        press(detail, QStringLiteral("b_adicionaAnomalia"));
        typeNewRow(grid, QStringLiteral("Motivo Desclassificação"), QStringLiteral("B"), QStringLiteral("HEM"));
        press(detail, QStringLiteral("SpeedButton1"));
    }
    // The occurrence code on half A typed into a new occurrence row and saved.
    void typeOccurrence(QDialog *detail, QTableView *grid, const QString &code)
    {
        press(detail, QStringLiteral("btnInserirOcorrencias"));
        typeNewRow(grid, QStringLiteral("Ocorrência"), QStringLiteral("A"), code);
        press(detail, QStringLiteral("btnSalvarOcorrencia"));
    }
    // The print dialog: port PRN, then OK.
    void choosePrinterPort(QDialog *screen)
    {
        if (auto *port = find<QComboBox>(screen, QStringLiteral("ComboBox1"))) {
            port->setFocus();
            if (port->isEditable()) {
                port->lineEdit()->selectAll();
                QTest::keyClicks(port, QStringLiteral("PRN"));
            } else {
                port->setCurrentIndex(port->findText(QStringLiteral("PRN")));
            }
        }
        press(screen, QStringLiteral("SpeedButton1"));
    }
    // Each "id|sequence" row's registration numbered as it says.
    void expectSequences(const QStringList &rows, const QString &why)
    {
        for (const QString &r : rows)
            expectColumn(r.section(QLatin1Char('|'), 0, 0).toLongLong(), QStringLiteral("SEQUENCIA_ABATE"), r.section(QLatin1Char('|'), 1, 1), why);
    }
    void refusing(const QString &text, const std::function<void()> &body)
    {
        moduleDriver("fault", QStringLiteral("ORA-01031@text=") + text);
        body();
        moduleDriver("fault", QString());
    }
    QStringList expectedTemplateLabels(const QList<qint64> &ids);

    QString path_;
    DayOptions options_;
    Owner owner_;
    DayReport report_;
    std::unique_ptr<LoadedModule> module_;
    std::unique_ptr<SlaughterLine> line_;
    std::unique_ptr<TestPrinter> printer_;
    QDialog *browser_ = nullptr;
    QList<Expectation> expectations_;
    int checked_ = 0;
    QSet<qint64> deleted_;
    struct MissingDia {
        qint64 registro = 0;
        QString numero, idDia;
    };
    QHash<qint64, MissingDia> missingDia_;
    // Registrations whose ear tag the operator saved, and when.
    QList<qint64> posted_;
    QHash<qint64, QDateTime> postedAt_;
    QList<qint64> openLots_;
    QString settingsFile_;
};

// ---------------------------------------------------------------- set-up

void Day::prepare()
{
    // The lots still being slaughtered are open.
    for (const QString &lot : owner_.rows(QStringLiteral("SELECT L.ID_LOTE_ABATE FROM VORPA_PEC.LOTE_ABATE L, VORPA_PEC.ORDEM_COMPRA_GADO OC "
                                                        "WHERE OC.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO AND OC.CODIGO_EMPRESA = 1 "
                                                        "AND L.DATA = ? ORDER BY L.SEQUENCIA"),
                                          {options_.day})
                              .mid(0, options_.lotsWorked))
        openLots_ << lot.toLongLong();
    for (qint64 lot : std::as_const(openLots_))
        owner_.run(QStringLiteral("UPDATE VORPA_PEC.LOTE_ABATE SET DATA_ENCERRAMENTO = NULL, USUARIO_ENCERRAMENTO = NULL WHERE ID_LOTE_ABATE = ?"),
                   {lot});

    printer_ = std::make_unique<TestPrinter>();
    settingsFile_ = QDir(options_.workDir).filePath(QStringLiteral("manutencaobrincos.ini"));
    writeModuleSettings(settingsFile_, printer_->port());
}

void Day::openBrowser(int company)
{
    module_ = std::make_unique<LoadedModule>(options_.library, settingsFile_);
    if (!module_->error().isEmpty()) {
        problem(QStringLiteral("the module did not load: ") + module_->error());
        return;
    }
    const QString error = module_->connect(path_, QLatin1String(hostdb::SampleCredentials::user),
                                           QLatin1String(hostdb::SampleCredentials::password), company);
    if (!error.isEmpty()) {
        problem(QStringLiteral("DBSyncXE: ") + error);
        return;
    }
    browser_ = module_->openBrowser();
    settle();
    if (!browser_)
        problem(QStringLiteral("Ex_F_ManutencaoBrincos showed no browser"));
    messages(QStringLiteral("browser"), {}, false);
}

void Day::showDay(int company)
{
    company_ = company;
    auto *companies = find<QComboBox>(browser_, QStringLiteral("DBLookupComboBoxEmpresa"));
    if (companies) {
        for (int i = 0; i < companies->count(); ++i)
            if (companies->itemText(i).startsWith(QString::number(company) + QLatin1Char(' '))
                || companies->itemData(i).toInt() == company) {
                companies->setFocus();
                QTest::keyClick(companies, Qt::Key_Home);
                for (int k = 0; k < i; ++k)
                    QTest::keyClick(companies, Qt::Key_Down);
                break;
            }
    }
    auto *date = find<QLineEdit>(browser_, QStringLiteral("cxDateEditDataAbate"));
    if (!date) {
        problem(QStringLiteral("the browser has no date field"));
        return;
    }
    date->setFocus();
    QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(date, options_.day.toString(QStringLiteral("dd/MM/yyyy")));
    QTest::keyClick(date, Qt::Key_Tab);
    operation(QStringLiteral("browser: show the day"), steps::kShowDay, [&] { press(browser_, QStringLiteral("B_Localiza")); });
    // The day has lots still being slaughtered: the browser says so.
    messages(QStringLiteral("browser: show the day"), {}, false);
}

void Day::workLot(int lotSequence, const std::function<void(QDialog *)> &script)
{
    auto *lots = find<QTableView>(browser_, QStringLiteral("cds_brincos"));
    const int row = lots ? rowWhere(lots, columnOf(lots, QStringLiteral("Sequência")), QString::number(lotSequence)) : -1;
    if (row < 0) {
        problem(QStringLiteral("lot %1 is not in the browser").arg(lotSequence));
        return;
    }
    clickCell(lots, row, columnOf(lots, QStringLiteral("Sequência")));
    bool shown = false;
    module_->onModal([&](QDialog *screen) {
        if (screen->objectName() != QLatin1String("F_ManutencaoBrincosDetalhe")) {
            problem(QStringLiteral("unexpected screen ") + screen->windowTitle());
            return int(QDialog::Rejected);
        }
        shown = true;
        module_->onModal([this](QDialog *child) { return childScreen(child); });
        screen->activateWindow();
        QApplication::setActiveWindow(screen);
        settle();
        messages(QStringLiteral("lot detail: open"), {}, false);
        // Between its operations the operator moves from row to row, each
        // registration made current reading what belongs to it: counted
        // apart, with no figure of its own to be set against.
        operation(QStringLiteral("lot detail: the operator's moves between operations"), 0, [&] { script(screen); });
        press(screen, QStringLiteral("B_Sair"));
        messages(QStringLiteral("lot detail: close"));
        return screen->result();
    });
    // The first registration's occurrences are read only where the company records them.
    const bool occurrences =
        owner_.value(QStringLiteral("SELECT NVL(MAX(UTILIZA_APONTAMENTO_OCORRENCIA), 0) FROM VORPA_PEC.PARAMETROS WHERE CODIGO_EMPRESA = ?"),
                     {company_}) == QLatin1String("1");
    operation(QStringLiteral("lot detail: open and close"), steps::kOpenLot + (occurrences ? steps::kLotOccurrences : 0), [&] { press(browser_, QStringLiteral("B_Altera")); });
    module_->onModal({});
    if (!shown)
        problem(QStringLiteral("\"&Detalhe\" did not open lot %1").arg(lotSequence));
    settle();
}

int Day::childScreen(QDialog *screen)
{
    const QString kind = QLatin1String(screen->metaObject()->className());
    if (kind == QLatin1String("TReconcileErrorForm")) {
        // The update-conflict dialog: the operator reads the error and gives
        // the change up ("Abortar"); the registration shows what is stored.
        QWidget *error = find<QWidget>(screen, QStringLiteral("M_Erro"));
        const QString text = error ? error->property("plainText").toString() : QString();
        module_->dialogs().Screen(screen->windowTitle() + QStringLiteral(": ") + text);
        press(screen, QStringLiteral("B_Cancelar"));
        return screen->result();
    }
    if (screen->objectName() == QLatin1String("F_Mensagem7") && printDialog_)
        return printDialog_(screen);
    problem(QStringLiteral("unexpected screen over the lot detail: ") + screen->windowTitle());
    return int(QDialog::Rejected);
}

QStringList Day::choices(QTableView *grid, int row, int col)
{
    goToCell(grid, row, col);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    settle();
    QStringList items;
    if (auto *box = qobject_cast<QComboBox *>(QApplication::focusWidget())) {
        QTest::keyClick(box, Qt::Key_F4);
        settle();
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        QTest::keyClick(box->view(), Qt::Key_Escape);
        settle();
        QTest::keyClick(box, Qt::Key_Escape);
        settle();
    }
    return items;
}

// ---------------------------------------------------------------- the work

// Misread tags put right: each gets its D.I.A.'s number back, and with it
// the D.I.A. anomaly goes.
void Day::earTags(QDialog *detail, const QList<qint64> &ids)
{
    for (qint64 id : ids) {
        const QString target = diaNumber(id);
        // A registration that still carries anomalies costs three statements
        // more for each rule that takes one off: not counted here, the
        // ratio shows it.
        operation(QStringLiteral("registration: correct the ear tag"),
                  steps::kEditOpened + steps::kEarTagChecks + steps::kBeforeApply + steps::kAfterApply + steps::kRowChange,
                  [&] { chooseAndLeave(detail, id, QStringLiteral("Brinco"), target); });
        messages(QStringLiteral("ear tag of %1").arg(id));
        posted_ << id;
        postedAt_[id] = QDateTime::currentDateTime();
        expectColumn(id, QStringLiteral("NUMERO_BRINCO"), target, QStringLiteral("ear tag corrected"));
        expectAnomaly(id, QStringLiteral("B#D.I.A."), QStringLiteral("AB"), false, QStringLiteral("ear tag matches its D.I.A."));
    }
    check(QStringLiteral("after the ear tags"));
}

// Another carcass of the day already carries the tag: refused, nothing written.
void Day::duplicateEarTag(QDialog *detail, qint64 registro, qint64 elsewhere)
{
    const QString target = diaNumber(registro);
    const QString before = column(registro, QStringLiteral("NUMERO_BRINCO"));
    owner_.run(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET NUMERO_BRINCO = ? WHERE ID_REGISTRO_ABATE = ?"), {target, elsewhere});
    QTableView *g = registrations(detail);
    operation(QStringLiteral("registration: ear tag refused as a duplicate"), steps::kEditOpened + steps::kEarTagChecks,
              [&] { chooseAndLeave(detail, registro, QStringLiteral("Brinco"), target); });
    messages(QStringLiteral("duplicate ear tag"), {QStringLiteral("O Brinco \"%1\" já existe!").arg(target)});
    // The edit stays for the operator to mend; Esc gives it up.
    escape(g);
    messages(QStringLiteral("duplicate ear tag: Esc"));
    expectColumn(registro, QStringLiteral("NUMERO_BRINCO"), before, QStringLiteral("duplicate refused"));
    check(QStringLiteral("after the duplicate"));
}

// The line holds the database longer than the module waits: the post fails
// with the database's message, the pending change goes and the row shows
// what is stored; done again once the line lets go, it is written.
void Day::heldLock(QDialog *detail, qint64 registro)
{
    if (!line_)
        return;
    const QString target = diaNumber(registro);
    const QString before = column(registro, QStringLiteral("NUMERO_BRINCO"));
    QTableView *g = registrations(detail);
    moduleDriver("busyTimeoutMs", 200);
    // Held until the operator's post has met it, however long that takes.
    if (!line_->holdLock(10 * 60 * 1000)) {
        problem(QStringLiteral("the line could not take the database lock: ") + line_->errors().join(QStringLiteral("; ")));
        return;
    }
    operation(QStringLiteral("registration: post meets the line's lock"),
              steps::kEditOpened + steps::kEarTagChecks + steps::kBeforeApply + steps::kRefusedPost, [&] { chooseAndLeave(detail, registro, QStringLiteral("Brinco"), target); });
    const QList<DayMessage> shown = messages(QStringLiteral("post under the line's lock"), {}, false);
    const bool told = std::any_of(shown.begin(), shown.end(), [](const DayMessage &m) { return m.text.contains(QLatin1String("ORA-00054")); });
    if (!told)
        problem(QStringLiteral("post under the line's lock: the operator was not shown ORA-00054 (shown: %1)").arg(describe(shown).join(QStringLiteral(" / "))));
    escape(g);
    messages(QStringLiteral("post under the line's lock: Esc"), {}, false);
    expectColumn(registro, QStringLiteral("NUMERO_BRINCO"), before, QStringLiteral("post under the line's lock"));
    check(QStringLiteral("while the line holds the lock"));
    line_->releaseLock();
    moduleDriver("busyTimeoutMs", 10000);
    earTags(detail, {registro});
}

// The database refuses the registration's update: the operator is told and
// nothing of the row is written.
void Day::failingPost(QDialog *detail, qint64 registro)
{
    const QString target = diaNumber(registro);
    const QString before = column(registro, QStringLiteral("NUMERO_BRINCO"));
    QTableView *g = registrations(detail);
    moduleDriver("fault", QStringLiteral("ORA-01031@text=UPDATE VORPA_PEC.REGISTRO_ABATE SET"));
    operation(QStringLiteral("registration: post refused by the database"),
              steps::kEditOpened + steps::kEarTagChecks + steps::kBeforeApply + steps::kRefusedPost, [&] { chooseAndLeave(detail, registro, QStringLiteral("Brinco"), target); });
    moduleDriver("fault", QString());
    messages(QStringLiteral("post refused"), {QStringLiteral("ORA-01031")}, false);
    escape(g);
    messages(QStringLiteral("post refused: Esc"), {}, false);
    expectColumn(registro, QStringLiteral("NUMERO_BRINCO"), before, QStringLiteral("post refused by the database"));
    check(QStringLiteral("after the refused post"));
}

void Day::destinations(QDialog *detail, qint64 registro)
{
    QTableView *g = registrations(detail);
    for (const auto &[caption, field] : {std::pair{QStringLiteral("Destino Banda A"), QStringLiteral("ID_TIPIFICACAO")},
                                         std::pair{QStringLiteral("Destino Banda B"), QStringLiteral("ID_TIPIFICACAO_B")}}) {
        const int col = columnOf(g, caption);
        const QString current = cellText(g, rowOf(detail, registro), col);
        QString choice;
        for (const QString &c : choices(g, rowOf(detail, registro), col))
            if (!c.isEmpty() && c != current) {
                choice = c;
                break;
            }
        const QString id = owner_.value(QStringLiteral("SELECT MIN(ID_TIPIFICACAO_GADO) FROM VORPA_PEC.TIPIFICACAO_GADO WHERE DESCRICAO = ?"), {choice});
        operation(QStringLiteral("registration: change a destination"), steps::kDestination, [&] {
            if (choice.isEmpty() || !editCell(g, rowOf(detail, registro), col, choice))
                problem(QStringLiteral("no other destination could be chosen for registration %1").arg(registro));
        });
        messages(QStringLiteral("destination ") + caption, {}, false);
        expectColumn(registro, field, id, caption);
    }
    check(QStringLiteral("after the destinations"));
}

void Day::anomalies(QDialog *detail, qint64 current, const QList<qint64> &others)
{
    auto *tabs = find<QTabWidget>(detail, QStringLiteral("PageControl1"));
    if (tabs)
        tabs->setCurrentWidget(find<QWidget>(detail, QStringLiteral("tabAnomalias")));
    unmarkAll(detail);
    mark(detail, QList<qint64>{current} + others);
    select(detail, current);
    auto *grid = find<QTableView>(detail, QStringLiteral("cxGrid1"));
    operation(QStringLiteral("anomaly: add and copy to the marked"),
              steps::kTypedAnomaly + steps::kRowChange + steps::kAnomalyThere + steps::kRowChange +
                  int(others.size()) * (steps::kNewAnomaly + steps::kRowChange) + 1,
              [&] {
                  module_->dialogs().Answer(TModalResult::Yes);
                  typeAnomaly(detail, grid);
              });
    messages(QStringLiteral("anomaly copy"), {QStringLiteral("Deseja gerar esta anomalia para todos os resgistros selecionados ?")}, false);
    for (qint64 id : QList<qint64>{current} + others)
        expectAnomaly(id, QStringLiteral("HEM"), QStringLiteral("B"), true, QStringLiteral("anomaly copied to the marked"));
    check(QStringLiteral("after the anomaly copy"));

    // Taken off one registration again, with nothing marked.
    unmarkAll(detail);
    const qint64 back = others.value(0);
    select(detail, back);
    operation(QStringLiteral("anomaly: remove"), steps::kRemoveAnomaly, [&] {
        const int row = rowWhere(grid, columnOf(grid, QStringLiteral("Motivo Desclassificação")), QStringLiteral("HEM"));
        if (row < 0) {
            problem(QStringLiteral("registration %1 shows no HEM anomaly to remove").arg(back));
            return;
        }
        clickCell(grid, row, columnOf(grid, QStringLiteral("Motivo Desclassificação")));
        module_->dialogs().Answer(TModalResult::Yes);
        press(detail, QStringLiteral("b_excluiAnomalia"));
    });
    messages(QStringLiteral("anomaly removal"), {QStringLiteral("Deseja excluir esta Anomalia?")}, false);
    expectAnomaly(back, QStringLiteral("HEM"), QStringLiteral("B"), false, QStringLiteral("anomaly removed"));
    check(QStringLiteral("after the anomaly removal"));
}

void Day::occurrence(QDialog *detail, qint64 registro)
{
    auto *tabs = find<QTabWidget>(detail, QStringLiteral("PageControl1"));
    if (tabs)
        tabs->setCurrentWidget(find<QWidget>(detail, QStringLiteral("tabOcorrencias")));
    unmarkAll(detail);
    select(detail, registro);
    auto *grid = find<QTableView>(detail, QStringLiteral("cxGridOcorrenciaQualidade"));
    const QString code = owner_.value(QStringLiteral("SELECT MIN(CODIGO) FROM VORPA_PEC.OCORRENCIA_QUALIDADE"));
    const QString before = owner_.value(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE_OCORRENCIA O, VORPA_PEC.OCORRENCIA_QUALIDADE Q "
                                                       "WHERE Q.ID_OCORRENCIA_QUALIDADE = O.ID_OCORRENCIA_QUALIDADE AND O.ID_REGISTRO_ABATE = ? "
                                                       "AND Q.CODIGO = ? AND O.BANDA = 'A'"),
                                        {registro, code});
    operation(QStringLiteral("occurrence: record"), steps::kOccurrence, [&] { typeOccurrence(detail, grid, code); });
    messages(QStringLiteral("occurrence"), {}, false);
    expect(QStringLiteral("occurrence %1/A recorded on registration %2").arg(code).arg(registro),
           QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE_OCORRENCIA O, VORPA_PEC.OCORRENCIA_QUALIDADE Q "
                          "WHERE Q.ID_OCORRENCIA_QUALIDADE = O.ID_OCORRENCIA_QUALIDADE AND O.ID_REGISTRO_ABATE = ? AND Q.CODIGO = ? AND O.BANDA = 'A'"),
           {registro, code}, QString::number(before.toInt() + 1));
    check(QStringLiteral("after the occurrence"));
    if (tabs)
        tabs->setCurrentWidget(find<QWidget>(detail, QStringLiteral("tabAnomalias")));
}

// Moved one place earlier: it swaps numbers with the registration just
// before it among the company's of the day.
void Day::move(QDialog *detail, qint64 registro)
{
    const int seq = column(registro, QStringLiteral("SEQUENCIA_ABATE")).toInt();
    const QString previous =
        owner_.value(QStringLiteral("SELECT ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE WHERE DATA_ABATE = ? AND CODIGO_EMPRESA = 1 "
                                    "AND SEQUENCIA_ABATE = (SELECT MAX(SEQUENCIA_ABATE) FROM VORPA_PEC.REGISTRO_ABATE "
                                    "WHERE DATA_ABATE = ? AND CODIGO_EMPRESA = 1 AND SEQUENCIA_ABATE < ?)"),
                     {QDateTime(options_.day, QTime()), QDateTime(options_.day, QTime()), seq});
    const QString previousSeq = column(previous.toLongLong(), QStringLiteral("SEQUENCIA_ABATE"));
    unmarkAll(detail);
    select(detail, registro);
    operation(QStringLiteral("sequence: move earlier"), 1 + steps::kAfterMove, [&] { press(detail, QStringLiteral("b_AdiantaSeq")); });
    messages(QStringLiteral("move"), {}, false);
    expectColumn(registro, QStringLiteral("SEQUENCIA_ABATE"), previousSeq, QStringLiteral("moved earlier"));
    expectColumn(previous.toLongLong(), QStringLiteral("SEQUENCIA_ABATE"), QString::number(seq), QStringLiteral("moved later by the swap"));
    check(QStringLiteral("after the move"));
}

void Day::remove(QDialog *detail, qint64 registro)
{
    unmarkAll(detail);
    select(detail, registro);
    operation(QStringLiteral("registration: delete"), 1 + steps::kAfterMove, [&] { confirm(detail, QStringLiteral("b_Exclui")); });
    messages(QStringLiteral("delete"), {QStringLiteral("Deseja realmente excluir o DIA do Lote?")}, false);
    deleted_.insert(registro);
    expect(QStringLiteral("registration %1 deleted").arg(registro),
           QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = ?"), {registro}, QStringLiteral("0"));
    check(QStringLiteral("after the deletion"));
}

// The labels of a template layout as they must reach the printer: three
// pieces of each half per registration, in display order, each naming its
// carcass, piece and half.
QStringList Day::expectedTemplateLabels(const QList<qint64> &ids)
{
    static const char *const pieces[] = {"TRASEIRO", "PONTA DE AGULHA", "DIANTEIRO"};
    QStringList labels;
    for (qint64 id : ids) {
        const QStringList r = owner_.rows(QStringLiteral("SELECT SEQUENCIA_ABATE, CRACHA, NUMERO_BRINCO FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = ?"),
                                          {id});
        const QStringList v = r.value(0).split(QLatin1Char('|'));
        for (const char *band : {"A", "B"})
            for (const char *piece : pieces)
                labels << QStringLiteral("Seq.: %1   Crachá: %2|Brinco: %3|%4 - BANDA %5")
                              .arg(v.value(0), v.value(1), v.value(2), QLatin1String(piece), QLatin1String(band));
    }
    return labels;
}

QStringList templateLabelsOf(const std::vector<QByteArray> &connections)
{
    QStringList labels;
    for (const QByteArray &bytes : connections) {
        const QString text = QString::fromUtf8(bytes);
        QStringList parts;
        for (const QString &field : text.split(QStringLiteral("^FD")).mid(1)) {
            const QString value = field.section(QStringLiteral("^FS"), 0, 0);
            if (value.startsWith(QLatin1String("Seq.:")) || value.startsWith(QLatin1String("Brinco:")) || value.contains(QLatin1String(" - BANDA ")))
                parts << value;
        }
        if (!parts.isEmpty())
            labels << parts.join(QLatin1Char('|'));
    }
    return labels;
}

void Day::print(QDialog *detail, const QList<qint64> &ids, const QString &what)
{
    unmarkAll(detail);
    mark(detail, ids);
    const size_t before = printer_->connections().size();
    QStringList before2;
    for (qint64 id : ids)
        before2 << column(id, QStringLiteral("NVL(IMPRIMIU, 0)"));
    bool dialogShown = false;
    printDialog_ = [&](QDialog *screen) {
        dialogShown = screen->objectName() == QLatin1String("F_Mensagem7");
        if (!dialogShown)
            return int(QDialog::Rejected);
        choosePrinterPort(screen);
        return screen->result();
    };
    const int perLabel = what == QLatin1String("template") ? steps::kTemplateLabel : steps::kFieldListLabel;
    operation(QStringLiteral("labels: print the marked (") + what + QLatin1Char(')'),
              steps::kPrintKeys + int(ids.size()) * perLabel + steps::kAfterPrint, [&] { confirm(detail, QStringLiteral("b_Imprime")); });
    printDialog_ = nullptr;
    if (!dialogShown)
        problem(QStringLiteral("printing %1: the print dialog was not shown").arg(what));
    messages(QStringLiteral("print ") + what, {QStringLiteral("Deseja imprimir a(s) etiqueta(s)")}, false);
    for (int i = 0; i < ids.size(); ++i)
        expectColumn(ids[i], kPrinted, before2[i] == QLatin1String("1") ? QStringLiteral("2") : QStringLiteral("1"),
                     QStringLiteral("printed (%1)").arg(what));
    check(QStringLiteral("after printing ") + what);
    if (what == QLatin1String("template")) {
        const size_t count = size_t(ids.size()) * kLabelsPerRegistration;
        const std::vector<QByteArray> all = printer_->waitFor(before + count);
        const std::vector<QByteArray> sent(all.begin() + qint64(std::min(before, all.size())), all.end());
        const QStringList got = templateLabelsOf(sent);
        const QStringList want = expectedTemplateLabels(ids);
        if (got != want)
            problem(QStringLiteral("template labels: the printer got\n  %1\ninstead of\n  %2").arg(got.join(QStringLiteral("\n  ")), want.join(QStringLiteral("\n  "))));
    } else {
        const std::vector<QByteArray> all = printer_->waitFor(before + 1);
        QByteArray sent;
        for (size_t i = before; i < all.size(); ++i)
            sent += all[i];
        // Per registration, as many copies as the company prints, each with
        // half A then half B: badge and sequence, half, ear tag.
        const int copies = std::max(1, owner_.value(QStringLiteral("SELECT QUANTIDADE_ETIQUETAS FROM VORPA_PEC.PARAMETROS WHERE CODIGO_EMPRESA = 2")).toInt());
        QStringList want;
        for (qint64 id : ids) {
            const QStringList v = owner_.rows(QStringLiteral("SELECT CRACHA, SEQUENCIA_ABATE, NUMERO_BRINCO FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = ?"),
                                              {id})
                                      .value(0)
                                      .split(QLatin1Char('|'));
            for (int c = 0; c < copies; ++c)
                for (const char *band : {"A", "B"})
                    want << QStringLiteral("CRACHA: %1 SEQ: %2|BANDA: %3|BRINCO: %4")
                                .arg(v.value(0), v.value(1).rightJustified(6, QLatin1Char('0')), QLatin1String(band), v.value(2));
        }
        QStringList got;
        const QStringList lines = QString::fromLatin1(sent).split(QRegularExpression(QStringLiteral("[\r\n]+")));
        for (int i = 0; i + 2 < lines.size(); ++i)
            if (lines[i].startsWith(QLatin1String("CRACHA:")))
                got << lines[i].simplified() + QLatin1Char('|') + lines[i + 1].section(QLatin1Char(' '), 2).simplified() + QLatin1Char('|')
                           + lines[i + 2].simplified();
        if (got != want)
            problem(QStringLiteral("field-list labels: the printer got\n  %1\ninstead of\n  %2").arg(got.join(QStringLiteral("\n  ")), want.join(QStringLiteral("\n  "))));
    }
    unmarkAll(detail);
}

// The printer goes off line after the first registrations' labels: those are
// marked printed, the rest are not, and the operator is told.
void Day::printerLostMidRun(QDialog *detail, const QList<qint64> &ids)
{
    unmarkAll(detail);
    mark(detail, ids);
    QStringList before;
    for (qint64 id : ids)
        before << column(id, kPrinted);
    const int takes = 2;
    printer_->goOfflineAfter(takes * kLabelsPerRegistration);
    printDialog_ = [&](QDialog *screen) {
        choosePrinterPort(screen);
        return screen->result();
    };
    // Slower round trips: the printer is gone before the third registration connects.
    moduleDriver("latencyMs", 20);
    // The registrations printed, then the one whose label finds the port closed
    // (everything but its mark); the run stops there.
    operation(QStringLiteral("labels: printer lost in the middle of a run"),
              steps::kPrintKeys + takes * steps::kTemplateLabel + steps::kTemplateLabel - 1, [&] { confirm(detail, QStringLiteral("b_Imprime")); });
    moduleDriver("latencyMs", 0);
    printDialog_ = nullptr;
    messages(QStringLiteral("printer lost"), {QStringLiteral("Deseja imprimir"), QStringLiteral("Problemas ao abrir a porta PRN da impressora !")}, false);
    for (int i = 0; i < ids.size(); ++i) {
        const int was = before[i].toInt();
        expectColumn(ids[i], kPrinted, QString::number(i < takes ? (was == 1 ? 2 : 1) : was),
                     i < takes ? QStringLiteral("printed before the printer went") : QStringLiteral("not printed, the printer was gone"));
    }
    check(QStringLiteral("after the printer went off line"));
    printer_->backOnline();
    unmarkAll(detail);
}

// The database refuses the printed mark of the run's first registration:
// its labels are out, the run stops there with the database's message, and
// neither registration is recorded as printed.
void Day::printMarkRefused(QDialog *detail, const QList<qint64> &ids)
{
    unmarkAll(detail);
    mark(detail, ids);
    // A second copy leaves the flags as they were but dates itself.
    const QString copyDate = QStringLiteral("DATA_IMP_SEGUNDA_VIA");
    QStringList before;
    QStringList dated;
    for (qint64 id : ids) {
        before << column(id, kPrinted);
        dated << column(id, copyDate);
    }
    // A registration printed before gets a second copy; one never printed, its first.
    const QString marking = column(ids[0], QStringLiteral("NVL(IMPRIMIU, 0)")) == QLatin1String("1") ? QStringLiteral("SET SEGUNDA_VIA = 1")
                                                                                                      : QStringLiteral("SET IMPRIMIU = 1");
    const size_t connections = printer_->connections().size();
    printDialog_ = [&](QDialog *screen) {
        choosePrinterPort(screen);
        return screen->result();
    };
    refusing(marking, [&] {
        operation(QStringLiteral("labels: printed mark refused by the database"), steps::kPrintKeys + steps::kTemplateLabel,
                  [&] { confirm(detail, QStringLiteral("b_Imprime")); });
    });
    printDialog_ = nullptr;
    messages(QStringLiteral("printed mark refused"), {QStringLiteral("Deseja imprimir"), QStringLiteral("ORA-01031")}, false);
    // The first registration's labels only. One more would be the second
    // registration's; give it time to show.
    const size_t labels =
        printer_->waitFor(connections + kLabelsPerRegistration + 1, std::chrono::milliseconds(500)).size() - connections;
    if (labels != size_t(kLabelsPerRegistration))
        problem(QStringLiteral("printed mark refused: the printer took %1 labels, not the first registration's %2").arg(labels).arg(kLabelsPerRegistration));
    for (int i = 0; i < ids.size(); ++i) {
        expectColumn(ids[i], kPrinted, before[i], QStringLiteral("printed mark refused"));
        expectColumn(ids[i], copyDate, dated[i], QStringLiteral("printed mark refused"));
    }
    check(QStringLiteral("after the refused printed mark"));
    unmarkAll(detail);
}

// One statement of each kind of operation refused by the database: the
// operator sees the database's message and nothing of the refused step is
// written.
void Day::faults(QDialog *detail, const QList<qint64> &ids)
{
    unmarkAll(detail);
    {
        const qint64 id = ids[45];
        const QString seq = column(id, QStringLiteral("SEQUENCIA_ABATE"));
        select(detail, id);
        refusing(QStringLiteral("ADIANTA_SEQUENCIA"), [&] {
            operation(QStringLiteral("sequence: move refused by the database"), 1, [&] { press(detail, QStringLiteral("b_AdiantaSeq")); });
        });
        messages(QStringLiteral("move refused"), {QStringLiteral("ORA-01031")}, false);
        expectColumn(id, QStringLiteral("SEQUENCIA_ABATE"), seq, QStringLiteral("move refused"));
    }
    {
        const qint64 id = ids[47];
        select(detail, id);
        refusing(QStringLiteral("DELETE FROM VORPA_PEC.REGISTRO_ABATE"), [&] {
            operation(QStringLiteral("registration: delete refused by the database"), steps::kRefusedPost,
                      [&] { confirm(detail, QStringLiteral("b_Exclui")); });
        });
        messages(QStringLiteral("delete refused"), {QStringLiteral("Deseja realmente excluir o DIA do Lote?"), QStringLiteral("ORA-01031")}, false);
        expect(QStringLiteral("registration %1 kept, its deletion refused").arg(id),
               QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = ?"), {id}, QStringLiteral("1"));
    }
    {
        // The anomaly's insert refused: nothing recorded; Esc gives the row up.
        const qint64 id = ids[49];
        select(detail, id);
        auto *grid = find<QTableView>(detail, QStringLiteral("cxGrid1"));
        refusing(QStringLiteral("INSERT INTO VORPA_PEC.HISTORICO_ANOMALIA"), [&] {
            operation(QStringLiteral("anomaly: add refused by the database"), steps::kAnomalyRefused, [&] { typeAnomaly(detail, grid); });
        });
        messages(QStringLiteral("anomaly refused"), {QStringLiteral("ORA-01031")}, false);
        escape(grid);
        messages(QStringLiteral("anomaly refused: Esc"), {}, false);
        expectAnomaly(id, QStringLiteral("HEM"), QStringLiteral("B"), false, QStringLiteral("anomaly insert refused"));
    }
    {
        // The occurrence's insert refused: nothing recorded; Esc gives the row up.
        const qint64 id = ids[48];
        auto *tabs = find<QTabWidget>(detail, QStringLiteral("PageControl1"));
        tabs->setCurrentWidget(find<QWidget>(detail, QStringLiteral("tabOcorrencias")));
        select(detail, id);
        auto *grid = find<QTableView>(detail, QStringLiteral("cxGridOcorrenciaQualidade"));
        const QString code = owner_.value(QStringLiteral("SELECT MIN(CODIGO) FROM VORPA_PEC.OCORRENCIA_QUALIDADE"));
        const QString count = QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE = ?");
        const QString before = owner_.value(count, {id});
        refusing(QStringLiteral("INSERT INTO VORPA_PEC.REGISTRO_ABATE_OCORRENCIA"), [&] {
            operation(QStringLiteral("occurrence: record refused by the database"), steps::kOccurrence,
                      [&] { typeOccurrence(detail, grid, code); });
        });
        messages(QStringLiteral("occurrence refused"), {QStringLiteral("ORA-01031")}, false);
        escape(grid);
        messages(QStringLiteral("occurrence refused: Esc"), {}, false);
        expect(QStringLiteral("no occurrence recorded on registration %1, its insert refused").arg(id), count, {id}, before);
        tabs->setCurrentWidget(find<QWidget>(detail, QStringLiteral("tabAnomalias")));
    }
    check(QStringLiteral("after the refused statements"));
}

// A registration whose D.I.A. was not read at the rail gets it back from the
// lot's list.
void Day::diaCorrection(QDialog *detail, qint64 registro, const QString &numero, const QString &idDia, qint64 elsewhere)
{
    // First the document is on another carcass of the day too: refused.
    const QString held = column(elsewhere, QStringLiteral("ID_DIA"));
    owner_.run(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_DIA = ? WHERE ID_REGISTRO_ABATE = ?"), {idDia, elsewhere});
    operation(QStringLiteral("registration: D.I.A. refused as a duplicate"), steps::kEditOpened + steps::kDiaChecks,
              [&] { chooseAndLeave(detail, registro, QStringLiteral("Número DIA"), numero); });
    messages(QStringLiteral("duplicate D.I.A."), {QStringLiteral("O DIA \"%1\" já existe!").arg(numero)});
    escape(registrations(detail));
    messages(QStringLiteral("duplicate D.I.A.: Esc"));
    expectColumn(registro, QStringLiteral("ID_DIA"), QString(), QStringLiteral("D.I.A. refused as a duplicate"));
    check(QStringLiteral("after the duplicate D.I.A."));
    // The other carcass is put right; now it is taken.
    owner_.run(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_DIA = ? WHERE ID_REGISTRO_ABATE = ?"),
               {held.isEmpty() ? QVariant() : QVariant(held.toLongLong()), elsewhere});
    // The operator is still on the row the refusal left current.
    operation(QStringLiteral("registration: correct the D.I.A."),
              steps::kEditOpened - steps::kRowChange + steps::kDiaChecks + steps::kBeforeApply + steps::kAfterApply + steps::kRowChange,
              [&] { chooseAndLeave(detail, registro, QStringLiteral("Número DIA"), numero); });
    messages(QStringLiteral("D.I.A. of %1").arg(registro));
    expectColumn(registro, QStringLiteral("ID_DIA"), idDia, QStringLiteral("D.I.A. corrected"));
    check(QStringLiteral("after the D.I.A. correction"));
}

void Day::reorganize()
{
    // Numbering of the company's day, slaughter order: lots by their
    // sequence, then each lot's current numbers.
    const QStringList before = owner_.rows(
        QStringLiteral("SELECT R.ID_REGISTRO_ABATE, R.SEQUENCIA_ABATE FROM VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.LOTE_ABATE L "
                       "WHERE L.ID_LOTE_ABATE = R.ID_LOTE_ABATE AND R.DATA_ABATE = ? AND R.CODIGO_EMPRESA = 1 "
                       "ORDER BY L.SEQUENCIA, R.SEQUENCIA_ABATE"),
        {QDateTime(options_.day, QTime())});
    if (options_.faults) {
        refusing(QStringLiteral("REORGANIZA_SEQUENCIA"), [&] {
            operation(QStringLiteral("day: reorganization refused by the database"), 1,
                      [&] { confirm(browser_, QStringLiteral("b_Reorganizar")); });
        });
        messages(QStringLiteral("reorganization refused"), {QStringLiteral("Deseja reorganizar"), QStringLiteral("ORA-01031")}, false);
        int moved = 0;
        for (const QString &r : before)
            if (column(r.section(QLatin1Char('|'), 0, 0).toLongLong(), QStringLiteral("SEQUENCIA_ABATE")) != r.section(QLatin1Char('|'), 1, 1))
                ++moved;
        if (moved)
            problem(QStringLiteral("refused reorganization: %1 registrations renumbered all the same").arg(moved));
    }
    operation(QStringLiteral("day: reorganize the sequence"), 1, [&] { confirm(browser_, QStringLiteral("b_Reorganizar")); });
    messages(QStringLiteral("reorganize"), {QStringLiteral("Deseja")}, false);
    int n = 0;
    int wrong = 0;
    int renumbered = 0;
    for (const QString &r : before) {
        const qint64 id = r.section(QLatin1Char('|'), 0, 0).toLongLong();
        if (column(id, QStringLiteral("SEQUENCIA_ABATE")).toInt() != ++n)
            ++wrong;
        if (r.section(QLatin1Char('|'), 1, 1).toInt() != n)
            ++renumbered;
    }
    // History: one row per registration the reorganization renumbered, and
    // once undone those rows are kept marked as undone, with one row per
    // number given back.
    const QString history = QStringLiteral(
        "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE H, VORPA_PEC.REGISTRO_ABATE R "
        "WHERE R.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE AND R.DATA_ABATE = ? AND R.CODIGO_EMPRESA = 1 AND H.REORGANIZAR_SEQUENCIA = ?");
    const QString changesBefore = owner_.value(history, {QDateTime(options_.day, QTime()), 0});
    expect(QStringLiteral("history rows of the reorganization"), history, {QDateTime(options_.day, QTime()), 1}, QString::number(renumbered));
    check(QStringLiteral("after the reorganization"));
    if (wrong)
        problem(QStringLiteral("reorganized day: %1 of %2 registrations not numbered in slaughter order").arg(wrong).arg(before.size()));
    // The browser shows the day reorganized once it is read again.
    operation(QStringLiteral("browser: show the day"), steps::kShowDay, [&] { press(browser_, QStringLiteral("B_Localiza")); });
    messages(QStringLiteral("browser: reload"), {}, false);
    if (options_.faults) {
        // Refused, the undo leaves the day as reorganized, history and all.
        const QStringList reorganized = owner_.rows(
            QStringLiteral("SELECT R.ID_REGISTRO_ABATE, R.SEQUENCIA_ABATE FROM VORPA_PEC.REGISTRO_ABATE R "
                           "WHERE R.DATA_ABATE = ? AND R.CODIGO_EMPRESA = 1 ORDER BY R.ID_REGISTRO_ABATE"),
            {QDateTime(options_.day, QTime())});
        refusing(QStringLiteral("desfazer_reorganizacao_seq"), [&] {
            operation(QStringLiteral("day: undo refused by the database"), 1,
                      [&] { confirm(browser_, QStringLiteral("b_DesfazerReorganizacao")); });
        });
        messages(QStringLiteral("undo refused"), {QStringLiteral("Deseja Desfazer"), QStringLiteral("ORA-01031")}, false);
        expectSequences(reorganized, QStringLiteral("undo refused"));
        expect(QStringLiteral("history rows of the reorganization, its undo refused"), history, {QDateTime(options_.day, QTime()), 1},
               QString::number(renumbered));
        expect(QStringLiteral("no history rows of an undo, it was refused"), history, {QDateTime(options_.day, QTime()), 2}, QStringLiteral("0"));
        check(QStringLiteral("after the refused undo"));
    }
    operation(QStringLiteral("day: undo the reorganization"), 1, [&] { confirm(browser_, QStringLiteral("b_DesfazerReorganizacao")); });
    messages(QStringLiteral("undo reorganization"), {QStringLiteral("Deseja Desfazer"), QStringLiteral("Reorganização desfeita com Sucesso!")}, false);
    expectSequences(before, QStringLiteral("undone reorganization"));
    expect(QStringLiteral("history rows of the reorganization, undone"), history, {QDateTime(options_.day, QTime()), 1}, QStringLiteral("0"));
    expect(QStringLiteral("history rows of the undone reorganization"), history, {QDateTime(options_.day, QTime()), 2}, QString::number(renumbered));
    expect(QStringLiteral("history rows of the numbers given back"), history, {QDateTime(options_.day, QTime()), 0},
           QString::number(changesBefore.toInt() + renumbered));
    check(QStringLiteral("after undoing the reorganization"));
}

DayReport Day::run()
{
    QElapsedTimer clock;
    clock.start();
    prepare();
    openBrowser(1);
    if (!browser_)
        return report_;
    showDay(1);

    // Who does what in each lot worked (by place in the lot's order).
    QList<QList<qint64>> roles;
    QList<qint64> lineRows;
    for (qint64 lot : std::as_const(openLots_)) {
        const QList<qint64> ids = registrationsOf(lot);
        roles << ids;
        // Misread at the rail: these carry a wrong tag until the operator mends it.
        for (int i : {1, 2, 3, 4, 5, 6, 7})
            owner_.run(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET NUMERO_BRINCO = 'LIDO' || ID_REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = ? "
                                      "AND ID_DIA IS NOT NULL"),
                       {ids.value(i)});
        // Read at the rail without its D.I.A.
        missingDia_[lot] = {ids.value(9), owner_.value(QStringLiteral("SELECT D.NUMERO_DIA FROM VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.DIA D "
                                                                      "WHERE D.ID_DIA = R.ID_DIA AND R.ID_REGISTRO_ABATE = ?"),
                                                       {ids.value(9)}),
                            column(ids.value(9), QStringLiteral("ID_DIA"))};
        owner_.run(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_DIA = NULL WHERE ID_REGISTRO_ABATE = ?"), {ids.value(9)});
        // Not weighed yet: the two the operator deletes (the second refused).
        for (int i : {17, 47})
            owner_.run(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = NULL WHERE ID_REGISTRO_ABATE = ?"), {ids.value(i)});
        for (int i : {1, 2, 3, 4, 5, 6, 7})
            lineRows << ids.value(i);
        for (int i = 25; i < std::min(int(ids.size()), 45); ++i)
            lineRows << ids[i];
    }

    if (options_.line) {
        SlaughterLine::Options o;
        o.databasePath = path_;
        o.day = options_.day;
        o.company = 1;
        o.lots = openLots_;
        o.registrations = lineRows;
        line_ = std::make_unique<SlaughterLine>(o);
        line_->start();
    }

    QStringList worked;
    for (qint64 lot : std::as_const(openLots_))
        worked << QString::number(lot);
    for (int k = 0; k < roles.size(); ++k) {
        const QList<qint64> ids = roles[k];
        if (ids.size() < 50) {
            problem(QStringLiteral("lot %1 has only %2 registrations").arg(openLots_[k]).arg(ids.size()));
            continue;
        }
        // A registration of a lot nobody works on today.
        const qint64 other = owner_.value(QStringLiteral("SELECT MAX(ID_REGISTRO_ABATE) FROM VORPA_PEC.REGISTRO_ABATE WHERE DATA_ABATE = ? "
                                                         "AND CODIGO_EMPRESA = 1 AND ID_LOTE_ABATE NOT IN (%1)")
                                              .arg(worked.join(QLatin1Char(','))),
                                          {QDateTime(options_.day, QTime())})
                                 .toLongLong()
                             - k;
        workLot(k + 1, [&](QDialog *detail) {
            earTags(detail, {ids[1], ids[2]});
            duplicateEarTag(detail, ids[3], other);
            if (options_.faults) {
                failingPost(detail, ids[4]);
                heldLock(detail, ids[5]);
            }
            destinations(detail, ids[8]);
            const MissingDia dia = missingDia_.value(openLots_[k]);
            if (!dia.numero.isEmpty())
                diaCorrection(detail, dia.registro, dia.numero, dia.idDia, other - 5);
            anomalies(detail, ids[10], {ids[11], ids[12]});
            occurrence(detail, ids[14]);
            move(detail, ids[16]);
            remove(detail, ids[17]);
            print(detail, {ids[20], ids[21]}, QStringLiteral("template"));
            if (options_.faults) {
                printerLostMidRun(detail, {ids[22], ids[23], ids[24], ids[46]});
                printMarkRefused(detail, {ids[50], ids[51]});
                faults(detail, ids);
            }
        });
    }

    // Company 2 prints field-list labels.
    showDay(2);
    workLot(1, [&](QDialog *detail) {
        QTableView *g = registrations(detail);
        const qint64 first = cellText(g, 0, columnOf(g, kId)).toLongLong();
        const qint64 second = cellText(g, 1, columnOf(g, kId)).toLongLong();
        print(detail, {first, second}, QStringLiteral("field list"));
    });
    showDay(1);

    if (line_) {
        line_->waitForWrites(5, 5000);
        line_->stop();
        const QList<SlaughterLine::Write> writes = line_->writes();
        report_.lineWrites = int(writes.size());
        for (qint64 id : std::as_const(posted_)) {
            const bool first = std::any_of(writes.begin(), writes.end(), [&](const SlaughterLine::Write &w) {
                return w.registration == id && w.kind != SlaughterLine::WriteKind::HeldLock && w.committedAt < postedAt_.value(id);
            });
            if (first)
                ++report_.sharedRows;
        }
        for (const QString &lost : line_->verify(owner_.session(), deleted_))
            problem(QStringLiteral("slaughter line: ") + lost);
        for (const QString &e : line_->errors())
            problem(QStringLiteral("slaughter line error: ") + e);
    }

    // The slaughter is over: the lots close and the day is put in order.
    for (qint64 lot : std::as_const(openLots_))
        owner_.run(QStringLiteral("UPDATE VORPA_PEC.LOTE_ABATE SET DATA_ENCERRAMENTO = SYSDATE, USUARIO_ENCERRAMENTO = 'OPERADOR' WHERE ID_LOTE_ABATE = ?"),
                   {lot});
    operation(QStringLiteral("browser: show the day"), steps::kShowDay, [&] { press(browser_, QStringLiteral("B_Localiza")); });
    messages(QStringLiteral("browser: reload"), {}, false);
    reorganize();

    checkAll();
    report_.labels = int(printer_->connections().size());
    press(browser_, QStringLiteral("B_Sair"));
    settle();
    module_->dialogs().Take();
    report_.unloaded = module_->unload();
    report_.connectionsLeft = int(QSqlDatabase::connectionNames().size());
    module_.reset();
    report_.seconds = double(clock.elapsed()) / 1000.0;
    return report_;
}

} // namespace

void makeDayDatabase(const QString &path, const DayOptions &options)
{
    hostdb::InitOptions init;
    init.date = options.day.addDays(-3);
    init.force = true;
    hostdb::createDatabase(path, init);
    auto owner = hostdb::Session::open(path);
    // Company 1 prints template labels, company 2 field lists.
    const int lots2 = std::max(1, options.lots / 5);
    const int regs2 = options.registrations * lots2 / options.lots;
    hostdb::GenerateOptions one;
    one.date = options.day;
    one.lots = options.lots - lots2;
    one.animals = options.registrations - regs2;
    one.company = 1;
    hostdb::generateDay(*owner, one);
    hostdb::GenerateOptions two = one;
    two.lots = lots2;
    two.animals = regs2;
    two.company = 2;
    two.seed = 2;
    hostdb::generateDay(*owner, two);
}

DayReport runDay(const QString &databasePath, const DayOptions &options)
{
    Day day(databasePath, options);
    return day.run();
}

} // namespace acceptance
