#include "forms/base/baseforms.h"

#include "data/dataset/flags.h"
#include "data/globallibrary.h"
#include "forms/base/dbgrid.h"
#include "forms/base/guard.h"
#include "forms/base/icons.h"
#include "forms/base/modal.h"
#include "forms/base/reconcileerror.h"
#include "forms/base/vpfiltro.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QSqlQuery>
#include <QStyle>
#include <QVBoxLayout>
#include <utility>

namespace {

// The strip's look: white, flat buttons with bold navy captions under their glyphs.
const char *kStripStyle =
    "QFrame#Panel_ToolBar, QFrame#Panel_TopToolBar, QWidget#ToolBar1 { background: white; }"
    "QToolButton { color: #000080; font-weight: bold; border: 1px solid transparent; background: white; }"
    "QToolButton:hover { border: 1px solid #9db3d6; background: #eef3fb; }"
    "QToolButton:pressed { background: #dde6f5; }"
    "QToolButton:disabled { color: #a0a0a0; }";

constexpr int kButtonWidth = 65;
// Tall enough for a 16-pixel glyph above a one-line caption.
constexpr int kButtonHeight = 42;

QAction *menuItem(QWidget *form, QMenu *menu, const QString &name, const QString &caption, const QKeySequence &key)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        form->addAction(a); // the shortcut works without the menu open
    }
    return a;
}

// A popup item that clicks a tool-strip button: the button's handler runs
// whether or not the button is visible, as long as the item is enabled.
void clicks(QAction *item, QToolButton *button)
{
    QObject::connect(item, &QAction::triggered, button, [button] {
        if (button->isEnabled())
            button->click();
    });
}

void wirePopup(QWidget *form, QMenu *menu)
{
    form->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(form, &QWidget::customContextMenuRequested, menu,
                     [form, menu](const QPoint &pos) { menu->popup(form->mapToGlobal(pos)); });
}

} // namespace

// ------------------------------------------------------------ TCF_Global_Form7

TCF_Global_Form7::TCF_Global_Form7(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFont f(QStringLiteral("MS Sans Serif"), 8);
    f.setStyleHint(QFont::SansSerif);
    setFont(f);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel_ToolBar = new QFrame(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setStyleSheet(QLatin1String(kStripStyle));
    auto *strip = new QVBoxLayout(Panel_ToolBar);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    Panel_TopToolBar = new QFrame(Panel_ToolBar);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setFixedHeight(5);
    ToolBar1 = new QWidget(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setAttribute(Qt::WA_StyledBackground);
    ToolBar1->setFixedHeight(kButtonHeight + 4);
    toolLayout_ = new QHBoxLayout(ToolBar1);
    toolLayout_->setContentsMargins(0, 0, 0, 0);
    toolLayout_->setSpacing(0);
    toolLayout_->addStretch(1);
    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    strip->addWidget(Panel_TopToolBar);
    strip->addWidget(ToolBar1);
    strip->addWidget(Bevel_Panel);
    outer->addWidget(Panel_ToolBar);

    Template_Separator1 = AddToolSeparator(QStringLiteral("Template_Separator1"));
    Template_Separator1->setFixedWidth(4);
    Panel_Separator_1 = new QFrame(ToolBar1);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedWidth(1);
    toolLayout_->insertWidget(toolLayout_->count() - 1, Panel_Separator_1);

    clientArea_ = new QWidget(this);
    clientArea_->setObjectName(QStringLiteral("ClientArea"));
    outer->addWidget(clientArea_, 1);

    // The form sees keys before its controls do.
    qApp->installEventFilter(this);
}

TCF_Global_Form7::~TCF_Global_Form7()
{
    qApp->removeEventFilter(this);
}

QToolButton *TCF_Global_Form7::AddToolButton(const QString &name, const QString &caption, const QString &hint,
                                             const QIcon &glyph)
{
    auto *b = new QToolButton(ToolBar1);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(glyph);
    b->setIconSize(QSize(16, 16));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus); // speed buttons never take the focus
    // At least the strip's button width, wider when the caption needs it:
    // a clipped caption is worse than a wider button.
    b->setMinimumWidth(kButtonWidth);
    b->setFixedHeight(kButtonHeight);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    toolLayout_->insertWidget(toolLayout_->count() - 1, b);
    return b;
}

QWidget *TCF_Global_Form7::AddToolSeparator(const QString &name)
{
    auto *s = new QFrame(ToolBar1);
    s->setObjectName(name);
    s->setFrameShape(QFrame::VLine);
    s->setFrameShadow(QFrame::Sunken);
    s->setFixedWidth(8);
    toolLayout_->insertWidget(toolLayout_->count() - 1, s);
    return s;
}

void TCF_Global_Form7::SetFlagField(TDataSet &DataSet, const QStringList &Field, TProviderFlags Flags)
{
    ::SetFlagField(DataSet, Field, Flags);
}

void TCF_Global_Form7::SetFlagKey(TDataSet &DataSet, const QStringList &Keys)
{
    ::SetFlagKey(DataSet, Keys);
}

bool TCF_Global_Form7::FormKeyPress(QObject *Sender, int Key)
{
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter)
        return false;
    auto *view = qobject_cast<QAbstractItemView *>(Sender);
    if (view && view->property(kClassicDataGridProperty).toBool() && view->model()) {
        // A classic grid moves to the next column, wrapping; the grid gets the key too.
        const QModelIndex current = view->currentIndex();
        const int columns = view->model()->columnCount();
        if (columns > 0) {
            const int next = current.isValid() ? (current.column() + 1) % columns : 0;
            view->setCurrentIndex(view->model()->index(current.isValid() ? current.row() : 0, next));
        }
        return false;
    }
    focusNextChild();
    return true;
}

