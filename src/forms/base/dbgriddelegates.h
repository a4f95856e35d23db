#pragma once
// Cell editors of the data grids, one delegate per column kind. Each holds its
// column; the grid makes them again when the columns change.
#include "forms/base/dbgridmodel.h"

#include <QComboBox>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;
class QWheelEvent;

class TDBGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TDBGridDelegate(TDBGridModel *model, TDBGridColumn *column, QObject *parent = nullptr)
        : QStyledItemDelegate(parent), model_(model), column_(column)
    {
    }
    TDBGridColumn &Column() const { return *column_; }
    // The current cell carries a frame, so the operator sees where typing goes.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    static void paintCurrentCellFrame(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);

    TDBGridModel *model_;
    TDBGridColumn *column_;
};

// Plain text (also the default for columns without a kind of their own).
class TDBGridTextDelegate : public TDBGridDelegate {
    Q_OBJECT
public:
    using TDBGridDelegate::TDBGridDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

// A centred check box; a click or the space bar toggles it at once.
class TDBGridCheckBoxDelegate : public TDBGridDelegate {
    Q_OBJECT
public:
    using TDBGridDelegate::TDBGridDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return nullptr;
    }
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

// A drop-down whose list runs a hook right before it opens. The text takes
// typing, never completed to an entry; while the list is closed the moving
// keys and the wheel belong to the grid, so a value is changed only by typing
// or by picking from the open list.
class TDBGridComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBGridComboBox(QWidget *parent = nullptr);
    std::function<void(TDBGridComboBox &)> OnBeforePopup;
    void showPopup() override;
    // Fills the list, keeping the selection on the entry with the same value.
    void SetItems(const QList<TDBGridComboItem> &items, const QVariant &current);
    // The index of the entry with this value, -1 when none.
    int IndexOfValue(const QVariant &value) const;
    // The entry whose text is this text (letter case aside), -1 when none;
    // the current entry first when several share the text.
    int IndexOfText(const QString &text) const;
    // A caption line over the entries of the open list; empty: none.
    void SetListCaption(const QString &caption);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};

// Fixed items: shows their texts, stores their values.
class TDBGridComboDelegate : public TDBGridDelegate {
    Q_OBJECT
public:
    using TDBGridDelegate::TDBGridDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    // A choice is committed as soon as it is made.
    void commitOnChoice(TDBGridComboBox *box) const;
    // A typed text that names no entry: the cell keeps its value and the
    // operator is told.
    void refuseTyped(TDBGridComboBox *box, const QString &typed, const QString &shown) const;
};

// The rows of another data set: shows the list field, stores the key.
class TDBGridLookupDelegate : public TDBGridComboDelegate {
    Q_OBJECT
public:
    using TDBGridComboDelegate::TDBGridComboDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
};

// A line edit with buttons; F3 presses the first one.
class TDBGridButtonEdit : public QWidget {
    Q_OBJECT
public:
    TDBGridButtonEdit(int buttonCount, bool upperCase, QWidget *parent = nullptr);
    QLineEdit *Edit() const { return edit_; }
    QToolButton *Button(int index) const { return buttons_.value(index); }
    int ButtonCount() const { return int(buttons_.size()); }

signals:
    void buttonClicked(int index);
    // Enter in the text: the cell is done.
    void editingDone();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *edit_;
    QList<QToolButton *> buttons_;
};

class TDBGridButtonEditDelegate : public TDBGridDelegate {
    Q_OBJECT
public:
    using TDBGridDelegate::TDBGridDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // What a button press does: the row current and in edit, then the
    // column's handler; the editor then shows the field's value.
    void ButtonClicked(TDBGridButtonEdit *editor, const QPersistentModelIndex &index, int button) const;
};

// The message of a typed list value that names no entry.
QString TypedValueNotListed(const QString &typed);

// The delegate for a column's kind.
TDBGridDelegate *CreateDBGridDelegate(TDBGridModel *model, TDBGridColumn *column, QObject *parent);
