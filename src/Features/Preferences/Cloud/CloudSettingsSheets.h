#pragma once

#include "Services/Cloud/CloudCredentialTransferService.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class CloudExportSheetModel;
class CloudImportSheetModel;
class CloudPasswordGateModel;
class QLabel;
class QWidget;

// The Cloud pane's sheets, each window-modal over its model, which it keeps while it is open, and
// answering through its callback: the protection password gate, and the import and export of a
// credential archive. A sheet gone with its window answers nothing.
class CloudSettingsSheets {
public:
    // A wrapped line of small text, in `colour` when given.
    static QLabel* note(const QString& text, const QString& colour = {});

    enum class GateOutcome { verified, cancelled, reset };
    // Verification runs away from the main thread with the sheet's controls locked.
    static void openPasswordGate(QWidget* parent, const std::shared_ptr<CloudPasswordGateModel>& gate,
                                 const QString& purposeText, const std::function<void(GateOutcome)>& done);
    // The passphrase sheet of one chosen archive: the draft it yields (none when cancelled),
    // nothing stored.
    static void openImport(QWidget* parent, const std::shared_ptr<CloudImportSheetModel>& sheet,
                           const QUrl& file,
                           const std::function<void(std::optional<CloudCredentialTransferPayload>)>& done);
    // What the archive holds (never a secret) and the passphrase twice; tells where it was saved.
    static void openExport(QWidget* parent, const std::shared_ptr<CloudExportSheetModel>& sheet,
                           const CloudCredentialTransferPayload& payload);
};
