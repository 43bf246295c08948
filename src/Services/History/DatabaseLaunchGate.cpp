/*
 * Opens the database at launch and, if that fails, keeps asking the user what to do until it opens
 * or the user quits. Each attempt that fails replaces the error text and the note, so the next
 * dialog describes the latest failure.
 */
#include "DatabaseLaunchGate.h"

#include "DatabaseManager.h"
#include "DatabaseRecoveryDialogs.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

namespace DatabaseLaunchGate {

bool run(DatabaseRecoveryDialogs& dialogs) {
    auto prepared = DatabaseManager::prepare();
    if (prepared)
        return true;
    const QString path = DatabaseManager::defaultDatabaseURL();
    QString error = prepared.error().localizedDescription();
    QString note;
    while (true) {
        switch (dialogs.showRecovery(path, error, note)) {
        case DatabaseRecoveryDialogs::Choice::tryRepair: {
            auto repaired = DatabaseManager::attemptRepair();
            if (repaired)
                return true;
            error = repaired.error().localizedDescription();
            note = QString::fromUtf8(repairFailedNote);
            break;
        }
        case DatabaseRecoveryDialogs::Choice::resetDatabase: {
            if (!dialogs.confirmReset(path, error)) {
                // Nothing has been touched at this point. The note from an earlier attempt is
                // dropped, while the error stays.
                note.clear();
                break;
            }
            // The files must be out of the way before the retry, or it would open the same ones
            // again. If the move fails, no retry is made.
            auto archive = DatabaseManager::resetDatabaseFiles();
            if (!archive) {
                error = archive.error().message;
                note = QString::fromUtf8(resetFailedNote);
                break;
            }
            auto fresh = DatabaseManager::retryInitialization();
            if (!fresh) {
                error = fresh.error().localizedDescription();
                note = QString::fromUtf8(freshDatabaseFailedNote);
                break;
            }
            if (archive->archiveDirectoryURL)
                logWarning(DiagnosticLogCategory::lifecycle, QStringLiteral("Database reset during launch"),
                           LogContext{{QStringLiteral("archive"), *archive->archiveDirectoryURL}});
            return true;
        }
        case DatabaseRecoveryDialogs::Choice::quit:
            return false;
        }
    }
}

} // namespace DatabaseLaunchGate
