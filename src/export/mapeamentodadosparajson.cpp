#include "export/mapeamentodadosparajson.h"

#include <array>

namespace {

struct Row {
    const char *dataSet;
    TJSONTipoCampo kind;
    const char *api;
};

using enum TJSONTipoCampo;

// The service fields that have no column in our data sets.
constexpr const char *kNoColumn = " ";

constexpr Row kEscalaAbate[] = {
    {"NUMERO_ORDEM_PRODUCAO", tpString, "nr_op"},
    {"DATA_ABATE", tpDate, "dt_abate"},
    {"CNPJ_FRIGORIFICO", tpString, "cnpj_emp_destino"},
    {"PROPRIEDADE_RURAL", tpString, "faz_nome"},
    {"NUMERO_CAR", tpString, "faz_num_car"},
    {"INCRA", tpString, "faz_num_incra"},
    {kNoColumn, tpString, "faz_num_lar_lau"},
    {kNoColumn, tpString, "faz_num_licenca_ambiental"},
    {kNoColumn, tpString, "faz_num_licenca_operacao"},
    {"NIRF", tpString, "faz_num_nirf"},
    {kNoColumn, tpString, "faz_num_sisbov"},
    {"PROPRIEDADE_ENDERECO", tpString, "faz_endereco"},
    {"PROPRIEDADE_CIDADE", tpString, "faz_cidade"},
    {"PROPRIEDADE_ESTADO", tpString, "faz_estado"},
    {"PROPRIEDADE_CEP", tpString, "faz_cep"},
    {"ID_LOTE_ECOTRACE", tpString, "nr_lote_abate"},
    {"SEQUENCIA", tpString, "nr_escala_abate"},
    {"SEQUENCIA_INICIAL_LOTE", tpString, "nr_seq_abate"},
    {"CURRAIS", tpString, "nr_currais"},
    {"SIGLA", tpString, "mercado"},
    {"QUANTIDADE", tpInteger, "qtde"},
    {"ESPECIE", tpString, "tipo_animal"},
    {"GTAS", tpString, "gtas"},
    {"NOME_PRODUTOR", tpString, "prod_nome_razaosocial"},
    {"CNPJ_PROPRIEDADE", tpString, "prod_cpf_cnpj"},
    {"INSCRICAO_PRODUTOR", tpString, "prod_num_ie"},
    {"NUMERO_RG", tpString, "prod_rg"},
    {"RG_ORGAO_EMISSOR", tpString, "prod_rg_orgaoemissor"},
    {"DATA_NASCIMENTO_FORNECEDOR", tpDate, "prod_dt_nascimento"},
    {"ENDERECO", tpString, "prod_endereco"},
    {"CIDADE", tpString, "prod_cidade"},
    {"UF", tpString, "prod_estado"},
    {"CEP", tpString, "prod_cep"},
    {"E_MAIL", tpString, "prod_email"},
    {kNoColumn, tpDate, "dt_alteracao_escala"},
    {"NUMERO_MONITORAMENTO_TAC", tpString, "id_monitoramento"},
};

constexpr Row kNotaFiscal[] = {
    {"CHAVE_ACESSO", tpString, "chave"},
    {"NUMERO_NOTA_FISCAL_PRODUTOR", tpString, "numero"},
    {"SERIE", tpString, "serie"},
};

constexpr Row kCarcaca[] = {
    {"id_acabamento", tpInteger, "in_id_acabamento"},
    {"id_conformacao", tpInteger, "in_id_conformacao"},
    {"id_contusao", tpInteger, "in_flag_contusao"},
    {"data_abate", tpDate, "in_dt_abate"},
    {"id_destino_abate", tpInteger, "in_id_destino_abate"},
    {"id_destino_mercado", tpNumeric, "in_id_destino_mercado"},
    {"st_genero_animal", tpString, "in_st_genero_animal"},
    {"st_forn_cpf_cnpj", tpString, "in_st_forn_cpf_cnpj"},
    {"id_escala_abate", tpInteger, "in_nr_escala_abate"},
    {"id_empresa_abate", tpString, "in_id_empresa_abate"},
    {"st_forn_ie", tpString, "in_st_forn_ie"},
    {"id_status_integracao", tpInteger, "in_id_status_integracao"},
    {"nr_banda", tpInteger, "in_nr_banda"},
    {"id_maturidade", tpInteger, "in_id_maturidade"},
    {"nr_lote_abate", tpString, "in_nr_lote_abate"},
    {"id_raca", tpInteger, "in_id_raca"},
    {"nr_sequencial", tpInteger, "in_nr_sequencial"},
    {"nr_sequencial_final", tpInteger, "in_nr_sequencial_final"},
    {"st_sisbov", tpString, "in_st_sisbov"},
    {"st_chip", tpString, "in_st_chip"},
    {"peso", tpNumeric, "in_peso"},
    {"in_dif", tpString, "in_dif"},
    {"cod_barra_ind", tpString, "in_cod_barra_ind"},
};

constexpr Row kPesagemLote[] = {
    {"DATA_ABATE", tpDate, "in_dt_abate"},
    {"SEQUENCIA", tpInteger, "in_nr_sequencial"},
    {"CARCACA", tpInteger, "in_nr_banda"},
    {"PESO", tpNumeric, "in_peso"},
    {"ID_LOTE_ECOTRACE", tpString, "in_nr_lote_abate"},
};

constexpr Row kPesagem[] = {
    {"DATA_ABATE", tpDate, "in_dt_abate"},
    {"SEQUENCIA", tpInteger, "in_nr_sequencial"},
    {"CARCACA", tpInteger, "in_nr_banda"},
    {"PESO", tpNumeric, "in_peso"},
};

constexpr Row kCarcacaLote[] = {
    {"DATA_ABATE", tpDate, "in_dt_abate"},
    {"SEQUENCIA", tpInteger, "in_nr_sequencial"},
    {"CARCACA", tpInteger, "in_nr_banda"},
    {"ID_LOTE_ECOTRACE", tpString, "in_nr_lote_abate"},
};

constexpr Row kFornecedorLote[] = {
    {"data_abate", tpDate, "v_dt_abate"},
    {"st_forn_cpf_cnpj", tpString, "v_forn_cpf_cnpj"},
    {"st_forn_ie", tpString, "v_forn_ie"},
    {"forn_nfs", tpString, "v_forn_nfes"},
    {"nr_lote_abate", tpString, "v_nr_lote_abate"},
    {"nr_sequencial", tpInteger, "v_nr_sequencial"},
    {"nr_sequencial_final", tpInteger, "v_nr_sequencial_final"},
    {"id_escala_abate", tpInteger, "v_nr_escala_abate"},
};

constexpr Row kLado[] = {
    {"dt_abate", tpDate, "in_dt_abate"},
    {"nr_sequencial", tpInteger, "in_nr_sequencial"},
    {"nr_lote_abate", tpString, "in_nr_lote_abate"},
    {"nr_lado", tpInteger, "in_nr_lado"},
};

// In the order they are built. Plain pointers on purpose: the unload frees
// them from another file's static destructor, which may run after this
// file's statics are gone; a trivially destructible array is never "gone".
ExportFieldMap *maps[8] = {};

template <size_t N>
std::unique_ptr<ExportFieldMap> build(const Row (&rows)[N])
{
    auto map = std::make_unique<ExportFieldMap>();
    for (const Row &r : rows) {
        const QString column = QString::fromLatin1(r.dataSet);
        map->Add(column, std::make_unique<TDeDadosParaJSON>(column, QString::fromLatin1(r.api), r.kind));
    }
    return map;
}

} // namespace

