#pragma once
// The session object: the module's one database connection, the set-up every
// new session needs, the current company and the daily log.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <utility>

// Parameters of a connection as the host hands them over.
struct TConnectionParams {
    QString DriverName;
    QString Database;
    QString UserName;
    QString Password;
    // Further named parameters ("DEFAULT COMPANY", "EnableBCD"), in order.
    QList<std::pair<QString, QString>> Params;

    QString Value(const QString &name) const;
    void SetValue(const QString &name, const QString &value);
};

// Rows the Oracle client fetches per round trip on the module's connection:
// a whole lot (at most 500 animals).
inline constexpr int kPrefetchRows = 500;

class TGlobal_Library : public QObject {
    Q_OBJECT

public:
    explicit TGlobal_Library(QObject *parent = nullptr);
    ~TGlobal_Library() override;

    // Database, user, password and "DEFAULT COMPANY" of DBXConnection; the
    // driver comes from the deployment settings when it opens.
    TConnectionParams &DBXConnectionParams() { return dbxParams_; }
    // Opens DBXConnection and runs the session set-up. Throws ESettingsError
    // (role password missing or unusable, nothing attempted) or EDatabaseError.
    void OpenDBXConnection();
    void CloseDBXConnection();
    bool Connected() const;
    // The connection every query of the module runs on.
    QSqlDatabase DBXConnection() const;

    // The spare connection is kept closed; these are the parameters it would
    // connect with.
    const TConnectionParams &SQLconectionThreadsParams() const { return threadsParams_; }
    bool SQLconectionThreadsConnected() const { return false; }
    // What happens just before the spare connection connects: it takes a copy
    // of DBXConnection's parameters, without BCD numbers.
    void SQLconectionThreadsBeforeConnect();

    // Makes codigo_empresa the session's current company. Throws EDatabaseError.
    void SetEmpresa(double codigo_empresa);

    // Appends msg to the day's log file in "LogPDV" beside the host executable.
    void SaveLog(const QString &msg, const QString &Nome);

    // For tests: the clock of SaveLog and the folder it takes for the host's.
    void SetClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    void SetExecutableFolder(const QString &folder) { executableFolder_ = folder; }

private:
    TConnectionParams dbxParams_;
    TConnectionParams threadsParams_;
    std::function<QDateTime()> clock_;
    QString executableFolder_;
};

// The module's session object, from load to LibExit.
extern TGlobal_Library *Global_Library;

// Role, NLS parameters and company, on a session that has just connected.
// The role password must already be checked. Throws EDatabaseError.
void SessionSetUp(const QSqlDatabase &db, const QString &rolePassword, const QString &defaultCompany);

// "DEFAULT COMPANY" as a number in the workstation's format (its decimal and
// group separators); empty or not a number is 0.
double CompanyFromText(const QString &text);
