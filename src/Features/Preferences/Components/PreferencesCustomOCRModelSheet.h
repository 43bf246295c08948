#pragma once

#include "Services/Media/OCR/CustomOCRModel.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <optional>

class CustomOCRModelStore;
class OCRKeychainStoring;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class URLSessionProtocol;

// The sheet that adds or edits a custom recognition model: a name, an OpenAI-compatible base
// URL, the model identifier, an optional key (kept in the keyring, never shown again) and an
// optional prompt. Test Connection tries the values as typed; Save stores the key first and the
// model second, so a refused key leaves nothing half saved. Escape cancels, Return saves.
class PreferencesCustomOCRModelSheet : public QDialog {
    Q_OBJECT
public:
    PreferencesCustomOCRModelSheet(CustomOCRModelStore& store, OCRKeychainStoring& keychain,
                                   URLSessionProtocol& session, std::optional<CustomOCRModel> editing,
                                   QWidget* parent = nullptr);

    // https, or http to this machine (the key would travel in clear text otherwise), with a host
    // and without a user name or password.
    static bool isValidBaseURL(const QString& text);
    bool isInputValid() const;
    CustomOCRModel draftModel() const;

    QCoro::Task<void> testConnection();
    void save();

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* baseURLField() const { return m_baseURL; }
    QLineEdit* modelIdentifierField() const { return m_modelIdentifier; }
    QLineEdit* apiKeyField() const { return m_apiKey; }
    QPlainTextEdit* promptField() const { return m_prompt; }
    QPushButton* testButton() const { return m_test; }
    QPushButton* saveButton() const { return m_save; }
    QLabel* testMessageLabel() const { return m_testMessage; }
    QLabel* saveErrorLabel() const { return m_saveError; }
    bool isTesting() const { return m_isTesting; }
    std::optional<bool> testSucceeded() const { return m_testSucceeded; }

Q_SIGNALS:
    // A connection test finished and its outcome shows.
    void testFinished();

private:
    void updateButtons();
    void showOutcome(QLabel* label, bool success, const QString& text);
    // The key a test sends: the typed one, else the stored one while the server stays the saved one.
    std::optional<QString> keyForTest();

    CustomOCRModelStore& m_store;
    OCRKeychainStoring& m_keychain;
    URLSessionProtocol& m_session;
    std::optional<CustomOCRModel> m_editing;
    QDateTime m_createdAt;
    QUuid m_newID = QUuid::createUuid();
    QLineEdit* m_name;
    QLineEdit* m_baseURL;
    QLineEdit* m_modelIdentifier;
    QLineEdit* m_apiKey;
    QPlainTextEdit* m_prompt;
    QLabel* m_testMessage;
    QLabel* m_saveError;
    QPushButton* m_test;
    QPushButton* m_save;
    bool m_isTesting = false;
    std::optional<bool> m_testSucceeded;
};
