#include "forms/base/vpfiltro.h"

#include "data/errors.h"
#include "forms/base/frmvpreq.h"
#include "forms/base/guard.h"
#include "forms/base/numedit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QLineEdit>
#include <QResizeEvent>
#include <QToolButton>
#include <typeinfo>

namespace {

constexpr int kPanelHeight = 50;
constexpr int kButtonsWidth = 29;

QToolButton *flatButton(QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setFixedSize(23, 22);
    b->setIconSize(QSize(16, 16));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

void TBrivanto::SetHintButton(const QString &hint)
{
    hintButton_ = hint;
    owner_.button_->setToolTip(hint);
    owner_.btnClear_->setToolTip(QStringLiteral("Limpar Filtro"));
}

void TBrivanto::SetMainTable(FilterTable *table)
{
    adapter_.reset();
    mainTable_ = table;
}

TDateEdit::TDateEdit(QWidget *parent) : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(true);
    // The minimum date stands for "no date" and shows blank.
    setSpecialValueText(QStringLiteral(" "));
    setDate(minimumDate());
}

QDate TDateEdit::Date() const
{
    return date() == minimumDate() ? QDate() : date();
}

void TDateEdit::SetDate(const QDate &date)
{
    setDate(date.isValid() ? date : minimumDate());
}

TvpFiltro::TvpFiltro(QWidget *parent) : QFrame(parent), brivanto_(new TBrivanto(*this))
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setFixedHeight(kPanelHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (parent) {
        if (auto *box = qobject_cast<QBoxLayout *>(parent->layout())) {
            box->insertWidget(0, this);
        } else {
            // No layout to do it: keep to the top edge at the parent's width.
            setGeometry(0, 0, parent->width(), kPanelHeight);
            parent->installEventFilter(this);
        }
    }

    panel_ = new QFrame(this);
    panel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel_->setLineWidth(2);
    auto *column = new QVBoxLayout(panel_);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);
    column->addStretch();
    button_ = flatButton(panel_);
    btnClear_ = flatButton(panel_);
    column->addWidget(btnClear_, 0, Qt::AlignHCenter);
    column->addWidget(button_, 0, Qt::AlignHCenter);

    {
        const TFrmVpImagem images; // only for the glyphs
        button_->setIcon(QIcon(images.spdImagem()));
        btnClear_->setIcon(QIcon(images.spdClear()));
    }

    connectGuarded(button_, &QToolButton::clicked, this, &TvpFiltro::Param);
    connectGuarded(btnClear_, &QToolButton::clicked, this, &TvpFiltro::Clear);
    panel_->setGeometry(width() - kButtonsWidth, 0, kButtonsWidth, height());
}

TvpFiltro::~TvpFiltro() = default;

bool TvpFiltro::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize && !parentWidget()->layout())
        setGeometry(0, 0, parentWidget()->width(), height());
    return QFrame::eventFilter(watched, event);
}

void TvpFiltro::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    panel_->setGeometry(width() - kButtonsWidth, 0, kButtonsWidth, height());
}

void TvpFiltro::Param()
{
    FilterTable *table = brivanto_->MainTable();
    if (!table)
        throw EModuleError(QStringLiteral("Propriedade MainTable não Informada"));
    if (OnParam)
        OnParam(this);
    table->Close();
    table->Open();
    if (table->IsEmpty() && brivanto_->ShowMessage())
        throw EModuleError(brivanto_->MsgNotFound());
}

void TvpFiltro::Clear()
{
    if (FilterTable *table = brivanto_->MainTable())
        table->Close();

    // Only the inputs of the form in front are cleared: a panel on a form
    // behind a dialog keeps its values.
    QWidget *form = QApplication::activeWindow();
    if (form && form != window())
        return;
    for (QObject *child : children()) {
        // Exact classes: specialised edits and bound lists keep their values.
        const std::type_info &type = typeid(*child);
        if (type == typeid(QLineEdit) || type == typeid(TNumEdit))
            static_cast<QLineEdit *>(child)->clear();
        else if (type == typeid(TDateEdit))
            static_cast<TDateEdit *>(child)->ClearDate();
        else if (type == typeid(QComboBox))
            static_cast<QComboBox *>(child)->setCurrentIndex(0);
    }
}
