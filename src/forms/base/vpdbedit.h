#pragma once
// A data-aware edit box that can restrict typing to a decimal number and
// check a CPF or CNPJ number when the operator leaves it.
#include "data/dataset/datasource.h"

#include <QLineEdit>

class TField;

namespace vpdbedit {

enum class TTipo { Normal, Cpf, Cnpj };

// The edit's options.
class TBrivanto {
public:
    bool Number = false;
    TTipo Types = TTipo::Normal;
    bool Validate = false;
    // Accepted for the sake of existing settings; it changes nothing.
    bool Required() const { return false; }
    void SetRequired(bool) {}

    // Copies the kind of document and the number restriction only.
    void Assign(const TBrivanto &source);

    // Only the check digits are tested: blanks and the separators "-" and
    // "." (and "/" for a CNPJ) may stand between the digits, and an empty
    // number passes.
    static bool ValidaCPF(const QString &S);
    static bool ValidaCNPJ(const QString &S);
};

} // namespace vpdbedit

class TvpDBEdit : public QLineEdit, private TDataLink {
    Q_OBJECT

public:
    explicit TvpDBEdit(QWidget *parent = nullptr);
    ~TvpDBEdit() override;

    vpdbedit::TBrivanto &BrivantoOptions() { return brivanto_; }

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return source_; }
    void SetDataField(const QString &field);
    const QString &DataField() const { return field_; }
    // The bound field of an open data set; nullptr otherwise.
    TField *Field() const;

    // Writes the text typed into the field, as leaving the edit does.
    void UpdateRecord();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void ActiveChanged() override { refresh(); }
    void DataSetChanged() override { refresh(); }
    void DataSetScrolled() override { refresh(); }
    void RecordChanged(TField *field) override;
    void refresh();
    void edited();
    // The number restriction on one typed character; false drops it.
    bool filterKey(QChar &key) const;
    // The document check on leaving; false when the number was refused.
    bool checkDocument();

    vpdbedit::TBrivanto brivanto_;
    TDataSource *source_ = nullptr;
    QString field_;
    bool modified_ = false;
    bool writing_ = false;
};
