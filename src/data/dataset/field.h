#pragma once
// A column of a client data set: its type after the connection's mapping
// rules, its provider flags and its values (now, before the edit, and while a
// rejected row is reconciled, the value being written and the one in the
// database).
#include "data/fieldtypes.h"

#include <QDateTime>
#include <QFlags>
#include <QString>
#include <QVariant>
#include <functional>

class TDataSet;

// How the provider may use a field in the statements it writes.
enum class TProviderFlag {
    pfInUpdate = 0x1, // written by insert and update statements
    pfInWhere = 0x2,  // compared in the WHERE of update and delete statements
    pfInKey = 0x4,    // part of the key
    pfHidden = 0x8,
};
Q_DECLARE_FLAGS(TProviderFlags, TProviderFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TProviderFlags)

// Only data fields exist so far; the others are named so that code walking
// fields can leave them out.
enum class TFieldKind { fkData, fkCalculated, fkLookup };

// "No value given" as opposed to Null: the value being written of a field the
// row does not change, the database value of a field nobody else changed.
// It is a variant of a type Qt knows built in: a type of the module's own
// would stay in Qt's process-wide type registry after the library unloads.
QVariant Unassigned();
bool VarIsUnassigned(const QVariant &value);

class TField {
public:
    TField(TDataSet *dataSet, const QString &name, TFieldType type, TFieldKind kind = TFieldKind::fkData);

    TDataSet *DataSet() const { return dataSet_; }
    const QString &FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    TFieldKind FieldKind() const { return kind_; }
    // Position in the data set's field list.
    int Index() const { return index_; }

    // Size of a text column; precision and scale of a number (-1 unknown).
    int Size = -1;
    int Precision = -1;
    int Scale = -1;
    // Table the column comes from, when the driver knows it.
    QString Origin;

    bool Required = false;
    bool ReadOnly = false;
    bool Visible = true;
    int DisplayWidth = 0;
    TProviderFlags ProviderFlags = TProviderFlags(TProviderFlag::pfInUpdate) | TProviderFlag::pfInWhere;
    QString DisplayLabel() const { return displayLabel_.isEmpty() ? name_ : displayLabel_; }
    void SetDisplayLabel(const QString &label) { displayLabel_ = label; }

    // The value now (Null is an invalid QVariant). Setting it needs the data
    // set in edit or insert state, runs OnValidate (which may refuse by
    // throwing) and then OnChange.
    QVariant Value() const;
    void SetValue(const QVariant &value);
    void Clear() { SetValue(QVariant()); }
    bool IsNull() const;

    // The value as fetched, before any change in the change log: Null for a
    // row inserted here.
    QVariant OldValue() const;
    // While a rejected row is reconciled: the value being written, Unassigned
    // when the row does not change it. Otherwise the value now.
    QVariant NewValue() const;
    // While reconciling, the operator's correction becomes the value written.
    void SetNewValue(const QVariant &value);
    // While reconciling: the database's value when it differs from the
    // original one, else Unassigned. Unassigned outside reconciling.
    QVariant CurValue() const;

    QString AsString() const;
    void SetAsString(const QString &text);
    qint64 AsInteger() const;
    void SetAsInteger(qint64 value) { SetValue(value); }
    double AsFloat() const;
    void SetAsFloat(double value) { SetValue(value); }
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &value) { SetValue(value); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value) { SetValue(value); }

    // The text a control shows: OnGetText when assigned, else AsString.
    QString DisplayText() const { return DisplayTextOf(Value()); }
    // The same for a value of this field in another row.
    QString DisplayTextOf(const QVariant &value) const;

    std::function<void(TField &)> OnValidate;
    std::function<void(TField &)> OnChange;
    std::function<QString(const TField &, const QVariant &)> OnGetText;

    // The representation a value of this field is kept in (QString, int,
    // qint64, double, bool, QDate, QTime, QDateTime, QByteArray; Null is an
    // invalid QVariant). Throws EModuleError when the value does not convert
    // or lies outside what the field holds (its type's range, its precision).
    QVariant Coerce(const QVariant &value) const;
    // Throws EModuleError when a text value is longer than Size.
    void CheckSize(const QVariant &value) const;
    // A value as text, the way AsString writes it.
    QString TextOf(const QVariant &value) const;

private:
    friend class TDataSet;
    static double numberOf(const QVariant &value, const char *kind);
    qint64 wholeNumberOf(const QVariant &value) const;
    void checkPrecision(double value, const QVariant &given) const;
    TDataSet *dataSet_;
    QString name_;
    TFieldType type_;
    TFieldKind kind_;
    int index_ = -1;
    QString displayLabel_;
};
