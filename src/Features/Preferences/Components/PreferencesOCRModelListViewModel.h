#pragma once

#include "Services/Media/OCR/CustomOCRModel.h"
#include "Services/Media/OCR/OCRModelSelection.h"
#include "Services/Media/OCR/RemoteOCRError.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUuid>
#include <functional>
#include <optional>

class CustomOCRModelStore;
class OCRKeychainStoring;
class URLSessionProtocol;
class UserDefaults;

// What the text-recognition model list shows and does: the model in use (OCRModelSelection::setting),
// the sheet and removal requests, and one connection test at a time with its result.
class PreferencesOCRModelListViewModel {
public:
    struct SheetRequest {
        QUuid id; // new for every request, so each shows a fresh sheet
        std::optional<CustomOCRModel> editing;
    };
    struct ConnectionTestResult {
        QUuid id;
        QString title;
        QString message;
    };

    PreferencesOCRModelListViewModel(UserDefaults& defaults, CustomOCRModelStore& store,
                                     OCRKeychainStoring& keychain, URLSessionProtocol& session);

    // The stored choice; an unreadable value is rewritten as "builtin".
    static OCRModelSelection storedSelection(UserDefaults& defaults);
    void refreshSelection();
    bool isSelected(const OCRModelSelection& choice) const { return choice == selection; }
    bool isSelectable(const OCRModelSelection& choice) const;
    void select(const OCRModelSelection& choice);
    void removeCustom(const CustomOCRModel& model);
    // Ignored while a test runs. The result arrives only while this object lives.
    QCoro::Task<void> testConnection(CustomOCRModel model);

    CustomOCRModelStore& store() const { return m_store; }
    OCRKeychainStoring& keychain() const { return m_keychain; }
    URLSessionProtocol& session() const { return m_session; }

    OCRModelSelection selection;
    std::optional<SheetRequest> sheetRequest;
    std::optional<CustomOCRModel> removeCustomCandidate;
    std::optional<ConnectionTestResult> connectionTestResult;
    std::optional<QUuid> testingConnectionModelID;
    // Called after every change of the above or of the store's models.
    std::function<void()> changed;

private:
    void notify();

    UserDefaults& m_defaults;
    CustomOCRModelStore& m_store;
    OCRKeychainStoring& m_keychain;
    URLSessionProtocol& m_session;
    // Lives and dies with this object: late answers look at it before they touch anything.
    QObject m_lifetime;
};

// The message of a finished connection test: "Connected (12 ms)" with the fraction dropped, or the
// failure's text without the queries of the URLs in it.
QString ocrConnectionTestMessage(const std::expected<double, RemoteOCRError>& outcome);
