/*
 * Runs SQL through Qt for the rest of the data layer and turns its failures into EDatabaseError.
 * runStatement checks the connection, lets bindStatement rewrite the placeholders, then prepares,
 * binds and executes, in that order. The rewriting finds placeholders as Qt does, so the names
 * bound match those Qt will look for. nextRow steps through the result with the same error
 * handling, and IsPlainIdentifier guards names that have to be written into statement text.
 */
#include "data/dataset/sql.h"

#include "data/errors.h"

#include <QDateTime>
#include <QSqlError>

QSqlDatabase namedConnection(const QString &name)
{
    // The false keeps Qt from opening the connection here; requireOpen reports a closed one when a
    // statement is run.
    return QSqlDatabase::database(name.isEmpty() ? QLatin1String(kDBXConnectionName) : name, false);
}

QString DatabaseErrorText(const QSqlError &e)
{
    // The server's own message comes first, then the driver's, then Qt's combined text; an error
    // with no text at all is reported as a missing connection.
    if (!e.databaseText().isEmpty())
        return e.databaseText();
    if (!e.driverText().isEmpty())
        return e.driverText();
    return e.text().isEmpty() ? noOpenConnectionText() : e.text();
}

QString noOpenConnectionText()
{
    return QStringLiteral("Não há conexão aberta com o banco de dados.");
}

const QSqlDatabase &requireOpen(const QSqlDatabase &db)
{
    // A closed or never made connection would fail with no text, or with the
    // driver layer's "Driver not loaded".
    if (!db.isOpen())
        throw EDatabaseError(noOpenConnectionText());
    return db;
}

namespace {

// A placeholder as Qt's own scanner finds it (QSqlResult's named binding): a
// colon not after another one, then letters, digits and '_' of ASCII; text
// in quotes is skipped, comments are not.
struct Placeholder {
    qsizetype pos; // of the colon
    qsizetype end;
    QString name; // without the colon, as written
};

bool isQtNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

QList<Placeholder> placeholdersOf(const QString &sql)
{
    QList<Placeholder> found;
    // Null while outside quotes, otherwise the character that ends the quoted part. A doubled
    // quote closes and reopens at once, so 'it''s' is skipped correctly without special handling.
    QChar closing;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (!closing.isNull()) {
            if (c == closing)
                closing = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            closing = c;
        } else if (c == u'[') {
            closing = u']';
        } else if (c == u':' && (i == 0 || sql[i - 1] != u':') && i + 1 < n && isQtNameChar(sql[i + 1])) {
            qsizetype j = i + 2;
            while (j < n && isQtNameChar(sql[j]))
                ++j;
            found.append({i, j, sql.mid(i + 1, j - i - 1)});
            i = j - 1;
        }
    }
    return found;
}