void TCF_Global_Form7::keyPressEvent(QKeyEvent *event)
{
    // Esc means nothing on these screens. Left to the dialog it would hide
    // the screen without its close event, past whatever the screen asks
    // before it closes.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TCF_Global_Form7::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && w->window() == this && w == QApplication::focusWidget()) {
            bool consumed = false;
            guarded([&] { consumed = FormKeyPress(w, key->key()); });
            if (consumed)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCF_Global_Form7::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!centred_) {
        centred_ = true;
        // Not resizable, centred on the screen.
        setFixedSize(size());
        if (QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
}

void TCF_Global_Form7::closeEvent(QCloseEvent *event)
{
    TCloseAction action = TCloseAction::caHide;
    if (OnClose) {
        // A failing handler (a silent abort too) keeps the form open.
        bool failed = false;
        guarded([&] {
            try {
                OnClose(this, action);
            } catch (...) {
                failed = true;
                throw;
            }
        });
        if (failed)
            action = TCloseAction::caNone;
    }
    if (action == TCloseAction::caNone)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

int TCF_Global_Form7::ShowModal()
{
    setWindowModality(Qt::ApplicationModal);
    RunShow();
    return showModal(this);
}

void TCF_Global_Form7::Show()
{
    RunShow();
}

void TCF_Global_Form7::RunShow()
{
    show();
    try {
        if (!created_) {
            created_ = true;
            FormCreate();
        }
        FormShow();
    } catch (...) {
        hide();
        throw;
    }
}

// ------------------------------------------------------------ filter binding

bool BindFilterPanel(QWidget *form, QAction *Localizar, QAction *LimparFiltro)
{
    // The first panel in creation order, at any depth.
    TvpFiltro *panel = nullptr;
    std::function<void(QObject *)> walk = [&](QObject *o) {
        for (QObject *c : o->children()) {
            if (panel)
                return;
            if (auto *p = qobject_cast<TvpFiltro *>(c))
                panel = p;
            else
                walk(c);
        }
    };
    walk(form);
    Localizar->setVisible(panel != nullptr);
    LimparFiltro->setVisible(panel != nullptr);
    if (!panel)
        return false;
    QObject::disconnect(Localizar, &QAction::triggered, nullptr, nullptr);
    QObject::disconnect(LimparFiltro, &QAction::triggered, nullptr, nullptr);
    QObject::connect(Localizar, &QAction::triggered, panel, [panel] { panel->Button()->click(); });
    QObject::connect(LimparFiltro, &QAction::triggered, panel, [panel] { panel->BtnClear()->click(); });
    return true;
}

// ------------------------------------------------------------ TCF_Single_Form7

TCF_Single_Form7::TCF_Single_Form7(QWidget *parent) : TCF_Global_Form7(parent)
{
    setWindowTitle(QStringLiteral("<coloque um título aqui>"));
    B_Sair = AddToolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                           moduleIcon(QStyle::SP_DialogCloseButton));
    connectGuarded(B_Sair, &QToolButton::clicked, this, &TCF_Single_Form7::B_SairClick);

    Main_PopupMenu = new QMenu(this);
    Main_PopupMenu->setObjectName(QStringLiteral("Main_PopupMenu"));
    Localizar = menuItem(this, Main_PopupMenu, QStringLiteral("Localizar"), QStringLiteral("Localizar"), Qt::Key_F9);
    LimparFiltro = menuItem(this, Main_PopupMenu, QStringLiteral("LimparFiltro"), QStringLiteral("Limpar Filtro"),
                            Qt::Key_F10);
    Main_PopupMenu->addSeparator();
    Sair1 = menuItem(this, Main_PopupMenu, QStringLiteral("Sair1"), QStringLiteral("&Sair"),
                     QKeySequence(Qt::CTRL | Qt::Key_F4));
    clicks(Sair1, B_Sair);
    Localizar->setVisible(false);
    LimparFiltro->setVisible(false);
    wirePopup(this, Main_PopupMenu);
}

bool TCF_Single_Form7::LocalizaFiltro()
{
    return BindFilterPanel(this, Localizar, LimparFiltro);
}

void TCF_Single_Form7::FormCreate()
{
    Localizar->setVisible(LocalizaFiltro());
    LimparFiltro->setVisible(Localizar->isVisible());
}

void TCF_Single_Form7::B_SairClick()
{
    close();
}

// ------------------------------------------------------------ TCF_EntryGrid7

SessionPermissions readSessionPermissions()
{
    TQuery q;
    q.SetSQL(QStringLiteral("SELECT NVL(vorpa.pkg_vorpa.get_NO_INSERT,0) NO_INSERT, NVL(vorpa.pkg_vorpa.get_NO_UPDATE,0) "
                            "NO_UPDATE, NVL(vorpa.pkg_vorpa.get_NO_DELETE,0) NO_DELETE from DUAL"));
    q.Open();
    SessionPermissions p;
    p.NO_Insert = q.FieldByName(QStringLiteral("NO_INSERT")).AsInteger() == 1;
    p.NO_Update = q.FieldByName(QStringLiteral("NO_UPDATE")).AsInteger() == 1;
    p.NO_Delete = q.FieldByName(QStringLiteral("NO_DELETE")).AsInteger() == 1;
    return p;
}

TCF_EntryGrid7::TCF_EntryGrid7(QWidget *parent) : TCF_Global_Form7(parent)
{
    B_Novo = AddToolButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"), QStringLiteral("Cria um novo registro"),
                           moduleIcon(QStyle::SP_FileIcon));
    B_Altera = AddToolButton(QStringLiteral("B_Altera"), QStringLiteral("&Altera"),
                             QStringLiteral("Altera o registro corrente"),
                             moduleIcon(QStyle::SP_FileDialogDetailedView));
    btnIgnorado = AddToolButton(QStringLiteral("btnIgnorado"), QStringLiteral("&Ignorado"),
                                QStringLiteral("Exclui o registro corrente"),
                                moduleIcon(QStyle::SP_DialogDiscardButton));
    btnIgnorado->setVisible(false);
    B_Exclui = AddToolButton(QStringLiteral("B_Exclui"), QStringLiteral("&Exclui"),
                             QStringLiteral("Exclui o registro corrente"), moduleIcon(QStyle::SP_TrashIcon));
    Template_Separator2 = AddToolSeparator(QStringLiteral("Template_Separator2"));
    B_Localiza = AddToolButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localiza"),
                               QStringLiteral("Localiza um registro"),
                               moduleIcon(QStyle::SP_FileDialogContentsView));
    B_Print = AddToolButton(QStringLiteral("B_Print"), QStringLiteral("&Imprime"),
                            QStringLiteral("Imprime relatório de conferência"),
                            moduleIcon(QStyle::SP_DialogSaveButton));
    Template_Separator3 = AddToolSeparator(QStringLiteral("Template_Separator3"));
    B_Sair = AddToolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                           moduleIcon(QStyle::SP_DialogCloseButton));
    connectGuarded(B_Print, &QToolButton::clicked, this, &TCF_EntryGrid7::B_PrintClick);
    connectGuarded(B_Sair, &QToolButton::clicked, this, &TCF_EntryGrid7::B_SairClick);

    Main_PopupMenu = new QMenu(this);
    Main_PopupMenu->setObjectName(QStringLiteral("Main_PopupMenu"));
    Novo1 = menuItem(this, Main_PopupMenu, QStringLiteral("Novo1"), QStringLiteral("&Novo"), Qt::Key_Insert);
    Altera1 = menuItem(this, Main_PopupMenu, QStringLiteral("Altera1"), QStringLiteral("&Altera"),
                       QKeySequence(Qt::ALT | Qt::Key_Return));
    // The Enter of the numeric keypad is a key of its own.
    Altera1->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)});
    Exclui1 = menuItem(this, Main_PopupMenu, QStringLiteral("Exclui1"), QStringLiteral("&Exclui"),
                       QKeySequence(Qt::CTRL | Qt::Key_Delete));
    Main_PopupMenu->addSeparator();
    Localizar = menuItem(this, Main_PopupMenu, QStringLiteral("Localizar"), QStringLiteral("Localizar"), Qt::Key_F9);
    LimparFiltro = menuItem(this, Main_PopupMenu, QStringLiteral("LimparFiltro"), QStringLiteral("Limpar Filtro"),
                            Qt::Key_F10);
    Main_PopupMenu->addSeparator();
    Imprime1 = menuItem(this, Main_PopupMenu, QStringLiteral("Imprime1"), QStringLiteral("&Imprime"),
                        QKeySequence(Qt::CTRL | Qt::Key_P));
    Main_PopupMenu->addSeparator();
    Sair1 = menuItem(this, Main_PopupMenu, QStringLiteral("Sair1"), QStringLiteral("&Sair"),
                     QKeySequence(Qt::CTRL | Qt::Key_F4));
    clicks(Novo1, B_Novo);
    clicks(Altera1, B_Altera);
    clicks(Exclui1, B_Exclui);
    clicks(Imprime1, B_Print);
    clicks(Sair1, B_Sair);
    // The items show the glyphs of what they do.
    for (auto [item, button] : {std::pair{Novo1, B_Novo}, std::pair{Altera1, B_Altera}, std::pair{Exclui1, B_Exclui},
                                std::pair{Imprime1, B_Print}, std::pair{Sair1, B_Sair}})
        item->setIcon(button->icon());
    Localizar->setIcon(searchGlyphIcon());
    LimparFiltro->setIcon(clearGlyphIcon());
    Localizar->setVisible(false);
    LimparFiltro->setVisible(false);
    wirePopup(this, Main_PopupMenu);

    // Updates find rows by their key alone.
    Main_DSP.UpdateMode = TUpdateMode::upWhereKeyOnly;
    Main_CDS.SetProvider(&Main_DSP);
    Main_CDS.AfterOpen = [this](TDataSet &d) { Main_CDSAfterOpen(d); };
    Main_CDS.AfterPost = [this](TDataSet &d) { Main_CDSAfterPost(d); };
    Main_CDS.AfterDelete = [this](TDataSet &d) { Main_CDSAfterDelete(d); };
    Main_CDS.OnReconcileError = [this](ClientDataSet &d, const EUpdateError &e, TUpdateKind k, TReconcileAction &a) {
        Main_CDSReconcileError(d, e, k, a);
    };
}

