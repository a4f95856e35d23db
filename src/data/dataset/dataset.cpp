#include "data/dataset/dataset.h"

#include "data/dataset/datasource.h"
#include "data/errors.h"
#include "data/dataset/sql.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <atomic>

struct TDataSet::Record {
    QList<QVariant> values;
    QList<QVariant> original; // as fetched; empty for a row inserted here
    TUpdateStatus status = TUpdateStatus::usUnmodified;
    quint64 change = 0; // order of the change in the change log
    TBookmark bookmark = 0;
    int deletedAt = -1;
};

QString DataSetMessage(const TDataSet &dataSet, const QString &message)
{
    return dataSet.Name().isEmpty() ? message : dataSet.Name() + QStringLiteral(": ") + message;
}

TDataSet::TDataSet(const QString &name) : name_(name) { touch(); }

template <typename F> static void eachLink(const QList<TDataSource *> &sources, F f)
{
    const QList<TDataSource *> copy = sources;
    for (TDataSource *s : copy)
        for (TDataLink *link : QList<TDataLink *>(s->Links()))
            f(link);
}

void TDataSet::touch()
{
    // Unique across data sets, so that a cache never takes a new data set for an old one.
    static std::atomic<quint64> counter{0};
    stamp_ = ++counter;
}

TDataSet::~TDataSet()
{
    const QList<TDataSource *> sources = sources_;
    for (TDataSource *s : sources) {
        s->dataSet_ = nullptr;
        for (TDataLink *link : QList<TDataLink *>(s->Links()))
            link->ActiveChanged();
    }
}

TField *TDataSet::FindField(const QString &name) const
{
    // Views ask for fields by name for every cell they paint.
    return fieldsByName_.value(name.toCaseFolded(), nullptr);
}

TField &TDataSet::FieldByName(const QString &name) const
{
    if (TField *f = FindField(name))
        return *f;
    throw EModuleError(DataSetMessage(*this, QStringLiteral("Field '%1' not found").arg(name)));
}

QList<TField *> TDataSet::fieldList(const QString &names) const
{
    QList<TField *> list;
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        list.append(&FieldByName(n.trimmed()));
    return list;
}

QList<TField *> TDataSet::keyFields() const
{
    QList<TField *> list;
    for (const auto &f : fields_)
        if (f->ProviderFlags.testFlag(TProviderFlag::pfInKey))
            list.append(f.get());
    return list;
}

void TDataSet::checkActive() const
{
    if (!Active())
        throw EModuleError(DataSetMessage(*this, QStringLiteral("Cannot perform this operation on a closed dataset")));
}

void TDataSet::checkBrowseState(const char *operation) const
{
    checkActive();
    if (state_ != TDataSetState::dsBrowse)
        throw EModuleError(DataSetMessage(*this, QStringLiteral("%1 needs the dataset in browse mode")
                                                     .arg(QLatin1String(operation))));
}

TDataSet::Record *TDataSet::currentRecord() const
{
    if (current_ < 0 || current_ >= int(rows_.size()))
        return nullptr;
    return rows_[current_].get();
}

// ---------------------------------------------------------------- fetching

namespace {

// The rest of a query's result, read row by row as the data set needs it.
class QueryCursor : public TRowCursor {
public:
    QueryCursor(QSqlQuery query, std::vector<std::unique_ptr<TField>> coercers)
        : query_(std::move(query)), coercers_(std::move(coercers))
    {
    }

    bool next(QList<QVariant> &row) override
    {
        if (!nextRow(query_))
            return false;
        row.clear();
        row.reserve(int(coercers_.size()));
        for (size_t i = 0; i < coercers_.size(); ++i)
            row.append(coercers_[i]->Coerce(query_.value(int(i))));
        return true;
    }

private:
    QSqlQuery query_;
    std::vector<std::unique_ptr<TField>> coercers_;
};

} // namespace

TDataSet::TFetched TDataSet::readResult(QSqlQuery query, int firstRows)
{
    TFetched fetched;
    const QSqlRecord rec = query.record();
    std::vector<std::unique_ptr<TField>> coercers;
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        TFetched::Column c;
        c.name = f.name();
        c.type = MapFieldType(f);
        if (c.type == TFieldType::ftString)
            c.size = f.length();
        else {
            c.precision = f.length();
            c.scale = f.precision();
        }
        c.required = f.requiredStatus() == QSqlField::Required;
        c.origin = f.tableName();
        fetched.columns.append(c);
        coercers.push_back(std::make_unique<TField>(nullptr, c.name, c.type));
    }
    auto cursor = std::make_shared<QueryCursor>(std::move(query), std::move(coercers));
    QList<QVariant> row;
    while (firstRows < 0 || fetched.rows.size() < firstRows) {
        if (!cursor->next(row))
            return fetched;
        fetched.rows.append(row);
    }
    fetched.rest = std::move(cursor);
    return fetched;
}

