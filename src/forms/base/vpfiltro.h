#pragma once
// The filter strip at the top of a list screen: the screen's filter inputs
// plus a search and a clear button. Searching reopens the screen's main data
// set; clearing closes it and empties the inputs.
#include "data/dataset/clientdataset.h"

#include <QDate>
#include <QFrame>
#include <QLineEdit>
#include <QString>
#include <functional>
#include <memory>

class QCalendarWidget;
class QToolButton;
class TvpFiltro;

// What the panel does with its main data set.
class FilterTable {
public:
    virtual ~FilterTable() = default;
    virtual void Close() = 0;
    virtual void Open() = 0;
    virtual bool IsEmpty() = 0;
};

// A client data set as the panel's main data set.
class TClientDataSetTable final : public FilterTable {
public:
    explicit TClientDataSetTable(ClientDataSet &dataSet) : dataSet_(dataSet) {}
    void Close() override { dataSet_.Close(); }
    void Open() override { dataSet_.Open(); }
    bool IsEmpty() override { return dataSet_.IsEmpty(); }
    ClientDataSet &DataSet() const { return dataSet_; }

private:
    ClientDataSet &dataSet_;
};

// The options of a filter panel; owned by it.
class TBrivanto {
public:
    const QString &HintButton() const { return hintButton_; }
    // Also the hint of the search button; the clear button gets its own.
    void SetHintButton(const QString &hint);

    // The data set the panel reloads and closes; not owned.
    FilterTable *MainTable() const { return mainTable_; }
    void SetMainTable(FilterTable *table);
    void SetMainTable(ClientDataSet *dataSet)
    {
        adapter_ = dataSet ? std::make_unique<TClientDataSetTable>(*dataSet) : nullptr;
        mainTable_ = adapter_.get();
    }

    // The error raised when a search finds nothing and ShowMessage is set.
    const QString &MsgNotFound() const { return msgNotFound_; }
    void SetMsgNotFound(const QString &text) { msgNotFound_ = text; }
    bool ShowMessage() const { return showMessage_; }
    void SetShowMessage(bool show) { showMessage_ = show; }

private:
    friend class TvpFiltro;
    explicit TBrivanto(TvpFiltro &owner) : owner_(owner) {}

    TvpFiltro &owner_;
    QString hintButton_;
    FilterTable *mainTable_ = nullptr;
    std::unique_ptr<FilterTable> adapter_;
    QString msgNotFound_ = QStringLiteral("<...>");
    bool showMessage_ = false;
};

// A date edit that can be empty, as a filter input must be. Day, month and
// year are typed straight through over a mask that supplies the separators
// (the workstation's); an impossible date is refused as it is typed, and the
// focus does not leave a date typed only in part. Up and Down step the part
// under the caret (an empty edit starts from today); Alt+Down or F4 open the
// calendar, on the date shown or on today.
class TDateEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TDateEdit(QWidget *parent = nullptr);
    ~TDateEdit() override;
    // Null when empty or typed only in part.
    QDate Date() const;
    void SetDate(const QDate &date);
    void ClearDate() { SetDate(QDate()); }
    // No digit typed.
    bool IsEmpty() const;
    // Empty, or a whole date: what the edit may be left with.
    bool Acceptable() const;

    void ShowCalendar();
    // The calendar of the drop-down (made on first use), and whether it is open.
    QCalendarWidget *Calendar();
    bool CalendarOpen() const;

signals:
    // The focus left the edit and the edit let it go (its exit event).
    void exited();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void setMasked(bool masked);
    void stepAtCaret(int delta);
    void calendarPicked(const QDate &date);

    QString mask_;
    QFrame *popup_ = nullptr;
    QCalendarWidget *calendar_ = nullptr;
    bool selectOnClick_ = false;
};

class TvpFiltro : public QFrame {
    Q_OBJECT

public:
    // Placed at the top of parent, 50 pixels high.
    explicit TvpFiltro(QWidget *parent = nullptr);
    ~TvpFiltro() override;

    TBrivanto &BrivantoOptions() { return *brivanto_; }

    // Lets the screen bind its query parameters before a search; gets the panel.
    std::function<void(QObject *)> OnParam;

    // The search: throws EModuleError without a main table, or with the
    // not-found text when the result is empty and ShowMessage is set.
    void Param();
    // Closes the main table and empties this panel's own inputs.
    void Clear();

    QFrame *Panel() const { return panel_; }
    QToolButton *Button() const { return button_; }
    QToolButton *BtnClear() const { return btnClear_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class TBrivanto;

    std::unique_ptr<TBrivanto> brivanto_;
    QFrame *panel_ = nullptr;
    QToolButton *button_ = nullptr;
    QToolButton *btnClear_ = nullptr;
};
