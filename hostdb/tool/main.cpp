// hostdb: creates stand-in database files and runs statements on them
// through the HOSTDB Qt driver, as the application would.
#include "hostdb/engine/database.h"
#include "hostdb/engine/error.h"
#include "hostdb/engine/lexer.h"
#include "hostdb/engine/session.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// A database error exits with 1 and a command-line mistake with 2. The last line of the help text
// states these numbers to users, so the two must change together.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// The text repeats rules that the run functions below enforce, such as defaults, required options
// and bind types, so a change to their parsing has to be mirrored here. Doubled backslashes print
// as single ones.
const char kUsageText[] =
    "Usage:\n"
    "  hostdb init FILE [--date YYYY-MM-DD] [--force]\n"
    "      Create a database file with the host schema and its sample content\n"
    "      (sample day: --date, else today). An existing FILE is kept unless\n"
    "      --force is given.\n"
    "\n"
    "  hostdb generate FILE --date YYYY-MM-DD --lots N --animals M [--company C] [--seed S]\n"
    "      Add a generated slaughter day to an existing database: N lots (at most\n"
    "      500 animals each) and M registrations of company C (default 1), the\n"
    "      same for the same seed S (default 1). Refuses a date on which the\n"
    "      company already has lots.\n"
    "\n"
    "  hostdb sql FILE [--user U --password P] [--bind NAME=VALUE]... STATEMENT\n"
    "      Run one SQL statement or PL/SQL block. A query prints a header line\n"
    "      with the column names, then one tab-separated line per row (NULL is\n"
    "      an empty field; tab, line break and backslash inside text appear as\n"
    "      \\t, \\n and \\\\). Without --user the owner connects. The password\n"
    "      may come from the environment variable HOSTDB_PASSWORD instead.\n"
    "      --bind binds :NAME (any letter case); VALUE is text, or typed:\n"
    "        int:5  num:2.5  date:2024-03-05  datetime:2024-03-05 14:30:00\n"
    "        null:  text:VALUE (text that looks typed)\n"
    "\n"
    "  hostdb --help\n"
    "\n"
    "Exit status: 0 done, 1 database error, 2 usage error.\n";