TCF_EntryGrid7::~TCF_EntryGrid7()
{
    // The data set's handlers point into this form: no event may reach them now.
    Main_CDS.AfterOpen = nullptr;
    Main_CDS.AfterPost = nullptr;
    Main_CDS.AfterDelete = nullptr;
    Main_CDS.BeforeClose = nullptr;
    Main_CDS.AfterClose = nullptr;
    Main_CDS.Close();
}

bool TCF_EntryGrid7::LocalizaFiltro()
{
    return BindFilterPanel(this, Localizar, LimparFiltro);
}

void TCF_EntryGrid7::FormCreate()
{
    Localizar->setVisible(LocalizaFiltro());
    LimparFiltro->setVisible(Localizar->isVisible());
}

void TCF_EntryGrid7::FormShow()
{
    // The window paints before the database work starts.
    QCoreApplication::processEvents();
    const SessionPermissions p = readSessionPermissions();
    NO_Insert = p.NO_Insert;
    NO_Update = p.NO_Update;
    NO_Delete = p.NO_Delete;
    Main_CDS.Open();
    AtualizaBotoes();
}

void TCF_EntryGrid7::AtualizaBotoes()
{
    B_Novo->setEnabled(!NO_Insert);
    const bool hasRecord = Main_CDS.Active() && !Main_CDS.IsEmpty();
    // A hidden button keeps its state: the derived screen owns it.
    if (!B_Altera->isHidden())
        B_Altera->setEnabled(hasRecord);
    if (!B_Print->isHidden())
        B_Print->setEnabled(hasRecord);
    if (!B_Exclui->isHidden())
        B_Exclui->setEnabled(hasRecord && !NO_Delete);
    Novo1->setEnabled(B_Novo->isEnabled());
    Altera1->setEnabled(B_Altera->isEnabled());
    Exclui1->setEnabled(B_Exclui->isEnabled());
    Imprime1->setEnabled(B_Print->isEnabled());
}

