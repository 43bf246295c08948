#pragma once

#include "Services/Cloud/CloudCredentialTransferService.h"

#include <QString>
#include <QUrl>
#include <optional>

class CloudExportSheetModel;
class CloudImportSheetModel;
class CloudPasswordGateModel;
class QLabel;
class QWidget;

// The Cloud pane's modal sheets, each run to its end over its model: the protection password
// gate, and the import and export of a credential archive.
class CloudSettingsSheets {
public:
    // A wrapped line of small text, in `colour` when given.
    static QLabel* note(const QString& text, const QString& colour = {});

    enum class GateOutcome { verified, cancelled, reset };
    // Verification runs away from the main thread with the sheet's controls locked.
    static GateOutcome runPasswordGate(QWidget* parent, CloudPasswordGateModel& gate,
                                       const QString& purposeText);
    // The passphrase sheet of one chosen archive: the draft it yields, nothing stored.
    static std::optional<CloudCredentialTransferPayload>
    runImport(QWidget* parent, CloudImportSheetModel& sheet, const QUrl& file);
    // What the archive holds (never a secret) and the passphrase twice; tells where it was saved.
    static void runExport(QWidget* parent, CloudExportSheetModel& sheet,
                          const CloudCredentialTransferPayload& payload);
};
