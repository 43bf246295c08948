#pragma once

#include "CloudCredentialFormModel.h"
#include "CloudPasswordGateModel.h"
#include "CloudSettingsModel.h"
#include "CloudTransferSheetModels.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class CloudManager;
class CloudUsageService;
class QAbstractButton;
class QLabel;
class SettingsForm;
class UserDefaults;

// The Cloud pane: where uploads go (the hosted cloud or the user's own storage), the hosted usage
// and link lifetime, and for own storage either the credential form or the saved summary.
class CloudSettingsView : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        CloudManager* manager = nullptr;
        CloudUsageService* usage = nullptr;
        // Where the uploads window opens is kept here.
        UserDefaults* defaults = nullptr;
        std::function<std::shared_ptr<CloudCredentialFormModel>()> makeForm;
        std::function<std::shared_ptr<CloudSettingsModel>()> makeModel;
        std::function<std::shared_ptr<CloudPasswordGateModel>()> makeGate;
        // Asked before a reset; `answered` gets true to go ahead.
        std::function<void(QWidget* parent, std::function<void(bool)> answered)> confirmReset;
        // The archive chosen; `chosen` never runs on Cancel.
        std::function<void(QWidget* parent, std::function<void(QUrl)> chosen)> chooseArchive;
        std::function<std::shared_ptr<CloudImportSheetModel>(const QUrl&)> makeImportSheet;
        std::function<std::shared_ptr<CloudExportSheetModel>(const CloudCredentialTransferPayload&)>
            makeExportSheet;
    };
    static Dependencies standard();

    explicit CloudSettingsView(Dependencies deps, QWidget* parent = nullptr);

    bool isEditing() const { return m_formOpen; }
    const std::shared_ptr<CloudCredentialFormModel>& formModel() const { return m_formModel; }

    // Hosted usage in units of 1024, zero written with digits.
    static QString hostedByteCount(qint64 bytes);

private:
    void rebuild();
    void buildHostedSections(SettingsForm* form);
    void buildForm(SettingsForm* form);
    void buildSummary(SettingsForm* form);
    void buildUploadsWindowSection(SettingsForm* form);
    void updateFormRows();
    void beginEditing();
    void followModel();
    void startImport();
    void beginImportFlow();
    void runImportSheet(const QUrl& file);
    void runExportSheet(const CloudCredentialTransferPayload& payload);
    void showPasswordGate();
    void requestReset();

    Dependencies m_deps;
    QPointer<SettingsForm> m_form;
    std::shared_ptr<CloudCredentialFormModel> m_formModel;
    std::shared_ptr<CloudSettingsModel> m_model;
    std::optional<CloudCredentialTransferPayload> m_importedPayload;
    bool m_importSheetOpen = false;
    bool m_formOpen = false;
    QPointer<QLabel> m_errorRow;
    QPointer<QLabel> m_successRow;
    QPointer<QLabel> m_warningRow;
    QPointer<QAbstractButton> m_saveButton;
    QPointer<QAbstractButton> m_authorizeButton;
    QPointer<QLabel> m_connectedAs;
    QPointer<QWidget> m_confirmRow;
    QPointer<QWidget> m_summaryButtons;
};