void TCF_EntryGrid7::Main_CDSAfterOpen(TDataSet &)
{
    AtualizaBotoes();
}

void TCF_EntryGrid7::Main_CDSAfterPost(TDataSet &)
{
    AtualizaBotoes();
}

void TCF_EntryGrid7::Main_CDSAfterDelete(TDataSet &)
{
    AtualizaBotoes();
}

void TCF_EntryGrid7::Main_CDSReconcileError(ClientDataSet &DataSet, const EUpdateError &E, TUpdateKind UpdateKind,
                                            TReconcileAction &Action)
{
    Action = TrataErroReconciliacao(&DataSet, UpdateKind, E);
}

void TCF_EntryGrid7::B_PrintClick()
{
    if (!PrintGrid)
        return;
    TDBGrid *grid = PrintGrid;
    QPrintPreviewDialog preview(this);
    preview.setObjectName(QStringLiteral("PrintGridPreview"));
    preview.setWindowTitle(windowTitle());
    preview.setWindowState(Qt::WindowMaximized);
    connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [grid](QPrinter *printer) {
        QPainter painter(printer);
        const QRect page = painter.viewport();
        int row = 0;
        for (bool first = true; first || row < grid->DisplayRowCount(); first = false) {
            if (!first)
                printer->newPage();
            row = grid->PaintReport(painter, page, row);
        }
    });
    showModal(&preview);
}

