#pragma once
// Errors the module raises to its callers. Each carries the text the caller
// is meant to see (the database's own message for database errors).
#include <QByteArray>
#include <QString>
#include <exception>

class EModuleError : public std::exception {
public:
    explicit EModuleError(const QString &message) : message_(message), utf8_(message.toUtf8()) {}
    const QString &Message() const { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A failure reported by the database (connect, set-up, a statement).
class EDatabaseError : public EModuleError {
public:
    using EModuleError::EModuleError;
};

// A deployment setting that is missing or unusable.
class ESettingsError : public EModuleError {
public:
    using EModuleError::EModuleError;
};

// The silent abort: a refused operation whose message, if any, was already
// shown. Handlers stop and nobody reports it again.
class EAbort : public std::exception {
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};
