#pragma once
// Template label layouts: a layout row of the host read and validated, its
// data statement run with the caller's parameters, one ZPL label per result
// row with the row's values in the template's placeholders, each label sent
// to the printer port. Display-free: the progress indicator is an interface.
#include "data/fieldtypes.h"
#include "labels/printerport.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TQuery;

// One parameter of a layout's data statement.
struct TParametrosEtiqueta {
    QString nome; // as written in the statement, without the colon
    QVariant valor;
    TFieldType tipoDados = TFieldType::ftUnknown;
};
using PParametrosEtiqueta = TParametrosEtiqueta *;

// Owns its items.
class TParametrosEtiquetaList {
public:
    int Add(PParametrosEtiqueta Value);
    PParametrosEtiqueta Get(int Index) const;
    // The first item whose name equals ParamName, both upper-cased; nullptr when none.
    PParametrosEtiqueta GetParam(const QString &ParamName) const;
    int Count() const { return int(items_.size()); }
    PParametrosEtiqueta Items(int Index) const { return Get(Index); }
    PParametrosEtiqueta Params(const QString &Name) const { return GetParam(Name); }

private:
    std::vector<std::unique_ptr<TParametrosEtiqueta>> items_;
};

// What the renderer tells the screen's gauge.
class TLabelProgress {
public:
    virtual ~TLabelProgress() = default;
    virtual void Start(int maximum, int position) = 0; // shown
    virtual void Advance(int by) = 0;
    virtual void Finish() = 0; // hidden
};

// Renders every label of a template layout and sends each to the port. A
// non-empty sql replaces the layout's own statement. Every failure is raised;
// labels already sent stay sent. Once the layout is read and validated, the
// layout's usage date is stamped whatever happens.
bool ImprimeLayoutEtiqueta(const TParametrosEtiquetaList &parametros, const QString &porta, const QString &sql,
                           TLabelProgress *progress, double idLayout);
// The same with the parameters of an already prepared query (names, types, values).
bool ImprimeLayoutEtiquetaQuery(TLabelProgress *progress, const TQuery &query, const QString &porta,
                                const QString &sql, double idLayout);

void SetarDataUtilizacaoLayout(double idLayout);

// The first label a template layout would send, for a preview: the same
// layout, resolution code, parameters and filling, but nothing is sent and
// nothing stamped. accept, when given, skips the rows it refuses (the filter
// a printed statement would apply).
struct TPrimeiraEtiqueta {
    QString texto;
    int dpi = 203;
    bool encontrada = false; // false when no row came out
};
TPrimeiraEtiqueta PrimeiraEtiqueta(const TParametrosEtiquetaList &parametros, const QString &sql, double idLayout,
                                   const std::function<bool(const TQuery &)> &accept = {});
TPrimeiraEtiqueta PrimeiraEtiquetaQuery(const TQuery &query, const QString &sql, double idLayout,
                                        const std::function<bool(const TQuery &)> &accept = {});
// Dots per inch of a resolution code: "2" 300, "3" 600, anything else 203.
int DpiDaResolucao(const QString &code);

// Marks the registrations of the badge's first four characters on that date
// and company as printed (jaImpresso 0), else records a second copy.
void AtualizaImpressaoEtiqueta(const QString &cracha, int jaImpresso, double empresa, const QDate &dataAbate);

// Hexadecimal digits, two per byte, read as UTF-16 little-endian text.
QString DecodificaTextoUnicode(const QByteArray &ansiHex);

// The workstation's printer resolution code: "1" when the workstation has no row.
QString ResolucaoImpressora();