void TCF_EntryGrid7::B_SairClick()
{
    close();
}

// ------------------------------------------------------------ TCF_DetailGrid7

TCF_DetailGrid7::TCF_DetailGrid7(QWidget *parent) : TCF_Global_Form7(parent)
{
    setWindowFlags((windowFlags() & ~Qt::WindowMaximizeButtonHint) | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint);
    B_Novo = AddToolButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"),
                           QStringLiteral("Gravar e inserir um registro"), moduleIcon(QStyle::SP_FileIcon));
    B_Grava = AddToolButton(QStringLiteral("B_Grava"), QStringLiteral("&Grava"), QStringLiteral("Gravar e fechar a tela"),
                            moduleIcon(QStyle::SP_DialogSaveButton));
    Template_Separator2 = AddToolSeparator(QStringLiteral("Template_Separator2"));
    B_Sair = AddToolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                           moduleIcon(QStyle::SP_DialogCloseButton));
    connectGuarded(B_Novo, &QToolButton::clicked, this, &TCF_DetailGrid7::B_NovoClick);
    connectGuarded(B_Sair, &QToolButton::clicked, this, &TCF_DetailGrid7::B_SairClick);

    Detail_PopupMenu = new QMenu(this);
    Detail_PopupMenu->setObjectName(QStringLiteral("Detail_PopupMenu"));
    Novo1 = menuItem(this, Detail_PopupMenu, QStringLiteral("Novo1"), QStringLiteral("&Novo"), Qt::Key_Insert);
    Grava1 = menuItem(this, Detail_PopupMenu, QStringLiteral("Grava1"), QStringLiteral("&Grava"),
                      QKeySequence(Qt::CTRL | Qt::Key_S));
    Detail_PopupMenu->addSeparator();
    // Listed with its shortcut, but it does nothing in this window.
    Sair1 = menuItem(this, Detail_PopupMenu, QStringLiteral("Sair1"), QStringLiteral("&Sair"),
                     QKeySequence(Qt::CTRL | Qt::Key_F4));
    clicks(Novo1, B_Novo);
    clicks(Grava1, B_Grava);
    wirePopup(this, Detail_PopupMenu);

    Child_PopupMenu = new QMenu(this);
    Child_PopupMenu->setObjectName(QStringLiteral("Child_PopupMenu"));
    Adiciona1 = Child_PopupMenu->addAction(QStringLiteral("&Adiciona"));
    Adiciona1->setObjectName(QStringLiteral("Adiciona1"));
    Adiciona1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    Modifica1 = Child_PopupMenu->addAction(QStringLiteral("&Modifica"));
    Modifica1->setObjectName(QStringLiteral("Modifica1"));
    Modifica1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    Exclui1 = Child_PopupMenu->addAction(QStringLiteral("&Exclui"));
    Exclui1->setObjectName(QStringLiteral("Exclui1"));
    Exclui1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
}

void TCF_DetailGrid7::AttachChildMenu(QWidget *grid)
{
    for (QAction *a : {Adiciona1, Modifica1, Exclui1}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        grid->addAction(a);
    }
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, Child_PopupMenu,
            [this, grid](const QPoint &pos) { Child_PopupMenu->popup(grid->mapToGlobal(pos)); });
}

void TCF_DetailGrid7::B_NovoClick()
{
    // The derived screen's show logic initialises its entry fields again.
    FormShow();
}

void TCF_DetailGrid7::B_SairClick()
{
    close();
}
