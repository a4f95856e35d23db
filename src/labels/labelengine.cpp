/*
 * Turns one layout row into ZPL labels: the workstation's resolution code picks one of three
 * templates, the data statement runs with the caller's parameters, and every result row is filled
 * into the template. ImprimeLayoutEtiqueta sends the filled labels to a port one at a time, while
 * PrimeiraEtiqueta stops at the first accepted row and hands its text back. Both go through
 * readLayout, openLabelRows and fillLabel, so a preview passes the same layout and parameter
 * checks as a print. The variants that take a query only copy its parameters into a list and
 * delegate.
 */
#include "labels/labelengine.h"

#include "data/dataset/query.h"
#include "data/dataset/sql.h"
#include "data/errors.h"
#include "data/formatsettings.h"
#include "data/helpers.h"
#include "labels/printerstatus.h"
#include "labels/statements.h"

#include <QLocale>

// Value must come from new, and the caller must not delete it: the unique_ptr frees it with the
// list. Returns the new item's position, 0 for the first.
int TParametrosEtiquetaList::Add(PParametrosEtiqueta Value)
{
    items_.emplace_back(Value);
    return int(items_.size()) - 1;
}

PParametrosEtiqueta TParametrosEtiquetaList::Get(int Index) const
{
    // at() throws std::out_of_range for a bad index; a negative one becomes a huge size_t and
    // fails the same way. The list keeps ownership of what is returned.
    return items_.at(size_t(Index)).get();
}

PParametrosEtiqueta TParametrosEtiquetaList::GetParam(const QString &ParamName) const
{
    // Both names are upper-cased by the default locale's rules, so "id_lote" finds "ID_LOTE".
    const QLocale locale;
    const QString wanted = locale.toUpper(ParamName);
    for (const auto &item : items_)
        if (locale.toUpper(item->nome) == wanted)
            return item.get();
    return nullptr;
}

namespace {

QSqlDatabase db()
{
    return namedConnection();
}

// A layout key as the messages write it: a plain decimal number.
QString keyText(double idLayout)
{
    return numberText(idLayout);
}

// Null and invalid values become an empty string. A double goes through numberText, the formatter
// the messages use for layout keys, and not through QVariant's own conversion.
QString valueText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.metaType().id() == QMetaType::Double)
        return numberText(v.toDouble());
    return v.toString();
}

QString layoutMessage(const char *what, double idLayout)
{
    return QString::fromUtf8(what).arg(keyText(idLayout));
}

} // namespace

QString ResolucaoImpressora()
{
    QSqlQuery q = runStatement(db(), QLatin1String(labelengine::Q_Resolucao), {{QStringLiteral(":estacao"), NomeEstacao()}});
    // A missing row and a null value differ: no row gives "1", the 203 dpi template, while a null
    // in the row gives an empty code, which readLayout refuses.
    if (!nextRow(q))
        return QStringLiteral("1");
    return valueText(q.value(0));
}

QString DecodificaTextoUnicode(const QByteArray &ansiHex)
{
    // fromHex pairs digits from the right, so an odd count would shift every byte. Dropping the
    // last digit first keeps the pairs aligned: of five digits, the first four are decoded.
    const QByteArray bytes = QByteArray::fromHex(ansiHex.left(ansiHex.size() / 2 * 2));
    const qsizetype units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    // The low byte comes first: "41000D01" gives the bytes 41 00 0D 01, hence U+0041 and U+010D.
    // The quint8 casts keep bytes above 7F from being sign-extended into the high half. A single
    // byte left over at the end is ignored.
    for (qsizetype i = 0; i < units; ++i)
        text[i] = QChar(char16_t(quint8(bytes[2 * i]) | (quint8(bytes[2 * i + 1]) << 8)));
    return text;
}

void SetarDataUtilizacaoLayout(double idLayout)
{
    runStatement(db(), QLatin1String(labelengine::Q_DataUtilizacao), {{QStringLiteral(":id_layout_exp"), idLayout}});
}

