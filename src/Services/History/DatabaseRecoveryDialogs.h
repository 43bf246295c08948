#pragma once

#include <QString>

// The launch-time database dialogs, shown by the application shell. The gate decides what to do
// with the answers; the shell only shows the texts and reports the button.
class DatabaseRecoveryDialogs {
public:
    enum class Choice { tryRepair, resetDatabase, quit };

    virtual ~DatabaseRecoveryDialogs() = default;
    // "Zelk Rovozizoro could not open its database.", with the error and a note (may be empty).
    virtual Choice showRecovery(const QString& databasePath, const QString& errorDescription, const QString& note) = 0;
    // "Reset Zelk Rovozizoro Database?": true for "Reset Database", false for "Cancel".
    virtual bool confirmReset(const QString& databasePath, const QString& errorDescription) = 0;
};
