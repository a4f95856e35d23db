#pragma once
// Named parameters of a query: a colon followed by the name in the SQL text.
#include "data/fieldtypes.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TParam {
public:
    explicit TParam(const QString &name) : name_(name) {}
    const QString &Name() const { return name_; }
    // The type the value is bound as when it is Null.
    TFieldType DataType = TFieldType::ftUnknown;
    const QVariant &Value() const { return value_; }
    void SetValue(const QVariant &value) { value_ = value; }
    void Clear() { value_ = QVariant(); }
    bool IsNull() const { return value_.isNull(); }
    void SetAsString(const QString &v) { SetValue(v); }
    void SetAsInteger(qint64 v) { SetValue(v); }
    void SetAsFloat(double v) { SetValue(v); }
    void SetAsDate(const QDate &v) { SetValue(v); }
    void SetAsDateTime(const QDateTime &v) { SetValue(v); }
    // A cleared date edit gives an invalid date: it binds as Null.
    void SetAsDateOrNull(const QDate &v) { SetValue(v.isValid() ? QVariant(v) : QVariant()); }

private:
    QString name_;
    QVariant value_;
};

class TParams {
public:
    // Parameter names are compared without regard to case, as the database does.
    TParam *FindParam(const QString &name);
    const TParam *FindParam(const QString &name) const;
    // Throws EModuleError "Parameter '<name>' not found" for an unknown name.
    TParam &ParamByName(const QString &name);
    TParam &Add(const QString &name);
    int Count() const { return int(params_.size()); }
    TParam &operator[](int i) { return params_[i]; }
    const TParam &operator[](int i) const { return params_[i]; }
    void Clear() { params_.clear(); }
    // Makes the list hold the parameters of sql, in order of first use,
    // keeping the values of names already present.
    void ParseSQL(const QString &sql);

private:
    QList<TParam> params_;
};

// When sql[i] opens a quoted text or name or a comment, the index of its
// last character (a doubled quote stays inside); otherwise -1.
int EndOfQuotedOrComment(const QString &sql, int i);

// The distinct parameter names of a statement, in order of first use; text
// inside quotes and comments, and PL/SQL's ":=", are not parameters.
QStringList ParamNamesOf(const QString &sql);

// A value ready to bind: Null goes as a typed null of the parameter's type.
QVariant BindValue(const TParam &param);
