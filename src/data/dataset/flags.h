#pragma once
// Provider flags of a data set's fields, set by name.
#include "data/dataset/dataset.h"

#include <QStringList>

// Every named field gets exactly flags and stops being required; with the
// empty set the field is left out of every statement the provider writes.
void SetFlagField(TDataSet &dataSet, const QStringList &fields, TProviderFlags flags);
// The named fields become the key (written, located by, key); every other
// field stops being used to locate the row, keeping its other flags.
void SetFlagKey(TDataSet &dataSet, const QStringList &keys);
