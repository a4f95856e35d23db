#pragma once
// The identifications a lot's destination uses for the three special ear-tag
// situations: not registered ("NR"), without ear tag ("SB") and without ear
// tag, exempt ("SB-EX").
#include "data/dataset/query.h"

#include <QString>
#include <QVariant>

struct TSiglaRastreabilidade {
    QString NR;
    QString SB_EX;
    QString SB;
};

class TraceabilityCodes {
public:
    TraceabilityCodes();
    TraceabilityCodes(const TraceabilityCodes &) = delete;
    TraceabilityCodes &operator=(const TraceabilityCodes &) = delete;

    TQuery Q_SiglaRastreabilidade{QStringLiteral("Q_SiglaRastreabilidade")};

    // Fills codes for a destination. A destination without identifications
    // uses the plain codes; one naming only some keeps the others as they were.
    void Load(const QVariant &idDestinoAbate, TSiglaRastreabilidade &codes);
};
