#pragma once
// A fresh sample database in a moment. Every test runs in a process of its
// own, and making the sample is most of a test's time: the first test of a
// test program makes it once per sample day, later ones copy that file.
#include "hostdb/engine/database.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace testsupport {

// Makes a new sample database at path for options.date (today when
// invalid), as hostdb::createDatabase does. The kept copies are keyed by the
// test program and its build time, so a rebuilt engine makes them anew.
inline void createSampleDatabase(const QString &path, const hostdb::InitOptions &options = {})
{
    const QDate day = options.date.isValid() ? options.date : QDate::currentDate();
    // The running program, also before any application object exists.
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    const QFileInfo program(self.isEmpty() ? QCoreApplication::applicationFilePath() : self);
    const QByteArray key = QCryptographicHash::hash(
                               (program.absoluteFilePath() + QString::number(program.lastModified().toMSecsSinceEpoch())
                                + QString::number(program.size()) + day.toString(Qt::ISODate))
                                   .toUtf8(),
                               QCryptographicHash::Sha1)
                               .toHex()
                               .left(16);
    const QString dir = QDir::temp().filePath(QStringLiteral("eartags-test-samples"));
    QDir().mkpath(dir);
    const QString kept = QDir(dir).filePath(QString::fromLatin1(key) + QStringLiteral(".db"));
    if (!QFileInfo::exists(kept)) {
        // Made under a name of its own and renamed, so that a test running
        // beside this one never copies a half-written file.
        const QString making = kept + QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid());
        hostdb::InitOptions made = options;
        made.date = day;
        made.force = true;
        hostdb::createDatabase(making, made);
        if (!QFile::rename(making, kept))
            QFile::remove(making); // another test kept its copy first
    }
    if (options.force)
        QFile::remove(path);
    if (!QFile::copy(kept, path))
        hostdb::createDatabase(path, options); // no copy possible: make it here
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

} // namespace testsupport
