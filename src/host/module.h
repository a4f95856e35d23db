#pragma once
// The module's life cycle inside the host process.
#include <QDateTime>
#include <functional>

class QWidget;

// Start-up on load / release at LibExit.
void moduleStartUp();
void moduleExit();

// The widget application (made here when the host has none) and the hidden
// window that owns the module's screens.
void ensureApplicationContext();
QWidget *ownerWindow();

// The workstation's clock: the system's unless a test set one.
QDateTime workstationNow();
void setWorkstationClock(std::function<QDateTime()> clock);

// A date-time as a count of days since 30/12/1899, fraction = time of day.
double DateTimeToDays(const QDateTime &value);