void AtualizaImpressaoEtiqueta(const QString &cracha, int jaImpresso, double empresa, const QDate &dataAbate)
{
    const SqlBinds binds{{QStringLiteral(":CRACHA"), cracha},
                         {QStringLiteral(":DATA_ABATE"), dataAbate},
                         {QStringLiteral(":CODIGO_EMPRESA"), empresa}};
    runStatement(db(), QLatin1String(jaImpresso == 0 ? labelengine::Q_MarcaImpressao : labelengine::Q_MarcaSegundaVia),
                 binds);
}

namespace {

struct Layout {
    QString sql;
    QString templateText;
};

// Reads and validates the layout, in the order the messages are checked.
Layout readLayout(double idLayout, const QString &code)
{
    QSqlQuery q = runStatement(db(), QLatin1String(labelengine::Q_Layout), {{QStringLiteral(":ID_LAYOUT_EXP"), idLayout}});
    if (!nextRow(q))
        throw EModuleError(layoutMessage("Layout Etiqueta (%1) não localizado. Por favor verifique.", idLayout));
    const auto text = [&](int i) { return q.value(i).isNull() ? QString() : q.value(i).toString(); };
    const QString sql = text(0);
    const QString z203 = text(1);
    const QString z300 = text(2);
    const QString z600 = text(3);
    // The layout's own statement must be filled in even when the caller passes one to replace it,
    // because this check runs before that choice is made.
    if (sql.trimmed().isEmpty())
        throw EModuleError(layoutMessage("O campo Comando SQL do Layout Etiqueta (%1) está vazio. Por favor verifique.", idLayout));
    const struct {
        const char *code;
        const QString &zpl;
        const char *message;
    } templates[] = {
        {"1", z203, "O campo Código ZPL 203 dpi do Layout Etiqueta (%1) está vazio. Por favor verifique."},
        {"2", z300, "O campo Código ZPL 300 dpi do Layout Etiqueta (%1) está vazio. Por favor verifique."},
        {"3", z600, "O campo Código ZPL 600 dpi do Layout Etiqueta (%1) está vazio. Por favor verifique."},
    };
    // Only the template of the code in use has to be filled: with code "2", an empty 203 dpi
    // template goes unnoticed.
    for (const auto &t : templates) {
        if (code == QLatin1String(t.code)) {
            if (t.zpl.trimmed().isEmpty())
                throw EModuleError(layoutMessage(t.message, idLayout));
            return {sql, t.zpl};
        }
    }
    // Any other code would render blank labels and report them printed.
    throw EModuleError(QStringLiteral("Resolução da impressora (") + code +
                       QStringLiteral(") não prevista no Layout Etiqueta (") + keyText(idLayout) +
                       QStringLiteral("). Por favor verifique."));
}

// Fills a template from one result row: for each column in order, its plain
// and its UNICODE placeholder, each replaced (ignoring case) only when the
// text holds it exactly as written.
QString fillLabel(const QString &templateText, TQuery &rows)
{
    QString label = templateText;
    for (int c = 0; c < rows.FieldCount(); ++c) {
        TField *field = rows.Fields(c);
        const QString plain = QStringLiteral("<<") + field->FieldName() + QStringLiteral(">>");
        // The exact-case test is a gate, and the replacement behind it ignores case. For column
        // COD, a template with "<<COD>>" and "<<cod>>" gets both filled, while one holding only
        // "<<cod>>" is left as it is.
        if (label.contains(plain, Qt::CaseSensitive))
            label.replace(plain, field->IsNull() ? QString() : field->AsString(), Qt::CaseInsensitive);
        const QString unicode = QStringLiteral("<<UNICODE ") + field->FieldName() + QStringLiteral(">>");
        if (label.contains(unicode, Qt::CaseSensitive))
            label.replace(unicode, DecodificaTextoUnicode(field->AsString().toLatin1()), Qt::CaseInsensitive);
    }
    return label;
}

// The layout's data statement (or sql) with the caller's parameters, opened.
void openLabelRows(TQuery &rows, const TParametrosEtiquetaList &parametros, const QString &statement, double idLayout)
{
    rows.SetSQL(statement);
    // The statement decides which parameters are needed: a name the list lacks stops the run
    // before the query is opened, and list entries the statement does not mention are ignored.
    for (const QString &name : ParamNamesOf(statement)) {
        const PParametrosEtiqueta p = parametros.GetParam(name);
        if (!p)
            throw EModuleError(QStringLiteral("Parâmetro (") + name + QStringLiteral(") informado no SQL do Layout de Etiqueta (") +
                               keyText(idLayout) + QStringLiteral(") não previsto na Rotina de Impressão"));
        TParam &param = rows.ParamByName(name);
        param.DataType = p->tipoDados;
        param.SetValue(p->valor);
    }
    rows.Open();
}

} // namespace

