#pragma once
// Field maps from the host's traceability data sets to the service's JSON
// fields. Built when the module loads, freed when it unloads; nothing in the
// module reads them.
#include "export/dedadosparajson.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

// Keys keep their insertion order and may repeat (several fields have no
// column and share the key " ").
class ExportFieldMap {
public:
    void Add(const QString &key, std::unique_ptr<TDeDadosParaJSON> item);
    qsizetype Count() const { return qsizetype(entries_.size()); }
    const QString &Key(qsizetype index) const { return entries_.at(size_t(index)).key; }
    const TDeDadosParaJSON &Item(qsizetype index) const { return *entries_.at(size_t(index)).item; }
    // The first item under the key, or nullptr.
    const TDeDadosParaJSON *Find(const QString &key) const;

private:
    struct Entry {
        QString key;
        std::unique_ptr<TDeDadosParaJSON> item;
    };
    std::vector<Entry> entries_;
};

// Builds the eight maps (replacing any built before) / frees them.
void buildExportFieldMaps();
void freeExportFieldMaps();

// The maps while built; nullptr before building and after freeing.
const ExportFieldMap *MapaEscalaAbate();
const ExportFieldMap *MapaNotaFiscal();
const ExportFieldMap *MapaCarcaca();
const ExportFieldMap *MapaPesagemLote();
const ExportFieldMap *MapaPesagem();
const ExportFieldMap *MapaCarcacaLote();
const ExportFieldMap *MapaFornecedorLote();
const ExportFieldMap *MapaLado();
