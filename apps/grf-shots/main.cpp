// A picture of the GRF upload on the sample database, for a look by eye: the
// file dialog over the package dialog after the sample layout's files were
// sent, the second file's read cut off by the server. Writes grf-send.png
// into the folder given (the current one by default). Needs a display
// (xvfb-run).
#include "../common/samplesession.h"
#include "data/helpers.h"
#include "forms/base/dialogs.h"
#include "forms/base/guard.h"
#include "forms/base/modal.h"
#include "labels/f_impressaogrf.h"
#include "labels/f_portaimpressao.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSqlDriver>
#include <QTest>
#include <cstdio>

namespace {

// The messages are printed, never shown: the picture is of the dialogs.
class PrintedDialogs : public TQtDialogs {
public:
    TModalResult MessageDlg(const QString &text, TMsgDlgType, TMsgDlgButtons) override
    {
        std::printf("message: %s\n", qPrintable(text));
        return TModalResult::OK;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../plugins"));
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    SampleSession sample;

    // ZEBRA goes to a file beside the sample; PORT.INI names it.
    const QString ini = QFile::decodeName(qgetenv(kSettingsEnvironmentVariable));
    {
        QFile f(ini);
        f.open(QIODevice::Append);
        f.write(QStringLiteral("[Ports]\nZEBRA=%1\n").arg(sample.dir.filePath(QStringLiteral("zebra.out"))).toUtf8());
    }
    const QString previous = QDir::currentPath();
    QDir::setCurrent(sample.dir.path());
    WritePortIni(QStringLiteral("PORT.INI"), QStringLiteral("ZEBRA"));

    PrintedDialogs printed;
    setDialogs(&printed);
    bool ok = false;
    {
        LimpaClausulaIn(99);
        InsereClausulaIn(99, 1.0);
        TF_ImpressaoGRF7 packages;
        packages.move(0, 0);
        packages.Show();
        QTest::qWait(200);
        setModalHandler([&](QDialog *d) {
            auto *files = qobject_cast<TF_ImpressaoGRF7_Enviar *>(d);
            if (!files)
                return int(QDialog::Rejected);
            files->move(60, 60);
            files->raise();
            QTest::qWait(200);
            // The second file's content: its read is the third round trip
            // (the first file's read and record come before it).
            sample.lib.DBXConnection().driver()->setProperty("fault", QStringLiteral("ORA-03113@trip=3"));
            files->btnConfirmar->click();
            sample.lib.DBXConnection().driver()->setProperty("fault", QString());
            QTest::qWait(300);
            const QPixmap shot = files->grab();
            ok = shot.save(out.filePath(QStringLiteral("grf-send.png")));
            std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(out.filePath(QStringLiteral("grf-send.png"))));
            std::printf("memo:\n%s\n", qPrintable(files->Memo1->toPlainText()));
            return int(QDialog::Rejected);
        });
        guarded([&] { packages.btnConfirmarClick(); });
        setModalHandler({});
    }
    setDialogs(nullptr);
    QDir::setCurrent(previous);
    return ok ? 0 : 1;
}
