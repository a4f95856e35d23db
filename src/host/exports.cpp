#include "host/exports.h"

#include "data/connectiontext.h"
#include "data/errors.h"
#include "data/formatsettings.h"
#include "data/globallibrary.h"
#include "data/helpers.h"
#include "forms/base/dialogs.h"
#include "forms/base/guard.h"
#include "forms/base/modal.h"
#include "forms/eartags/f_manutencaobrincos.h"
#include "host/module.h"

#include <QByteArray>
#include <functional>
#include <memory>

namespace {

QByteArray lastError;

TGlobal_Library &library()
{
    if (!Global_Library)
        throw EModuleError(QStringLiteral("O módulo já foi finalizado."));
    return *Global_Library;
}

// No exception may reach the host: it is shown as the toolkit showed it and
// kept for ModuleLastError.
void exportCall(const std::function<void()> &fn) noexcept
{
    lastError.clear();
    lastError = guarded(fn).toLocal8Bit();
}

void openBrowser(bool modal)
{
    ensureApplicationContext();
    auto *browser = new TF_ManutencaoBrincos(ownerWindow());
    F_ManutencaoBrincos = browser;
    // A modal browser never outlives the call, also when reading the server fails.
    std::unique_ptr<TF_ManutencaoBrincos> modalBrowser(modal ? browser : nullptr);

    const double servidor = DateTimeToDays(DataHoraServidor());
    const double local = DateTimeToDays(workstationNow());
    if (!modal) {
        // Closing only hides it; it stays until the module is unloaded.
        browser->Show();
        return;
    }
    if (servidor - 0.125 > local || servidor + 0.125 < local) {
        dialogs().MessageDlg(QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
                             TMsgDlgType::Warning, TMsgDlgButtons::OK);
        return;
    }
    browser->ShowModal();
}

} // namespace

MANUTENCAOBRINCOS_EXPORT(void) DBSyncXE(std::int32_t, std::int32_t, const char *connectionText)
{
    exportCall([&] {
        ensureApplicationContext();
        const TConnectionText text(QString::fromLocal8Bit(connectionText ? connectionText : ""));
        TConnectionParams &params = library().DBXConnectionParams();
        params.Database = text.Value(QStringLiteral("SERVER NAME"));
        params.UserName = text.Value(QStringLiteral("USER NAME"));
        params.Password = text.Value(QStringLiteral("PASSWORD"));
        params.SetValue(QStringLiteral("DEFAULT COMPANY"), text.Value(QStringLiteral("DEFAULT COMPANY")));
        library().OpenDBXConnection();
    });
}

MANUTENCAOBRINCOS_EXPORT(void) SetEmpresa(double codigoEmpresa)
{
    exportCall([&] { library().SetEmpresa(codigoEmpresa); });
}

MANUTENCAOBRINCOS_EXPORT(void) Ex_F_ManutencaoBrincos(std::int32_t, bool modal)
{
    exportCall([&] { openBrowser(modal); });
}

MANUTENCAOBRINCOS_EXPORT(void) LibExit()
{
    exportCall([] { moduleExit(); });
}

MANUTENCAOBRINCOS_EXPORT(const char *) ModuleLastError()
{
    return lastError.constData();
}

namespace {

std::function<int(QDialog *)> hookSetModalHandler(std::function<int(QDialog *)> handler)
{
    return setModalHandler(std::move(handler));
}

QDialog *hookCurrentBrowser()
{
    return F_ManutencaoBrincos.data();
}

const char *hookShortDateFormat()
{
    static QByteArray text;
    text = FormatSettings().ShortDateFormat.toLatin1();
    return text.constData();
}

const TManutencaoBrincosTestHooks testHooks{&setDialogs, &hookSetModalHandler, &setWorkstationClock,
                                            &hookCurrentBrowser, &hookShortDateFormat};

} // namespace

MANUTENCAOBRINCOS_EXPORT(const TManutencaoBrincosTestHooks *) ManutencaoBrincos_TestHooks()
{
    return &testHooks;
}
