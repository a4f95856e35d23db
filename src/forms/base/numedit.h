#pragma once
// Single-line edit for numbers with a fixed count of decimals: filters the
// keys typed, shows the value formatted while the focus is elsewhere and
// refuses to let the focus go with a value outside its range.
#include <QLineEdit>
#include <cstdint>
#include <functional>

class QContextMenuEvent;
class QFocusEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

enum class TNumAlignment { Left, Right, Center };

class TNumEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TNumEdit(QWidget *parent = nullptr);

    TNumAlignment Alignment() const { return alignment_; }
    void SetAlignment(TNumAlignment alignment);

    uint8_t Decimals() const { return decimals_; }
    // Rewrites the text with the new count of decimals.
    void SetDecimals(uint8_t decimals);

    bool ShowSeparator() const { return showSeparator_; }
    void SetShowSeparator(bool show);

    // Both 0: no range check.
    double MinValue() const { return minValue_; }
    void SetMinValue(double value) { minValue_ = value; }
    double MaxValue() const { return maxValue_; }
    void SetMaxValue(double value) { maxValue_ = value; }

    // The number in the text; see the .cpp for how the text is read.
    double Value() const;
    // The text becomes the value in fixed-point form, no thousands separators.
    void SetValue(double value);

    // Called with this control when the focus leaves with a value out of
    // range; without a handler the control beeps.
    std::function<void(QObject *)> OnOutOfRange;

    // What the control paints while it does not have the focus.
    QString DisplayText() const;

    // The locale's separators the text is read and shown with.
    static QChar DecimalSeparator();
    static QChar ThousandSeparator();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Runs the filter on one typed character; false drops it.
    bool filterKey(QChar &key, bool backspace);
    // Several characters, each through the filter as a typed key.
    void typeText(const QString &text);
    // The clipboard's text, through the filter.
    void pasteFiltered();
    void beep();
    bool ValidaIntervalo() const;
    QString fixedText(double value, bool separators) const;
    bool allSelected() const;
    void writeText(double value);

    TNumAlignment alignment_ = TNumAlignment::Right;
    uint8_t decimals_ = 2;
    bool showSeparator_ = true;
    double minValue_ = 0;
    double maxValue_ = 0;
    // Set between a focus gained by a click and that click's press.
    bool selectOnClick_ = false;
    // While typing several characters: beeps counted instead of sounded (-1: sound them).
    int heldBeeps_ = -1;
};

// Keeps the focus in a control that refuses to let it go, from inside the
// control's focus-out handling, without the next control being entered.
void TakeFocusBack(QWidget *control);
