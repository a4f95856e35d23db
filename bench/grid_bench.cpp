// Cost of sorting a data grid: by a text column and by a lookup column whose
// list has one entry per row (the shape of the lot detail's D.I.A. and
// ear-tag columns), at 500, 2,000 and 5,000 rows, and the reopen of a grid
// sorted by the lookup column. Prints figures only; nothing is asserted.
#include "data/dataset/dataset.h"
#include "data/dataset/datasource.h"
#include "forms/base/dbgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>

namespace {

// Rows made in memory, so that only the grid is measured.
class MemoryDataSet : public TDataSet {
public:
    MemoryDataSet(const QString &name, const QList<QPair<QString, TFieldType>> &columns, QList<QList<QVariant>> rows)
        : TDataSet(name), rows_(std::move(rows))
    {
        for (const auto &[column, type] : columns) {
            TFetched::Column c;
            c.name = column;
            c.type = type;
            columns_.append(c);
        }
    }

protected:
    TFetched fetchRows() override
    {
        TFetched fetched;
        fetched.columns = columns_;
        fetched.rows = rows_;
        return fetched;
    }

private:
    QList<TFetched::Column> columns_;
    QList<QList<QVariant>> rows_;
};

double milliseconds(QElapsedTimer &t)
{
    const double ms = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    return ms;
}

void run(int rows)
{
    QRandomGenerator random(7);
    // The list: one D.I.A. number per registration, keyed by its id.
    QList<QList<QVariant>> listRows;
    QList<QList<QVariant>> gridRows;
    for (int i = 0; i < rows; ++i) {
        listRows.append({qlonglong(1000 + i), QStringLiteral("1055210%1").arg(random.bounded(100000000), 8, 10, QLatin1Char('0'))});
        gridRows.append({qlonglong(i + 1), qlonglong(1000 + random.bounded(rows)),
                         QStringLiteral("C%1").arg(random.bounded(1000000), 7, 10, QLatin1Char('0'))});
    }
    MemoryDataSet list(QStringLiteral("cds_Dia"), {{QStringLiteral("ID_DIA"), TFieldType::ftLargeint}, {QStringLiteral("NUMERO_DIA"), TFieldType::ftString}},
                       listRows);
    MemoryDataSet data(QStringLiteral("cds_Registros"),
                       {{QStringLiteral("ID_REGISTRO_ABATE"), TFieldType::ftLargeint},
                        {QStringLiteral("ID_DIA"), TFieldType::ftLargeint},
                        {QStringLiteral("CRACHA"), TFieldType::ftString}},
                       gridRows);
    list.Open();
    data.Open();
    TDataSource source(&data);
    TDBGrid grid;
    grid.AddColumn(QStringLiteral("ID_REGISTRO_ABATE"));
    TDBGridColumn &dia = grid.AddColumn(QStringLiteral("ID_DIA"), TDBGridColumnKind::Lookup);
    dia.ListDataSet = &list;
    dia.KeyField = QStringLiteral("ID_DIA");
    dia.ListField = QStringLiteral("NUMERO_DIA");
    grid.AddColumn(QStringLiteral("CRACHA"));
    grid.SetDataSource(&source);

    QElapsedTimer t;
    t.start();
    grid.SortByField(QStringLiteral("CRACHA"));
    const double text = milliseconds(t);
    grid.SortByField(QStringLiteral("ID_DIA"));
    const double lookup = milliseconds(t);
    data.Close();
    data.Open();
    const double reopen = milliseconds(t);
    std::printf("%5d rows: sort by text %8.1f ms, by lookup %8.1f ms (%.1fx), reopen sorted by lookup %8.1f ms\n", rows,
                text, lookup, text > 0 ? lookup / text : 0.0, reopen);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int rows : {500, 2000, 5000})
        run(rows);
    return 0;
}
