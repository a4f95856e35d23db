#pragma once
// The connection text the host hands to DBSyncXE: NAME=VALUE lines.
#include <QList>
#include <QString>
#include <utility>

class TConnectionText {
public:
    // Lines end at CR LF, a lone CR or a lone LF.
    explicit TConnectionText(const QString &text);

    // Value of the first line whose name matches regardless of case; empty
    // when no line has that name. Nothing is trimmed.
    QString Value(const QString &name) const;

    // The NAME=VALUE lines in order (lines without "=" have no name and are left out).
    const QList<std::pair<QString, QString>> &Lines() const { return lines_; }

private:
    QList<std::pair<QString, QString>> lines_;
};