bool ImprimeLayoutEtiqueta(const TParametrosEtiquetaList &parametros, const QString &porta, const QString &sql,
                           TLabelProgress *progress, double idLayout)
{
    labels::checkPrinterStatus(porta); // a printer that cannot print stops the run before anything is sent or stamped
    const QString code = ResolucaoImpressora();
    const Layout layout = readLayout(idLayout, code);
    const QString statement = sql.isEmpty() ? layout.sql : sql;

    // From here on the usage date is stamped and the gauge hidden, whatever happens.
    const auto finish = [&] {
        // The gauge is hidden before the stamp, so a failing stamp cannot leave it on screen.
        if (progress)
            progress->Finish();
        SetarDataUtilizacaoLayout(idLayout);
    };
    try {
        TQuery rows{QStringLiteral("Q_Etiqueta")};
        openLabelRows(rows, parametros, statement, idLayout);
        // Started only after the query opened. When opening fails, Finish is still called without
        // a Start, so an implementation must accept that.
        if (progress)
            progress->Start(1, 0);
        for (rows.First(); !rows.Eof(); rows.Next()) {
            // Each label opens and closes the port by itself. If the third one fails, the first
            // two are already out.
            labels::EnviaTextoImpressora(fillLabel(layout.templateText, rows), porta);
            if (progress)
                progress->Advance(1);
        }
    } catch (...) {
        // The failure is what the operator must see; a failing stamp after it is not.
        try {
            finish();
        } catch (...) {
        }
        throw;
    }
    // Kept outside the try block so that finish cannot run twice. Here a failing stamp does reach
    // the caller, although the labels were sent.
    finish();
    return true;
}

bool ImprimeLayoutEtiquetaQuery(TLabelProgress *progress, const TQuery &query, const QString &porta,
                                const QString &sql, double idLayout)
{
    TParametrosEtiquetaList list;
    const TParams &params = query.Params();
    for (int i = 0; i < params.Count(); ++i)
        list.Add(new TParametrosEtiqueta{params[i].Name(), params[i].Value(), params[i].DataType});
    return ImprimeLayoutEtiqueta(list, porta, sql, progress, idLayout);
}

int DpiDaResolucao(const QString &code)
{
    if (code == QLatin1String("2"))
        return 300;
    if (code == QLatin1String("3"))
        return 600;
    return 203;
}

TPrimeiraEtiqueta PrimeiraEtiqueta(const TParametrosEtiquetaList &parametros, const QString &sql, double idLayout,
                                   const std::function<bool(const TQuery &)> &accept)
{
    // Neither the port nor the printer's status is consulted, so a preview works with no printer
    // at hand.
    const QString code = ResolucaoImpressora();
    const Layout layout = readLayout(idLayout, code);
    TQuery rows{QStringLiteral("Q_Etiqueta")};
    openLabelRows(rows, parametros, sql.isEmpty() ? layout.sql : sql, idLayout);
    // When no row is accepted, the result keeps its empty text and encontrada false, but dpi is
    // still that of the workstation.
    TPrimeiraEtiqueta first;
    first.dpi = DpiDaResolucao(code);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        if (accept && !accept(rows))
            continue;
        first.texto = fillLabel(layout.templateText, rows);
        first.encontrada = true;
        break;
    }
    return first;
}

TPrimeiraEtiqueta PrimeiraEtiquetaQuery(const TQuery &query, const QString &sql, double idLayout,
                                        const std::function<bool(const TQuery &)> &accept)
{
    TParametrosEtiquetaList list;
    const TParams &params = query.Params();
    for (int i = 0; i < params.Count(); ++i)
        list.Add(new TParametrosEtiqueta{params[i].Name(), params[i].Value(), params[i].DataType});
    return PrimeiraEtiqueta(list, sql, idLayout, accept);
}
