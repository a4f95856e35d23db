#include "data/dataset/sql.h"

#include "data/errors.h"

#include <QSqlError>

QSqlDatabase namedConnection(const QString &name)
{
    return QSqlDatabase::database(name.isEmpty() ? QLatin1String(kDBXConnectionName) : name, false);
}

QString DatabaseErrorText(const QSqlError &e)
{
    if (!e.databaseText().isEmpty())
        return e.databaseText();
    if (!e.driverText().isEmpty())
        return e.driverText();
    return e.text().isEmpty() ? noOpenConnectionText() : e.text();
}

QString noOpenConnectionText()
{
    return QStringLiteral("Não há conexão aberta com o banco de dados.");
}

const QSqlDatabase &requireOpen(const QSqlDatabase &db)
{
    // A closed or never made connection would fail with no text, or with the
    // driver layer's "Driver not loaded".
    if (!db.isOpen())
        throw EDatabaseError(noOpenConnectionText());
    return db;
}

QSqlQuery runStatement(const QSqlDatabase &db, const QString &sql, const SqlBinds &binds)
{
    QSqlQuery query(requireOpen(db));
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw EDatabaseError(DatabaseErrorText(query.lastError()));
    for (const auto &[name, value] : binds)
        query.bindValue(name, value);
    if (!query.exec())
        throw EDatabaseError(DatabaseErrorText(query.lastError()));
    return query;
}

bool IsPlainIdentifier(const QString &name, bool allowSchema)
{
    const auto part = [](QStringView p) {
        if (p.isEmpty())
            return false;
        for (const QChar c : p) {
            const char16_t u = c.unicode();
            if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_'
                  || u == u'$' || u == u'#'))
                return false;
        }
        return true;
    };
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return part(name);
    return allowSchema && part(QStringView(name).left(dot)) && part(QStringView(name).mid(dot + 1));
}