TDataSet::TFetched TDataSet::copyOf(const TDataSet &source)
{
    const_cast<TDataSet &>(source).FetchAll();
    TFetched fetched;
    for (const auto &f : source.fields_) {
        TFetched::Column c;
        c.name = f->FieldName();
        c.type = f->DataType();
        c.size = f->Size;
        c.precision = f->Precision;
        c.scale = f->Scale;
        c.required = f->Required;
        c.origin = f->Origin;
        c.flags = f->ProviderFlags;
        fetched.columns.append(c);
    }
    for (const auto &r : source.rows_)
        fetched.rows.append(r->values);
    return fetched;
}

void TDataSet::bindFields(const TFetched &fetched)
{
    // Repeated column names are told apart as NAME, NAME_1, NAME_2, ...
    QStringList names;
    for (const auto &c : fetched.columns) {
        QString name = c.name;
        for (int n = 1; std::any_of(names.begin(), names.end(),
                                     [&](const QString &k) { return k.compare(name, Qt::CaseInsensitive) == 0; });
             ++n)
            name = c.name + QLatin1Char('_') + QString::number(n);
        names.append(name);
    }
    // The same columns keep their fields, with the flags and handlers code
    // gave them; other columns make new fields.
    bool same = int(fields_.size()) == names.size();
    for (int i = 0; same && i < names.size(); ++i)
        same = fields_[i]->FieldName().compare(names[i], Qt::CaseInsensitive) == 0;
    std::vector<std::unique_ptr<TField>> next;
    for (int i = 0; i < fetched.columns.size(); ++i) {
        const auto &c = fetched.columns[i];
        std::unique_ptr<TField> field;
        if (same) {
            field = std::move(fields_[i]);
            field->type_ = c.type;
        } else {
            field = std::make_unique<TField>(this, names[i], c.type);
            field->Required = c.required;
            field->ProviderFlags = c.flags;
            field->Size = c.size;
            field->Precision = c.precision;
            field->Scale = c.scale;
            field->Origin = c.origin;
        }
        field->index_ = i;
        next.push_back(std::move(field));
    }
    fields_ = std::move(next);
    fieldsByName_.clear();
    for (const auto &f : fields_)
        fieldsByName_.insert(f->FieldName().toCaseFolded(), f.get());
}

std::unique_ptr<TDataSet::Record> TDataSet::makeRecord(const QList<QVariant> &values)
{
    auto r = std::make_unique<Record>();
    r->values = values;
    r->original = values;
    r->bookmark = nextBookmark_++;
    byBookmark_[r->bookmark] = r.get();
    return r;
}

void TDataSet::dropRecord(const Record *record)
{
    byBookmark_.erase(record->bookmark);
}

void TDataSet::clearRows()
{
    rows_.clear();
    filteredOut_.clear();
    deleted_.clear();
    byBookmark_.clear();
    cursor_.reset();
}

void TDataSet::readMore(int count)
{
    const int from = int(rows_.size());
    QList<QVariant> row;
    for (int n = 0; n < count && cursor_; ++n) {
        if (!cursor_->next(row)) {
            cursor_.reset(); // every row read: the statement is released
            break;
        }
        rows_.push_back(makeRecord(row));
    }
    if (int(rows_.size()) > from)
        notifyFetched(from);
}

int TDataSet::FetchMore(int count)
{
    const int before = int(rows_.size());
    if (Active() && count > 0)
        readMore(count);
    return int(rows_.size()) - before;
}

void TDataSet::FetchAll()
{
    while (Active() && cursor_)
        readMore(kFetchBatch);
}

bool TDataSet::ensureRows(int count) const
{
    auto *self = const_cast<TDataSet *>(this);
    while (int(rows_.size()) < count && self->cursor_) {
        // Whole batches, as they come from the database.
        const int missing = count - int(rows_.size());
        const int batch = std::max(1, PacketRecords);
        self->readMore((missing + batch - 1) / batch * batch);
    }
    return int(rows_.size()) >= count;
}

