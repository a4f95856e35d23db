#include "data/dataset/clientdataset.h"

#include "data/errors.h"
#include "data/dataset/sql.h"

TParam &ClientDataSet::ParamByName(const QString &name)
{
    if (TParam *p = params_.FindParam(name))
        return *p;
    // A name of the query becomes a parameter of this data set when asked for.
    if (provider_ && provider_->DataSet())
        if (const TParam *q = provider_->DataSet()->Params().FindParam(name)) {
            TParam &p = params_.Add(q->Name());
            p.DataType = q->DataType;
            p.SetValue(q->Value());
            return p;
        }
    throw EModuleError(DataSetMessage(*this, QStringLiteral("Parameter '%1' not found").arg(name)));
}

TQuery &ClientDataSet::providerQuery()
{
    if (!provider_ || !provider_->DataSet())
        throw EModuleError(DataSetMessage(*this, QStringLiteral("Missing data provider or data packet")));
    TQuery &query = *provider_->DataSet();
    for (int i = 0; i < params_.Count(); ++i) {
        if (TParam *q = query.Params().FindParam(params_[i].Name())) {
            q->SetValue(params_[i].Value());
            if (params_[i].DataType != TFieldType::ftUnknown)
                q->DataType = params_[i].DataType;
        }
    }
    return query;
}

TDataSet::TFetched ClientDataSet::fetchRows()
{
    TQuery &query = providerQuery();
    // The query always runs again, so the rows follow the parameters now given.
    query.Close();
    query.Open();
    TFetched fetched = copyOf(query); // every row of it
    query.Close();
    return fetched;
}

void ClientDataSet::Refresh()
{
    checkActive();
    CheckBrowseMode();
    if (ChangeCount() > 0)
        throw EModuleError(DataSetMessage(*this, QStringLiteral("Must apply updates before refreshing data")));
    if (BeforeRefresh)
        BeforeRefresh(*this);
    reload();
    if (AfterRefresh)
        AfterRefresh(*this);
}

void ClientDataSet::RefreshRecord()
{
    checkActive();
    if (State() != TDataSetState::dsBrowse)
        Cancel();
    if (Record *r = currentRecord()) {
        readAgain(r);
        notifyDataSetChanged();
    }
}

void ClientDataSet::readAgain(Record *record)
{
    // The row is found again by its key (its located fields when there is
    // no key) among the query's rows as they are now.
    QList<TField *> keys = keyFields();
    if (keys.isEmpty())
        for (int i = 0; i < FieldCount(); ++i)
            if (Fields(i)->ProviderFlags.testFlag(TProviderFlag::pfInWhere))
                keys.append(Fields(i));
    if (keys.isEmpty())
        throw EModuleError(DataSetMessage(*this, QStringLiteral("Unable to find record. No key specified.")));
    const QList<QVariant> &source = originalOf(record).isEmpty() ? valuesOf(record) : originalOf(record);
    if (readByKey(record, keys, source))
        return;
    const TFetched fetched = fetchRows();
    QList<int> columnOfField;
    for (int i = 0; i < FieldCount(); ++i) {
        int c = -1;
        for (int j = 0; j < fetched.columns.size() && c < 0; ++j)
            if (fetched.columns[j].name.compare(Fields(i)->FieldName(), Qt::CaseInsensitive) == 0)
                c = j;
        columnOfField.append(c);
    }
    for (const auto &row : fetched.rows) {
        bool match = true;
        for (const TField *k : keys) {
            const int c = columnOfField[k->Index()];
            match = match && c >= 0 && row[c] == source[k->Index()];
        }
        if (!match)
            continue;
        QList<QVariant> values;
        for (int i = 0; i < FieldCount(); ++i)
            values.append(columnOfField[i] >= 0 ? row[columnOfField[i]] : valuesOf(record)[i]);
        replaceRow(record, values);
        return;
    }
    replaceRow(record, {}); // gone from the database
}

bool ClientDataSet::readByKey(Record *record, const QList<TField *> &keys, const QList<QVariant> &source)
{
    // The provider's query narrowed to the row's key: one row travels, not
    // the whole result. Names that cannot go into the text take the long way.
    TQuery &query = providerQuery();
    for (const TField *k : keys)
        if (!IsPlainIdentifier(k->FieldName(), false))
            return false;
    QStringList terms;
    QList<QPair<QString, const TField *>> binds;
    for (const TField *k : keys) {
        const QVariant &v = source[k->Index()];
        if (v.isNull()) {
            terms << k->FieldName() + QStringLiteral(" IS NULL");
            continue;
        }
        QString name = QStringLiteral("KEY_%1").arg(binds.size() + 1);
        while (query.FindParam(name))
            name += QLatin1Char('_');
        terms << k->FieldName() + QStringLiteral(" = :") + name;
        binds.append({name, k});
    }
    TQuery one(query.Name());
    one.ConnectionName = query.ConnectionName;
    one.SetSQL(QStringLiteral("SELECT * FROM (\n%1\n) WHERE %2").arg(query.SQL(), terms.join(QStringLiteral(" AND "))));
    for (int i = 0; i < query.Params().Count(); ++i)
        if (TParam *p = one.FindParam(query.Params()[i].Name())) {
            p->SetValue(query.Params()[i].Value());
            p->DataType = query.Params()[i].DataType;
        }
    for (const auto &[name, k] : binds) {
        TParam &p = one.ParamByName(name);
        p.SetValue(source[k->Index()]);
        p.DataType = k->DataType();
    }
    try {
        one.Open();
    } catch (const EDatabaseError &) {
        return false; // a statement the database cannot take as a subquery
    }
    if (one.IsEmpty()) {
        replaceRow(record, {}); // gone from the database
        return true;
    }
    QList<QVariant> values;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField *f = one.FindField(Fields(i)->FieldName());
        values.append(f ? one.RowValue(0, f->Index()) : valuesOf(record)[i]);
    }
    replaceRow(record, values);
    return true;
}

