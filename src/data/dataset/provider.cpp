/*
 * Turns one change log row into an INSERT, UPDATE or DELETE with bound values, runs it, and can
 * read the row's present state back. StatementFor only builds text and values; ApplyRow passes
 * them to runStatement and reports failures as EUpdateError. CurrentRow uses the same WHERE
 * builder to look the row up again. Table and column names are checked as plain identifiers before
 * entering the text, while values travel as binds. A row's Fields, OldValues and NewValues must be
 * equally long, since one index serves all three.
 */
#include "data/dataset/provider.h"

#include "data/dataset/field.h"
#include "data/dataset/sql.h"

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// Collects bound values while a statement's text is put together. A name comes from the count
// after appending, so the first value is :P1, and bindsOf later derives the same names from the
// positions.
struct Builder {
    QStringList parts;
    QList<QVariant> values;
    QString bind(const QVariant &v)
    {
        values.append(v);
        return QStringLiteral(":P%1").arg(values.size());
    }
};

// The values under the names bind gave them.
SqlBinds bindsOf(const QList<QVariant> &values)
{
    SqlBinds binds;
    for (int i = 0; i < values.size(); ++i)
        binds.append({QStringLiteral(":P%1").arg(i + 1), values[i]});
    return binds;
}

QString columnOf(const TField *f)
{
    // Column names go into the statement text, so only plain names pass.
    if (!IsPlainIdentifier(f->FieldName(), false))
        throw EUpdateError(QStringLiteral("Field '%1' cannot be written to a table").arg(f->FieldName()));
    return f->FieldName();
}

bool changed(const TDeltaRow &row, int i)
{
    // Decides both which columns an UPDATE sets and which ones upWhereChanged compares.
    return row.NewValues[i] != row.OldValues[i];
}

// WHERE of update and delete statements, and of the row read back on a conflict.
QString whereClause(const TDeltaRow &row, TUpdateMode mode, const QList<QVariant> &values, Builder &b)
{
    QStringList terms;
    for (int i = 0; i < row.Fields.size(); ++i) {
        const TField *f = row.Fields[i];
        // Oracle compares no LOB in a WHERE clause.
        if (f->FieldKind() != TFieldKind::fkData || f->DataType() == TFieldType::ftBlob
            || f->DataType() == TFieldType::ftMemo)
            continue;
        const TProviderFlags flags = f->ProviderFlags;
        bool use = false;
        switch (mode) {
        case TUpdateMode::upWhereKeyOnly: use = flags.testFlag(TProviderFlag::pfInKey); break;
        case TUpdateMode::upWhereAll: use = flags.testFlag(TProviderFlag::pfInWhere); break;
        // The key finds the row, and the old values of the edited fields detect that somebody else
        // changed them meanwhile. Edits by others to fields this row leaves alone go unnoticed in
        // this mode.
        case TUpdateMode::upWhereChanged:
            use = flags.testFlag(TProviderFlag::pfInKey) ||
                  (flags.testFlag(TProviderFlag::pfInWhere) && changed(row, i));
            break;
        }
        if (!use)
            continue;
        // In SQL a comparison with NULL is never true, so a Null value needs IS NULL and takes no
        // bind. With ID 7 and NAME Null the terms become ID = :P1 AND NAME IS NULL.
        const QVariant &v = values[i];
        terms.append(v.isNull() ? columnOf(f) + QStringLiteral(" IS NULL") : columnOf(f) + QStringLiteral(" = ") + b.bind(v));
    }
    // Without a condition the statement would touch every row of the table.
    if (terms.isEmpty())
        throw EUpdateError(QStringLiteral("Unable to find record. No key specified."));
    return terms.join(QStringLiteral(" AND "));
}

} // namespace

QString FirstTableOf(const QString &sql)
{
    const int n = int(sql.size());
    // Parenthesis depth hides the FROM of subqueries and of calls such as EXTRACT(YEAR FROM D);
    // only one at depth 0 counts. The word checks on both sides keep VALID_FROM and FROM_DAY from
    // matching.
    int depth = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (const int end = EndOfQuotedOrComment(sql, i); end >= 0) {
            i = end;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && (i == 0 || !isWordChar(sql[i - 1])) &&
                   sql.mid(i, 4).compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0 &&
                   (i + 4 >= n || !isWordChar(sql[i + 4]))) {
            int j = i + 4;
            while (j < n && sql[j].isSpace())
                ++j;
            // The name ends at the first character that cannot belong to it, such as a blank or
            // comma. After FROM "S"."T" X the result is S.T; when a parenthesis follows FROM it is
            // empty, which StatementFor refuses.
            int k = j;
            while (k < n && (isWordChar(sql[k]) || sql[k] == QLatin1Char('.') || sql[k] == QLatin1Char('"')))
                ++k;
            return sql.mid(j, k - j).remove(QLatin1Char('"'));
        }
    }
    return QString();
}

QString TDataSetProvider::TableName() const
{
    if (!UpdateTableName.isEmpty())
        return UpdateTableName;
    return query_ ? FirstTableOf(query_->SQL()) : QString();
}