void TDataSet::Open()
{
    if (Active())
        return;
    if (BeforeOpen)
        BeforeOpen(*this);
    TFetched fetched = fetchRows();
    bindFields(fetched);
    clearRows();
    rows_.reserve(fetched.rows.size());
    for (const auto &row : fetched.rows)
        rows_.push_back(makeRecord(row));
    cursor_ = std::move(fetched.rest);
    if ((filtered_ && filter_) || !indexFieldNames_.isEmpty()) {
        while (cursor_)
            readMore(kFetchBatch);
        arrangeRows();
    }
    state_ = TDataSetState::dsBrowse;
    modified_ = false;
    current_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    notifyActive();
    if (AfterOpen)
        AfterOpen(*this);
    if (Active() && !IsEmpty() && AfterScroll)
        AfterScroll(*this);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(*this);
    clearRows();
    editBackup_.clear();
    state_ = TDataSetState::dsInactive;
    modified_ = false;
    current_ = -1;
    bof_ = eof_ = true;
    notifyActive();
    if (AfterClose)
        AfterClose(*this);
}

void TDataSet::reload()
{
    // Where to come back to: the same key, else the same position.
    const QList<TField *> keys = keyFields();
    QVariantList keyValues;
    if (const Record *r = currentRecord())
        for (const TField *k : keys)
            keyValues.append(r->values[k->Index()]);
    const int position = current_;

    TFetched fetched = fetchRows();
    bindFields(fetched);
    clearRows();
    for (const auto &row : fetched.rows)
        rows_.push_back(makeRecord(row));
    cursor_ = std::move(fetched.rest);
    if ((filtered_ && filter_) || !indexFieldNames_.isEmpty()) {
        while (cursor_)
            readMore(kFetchBatch);
        arrangeRows();
    }
    int row = -1;
    if (!keys.isEmpty() && !keyValues.isEmpty())
        row = findRow(keys, keyValues, {});
    if (row < 0) {
        ensureRows(position + 1);
        row = std::min(position, int(rows_.size()) - 1);
    }
    if (row < 0 && !rows_.empty())
        row = 0;
    current_ = row;
    bof_ = current_ <= 0;
    eof_ = rows_.empty();
    notifyDataSetChanged();
}

// ---------------------------------------------------------------- filter and index

static QVariantList valueList(int count, const QVariant &values);

namespace {

// Null first, numbers as numbers, the rest by their natural order.
int compareForIndex(const TField &field, const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (IsNumericType(field.DataType())) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less)
        return -1;
    if (o == QPartialOrdering::Greater)
        return 1;
    return 0;
}

} // namespace

void TDataSet::arrangeRows()
{
    // Back in the order they came: bookmarks are handed out as rows are read.
    for (auto &r : filteredOut_)
        rows_.push_back(std::move(r));
    filteredOut_.clear();
    std::stable_sort(rows_.begin(), rows_.end(), [](const auto &a, const auto &b) { return a->bookmark < b->bookmark; });
    if (filtered_ && filter_) {
        std::vector<std::unique_ptr<Record>> kept;
        for (auto &r : rows_)
            (filter_(*this, r->values) ? kept : filteredOut_).push_back(std::move(r));
        rows_ = std::move(kept);
    }
    if (!indexFieldNames_.isEmpty()) {
        const QList<TField *> fields = fieldList(indexFieldNames_);
        std::stable_sort(rows_.begin(), rows_.end(), [&fields](const auto &a, const auto &b) {
            for (const TField *f : fields) {
                const int c = compareForIndex(*f, a->values[f->Index()], b->values[f->Index()]);
                if (c != 0)
                    return c < 0;
            }
            return false;
        });
    }
}

void TDataSet::rearrange()
{
    if (!Active())
        return;
    CheckBrowseMode();
    if (ChangeCount() > 0)
        throw EModuleError(DataSetMessage(*this, QStringLiteral("Filter or index needs the changes applied first")));
    while (cursor_)
        readMore(kFetchBatch);
    arrangeRows();
    current_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    notifyDataSetChanged();
    if (!rows_.empty() && AfterScroll)
        AfterScroll(*this);
}

void TDataSet::SetFilter(TFilterRecordEvent filter)
{
    filter_ = std::move(filter);
    if (filtered_)
        rearrange();
}

void TDataSet::SetFiltered(bool filtered)
{
    if (filtered == filtered_)
        return;
    filtered_ = filtered;
    rearrange();
}

void TDataSet::SetIndexFieldNames(const QString &fieldNames)
{
    if (Active() && !fieldNames.isEmpty())
        fieldList(fieldNames); // unknown names fail before anything changes
    indexFieldNames_ = fieldNames;
    rearrange();
}

