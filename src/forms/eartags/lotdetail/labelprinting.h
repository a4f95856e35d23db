#pragma once
// The carcass labels of one registration of the lot detail: the company's
// label parameters, the layout's data statement bound for the badge, the
// piece and band filter of the print dialog, the template or field-list
// output and the printed / second-copy marking. Display-free: a refusal
// comes back as the operator's text, the gauge is a TLabelProgress.
#include "data/dataset/query.h"
#include "labels/labelengine.h"

#include <QDate>
#include <QString>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <optional>

class CompanyParameters;
class TDataSet;

namespace lotdetail {

// One marked row of the registration grid and where its labels go.
struct LabelJob {
    QString cracha;             // the badge as the grid shows it
    QVariant idCarcacaPesagem;  // the carcass weighing key
    int imprimiu = 0;           // printed before (0 when empty)
    QVariant empresa;           // the company picked in the lot browser
    QDate dataAbate;            // the slaughter date picked in the lot browser
    QString porta;              // the port chosen in the print dialog
};

// The first label of a registration, for a look before printing.
struct LabelPreview {
    std::optional<QString> refusal; // what the operator is told instead
    bool found = false;             // false: no row passes the pieces and bands
    QString zpl;                    // the label text as it would be sent
    int dpi = 203;
    double layout = 0;
};

// The data statement as printed: wrapped in the piece and band filter when
// its first row (dados, opened) has a BANDA column and a BANDA or ORIGEM
// value; unchanged otherwise (no BANDA column, no value, no row).
QString FiltraPecasBandas(const QString &statement, const TDataSet &dados);

class LabelPrinting {
public:
    static constexpr char kSemParametros[] =
        "É necessário informar o layout e quantidade de etiquetas a ser impressa no programa "
        "\"Parâmetros Compra de Gado\" !";
    // The layout key goes between the two parts.
    static constexpr char kLayoutInativo1[] = "O Layout (";
    static constexpr char kLayoutInativo2[] =
        ") parametrizado nos Parâmetros de Compra Gado, encontrasse \"Inativo\", alterar o Layout no cadastro de "
        "Parâmetros de Compra Gado!";

    // parameters is the screen's Q_Parametros; it is reopened for each registration.
    explicit LabelPrinting(CompanyParameters &parameters);
    LabelPrinting(const LabelPrinting &) = delete;
    LabelPrinting &operator=(const LabelPrinting &) = delete;

    // The label data statement, then the composed one of a field-list layout.
    TQuery Q_SQL{QStringLiteral("Q_SQL")};

    // Generates and sends the labels of one registration, then marks it
    // printed or records its second copy. Returns the warning the operator
    // must see when the company's label parameters forbid printing (nothing
    // is sent then). Every other failure is raised; labels sent stay sent
    // and the registration is not marked.
    std::optional<QString> GeraEtiquetas(const LabelJob &job, TLabelProgress *progress);

    // The first label GeraEtiquetas would send for the pieces and bands
    // given (as the print dialog has them ticked), without sending, marking
    // or stamping anything. The IN-list table is not touched either.
    LabelPreview Visualiza(const LabelJob &job, const QList<int> &pecas, const QStringList &bandas);

    static constexpr char kSemVisualizacao[] =
        "A visualização está disponível apenas para layouts de etiqueta com código ZPL.";

private:
    struct Prepared {
        qint64 layout = 0;
        int copias = 0;
        bool template_ = false;
        QString sql;     // the layout's data statement
        QString printed; // the same with the piece and band filter
    };
    // The company's parameters, the layout's statement bound for the job
    // and opened in Q_SQL; a refusal when the parameters forbid printing.
    std::optional<QString> prepare(const LabelJob &job, Prepared &p);
    void bind(const LabelJob &job);

    CompanyParameters &parameters_;
};

} // namespace lotdetail
