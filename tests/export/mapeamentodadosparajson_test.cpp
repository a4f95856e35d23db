// The traceability export field maps: contents, order, repeated blank key,
// building and freeing.
#include "export/mapeamentodadosparajson.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// The switch has no default, which lets a compiler warn when an enumerator is added without a
// letter here. A value outside the listed kinds falls through to "?".
const char *kindName(TJSONTipoCampo k)
{
    switch (k) {
    case TJSONTipoCampo::tpString: return "S";
    case TJSONTipoCampo::tpNumeric: return "N";
    case TJSONTipoCampo::tpInteger: return "I";
    case TJSONTipoCampo::tpBoolean: return "B";
    case TJSONTipoCampo::tpDate: return "D";
    case TJSONTipoCampo::tpDateTime: return "T";
    case TJSONTipoCampo::tpMoney: return "M";
    }
    return "?";
}

// One "key|column|kind|api" line per entry, in map order.
QStringList dump(const ExportFieldMap &map)
{
    QStringList out;
    // Walks by index rather than by key, because a lookup by the repeated blank key would keep
    // returning its first entry.
    for (qsizetype i = 0; i < map.Count(); ++i) {
        const TDeDadosParaJSON &it = map.Item(i);
        // The arguments are substituted in one pass, so a percent sign inside a name is not
        // expanded again. The first entry of MapaEscalaAbate's sibling MapaNotaFiscal becomes
        // "CHAVE_ACESSO|CHAVE_ACESSO|S|chave".
        out << QStringLiteral("%1|%2|%3|%4").arg(map.Key(i), it.NomeColunaDataSet(), QLatin1String(kindName(it.TipoDoCampoJSON())), it.NomeColunaAPI());
    }
    return out;
}

// Expected entries written as "column kind api" (kind letter as in kindName;
// "_" stands for the single blank column); the key is the column.
QStringList expected(std::initializer_list<const char *> rows)
{
    QStringList out;
    for (const char *row : rows) {
        // A row must hold three words separated by single spaces, since the parts are indexed
        // without a length check. The blank column is written "_" because a real space would be
        // split away.
        QStringList parts = QString::fromLatin1(row).split(QLatin1Char(' '));
        if (parts[0] == QLatin1String("_"))
            parts[0] = QStringLiteral(" ");
        // %1 is used twice, for the key and for the column, which ties the two together. "_ S
        // faz_num_sisbov" becomes " | |S|faz_num_sisbov", the same form that dump() gives.
        out << QStringLiteral("%1|%1|%2|%3").arg(parts[0], parts[1], parts[2]);
    }
    return out;
}

// Holds the accessor function rather than its result: this table is filled during static
// initialization, when the maps are not built yet and the accessor would answer null.
struct MapCase {
    const char *name;
    const ExportFieldMap *(*map)();
    QStringList entries;
};