void TDataSet::FindNearest(const QVariant &values)
{
    checkActive();
    if (indexFieldNames_.isEmpty())
        throw EModuleError(DataSetMessage(*this, QStringLiteral("FindNearest needs an index")));
    CheckBrowseMode();
    const QList<TField *> fields = fieldList(indexFieldNames_);
    const QVariantList wanted = valueList(int(fields.size()), values);
    int row = 0;
    for (; row < int(rows_.size()); ++row) {
        int c = 0;
        for (int i = 0; i < fields.size() && i < wanted.size() && c == 0; ++i)
            c = compareForIndex(*fields[i], rows_[row]->values[fields[i]->Index()], fields[i]->Coerce(wanted[i]));
        if (c >= 0)
            break;
    }
    if (rows_.empty())
        return;
    if (BeforeScroll)
        BeforeScroll(*this);
    current_ = std::min(row, int(rows_.size()) - 1);
    bof_ = current_ == 0;
    eof_ = false;
    notifyScrolled();
    if (AfterScroll)
        AfterScroll(*this);
}

// ---------------------------------------------------------------- values

QVariant TDataSet::fieldValue(const TField &field) const
{
    const Record *r = reconcile_ ? reconcileRecord() : currentRecord();
    if (!r || field.index_ < 0)
        return QVariant();
    return r->values[field.index_];
}

void TDataSet::setFieldValue(TField &field, const QVariant &value)
{
    if (reconcile_) {
        setFieldNewValue(field, value);
        return;
    }
    checkActive();
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        throw EModuleError(DataSetMessage(*this, QStringLiteral("Dataset not in edit or insert mode")));
    if (field.ReadOnly)
        throw EModuleError(QStringLiteral("Field '%1' cannot be modified").arg(field.DisplayLabel()));
    Record *r = currentRecord();
    const QVariant v = field.Coerce(value);
    const QVariant before = r->values[field.index_];
    r->values[field.index_] = v;
    if (field.OnValidate) {
        try {
            field.OnValidate(field);
        } catch (...) {
            if (currentRecord() == r)
                r->values[field.index_] = before;
            throw;
        }
    }
    modified_ = true;
    notifyRecordChanged(&field);
    if (field.OnChange)
        field.OnChange(field);
}

QVariant TDataSet::fieldOldValue(const TField &field) const
{
    const Record *r = reconcile_ ? reconcileRecord() : currentRecord();
    if (!r || field.index_ < 0 || r->original.isEmpty())
        return QVariant();
    return r->original[field.index_];
}

QVariant TDataSet::fieldNewValue(const TField &field) const
{
    if (reconcile_ && field.index_ >= 0 && field.index_ < reconcile_->newValues.size())
        return reconcile_->newValues[field.index_];
    return fieldValue(field);
}

void TDataSet::setFieldNewValue(TField &field, const QVariant &value)
{
    if (!reconcile_) {
        setFieldValue(field, value);
        return;
    }
    Record *r = reconcileRecord();
    if (!r)
        return; // the handler dropped the row: nothing left to correct
    const QVariant v = field.Coerce(value);
    reconcile_->newValues[field.index_] = v;
    r->values[field.index_] = v;
}

QVariant TDataSet::fieldCurValue(const TField &field) const
{
    if (reconcile_ && field.index_ >= 0 && field.index_ < reconcile_->curValues.size())
        return reconcile_->curValues[field.index_];
    return Unassigned();
}

QVariant TDataSet::RowValue(int row, int field) const
{
    return rows_[row]->values[field];
}

TBookmark TDataSet::RowBookmark(int row) const
{
    return rows_[row]->bookmark;
}

int TDataSet::RowOfBookmark(TBookmark bookmark) const
{
    for (int i = 0; i < int(rows_.size()); ++i)
        if (rows_[i]->bookmark == bookmark)
            return i;
    return -1;
}

// ---------------------------------------------------------------- navigation

int TDataSet::RecordCount() const
{
    const_cast<TDataSet *>(this)->FetchAll();
    return int(rows_.size()) - (state_ == TDataSetState::dsInsert ? 1 : 0);
}

bool TDataSet::IsEmpty() const
{
    // One row read is enough to know.
    return !ensureRows(state_ == TDataSetState::dsInsert ? 2 : 1);
}

int TDataSet::RecNo() const
{
    return current_ + 1;
}

void TDataSet::scrollTo(int row)
{
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(*this);
    // Posting may have reloaded the rows.
    if (!Active())
        return;
    ensureRows(row + 1);
    current_ = rows_.empty() ? -1 : std::clamp(row, 0, int(rows_.size()) - 1);
    bof_ = current_ <= 0;
    eof_ = rows_.empty();
    notifyScrolled();
    if (AfterScroll)
        AfterScroll(*this);
}