void ExportFieldMap::Add(const QString &key, std::unique_ptr<TDeDadosParaJSON> item)
{
    entries_.push_back({key, std::move(item)});
}

const TDeDadosParaJSON *ExportFieldMap::Find(const QString &key) const
{
    for (const Entry &e : entries_) {
        if (e.key == key)
            return e.item.get();
    }
    return nullptr;
}

void buildExportFieldMaps()
{
    freeExportFieldMaps();
    std::unique_ptr<ExportFieldMap> built[] = {build(kEscalaAbate), build(kNotaFiscal),  build(kCarcaca),
                                                   build(kPesagemLote), build(kPesagem),     build(kCarcacaLote),
                                                   build(kFornecedorLote), build(kLado)};
    for (size_t i = 0; i < std::size(maps); ++i)
        maps[i] = built[i].release();
}

void freeExportFieldMaps()
{
    for (ExportFieldMap *&m : maps) {
        delete m;
        m = nullptr;
    }
}

const ExportFieldMap *MapaEscalaAbate() { return maps[0]; }
const ExportFieldMap *MapaNotaFiscal() { return maps[1]; }
const ExportFieldMap *MapaCarcaca() { return maps[2]; }
const ExportFieldMap *MapaPesagemLote() { return maps[3]; }
const ExportFieldMap *MapaPesagem() { return maps[4]; }
const ExportFieldMap *MapaCarcacaLote() { return maps[5]; }
const ExportFieldMap *MapaFornecedorLote() { return maps[6]; }
const ExportFieldMap *MapaLado() { return maps[7]; }