// The order of these cases is shared with the counts array in
// EveryMapHoldsExactlyItsEntriesInOrder, so a case added or moved here needs the same change
// there. Within a case, the order of the rows is part of what is tested.
const MapCase kMaps[] = {
    {"MapaEscalaAbate", MapaEscalaAbate,
     expected({"NUMERO_ORDEM_PRODUCAO S nr_op", "DATA_ABATE D dt_abate", "CNPJ_FRIGORIFICO S cnpj_emp_destino",
               "PROPRIEDADE_RURAL S faz_nome", "NUMERO_CAR S faz_num_car", "INCRA S faz_num_incra",
               "_ S faz_num_lar_lau", "_ S faz_num_licenca_ambiental", "_ S faz_num_licenca_operacao",
               "NIRF S faz_num_nirf", "_ S faz_num_sisbov", "PROPRIEDADE_ENDERECO S faz_endereco",
               "PROPRIEDADE_CIDADE S faz_cidade", "PROPRIEDADE_ESTADO S faz_estado", "PROPRIEDADE_CEP S faz_cep",
               "ID_LOTE_ECOTRACE S nr_lote_abate", "SEQUENCIA S nr_escala_abate",
               "SEQUENCIA_INICIAL_LOTE S nr_seq_abate", "CURRAIS S nr_currais", "SIGLA S mercado",
               "QUANTIDADE I qtde", "ESPECIE S tipo_animal", "GTAS S gtas", "NOME_PRODUTOR S prod_nome_razaosocial",
               "CNPJ_PROPRIEDADE S prod_cpf_cnpj", "INSCRICAO_PRODUTOR S prod_num_ie", "NUMERO_RG S prod_rg",
               "RG_ORGAO_EMISSOR S prod_rg_orgaoemissor", "DATA_NASCIMENTO_FORNECEDOR D prod_dt_nascimento",
               "ENDERECO S prod_endereco", "CIDADE S prod_cidade", "UF S prod_estado", "CEP S prod_cep",
               "E_MAIL S prod_email", "_ D dt_alteracao_escala", "NUMERO_MONITORAMENTO_TAC S id_monitoramento"})},
    {"MapaNotaFiscal", MapaNotaFiscal,
     expected({"CHAVE_ACESSO S chave", "NUMERO_NOTA_FISCAL_PRODUTOR S numero", "SERIE S serie"})},
    {"MapaCarcaca", MapaCarcaca,
     expected({"id_acabamento I in_id_acabamento", "id_conformacao I in_id_conformacao",
               "id_contusao I in_flag_contusao", "data_abate D in_dt_abate", "id_destino_abate I in_id_destino_abate",
               "id_destino_mercado N in_id_destino_mercado", "st_genero_animal S in_st_genero_animal",
               "st_forn_cpf_cnpj S in_st_forn_cpf_cnpj", "id_escala_abate I in_nr_escala_abate",
               "id_empresa_abate S in_id_empresa_abate", "st_forn_ie S in_st_forn_ie",
               "id_status_integracao I in_id_status_integracao", "nr_banda I in_nr_banda",
               "id_maturidade I in_id_maturidade", "nr_lote_abate S in_nr_lote_abate", "id_raca I in_id_raca",
               "nr_sequencial I in_nr_sequencial", "nr_sequencial_final I in_nr_sequencial_final",
               "st_sisbov S in_st_sisbov", "st_chip S in_st_chip", "peso N in_peso", "in_dif S in_dif",
               "cod_barra_ind S in_cod_barra_ind"})},
    {"MapaPesagemLote", MapaPesagemLote,
     expected({"DATA_ABATE D in_dt_abate", "SEQUENCIA I in_nr_sequencial", "CARCACA I in_nr_banda", "PESO N in_peso",
               "ID_LOTE_ECOTRACE S in_nr_lote_abate"})},
    {"MapaPesagem", MapaPesagem,
     expected({"DATA_ABATE D in_dt_abate", "SEQUENCIA I in_nr_sequencial", "CARCACA I in_nr_banda", "PESO N in_peso"})},
    {"MapaCarcacaLote", MapaCarcacaLote,
     expected({"DATA_ABATE D in_dt_abate", "SEQUENCIA I in_nr_sequencial", "CARCACA I in_nr_banda",
               "ID_LOTE_ECOTRACE S in_nr_lote_abate"})},
    {"MapaFornecedorLote", MapaFornecedorLote,
     expected({"data_abate D v_dt_abate", "st_forn_cpf_cnpj S v_forn_cpf_cnpj", "st_forn_ie S v_forn_ie",
               "forn_nfs S v_forn_nfes", "nr_lote_abate S v_nr_lote_abate", "nr_sequencial I v_nr_sequencial",
               "nr_sequencial_final I v_nr_sequencial_final", "id_escala_abate I v_nr_escala_abate"})},
    {"MapaLado", MapaLado,
     expected({"dt_abate D in_dt_abate", "nr_sequencial I in_nr_sequencial", "nr_lote_abate S in_nr_lote_abate",
               "nr_lado I in_nr_lado"})},
};

// The maps are reached through free functions and shared by the whole process. Building them
// before and freeing them after each test leaves nothing behind for the lifecycle test, which
// expects to start with none.
class FieldMapsTest : public ::testing::Test {
protected:
    void SetUp() override { buildExportFieldMaps(); }
    void TearDown() override { freeExportFieldMaps(); }
};

TEST_F(FieldMapsTest, EveryMapHoldsExactlyItsEntriesInOrder)
{
    // Sizes by position in kMaps, written out apart from the rows. An entry dropped from both a
    // map and its expected rows would still fail here.
    const qsizetype counts[] = {36, 3, 23, 5, 4, 4, 8, 4};
    for (size_t i = 0; i < std::size(kMaps); ++i) {
        SCOPED_TRACE(kMaps[i].name);
        const ExportFieldMap *map = kMaps[i].map();
        // The map is dereferenced next, so a null pointer has to end the test rather than just be
        // recorded.
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->Count(), counts[i]);
        // Joining the entries into one std::string lets Google Test print a readable line-by-line
        // difference instead of a list of QString objects.
        EXPECT_EQ(dump(*map).join(QLatin1Char('\n')).toStdString(), kMaps[i].entries.join(QLatin1Char('\n')).toStdString());
    }
}