void TDataSet::First()
{
    scrollTo(0);
    bof_ = true;
}

void TDataSet::Last()
{
    checkActive();
    FetchAll();
    scrollTo(int(rows_.size()) - 1);
    eof_ = true;
    bof_ = false;
}

void TDataSet::Next()
{
    MoveBy(1);
}

void TDataSet::Prior()
{
    MoveBy(-1);
}

int TDataSet::MoveBy(int distance)
{
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(*this);
    if (distance == 0 || (distance > 0 && eof_) || (distance < 0 && bof_))
        return 0;
    if (distance > 0)
        ensureRows(current_ + distance + 1);
    const int last = int(rows_.size()) - 1;
    const int from = current_;
    const int target = current_ + distance;
    current_ = std::clamp(target, last < 0 ? -1 : 0, last);
    eof_ = rows_.empty() || target > last;
    bof_ = rows_.empty() || target < 0;
    if (current_ != from)
        notifyScrolled();
    if (AfterScroll)
        AfterScroll(*this);
    return current_ - from;
}

void TDataSet::SetRecNo(int recNo)
{
    scrollTo(recNo - 1);
}

void TDataSet::GotoRow(int row)
{
    if (row == current_ && state_ == TDataSetState::dsBrowse)
        return;
    if (row == current_ && (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert))
        return;
    scrollTo(row);
}

