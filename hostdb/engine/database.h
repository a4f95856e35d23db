#pragma once
// Creating stand-in database files.
#include <QDate>
#include <QString>
#include <QStringList>

namespace hostdb {

struct InitOptions {
    QDate date;          // the sample day; today when invalid
    bool force = false;  // replace an existing file
};

// Creates a new database with the host schema and its sample content.
// Returns a short human-readable summary of what was made (one line per item).
// Throws DbError (an existing file without force is refused).
QStringList createDatabase(const QString &path, const InitOptions &options);

} // namespace hostdb

namespace hostdb {

// Credentials of the sample content (documented in hostdb/README.md). They
// exist only in the stand-in; the module reads its role password from its
// deployment settings.
struct SampleCredentials {
    static constexpr const char *roleName = "VORPA_USER";
    static constexpr const char *rolePassword = "VPRL7K2M9Q4T8X3N6B1W5Z0H2J7D4";
    static constexpr const char *user = "OPERADOR";
    static constexpr const char *password = "Operador#2026";
};

class Session;

// Fills a new database with the sample content (sample.cpp): companies,
// catalogues, users and their rights, a finished slaughter day on `day` and
// a day in progress. Appends one summary line per item made.
void fillSample(Session &owner, const QDate &day, QStringList &summary);

struct GenerateOptions {
    QDate date;
    int lots = 10;
    int animals = 1000;     // registrations of the day
    double company = 1;
    quint32 seed = 1;
    // Animals a lot may hold: a herd's truckloads seldom pass 500; benches
    // ask for larger lots.
    int maxLotSize = 500;
};
// Adds a generated slaughter day of realistic shape. Refuses (DbError) when
// the company already has lots on that date. Returns summary lines.
QStringList generateDay(Session &owner, const GenerateOptions &options);

// Oracle DDL of the host schema and the stand-in's bookkeeping, in order.
QStringList bookkeepingDdl();
QStringList hostSchemaDdl();

// Adds a user (password stored hashed) / sets the role password. Owner session.
class Session;
void createUser(Session &owner, const QString &user, const QString &password);
void setRolePassword(Session &owner, const QString &role, const QString &password);
void grantCompany(Session &owner, const QString &user, double company);
// Puts the server clock this many seconds off the workstation's (negative:
// behind). Sessions opened afterwards read it. Owner session.
void setServerClockShift(Session &owner, qint64 seconds);

} // namespace hostdb