TEST_F(FieldMapsTest, BlankKeyRepeatsAndLookupFindsTheFirst)
{
    const ExportFieldMap &m = *MapaEscalaAbate();
    // Collects the API names of the blank entries in map order. All five must survive, which a
    // container with unique keys could not provide.
    QStringList underBlank;
    for (qsizetype i = 0; i < m.Count(); ++i) {
        if (m.Key(i) == QLatin1String(" "))
            underBlank << m.Item(i).NomeColunaAPI();
    }
    EXPECT_EQ(underBlank, (QStringList{"faz_num_lar_lau", "faz_num_licenca_ambiental", "faz_num_licenca_operacao",
                                       "faz_num_sisbov", "dt_alteracao_escala"}));
    // Find returns a pointer that is null when there is no such key, hence the check before it is
    // used.
    ASSERT_NE(m.Find(QStringLiteral(" ")), nullptr);
    EXPECT_EQ(m.Find(QStringLiteral(" "))->NomeColunaAPI(), QStringLiteral("faz_num_lar_lau"));
    // Keys are the exact column names: no trimming, case matters.
    EXPECT_EQ(m.Find(QString()), nullptr);
    EXPECT_EQ(m.Find(QStringLiteral("data_abate")), nullptr);
}

TEST_F(FieldMapsTest, SameColumnMapsToDifferentFieldsPerMap)
{
    // The API name depends on the map as well as on the column: DATA_ABATE is dt_abate here but
    // in_dt_abate in the three maps below. Code that exports a record has to look in the map meant
    // for that record.
    EXPECT_EQ(MapaEscalaAbate()->Find(QStringLiteral("DATA_ABATE"))->NomeColunaAPI(), QStringLiteral("dt_abate"));
    // The list holds function pointers, so each accessor is called inside the loop while the maps
    // exist.
    for (auto map : {MapaPesagemLote, MapaPesagem, MapaCarcacaLote})
        EXPECT_EQ(map()->Find(QStringLiteral("DATA_ABATE"))->NomeColunaAPI(), QStringLiteral("in_dt_abate"));
    EXPECT_EQ(MapaCarcaca()->Find(QStringLiteral("nr_lote_abate"))->NomeColunaAPI(), QStringLiteral("in_nr_lote_abate"));
    EXPECT_EQ(MapaFornecedorLote()->Find(QStringLiteral("nr_lote_abate"))->NomeColunaAPI(), QStringLiteral("v_nr_lote_abate"));
    // The reverse case: a column with another name, ID_LOTE_ECOTRACE, leads to the API field
    // nr_lote_abate, so API names cannot be derived from column names.
    EXPECT_EQ(MapaEscalaAbate()->Find(QStringLiteral("ID_LOTE_ECOTRACE"))->NomeColunaAPI(), QStringLiteral("nr_lote_abate"));
}

// Uses plain TEST because the fixture would already have built the maps. The first check relies on
// every earlier test having freed what it built.
TEST(FieldMapsLifecycleTest, AbsentUntilBuiltAndAfterFreed)
{
    EXPECT_EQ(MapaEscalaAbate(), nullptr);
    buildExportFieldMaps();
    EXPECT_NE(MapaLado(), nullptr);
    freeExportFieldMaps();
    // After freeing, each accessor must answer null again and not a pointer to a map that is gone.
    // The name is added to the message since the loop has no trace.
    for (const MapCase &c : kMaps)
        EXPECT_EQ(c.map(), nullptr) << c.name;
}

// An item stands alone and needs no built maps. Each setter is read back through its getter,
// showing that the values are stored as given and that changing one attribute does not alter
// another.
TEST(FieldMapsItemTest, SettersOnlyAssign)
{
    TDeDadosParaJSON item(QStringLiteral("A"), QStringLiteral("a"), TJSONTipoCampo::tpMoney);
    EXPECT_EQ(item.TipoDoCampoJSON(), TJSONTipoCampo::tpMoney);
    item.SetNomeColunaDataSet(QStringLiteral("B"));
    item.SetNomeColunaAPI(QStringLiteral("b"));
    item.SetTipoDoCampoJSON(TJSONTipoCampo::tpBoolean);
    EXPECT_EQ(item.NomeColunaDataSet(), QStringLiteral("B"));
    EXPECT_EQ(item.NomeColunaAPI(), QStringLiteral("b"));
    EXPECT_EQ(item.TipoDoCampoJSON(), TJSONTipoCampo::tpBoolean);
}

} // namespace