namespace {

// A searched value in the form the rows are compared with, made once per
// search rather than once per row.
struct Wanted {
    QVariant value;         // a text, or the value coerced to the field's type
    bool null = false;
    bool comparable = true; // false: the value cannot be the field's, nothing matches
    bool text = false;
    bool numeric = false;
};

Wanted wantedFor(const TField &field, const QVariant &wanted)
{
    Wanted w;
    w.null = wanted.isNull();
    if (w.null)
        return w;
    w.text = field.DataType() == TFieldType::ftString;
    if (w.text) {
        w.value = wanted.toString();
        return w;
    }
    try {
        w.value = field.Coerce(wanted);
    } catch (const EModuleError &) {
        w.comparable = false;
        return w;
    }
    w.numeric = IsNumericType(field.DataType());
    if (w.numeric)
        w.value = w.value.toDouble();
    return w;
}

bool sameValue(const QVariant &have, const Wanted &wanted, TLocateOptions options)
{
    if (wanted.null || have.isNull())
        return wanted.null && have.isNull();
    if (!wanted.comparable)
        return false;
    if (wanted.text) {
        const QString a = have.toString();
        const QString &b = *static_cast<const QString *>(wanted.value.constData());
        const Qt::CaseSensitivity cs =
            options.testFlag(TLocateOption::loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (options.testFlag(TLocateOption::loPartialKey))
            return a.startsWith(b, cs);
        return a.compare(b, cs) == 0;
    }
    if (wanted.numeric)
        return have.toDouble() == *static_cast<const double *>(wanted.value.constData());
    return have == wanted.value;
}

} // namespace

int TDataSet::findRow(const QList<TField *> &fields, const QVariantList &values, TLocateOptions options) const
{
    if (fields.size() != values.size())
        throw EModuleError(DataSetMessage(*this, QStringLiteral("Locate needs one value per field")));
    std::vector<Wanted> wanted;
    wanted.reserve(size_t(fields.size()));
    for (int i = 0; i < fields.size(); ++i)
        wanted.push_back(wantedFor(*fields[i], values[i]));
    // Rows not read yet are read as the search reaches them.
    for (int row = 0; ensureRows(row + 1); ++row) {
        bool all = true;
        for (int i = 0; i < fields.size() && all; ++i)
            all = sameValue(rows_[row]->values[fields[i]->Index()], wanted[size_t(i)], options);
        if (all)
            return row;
    }
    return -1;
}

static QVariantList valueList(int count, const QVariant &values)
{
    if (count != 1 && values.metaType().id() == QMetaType::QVariantList)
        return values.toList();
    if (count == 1 && values.metaType().id() == QMetaType::QVariantList && values.toList().size() == 1)
        return values.toList();
    return QVariantList{values};
}

bool TDataSet::Locate(const QString &keyFields, const QVariant &values, TLocateOptions options)
{
    checkActive();
    CheckBrowseMode();
    const QList<TField *> fields = fieldList(keyFields);
    const int row = findRow(fields, valueList(int(fields.size()), values), options);
    if (BeforeScroll)
        BeforeScroll(*this);
    if (row < 0)
        return false;
    current_ = row;
    bof_ = row == 0;
    eof_ = false;
    notifyScrolled();
    if (AfterScroll)
        AfterScroll(*this);
    return true;
}

QVariant TDataSet::Lookup(const QString &keyFields, const QVariant &values, const QString &resultFields) const
{
    checkActive();
    const QList<TField *> fields = fieldList(keyFields);
    const int row = findRow(fields, valueList(int(fields.size()), values), {});
    if (row < 0)
        return QVariant();
    const QList<TField *> result = fieldList(resultFields);
    if (result.size() == 1)
        return rows_[row]->values[result[0]->Index()];
    QVariantList list;
    for (const TField *f : result)
        list.append(rows_[row]->values[f->Index()]);
    return list;
}

TBookmark TDataSet::GetBookmark() const
{
    const Record *r = currentRecord();
    return r ? r->bookmark : 0;
}

bool TDataSet::BookmarkValid(TBookmark bookmark) const
{
    return bookmark != 0 && RowOfBookmark(bookmark) >= 0;
}

void TDataSet::GotoBookmark(TBookmark bookmark)
{
    const int row = RowOfBookmark(bookmark);
    if (row < 0)
        throw EModuleError(DataSetMessage(*this, QStringLiteral("Record not found")));
    scrollTo(row);
}

// ---------------------------------------------------------------- editing

void TDataSet::beginInsertAppend()
{
    checkActive();
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(*this);
    if (BeforeScroll)
        BeforeScroll(*this);
}

void TDataSet::endInsertAppend(int position)
{
    auto r = std::make_unique<Record>();
    for (int i = 0; i < FieldCount(); ++i)
        r->values.append(QVariant());
    r->status = TUpdateStatus::usInserted;
    r->bookmark = nextBookmark_++;
    byBookmark_[r->bookmark] = r.get();
    position = std::clamp(position, 0, int(rows_.size()));
    rows_.insert(rows_.begin() + position, std::move(r));
    current_ = position;
    bof_ = eof_ = false;
    state_ = TDataSetState::dsInsert;
    editBackup_.clear();
    notifyDataSetChanged();
    notifyState();
    if (OnNewRecord) {
        try {
            OnNewRecord(*this);
        } catch (...) {
            if (state_ == TDataSetState::dsInsert)
                Cancel();
            throw;
        }
    }
    modified_ = false;
    if (AfterInsert)
        AfterInsert(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

void TDataSet::Insert()
{
    beginInsertAppend();
    endInsertAppend(current_ < 0 ? 0 : current_);
}

void TDataSet::Append()
{
    checkActive();
    FetchAll(); // the new row goes after the last one
    beginInsertAppend();
    endInsertAppend(int(rows_.size()));
}

void TDataSet::Edit()
{
    checkActive();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        return;
    if (!ensureRows(1)) {
        Insert();
        return;
    }
    if (BeforeEdit)
        BeforeEdit(*this);
    Record *r = currentRecord();
    if (!r)
        return;
    editBackup_ = r->values;
    state_ = TDataSetState::dsEdit;
    modified_ = false;
    notifyState();
    if (AfterEdit)
        AfterEdit(*this);
}

void TDataSet::Post()
{
    checkActive();
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        return;
    // A control may post the record itself while writing into it (a column
    // that posts at once): that post runs without asking the links again.
    if (!updatingData_) {
        updatingData_ = true;
        try {
            eachLink(sources_, [](TDataLink *l) { l->UpdateData(); });
        } catch (...) {
            updatingData_ = false;
            throw;
        }
        updatingData_ = false;
        if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
            return;
    }
    if (BeforePost)
        BeforePost(*this);
    // A handler may have cancelled or closed without refusing the post.
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        return;
    Record *r = currentRecord();
    for (const auto &f : fields_) {
        if (f->Required && f->FieldKind() == TFieldKind::fkData && r->values[f->Index()].isNull())
            throw EModuleError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayLabel()));
        // Refused here, at the grid, rather than by the database at apply.
        if (f->FieldKind() == TFieldKind::fkData)
            f->CheckSize(r->values[f->Index()]);
    }
    if (state_ == TDataSetState::dsInsert) {
        if (r->change == 0)
            r->change = nextChange_++;
    } else if (r->status == TUpdateStatus::usUnmodified && r->values != r->original) {
        r->status = TUpdateStatus::usModified;
        r->change = nextChange_++;
    } else if (r->status == TUpdateStatus::usModified && r->values == r->original) {
        r->status = TUpdateStatus::usUnmodified;
        r->change = 0;
    }
    state_ = TDataSetState::dsBrowse;
    modified_ = false;
    editBackup_.clear();
    notifyState();
    notifyRecordChanged(nullptr);
    if (AfterPost)
        AfterPost(*this);
}

void TDataSet::Cancel()
{
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        return;
    if (BeforeCancel)
        BeforeCancel(*this);
    if (state_ == TDataSetState::dsInsert) {
        dropRecord(rows_[current_].get());
        rows_.erase(rows_.begin() + current_);
        ensureRows(current_ + 1);
        current_ = std::min(current_, int(rows_.size()) - 1);
    } else if (Record *r = currentRecord()) {
        r->values = editBackup_;
    }
    state_ = TDataSetState::dsBrowse;
    modified_ = false;
    editBackup_.clear();
    bof_ = current_ <= 0;
    eof_ = rows_.empty();
    notifyState();
    notifyDataSetChanged();
    if (AfterCancel)
        AfterCancel(*this);
}

void TDataSet::Delete()
{
    checkActive();
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        throw EModuleError(DataSetMessage(*this, QStringLiteral("Cannot perform this operation on an empty dataset")));
    if (BeforeDelete)
        BeforeDelete(*this);
    if (BeforeScroll)
        BeforeScroll(*this);
    if (!Active() || !currentRecord())
        return;
    const int row = current_;
    std::unique_ptr<Record> r = std::move(rows_[row]);
    rows_.erase(rows_.begin() + row);
    if (state_ == TDataSetState::dsEdit)
        r->values = editBackup_;
    state_ = TDataSetState::dsBrowse;
    modified_ = false;
    editBackup_.clear();
    if (r->status != TUpdateStatus::usInserted) {
        r->values = r->original; // what the database holds is what goes away
        r->status = TUpdateStatus::usDeleted;
        r->change = nextChange_++;
        r->deletedAt = row;
        deleted_.push_back(std::move(r));
    } else {
        dropRecord(r.get());
    }
    // The next row takes its place, read now when it had not come yet.
    ensureRows(row + 1);
    current_ = std::min(row, int(rows_.size()) - 1);
    bof_ = current_ <= 0;
    eof_ = rows_.empty();
    notifyState();
    notifyDataSetChanged();
    if (AfterDelete)
        AfterDelete(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

void TDataSet::CheckBrowseMode()
{
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        return;
    if (modified_)
        Post();
    else
        Cancel();
}

// ---------------------------------------------------------------- change log

int TDataSet::ChangeCount() const
{
    int n = int(deleted_.size());
    for (const auto &r : rows_)
        if (r->status != TUpdateStatus::usUnmodified && r->change != 0)
            ++n;
    return n;
}

TUpdateStatus TDataSet::UpdateStatus() const
{
    const Record *r = currentRecord();
    return r ? r->status : TUpdateStatus::usUnmodified;
}

QList<TDataSet::Record *> TDataSet::changeLog() const
{
    QList<Record *> log;
    for (const auto &r : rows_)
        if (r->status != TUpdateStatus::usUnmodified && r->change != 0)
            log.append(r.get());
    for (const auto &r : deleted_)
        log.append(r.get());
    std::sort(log.begin(), log.end(), [](const Record *a, const Record *b) { return a->change < b->change; });
    return log;
}

bool TDataSet::inLog(const Record *record) const
{
    if (record->status == TUpdateStatus::usDeleted)
        return true;
    return record->status != TUpdateStatus::usUnmodified && record->change != 0;
}

TBookmark TDataSet::bookmarkOf(const Record *record)
{
    return record->bookmark;
}

TDataSet::Record *TDataSet::recordOfBookmark(TBookmark bookmark) const
{
    const auto it = byBookmark_.find(bookmark);
    return it == byBookmark_.end() ? nullptr : it->second;
}

void TDataSet::setRowState(Record *record, const QList<QVariant> &original, const QList<QVariant> &values)
{
    record->original = original;
    record->values = values;
}

const QList<QVariant> &TDataSet::valuesOf(const Record *record)
{
    return record->values;
}

const QList<QVariant> &TDataSet::originalOf(const Record *record)
{
    return record->original;
}

TUpdateStatus TDataSet::statusOf(const Record *record)
{
    return record->status;
}

void TDataSet::acceptChange(Record *record)
{
    if (record->status == TUpdateStatus::usDeleted) {
        dropRecord(record);
        deleted_.erase(std::remove_if(deleted_.begin(), deleted_.end(),
                                      [&](const std::unique_ptr<Record> &r) { return r.get() == record; }),
                       deleted_.end());
        return;
    }
    record->original = record->values;
    record->status = TUpdateStatus::usUnmodified;
    record->change = 0;
}

void TDataSet::revertChange(Record *record)
{
    switch (record->status) {
    case TUpdateStatus::usUnmodified:
        return;
    case TUpdateStatus::usModified:
        record->values = record->original;
        break;
    case TUpdateStatus::usInserted: {
        const TBookmark current = GetBookmark();
        dropRecord(record);
        rows_.erase(std::remove_if(rows_.begin(), rows_.end(),
                                   [&](const std::unique_ptr<Record> &r) { return r.get() == record; }),
                    rows_.end());
        current_ = RowOfBookmark(current);
        if (current_ < 0)
            current_ = rows_.empty() ? -1 : 0;
        eof_ = rows_.empty();
        return;
    }
    case TUpdateStatus::usDeleted: {
        const TBookmark current = GetBookmark();
        auto it = std::find_if(deleted_.begin(), deleted_.end(),
                               [&](const std::unique_ptr<Record> &r) { return r.get() == record; });
        if (it == deleted_.end())
            return;
        std::unique_ptr<Record> r = std::move(*it);
        deleted_.erase(it);
        const int at = std::clamp(r->deletedAt, 0, int(rows_.size()));
        rows_.insert(rows_.begin() + at, std::move(r));
        current_ = RowOfBookmark(current);
        if (current_ < 0)
            current_ = 0;
        eof_ = false;
        break;
    }
    }
    record->status = TUpdateStatus::usUnmodified;
    record->change = 0;
    record->deletedAt = -1;
}

void TDataSet::replaceRow(Record *record, const QList<QVariant> &values)
{
    if (record->status == TUpdateStatus::usDeleted)
        revertChange(record);
    if (values.isEmpty()) {
        record->status = TUpdateStatus::usInserted; // removed like a row never written
        revertChange(record);
        return;
    }
    record->values = values;
    record->original = values;
    record->status = TUpdateStatus::usUnmodified;
    record->change = 0;
}

void TDataSet::CancelUpdates()
{
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        Cancel();
    const QList<Record *> log = changeLog();
    // Deleted rows go back where they were, the last deleted first.
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        revertChange(*it);
    bof_ = current_ <= 0;
    eof_ = rows_.empty();
    notifyDataSetChanged();
}

void TDataSet::MergeChangeLog()
{
    for (Record *r : changeLog())
        acceptChange(r);
}

// ---------------------------------------------------------------- controls

void TDataSet::DisableControls()
{
    ++disableCount_;
}

void TDataSet::EnableControls()
{
    if (disableCount_ == 0)
        return;
    if (--disableCount_ == 0 && changedWhileDisabled_) {
        changedWhileDisabled_ = false;
        notifyDataSetChanged();
    }
}

void TDataSet::addSource(TDataSource *source)
{
    if (!sources_.contains(source))
        sources_.append(source);
}

void TDataSet::removeSource(TDataSource *source)
{
    sources_.removeAll(source);
}


void TDataSet::notifyActive()
{
    touch();
    if (ControlsDisabled()) {
        changedWhileDisabled_ = true;
        return;
    }
    eachLink(sources_, [](TDataLink *l) { l->ActiveChanged(); });
}

void TDataSet::notifyDataSetChanged()
{
    touch();
    if (ControlsDisabled()) {
        changedWhileDisabled_ = true;
        return;
    }
    eachLink(sources_, [](TDataLink *l) { l->DataSetChanged(); });
}

void TDataSet::notifyScrolled()
{
    touch();
    if (ControlsDisabled()) {
        changedWhileDisabled_ = true;
        return;
    }
    eachLink(sources_, [](TDataLink *l) { l->DataSetScrolled(); });
}

void TDataSet::notifyRecordChanged(TField *field)
{
    touch();
    if (ControlsDisabled()) {
        changedWhileDisabled_ = true;
        return;
    }
    eachLink(sources_, [field](TDataLink *l) { l->RecordChanged(field); });
}

void TDataSet::notifyState()
{
    touch();
    if (ControlsDisabled()) {
        changedWhileDisabled_ = true;
        return;
    }
    eachLink(sources_, [](TDataLink *l) { l->StateChanged(); });
}

void TDataSet::notifyFetched(int from)
{
    touch();
    if (ControlsDisabled()) {
        changedWhileDisabled_ = true;
        return;
    }
    eachLink(sources_, [from](TDataLink *l) { l->RowsFetched(from); });
}