TResolverStatement TDataSetProvider::StatementFor(const TDeltaRow &row, TUpdateMode mode) const
{
    const QString table = TableName();
    if (!IsPlainIdentifier(table, true))
        throw EUpdateError(QStringLiteral("Unable to resolve the table to update ('%1')").arg(table));
    // One builder serves the whole statement, so numbering runs on from the SET list into the
    // WHERE clause.
    Builder b;
    TResolverStatement s;
    switch (row.Kind) {
    case TUpdateKind::ukInsert: {
        QStringList cols, binds;
        for (int i = 0; i < row.Fields.size(); ++i) {
            const TField *f = row.Fields[i];
            // Null fields are left out, so the table's column defaults can apply. Values 1, Null
            // and 'A' give two columns, bound as :P1 and :P2.
            if (f->FieldKind() != TFieldKind::fkData || !f->ProviderFlags.testFlag(TProviderFlag::pfInUpdate) ||
                row.NewValues[i].isNull())
                continue;
            cols.append(columnOf(f));
            binds.append(b.bind(row.NewValues[i]));
        }
        if (cols.isEmpty())
            throw EUpdateError(QStringLiteral("No field to insert into %1").arg(table));
        s.SQL = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(QStringLiteral(", ")),
                                                                   binds.join(QStringLiteral(", ")));
        break;
    }
    case TUpdateKind::ukModify: {
        QStringList sets;
        for (int i = 0; i < row.Fields.size(); ++i) {
            const TField *f = row.Fields[i];
            if (f->FieldKind() != TFieldKind::fkData || !f->ProviderFlags.testFlag(TProviderFlag::pfInUpdate) ||
                !changed(row, i))
                continue;
            sets.append(columnOf(f) + QStringLiteral(" = ") + b.bind(row.NewValues[i]));
        }
        if (sets.isEmpty())
            return s; // nothing the table keeps has changed
        // The WHERE compares old values, since the table still holds those. Changing NAME from A
        // to B under key ID 7 with upWhereChanged gives SET NAME = :P1 WHERE ID = :P2 AND NAME =
        // :P3, with values B, 7, A.
        const QString where = whereClause(row, mode, row.OldValues, b);
        s.SQL = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), where);
        break;
    }
    case TUpdateKind::ukDelete: {
        const QString where = whereClause(row, mode, row.OldValues, b);
        s.SQL = QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where);
        break;
    }
    }
    s.Values = b.values;
    return s;
}

void TDataSetProvider::ApplyRow(const TDeltaRow &row, TUpdateMode mode) const
{
    const TResolverStatement s = StatementFor(row, mode);
    // A modified row with no writable change counts as applied without reaching the database.
    if (s.Empty())
        return;
    int affected = 0;
    try {
        affected = runStatement(query_->Connection(), s.SQL, bindsOf(s.Values)).numRowsAffected();
    } catch (const EDatabaseError &e) {
        throw EUpdateError(e.Message());
    }
    // Qt reports -1 when a driver cannot tell the count; that passes, and just a definite zero is
    // taken as a row that is missing or no longer matches.
    if (affected == 0)
        throw EUpdateError(QStringLiteral("Record not found or changed by another user"));
}

QList<QVariant> TDataSetProvider::CurrentRow(const TDeltaRow &row) const
{
    try {
        const QString table = TableName();
        if (!IsPlainIdentifier(table, true))
            return {};
        QStringList cols;
        // Maps each selected column back to its field index. If the first of three fields has no
        // flags, the columns are the second and third and indexes holds 1, 2.
        QList<int> indexes;
        for (int i = 0; i < row.Fields.size(); ++i) {
            const TField *f = row.Fields[i];
            if (f->FieldKind() != TFieldKind::fkData || !(f->ProviderFlags & (TProviderFlags(TProviderFlag::pfInUpdate) |
                                                                              TProviderFlag::pfInWhere |
                                                                              TProviderFlag::pfInKey)))
                continue;
            cols.append(columnOf(f));
            indexes.append(i);
        }
        if (cols.isEmpty())
            return {};
        // Key-only mode without any key field would produce no terms and make whereClause throw,
        // hence the choice of mode below.
        bool hasKey = false;
        for (const TField *f : row.Fields)
            hasKey = hasKey || f->ProviderFlags.testFlag(TProviderFlag::pfInKey);
        Builder b;
        // An inserted row has no earlier values, so its new ones are used; they find the existing
        // row that a refused insert collided with.
        const QList<QVariant> &keyValues = row.Kind == TUpdateKind::ukInsert ? row.NewValues : row.OldValues;
        const QString where =
            whereClause(row, hasKey ? TUpdateMode::upWhereKeyOnly : TUpdateMode::upWhereAll, keyValues, b);
        QSqlQuery q = runStatement(query_->Connection(),
                                   QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(cols.join(QStringLiteral(", ")), table, where),
                                   bindsOf(b.values));
        if (!nextRow(q))
            return {};
        // Starting with a full list of Unassigned keeps positions aligned with row.Fields for
        // columns that were not selected.
        QList<QVariant> values;
        for (int i = 0; i < row.Fields.size(); ++i)
            values.append(Unassigned());
        // Coerce brings driver values into the representation the field keeps, so they can be
        // compared with the row's own values.
        for (int c = 0; c < indexes.size(); ++c)
            values[indexes[c]] = row.Fields[indexes[c]]->Coerce(q.value(c));
        return values;
    } catch (const EModuleError &) {
        // The caller gets the same empty list for a failed lookup as for a vanished row.
        return {};
    }
}