// Writes UTF-8 whatever the console locale is, and passes the byte count, so a NUL character
// inside the text does not cut the output short.
void out(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// Same encoding as out(), but to stderr, so results piped from stdout never mix with error
// messages.
void err(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// Prints the problem and then the whole usage text to stderr. It returns the exit status, so
// callers can leave with "return usageError(...)".
int usageError(const QString &problem)
{
    err(QStringLiteral("hostdb: %1\n\n").arg(problem));
    err(QString::fromLatin1(kUsageText));
    return kUsage;
}

// Help that was asked for is a success: it goes to stdout with status 0, whereas usageError()
// sends the same text to stderr with status 2.
int showHelp()
{
    out(QString::fromLatin1(kUsageText));
    return 0;
}

// The option name only: a mistyped "--pasword=secret" must not echo the secret.
QString optionName(const QString &arg)
{
    return arg.section(u'=', 0, 0);
}

// Reads "--name VALUE" or "--name=VALUE"; advances i past what it used.
std::optional<QString> optionValue(const QStringList &args, qsizetype &i)
{
    // The split is at the first equals sign, so "--bind=ID=int:5" gives "ID=int:5". An argument
    // "--date=" yields an empty value rather than nullopt, and the caller's own check of the value
    // then decides.
    const QString &arg = args[i];
    const qsizetype eq = arg.indexOf(u'=');
    if (eq >= 0)
        return arg.mid(eq + 1);
    // Nullopt means the option was the last argument, which callers report as a missing value.
    if (i + 1 >= args.size())
        return std::nullopt;
    // The next argument is taken as it stands, even if it begins with dashes. Because i moves onto
    // it, the caller's loop does not see it again as a positional.
    return args[++i];
}

bool isHelp(const QString &arg)
{
    return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

// Parses every argument before touching the file, so a usage error leaves the database as it was.
int runInit(const QStringList &args)
{
    QStringList positional;
    hostdb::InitOptions options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        const QString name = optionName(arg);
        if (isHelp(arg))
            return showHelp();
        // Options with a value are compared by name, so "--date=2024-03-05" matches. The flag
        // --force is compared by the whole argument, so "--force=x" ends up as an unknown option.
        if (name == QLatin1String("--date")) {
            const auto value = optionValue(args, i);
            if (!value)
                return usageError(QStringLiteral("--date needs a value"));
            // fromString() returns an invalid date both for a wrong layout and for an impossible
            // day such as 2024-02-30, so one check covers the two.
            options.date = QDate::fromString(*value, QStringLiteral("yyyy-MM-dd"));
            if (!options.date.isValid())
                return usageError(QStringLiteral("--date wants YYYY-MM-DD"));
        } else if (arg == QLatin1String("--force")) {
            // A lone "-" passes the size test in the next branch and counts as a positional, while
            // any other unmatched word with a leading dash is rejected.
            options.force = true;
        } else if (arg.startsWith(u'-') && arg.size() > 1) {
            return usageError(QStringLiteral("unknown option %1").arg(name));
        } else {
            positional.append(arg);
        }
    }
    if (positional.size() != 1)
        return usageError(QStringLiteral("init takes one FILE"));

    try {
        // The summary is printed only after createDatabase() has returned, so a failure inside it
        // leaves stdout empty.
        const QStringList summary = hostdb::createDatabase(positional[0], options);
        for (const QString &line : summary)
            out(line + u'\n');
    } catch (const hostdb::DbError &e) {
        err(e.text() + u'\n');
        return kFailed;
    } catch (const std::exception &e) {
        err(QString::fromUtf8(e.what()) + u'\n');
        return kFailed;
    }
    return 0;
}

// Adds one generated day to an existing file. All values are checked here first, so the session is
// opened only for a complete and well-formed request.
int runGenerate(const QStringList &args)
{
    QStringList positional;
    hostdb::GenerateOptions options;
    // Clears the date so that the validity check after the loop can tell whether --date was given.
    options.date = QDate();
    // The numbers need separate flags because an int has no invalid state that could show a
    // missing option.
    bool haveLots = false, haveAnimals = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        const QString name = optionName(arg);
        if (isHelp(arg))
            return showHelp();
        if (!arg.startsWith(QLatin1String("--"))) {
            positional.append(arg);
            continue;
        }
        // Unknown names are refused before a value is read, which lets the last else branch below
        // stand for --seed without testing for it.
        if (name != QLatin1String("--date") && name != QLatin1String("--lots") && name != QLatin1String("--animals")
            && name != QLatin1String("--company") && name != QLatin1String("--seed"))
            return usageError(QStringLiteral("unknown option %1").arg(name));
        const auto value = optionValue(args, i);
        if (!value)
            return usageError(QStringLiteral("%1 needs a value").arg(name));
        // Each branch reports through ok, and one check after the chain turns a failed conversion
        // or range test into a usage error naming the option.
        bool ok = true;
        if (name == QLatin1String("--date")) {
            options.date = QDate::fromString(*value, QStringLiteral("yyyy-MM-dd"));
            ok = options.date.isValid();
        } else if (name == QLatin1String("--lots")) {
            options.lots = value->toInt(&ok);
            // At least one lot is required, but zero animals is accepted below.
            ok = ok && options.lots > 0;
            haveLots = true;
        } else if (name == QLatin1String("--animals")) {
            options.animals = value->toInt(&ok);
            ok = ok && options.animals >= 0;
            haveAnimals = true;
        } else if (name == QLatin1String("--company")) {
            options.company = value->toDouble(&ok);
        } else {
            options.seed = value->toUInt(&ok);
        }
        if (!ok)
            return usageError(QStringLiteral("bad value for %1").arg(name));
    }
    if (positional.size() != 1)
        return usageError(QStringLiteral("generate takes one FILE"));
    if (!options.date.isValid() || !haveLots || !haveAnimals)
        return usageError(QStringLiteral("generate needs --date, --lots and --animals"));

    try {
        // No user or password is passed here, unlike in the sql command, which connects through
        // the Qt driver.
        auto owner = hostdb::Session::open(positional[0]);
        for (const QString &line : hostdb::generateDay(*owner, options))
            out(line + u'\n');
    } catch (const hostdb::DbError &e) {
        err(e.text() + u'\n');
        return kFailed;
    }
    return 0;
}

struct Bind {
    QString name;
    QVariant value;
};

// NAME=VALUE with an optional type prefix on VALUE. Problems name the bind,
// never its value.
std::optional<Bind> parseBind(const QString &arg, QString *problem)
{
    // Only the first equals sign separates, so VALUE may contain more of them. With none, left(-1)
    // returns the whole argument, and the check on eq below rejects it.
    const qsizetype eq = arg.indexOf(u'=');
    QString name = arg.left(eq).trimmed();
    // Both "ID=5" and ":ID=5" are accepted. The name is kept without its colon, the form
    // spellingsOf() compares with token texts.
    if (name.startsWith(u':'))
        name.remove(0, 1);
    if (eq < 0 || name.isEmpty()) {
        *problem = QStringLiteral("--bind wants NAME=VALUE");
        return std::nullopt;
    }
    // Without a colon, type stays empty and the value falls through to plain text. With one,
    // "int:5" splits into type "int" and rest "5".
    const QString value = arg.mid(eq + 1);
    const qsizetype colon = value.indexOf(u':');
    const QString type = colon < 0 ? QString() : value.left(colon);
    const QString rest = value.mid(colon + 1);
    // Sets the message and returns nullopt, so each type check below can fail in a single return
    // statement.
    const auto bad = [&](const char *expected) {
        *problem = QStringLiteral("bind %1: %2 expected").arg(name, QLatin1String(expected));
        return std::nullopt;
    };

    if (type == QLatin1String("int")) {
        bool ok = false;
        const qlonglong n = rest.trimmed().toLongLong(&ok);
        if (!ok)
            return bad("an integer");
        return Bind{name, QVariant(n)};
    }
    if (type == QLatin1String("num")) {
        bool ok = false;
        const double d = rest.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return bad("a number");
        return Bind{name, QVariant(d)};
    }
    if (type == QLatin1String("date")) {
        const QDate date = QDate::fromString(rest.trimmed(), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            return bad("a date YYYY-MM-DD");
        return Bind{name, QVariant(date)};
    }
    if (type == QLatin1String("datetime")) {
        const QDateTime dt = QDateTime::fromString(rest.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            return bad("a date-time YYYY-MM-DD HH:MM:SS");
        return Bind{name, QVariant(dt)};
    }
    // An invalid QVariant stands for NULL. Text after the colon is refused, so a value like
    // "null:abc" is not silently dropped.
    if (type == QLatin1String("null")) {
        if (!rest.isEmpty())
            return bad("nothing after null:");
        return Bind{name, QVariant()};
    }
    if (type == QLatin1String("text"))
        return Bind{name, QVariant(rest)};
    // An unrecognised prefix is part of the text: "12:30" is bound whole as "12:30", not as "30".
    // Prefixes match in lower case only, so "INT:5" is text as well.
    return Bind{name, QVariant(value)};
}

// Keeps one row on one line and one field between two tabs. Backslash itself is doubled so the
// result can be reversed: a real tab becomes \t, while a backslash followed by the letter t
// becomes \\t.
QString escapeText(const QString &text)
{
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\')
            s += QLatin1String("\\\\");
        else if (c == u'\t')
            s += QLatin1String("\\t");
        else if (c == u'\n')
            s += QLatin1String("\\n");
        else if (c == u'\r')
            s += QLatin1String("\\r");
        else
            s += c;
    }
    return s;
}

// Whole numbers without a decimal point; others with up to 15 significant
// digits, so binary noise (0.1 + 0.2) does not show.
QString formatNumber(double d)
{
    // Infinity and NaN leave here because the logarithm below cannot give a usable digit position
    // for them.
    if (!std::isfinite(d))
        return QString::number(d);
    // From 1e15 on, the integer part alone has at least 16 digits, so no decimals are printed.
    if (std::fabs(d) >= 1e15)
        return QString::number(d, 'f', 0);
    // The logarithm of zero is minus infinity, which must not be cast to int. Negative zero
    // compares equal to 0 and prints as "0" too.
    if (d == 0)
        return QStringLiteral("0");
    // Position of the leading digit: 3 for 1234.5, -1 for 0.3. Then 14 - magnitude decimals make
    // 15 significant digits: 0.1 + 0.2 gets 15 decimals, "0.300000000000000", and is trimmed to
    // "0.3".
    const int magnitude = int(std::floor(std::log10(std::fabs(d))));
    QString s = QString::number(d, 'f', std::max(0, 14 - magnitude));
    // Zeros are stripped only behind a decimal point; otherwise 100000000000000, printed with no
    // decimals, would shrink to "1".
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        // A whole number such as 5 is now "5.", so the point goes as well.
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

// Turns one column value into one output field. Only the default branch can hold arbitrary
// characters, so only it goes through escapeText().
QString render(const QVariant &v)
{
    // NULL and an empty string both print as an empty field.
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
        // Integers bypass formatNumber(), because a double cannot hold every 64-bit value:
        // 9007199254740993 would lose its last digit.
        return QString::number(v.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return QString::number(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return formatNumber(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        // A midnight time is appended so that a pure date has the same layout as a date-time.
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1String(" 00:00:00");
    case QMetaType::QByteArray:
        return QString::fromLatin1(v.toByteArray().toHex().toUpper());
    default:
        return escapeText(v.toString());
    }
}

// Secrets that could come back inside an error text: the connect password and
// any role password written in the statement. A syntax error may quote only a
// piece of a role password (the tokenizer splits "9abc" into 9 and ABC), so
// its longer word pieces count as secrets too.
QStringList secretsOf(const QString &password, const QString &statement)
{
    // An empty password must stay out of the list, since redact() would find an empty string at
    // every position of the text.
    QStringList secrets;
    if (!password.isEmpty())
        secrets.append(password);
    // BY and the opening quote are optional, and the capture ends at white space, a quote, a
    // semicolon or a closing parenthesis. "IDENTIFIED BY 9abc" captures "9abc", from which the
    // word pattern then takes "abc".
    static const QRegularExpression identifiedBy(
        QStringLiteral(R"(IDENTIFIED\s+(?:BY\s+)?"?([^\s'";)]+))"),
        QRegularExpression::CaseInsensitiveOption);
    // A piece needs at least three characters; shorter ones would blot out unrelated parts of a
    // message.
    static const QRegularExpression word(QStringLiteral(R"([A-Za-z][A-Za-z0-9_$#]{2,})"));
    auto it = identifiedBy.globalMatch(statement);
    while (it.hasNext()) {
        const QString secret = it.next().captured(1);
        secrets.append(secret);
        auto pieces = word.globalMatch(secret);
        while (pieces.hasNext())
            secrets.append(pieces.next().captured(0));
    }
    // Longest first, so a piece never leaves part of a longer secret behind.
    std::sort(secrets.begin(), secrets.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return secrets;
}

// Replaces in list order, so it relies on the longest-first sorting in secretsOf(). Letter case is
// ignored because an error may quote a name in upper case.
QString redact(QString text, const QStringList &secrets)
{
    for (const QString &secret : secrets)
        text.replace(secret, QLatin1String("********"), Qt::CaseInsensitive);
    return text;
}

// Takes the database's own message when there is one, else Qt's combined text. Every failure in
// runStatement() after the driver check goes through here, so its text is redacted before
// printing.
int failed(const QSqlError &error, const QStringList &secrets)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    err(redact(text.trimmed(), secrets) + u'\n');
    return kFailed;
}

// The spellings (":Name") of the placeholder name in a statement, any letter case.
QStringList spellingsOf(const QString &statement, const QString &name)
{
    // Stays empty if the statement has no such placeholder; the caller then binds nothing for that
    // name.
    QStringList spellings;
    std::vector<hostdb::Token> tokens;
    try {
        tokens = hostdb::tokenize(statement);
    } catch (const hostdb::DbError &) {
        return {u':' + name}; // running it reports the text's fault
    }
    for (const hostdb::Token &t : tokens) {
        if (t.kind != hostdb::Tok::Bind || t.text.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // Cut from the statement itself rather than taken from the token, so the letter case is
        // exactly as written. For ":id" and ":ID" the list holds both; a repeated ":id" is added
        // once.
        const QString spelling = statement.mid(t.pos, t.end - t.pos);
        if (!spellings.contains(spelling))
            spellings << spelling;
    }
    return spellings;
}

// Opens, prepares, binds, executes and prints, in that order. Binding has to follow prepare(),
// which starts a statement with no bound values.
int runStatement(const QString &file, const QString &user, const QString &password,
                 const QList<Bind> &binds, const QString &statement)
{
    // Collected before connecting, so that a failed login is already covered by redaction.
    const QStringList secrets = secretsOf(password, statement);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("HOSTDB"), QStringLiteral("hostdb-tool"));
    if (!db.isValid()) {
        err(QStringLiteral("hostdb: the HOSTDB Qt SQL driver was not found\n"));
        return kFailed;
    }
    db.setDatabaseName(file);
    if (!db.open(user, password))
        return failed(db.lastError(), secrets);

    QSqlQuery query(db);
    // Must be set before the statement runs. It lets the driver skip caching rows, and the loop
    // below only moves forward with next().
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        return failed(query.lastError(), secrets);
    // A name binds every spelling of it in the text: the driver, like Qt's
    // own, matches spellings exactly.
    for (const Bind &b : binds)
        for (const QString &spelling : spellingsOf(statement, b.name))
            query.bindValue(spelling, b.value);
    if (!query.exec())
        return failed(query.lastError(), secrets);
    // Statements without a result set finish silently with status 0.
    if (!query.isSelect())
        return 0;

    const QSqlRecord record = query.record();
    QStringList header;
    for (int i = 0; i < record.count(); ++i)
        header.append(escapeText(record.fieldName(i)));
    // Printed once every row is read: a failure on a later row prints nothing but the error.
    QString text = header.join(u'\t') + u'\n';
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < record.count(); ++i)
            fields.append(render(query.value(i)));
        text += fields.join(u'\t') + u'\n';
    }
    // next() returns false both at the end of the rows and on an error, so only lastError() tells
    // a complete result from a broken one.
    if (query.lastError().isValid())
        return failed(query.lastError(), secrets);
    out(text);
    return 0;
}

int runSql(const QStringList &args)
{
    QStringList positional;
    QString user;
    // Optional, so that an explicitly empty --password differs from none at all: only a missing
    // option falls back to the environment variable.
    std::optional<QString> password;
    QList<Bind> binds;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // After a bare "--" everything is positional, which is how a statement that begins with an
        // SQL "--" comment can be passed.
        if (optionsEnded || !arg.startsWith(QLatin1String("--"))) {
            positional.append(arg);
            continue;
        }
        const QString name = optionName(arg);
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (isHelp(arg)) {
            return showHelp();
        } else if (name == QLatin1String("--user") || name == QLatin1String("--password")
                   || name == QLatin1String("--bind")) {
            const auto value = optionValue(args, i);
            if (!value)
                return usageError(QStringLiteral("%1 needs a value").arg(name));
            if (name == QLatin1String("--user")) {
                user = *value;
            } else if (name == QLatin1String("--password")) {
                password = *value;
            } else {
                QString problem;
                const auto bind = parseBind(*value, &problem);
                if (!bind)
                    return usageError(problem);
                // Binds are kept in command-line order and applied only after the statement has
                // been prepared.
                binds.append(*bind);
            }
        } else {
            return usageError(QStringLiteral("unknown option %1").arg(name));
        }
    }
    if (positional.size() != 2)
        return usageError(QStringLiteral("sql takes FILE and one STATEMENT"));
    if (positional[1].trimmed().isEmpty())
        return usageError(QStringLiteral("empty STATEMENT"));
    if (!password)
        password = qEnvironmentVariable("HOSTDB_PASSWORD");

    // The connection and query objects live inside runStatement() and are gone when it returns.
    // removeDatabase() needs that, since Qt warns and breaks queries still using a connection that
    // is removed.
    const int status = runStatement(positional[0], user, *password, binds, positional[1]);
    QSqlDatabase::removeDatabase(QStringLiteral("hostdb-tool"));
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Needs the application object, which knows the executable's directory. It must also come
    // before runSql() asks for the HOSTDB driver, because Qt searches these paths when it loads
    // driver plugins.
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + QLatin1String("/../plugins"));

    // Drops the program name; each run function then gets only what follows its command word.
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usageError(QStringLiteral("no command"));
    const QString &command = args[0];
    if (isHelp(command) || command == QLatin1String("help"))
        return showHelp();
    if (command == QLatin1String("init"))
        return runInit(args.mid(1));
    if (command == QLatin1String("generate"))
        return runGenerate(args.mid(1));
    if (command == QLatin1String("sql"))
        return runSql(args.mid(1));
    return usageError(QStringLiteral("unknown command"));
}
