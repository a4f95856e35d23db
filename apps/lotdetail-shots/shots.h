#pragma once
// What the lot detail picture steps share.
#include <QDir>
#include <QPixmap>
#include <QString>
#include <cstdio>

class TF_ManutencaoBrincos;

namespace shots {

inline bool save(const QPixmap &picture, const QString &file)
{
    const bool ok = picture.save(file);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
    return ok;
}

} // namespace shots

// The anomaly tab in band mode, the copy question and the tab after a copy.
bool anomalyShots(TF_ManutencaoBrincos &browser, const QString &databasePath, const QDir &out);
// The occurrence tab and the question asked before a registration is deleted.
bool occurrenceShots(TF_ManutencaoBrincos &browser, const QString &databasePath, const QDir &out);