TDeltaRow ClientDataSet::deltaOf(const Record *record) const
{
    TDeltaRow d;
    switch (statusOf(record)) {
    case TUpdateStatus::usInserted: d.Kind = TUpdateKind::ukInsert; break;
    case TUpdateStatus::usDeleted: d.Kind = TUpdateKind::ukDelete; break;
    default: d.Kind = TUpdateKind::ukModify; break;
    }
    for (int i = 0; i < FieldCount(); ++i) {
        d.Fields.append(Fields(i));
        d.NewValues.append(valuesOf(record)[i]);
        d.OldValues.append(originalOf(record).isEmpty() ? QVariant() : originalOf(record)[i]);
    }
    return d;
}

bool ClientDataSet::applyRow(Record *record, int &errors)
{
    const TBookmark bookmark = bookmarkOf(record);
    // A correction or a merge is tried again; a handler that changes nothing
    // must not keep the loop going.
    for (int attempt = 0;; ++attempt) {
        const TDeltaRow delta = deltaOf(record);
        try {
            provider_->ApplyRow(delta, provider_->UpdateMode);
            acceptChange(record);
            return true;
        } catch (const EUpdateError &e) {
            ++errors;
            if (!OnReconcileError)
                throw;
            const QList<QVariant> current = provider_->CurrentRow(delta);
            TReconcileView view;
            view.record = bookmark;
            for (int i = 0; i < FieldCount(); ++i) {
                switch (delta.Kind) {
                case TUpdateKind::ukModify:
                    view.newValues.append(delta.NewValues[i] != delta.OldValues[i] ? delta.NewValues[i] : Unassigned());
                    break;
                case TUpdateKind::ukInsert: view.newValues.append(delta.NewValues[i]); break;
                case TUpdateKind::ukDelete: view.newValues.append(Unassigned()); break;
                }
                const bool known = !current.isEmpty() && !VarIsUnassigned(current[i]);
                view.curValues.append(known && current[i] != delta.OldValues[i] ? current[i] : Unassigned());
            }
            TReconcileAction action = TReconcileAction::raSkip;
            {
                // The fields show the refused row until the handler leaves, however it leaves.
                reconcile_ = &view;
                struct Reset {
                    TReconcileView *&slot;
                    ~Reset() { slot = nullptr; }
                } reset{reconcile_};
                OnReconcileError(*this, e, delta.Kind, action);
            }
            // The handler may have dropped the change or the row itself.
            record = recordOfBookmark(bookmark);
            if (!record || !inLog(record))
                return action != TReconcileAction::raAbort;
            switch (action) {
            case TReconcileAction::raSkip: break;
            case TReconcileAction::raAbort: return false;
            case TReconcileAction::raCancel: revertChange(record); break;
            case TReconcileAction::raRefresh: readAgain(record); break;
            case TReconcileAction::raCorrect:
                if (attempt < 3 && valuesOf(record) != delta.NewValues) {
                    --errors;
                    continue;
                }
                break;
            case TReconcileAction::raMerge:
                if (attempt < 3 && delta.Kind != TUpdateKind::ukInsert && !current.isEmpty()) {
                    // Take the table's row as the original; fields this row does
                    // not change take the table's values too.
                    QList<QVariant> original = originalOf(record);
                    QList<QVariant> values = valuesOf(record);
                    for (int i = 0; i < FieldCount(); ++i) {
                        if (VarIsUnassigned(current[i]))
                            continue;
                        if (delta.Kind == TUpdateKind::ukDelete || values[i] == original[i])
                            values[i] = current[i];
                        original[i] = current[i];
                    }
                    setRowState(record, original, values);
                    --errors;
                    continue;
                }
                break;
            }
            return true;
        }
    }
}

int ClientDataSet::ApplyUpdates(int maxErrors)
{
    checkActive();
    CheckBrowseMode();
    if (!provider_)
        throw EModuleError(DataSetMessage(*this, QStringLiteral("Missing data provider or data packet")));
    // Bookmarks, not pointers: a reconcile handler may drop rows meanwhile.
    QList<TBookmark> pending;
    for (const Record *r : changeLog())
        pending.append(bookmarkOf(r));
    int errors = 0;
    for (TBookmark b : pending) {
        Record *r = recordOfBookmark(b);
        if (!r || !inLog(r))
            continue;
        if (!applyRow(r, errors))
            break;
        if (maxErrors >= 0 && errors > maxErrors)
            break;
    }
    notifyDataSetChanged();
    return errors;
}