// A PL/SQL block starts with BEGIN or DECLARE, after blanks and comments.
bool isPlsqlBlock(const QString &sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    // Blanks and comments may alternate, so this repeats until neither is found. An unterminated
    // comment moves i to the end, where no word matches.
    for (;;) {
        while (i < n && sql[i].isSpace())
            ++i;
        if (sql.mid(i, 2) == QLatin1String("--")) {
            const qsizetype end = sql.indexOf(u'\n', i);
            i = end < 0 ? n : end + 1;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    const auto word = [&](QLatin1String w) {
        // The character after the word is checked too, so BEGINNING does not count as BEGIN.
        return sql.mid(i, w.size()).compare(w, Qt::CaseInsensitive) == 0
               && (i + w.size() >= n || !isQtNameChar(sql[i + w.size()]));
    };
    return word(QLatin1String("BEGIN")) || word(QLatin1String("DECLARE"));
}

QString bareName(const QString &name)
{
    return name.startsWith(u':') ? name.mid(1) : name;
}

bool isDateValue(const QVariant &v)
{
    // Tests the type, not the content, so a typed null date also takes the TO_DATE path.
    switch (v.metaType().id()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return true;
    default:
        return false;
    }
}

// A date as the text TO_DATE reads back; a time of day alone is on the
// day numbering starts from, as stored times are.
QVariant dateText(const QVariant &v)
{
    // TO_DATE of a null text is NULL, so a null date keeps its meaning inside the wrapper.
    if (v.isNull())
        return QVariant(QMetaType::fromType<QString>());
    QDateTime dt;
    switch (v.metaType().id()) {
    case QMetaType::QDate: dt = QDateTime(v.toDate(), QTime(0, 0)); break;
    // A time of 14:30 becomes 1899-12-30 14:30:00.
    case QMetaType::QTime: dt = QDateTime(QDate(1899, 12, 30), v.toTime()); break;
    default: dt = v.toDateTime(); break;
    }
    return QVariant(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

} // namespace

BoundStatement bindStatement(const QString &sql, const SqlBinds &binds)
{
    const QList<Placeholder> found = placeholdersOf(sql);
    const auto valueOf = [&](const QString &name) -> const QVariant * {
        // Callers may give names with or without the colon; the first match wins.
        for (const auto &[bound, value] : binds)
            if (bareName(bound).compare(name, Qt::CaseInsensitive) == 0)
                return &value;
        return nullptr;
    };

    // Oracle treats a name repeated in a PL/SQL block as one placeholder, while in plain SQL each
    // occurrence counts. Separate names make the occurrences distinct: BEGIN P(:X, :x); END;
    // becomes P(:B1, :B2), both carrying the value of X.
    bool renumber = false;
    if (isPlsqlBlock(sql)) {
        QStringList seen;
        for (const Placeholder &p : found) {
            const QString upper = p.name.toUpper();
            renumber = renumber || seen.contains(upper);
            seen << upper;
        }
    }
    // Names given to the occurrences of a renumbered block: B1, B2, ... clear
    // of every name the block already has.
    QString prefix = QStringLiteral("B");
    if (renumber) {
        const auto clashes = [&](const QString &candidate) {
            for (const Placeholder &p : found)
                if (p.name.startsWith(candidate, Qt::CaseInsensitive))
                    return true;
            return false;
        };
        // If the block already uses :B1 or :Beta the prefix grows to B_, giving :B_1, :B_2 and so
        // on.
        while (clashes(prefix))
            prefix += u'_';
    }

    BoundStatement out;
    QString &text = out.text;
    text.reserve(sql.size() + 32 * found.size());
    qsizetype copied = 0;
    int occurrence = 0;
    for (const Placeholder &p : found) {
        // Text between placeholders is copied as it stands; copied marks where the previous one
        // ended.
        text += QStringView(sql).mid(copied, p.pos - copied);
        copied = p.end;
        const QVariant *value = valueOf(p.name);
        QVariant bound = value ? *value : QVariant(QMetaType::fromType<QString>());
        const QString spelling = renumber ? u':' + prefix + QString::number(++occurrence) : u':' + p.name;
        // The explicit format makes the result independent of the session's date settings; the
        // value must then be bound as text in that same format.
        if (isDateValue(bound)) {
            text += QStringLiteral("TO_DATE(") + spelling + QStringLiteral(", 'YYYY-MM-DD HH24:MI:SS')");
            bound = dateText(bound);
        } else {
            text += spelling;
        }
        // A name repeated in plain SQL is bound once, as Qt applies a named value to its
        // occurrences.
        bool known = false;
        for (const auto &b : std::as_const(out.binds))
            known = known || b.first == spelling;
        if (!known)
            out.binds.append({spelling, bound});
    }
    text += QStringView(sql).mid(copied);
    return out;
}

QSqlQuery runStatement(const QSqlDatabase &db, const QString &sql, const SqlBinds &binds)
{
    QSqlQuery query(requireOpen(db));
    // Forward-only has to be set before the statement runs; it spares Qt from keeping rows already
    // passed, so results can be read just once, front to back. The precision policy asks for
    // numbers as double.
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    const BoundStatement statement = bindStatement(sql, binds);
    if (!query.prepare(statement.text))
        throw EDatabaseError(DatabaseErrorText(query.lastError()));
    for (const auto &[name, value] : statement.binds)
        query.bindValue(name, value);
    if (!query.exec())
        throw EDatabaseError(DatabaseErrorText(query.lastError()));
    return query;
}

bool nextRow(QSqlQuery &query)
{
    if (query.next())
        return true;
    // next() returns false both at the end and on a failed fetch; without this check a broken read
    // would look like a shorter result.
    if (query.lastError().isValid())
        throw EDatabaseError(DatabaseErrorText(query.lastError()));
    return false;
}

bool IsPlainIdentifier(const QString &name, bool allowSchema)
{
    const auto part = [](QStringView p) {
        if (p.isEmpty())
            return false;
        for (const QChar c : p) {
            const char16_t u = c.unicode();
            if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_'
                  || u == u'$' || u == u'#'))
                return false;
        }
        return true;
    };
    // Splits at the first dot only, so A.B passes with allowSchema, whereas A.B.C fails because
    // the second part still contains a dot. An empty part, as in "A.", fails as well.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return part(name);
    return allowSchema && part(QStringView(name).left(dot)) && part(QStringView(name).mid(dot + 1));
}
