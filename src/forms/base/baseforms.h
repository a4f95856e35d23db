#pragma once
// The four bases every screen of the module derives from: the window with
// its white tool strip of flat navy buttons and the Enter-key behaviour, the
// one-record screen, the list screen over one master data set with the
// session's permissions, and the record-entry window.
#include "data/dataset/clientdataset.h"
#include "data/dataset/datasource.h"
#include "data/dataset/query.h"

#include <QDialog>
#include <QIcon>
#include <QMenu>
#include <QString>
#include <QToolButton>
#include <functional>

class QAction;
class QFrame;
class QHBoxLayout;
class QVBoxLayout;
class TDBGrid;
class TvpFiltro;

// What a form's close handler decides: caNone keeps it open.
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

// A grid whose Enter key moves its selected column instead of the focus.
// Set as a dynamic property (true) on a QAbstractItemView.
inline constexpr const char *kClassicDataGridProperty = "classicDataGrid";

class TCF_Global_Form7 : public QDialog {
    Q_OBJECT

public:
    explicit TCF_Global_Form7(QWidget *parent = nullptr);
    ~TCF_Global_Form7() override;

    QFrame *Panel_ToolBar = nullptr;
    QFrame *Panel_TopToolBar = nullptr;
    QWidget *ToolBar1 = nullptr;
    QFrame *Bevel_Panel = nullptr;
    QWidget *Template_Separator1 = nullptr;
    QFrame *Panel_Separator_1 = nullptr;

    // Where derived screens put their controls, below the strip.
    QWidget *ClientArea() const { return clientArea_; }

    // Shows the form modally: it appears, FormCreate (the first time) and
    // FormShow run, then the modal loop. An error of the show steps hides
    // the form again and reaches the caller.
    int ShowModal();
    // The same without the modal loop.
    void Show();

    // Flags of the named fields, by name (see flags.h).
    static void SetFlagField(TDataSet &DataSet, const QStringList &Field, TProviderFlags Flags);
    static void SetFlagKey(TDataSet &DataSet, const QStringList &Keys);

    // The form's key handler: sees every key before the focused control.
    // Returns true when the key was consumed.
    virtual bool FormKeyPress(QObject *Sender, int Key);

    // Runs whenever the form is asked to close, Action starting as caHide;
    // caNone (or an error, which is shown) keeps the form open. A component
    // may take it over and call the one it replaced.
    using TCloseEvent = std::function<void(QObject *Sender, TCloseAction &Action)>;
    TCloseEvent OnClose;

protected:
    // A flat tool-strip button placed after the ones already there.
    QToolButton *AddToolButton(const QString &name, const QString &caption, const QString &hint,
                               const QIcon &glyph);
    // A divider on the strip.
    QWidget *AddToolSeparator(const QString &name);
    QHBoxLayout *toolBarLayout() const { return toolLayout_; }

    // Runs once, before the first show, when the derived screen is complete.
    virtual void FormCreate() {}
    // Runs at every show.
    virtual void FormShow() {}

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void RunShow();

    QWidget *clientArea_ = nullptr;
    QHBoxLayout *toolLayout_ = nullptr;
    bool created_ = false;
    bool centred_ = false;
};

// Binds "Localizar" and "Limpar Filtro" to the first filter panel the form
// owns; false (and the items stay hidden) when it owns none.
bool BindFilterPanel(QWidget *form, QAction *Localizar, QAction *LimparFiltro);

class TCF_Single_Form7 : public TCF_Global_Form7 {
    Q_OBJECT

public:
    explicit TCF_Single_Form7(QWidget *parent = nullptr);

    QToolButton *B_Sair = nullptr;
    QMenu *Main_PopupMenu = nullptr;
    QAction *Localizar = nullptr;
    QAction *LimparFiltro = nullptr;
    QAction *Sair1 = nullptr;

    bool LocalizaFiltro();
    virtual void B_SairClick();

protected:
    void FormCreate() override;
};

class TCF_EntryGrid7 : public TCF_Global_Form7 {
    Q_OBJECT

public:
    explicit TCF_EntryGrid7(QWidget *parent = nullptr);
    ~TCF_EntryGrid7() override;

    QToolButton *B_Novo = nullptr;
    QToolButton *B_Altera = nullptr;
    QToolButton *btnIgnorado = nullptr;
    QToolButton *B_Exclui = nullptr;
    QWidget *Template_Separator2 = nullptr;
    QToolButton *B_Localiza = nullptr;
    QToolButton *B_Print = nullptr;
    QWidget *Template_Separator3 = nullptr;
    QToolButton *B_Sair = nullptr;

    QMenu *Main_PopupMenu = nullptr;
    QAction *Novo1 = nullptr;
    QAction *Altera1 = nullptr;
    QAction *Exclui1 = nullptr;
    QAction *Localizar = nullptr;
    QAction *LimparFiltro = nullptr;
    QAction *Imprime1 = nullptr;
    QAction *Sair1 = nullptr;

    // The master data chain; the derived screen gives Main_QRY its text.
    TQuery Main_QRY{QStringLiteral("Main_QRY")};
    TDataSetProvider Main_DSP{&Main_QRY, QStringLiteral("Main_DSP")};
    ClientDataSet Main_CDS{QStringLiteral("Main_CDS")};
    TDataSource Main_DTS{&Main_CDS};
    // The grid B_Print previews; none: the button does nothing.
    TDBGrid *PrintGrid = nullptr;

    // The session's prohibitions, read at every show.
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;

    void AtualizaBotoes();
    virtual void B_PrintClick();
    virtual void B_SairClick();

    // Handlers of Main_CDS; a derived screen overriding one calls the base first.
    virtual void Main_CDSAfterOpen(TDataSet &DataSet);
    virtual void Main_CDSAfterPost(TDataSet &DataSet);
    virtual void Main_CDSAfterDelete(TDataSet &DataSet);
    virtual void Main_CDSReconcileError(ClientDataSet &DataSet, const EUpdateError &E, TUpdateKind UpdateKind,
                                        TReconcileAction &Action);

protected:
    void FormCreate() override;
    // Permissions, Main_CDS opened, buttons; the derived screen's show steps
    // come after.
    void FormShow() override;

private:
    bool LocalizaFiltro();
};

class TCF_DetailGrid7 : public TCF_Global_Form7 {
    Q_OBJECT

public:
    explicit TCF_DetailGrid7(QWidget *parent = nullptr);

    QToolButton *B_Novo = nullptr;
    QToolButton *B_Grava = nullptr;
    QWidget *Template_Separator2 = nullptr;
    QToolButton *B_Sair = nullptr;

    QMenu *Detail_PopupMenu = nullptr;
    QAction *Novo1 = nullptr;
    QAction *Grava1 = nullptr;
    QAction *Sair1 = nullptr;
    // For child grids of derived screens: attach with AttachChildMenu.
    QMenu *Child_PopupMenu = nullptr;
    QAction *Adiciona1 = nullptr;
    QAction *Modifica1 = nullptr;
    QAction *Exclui1 = nullptr;

    // The child menu becomes grid's context menu, its shortcuts live there.
    void AttachChildMenu(QWidget *grid);

    virtual void B_NovoClick();
    virtual void B_SairClick();
};

// The session's insert/update/delete prohibitions.
struct SessionPermissions {
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
};
// Reads them on the module's connection. Throws EDatabaseError.
SessionPermissions readSessionPermissions();
