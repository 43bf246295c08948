#pragma once

#include "CustomOCRModel.h"
#include "OCRModelSelection.h"
#include "OCRProvider.h"

#include <functional>
#include <memory>

class OCRKeychainStoring;
class OCRService;
class URLSessionProtocol;
class UserDefaults;

// Whether a custom model of that id is still stored.
class OCRModelAvailabilityChecking {
public:
    virtual ~OCRModelAvailabilityChecking() = default;
    virtual bool customModelExists(const QUuid& id) const = 0;
};

// Reads only the ids of the stored list.
class UserDefaultsOCRModelAvailability final : public OCRModelAvailabilityChecking {
public:
    explicit UserDefaultsOCRModelAvailability(const UserDefaults& defaults) : m_defaults(defaults) {}
    bool customModelExists(const QUuid& id) const override;

private:
    const UserDefaults& m_defaults;
};

struct OCRModelResolution {
    OCRModelSelection selection;
    std::shared_ptr<OCRProvider> provider;
};

// Which engine serves the next recognition: the stored choice, normalised, with a fall-back to the
// built-in engine when the chosen custom model is gone. Read afresh on every call.
class OCRModelResolver {
public:
    OCRModelResolver(UserDefaults& defaults, OCRService& service, OCRKeychainStoring& keychainStore,
                     URLSessionProtocol& session, const OCRModelAvailabilityChecking* availability = nullptr);

    OCRModelSelection storedSelection() const;
    OCRModelResolution resolve(const OCRModelSelection& selection) const;
    OCRModelResolution resolveStoredSelection() const { return resolve(storedSelection()); }

private:
    OCRModelSelection fallBackToBuiltIn(const OCRModelSelection& from, const QString& reason) const;
    std::optional<CustomOCRModel> loadCustomModel(const QUuid& id) const;

    UserDefaults& m_defaults;
    OCRService& m_service;
    OCRKeychainStoring& m_keychainStore;
    URLSessionProtocol& m_session;
    UserDefaultsOCRModelAvailability m_defaultAvailability;
    const OCRModelAvailabilityChecking* m_availability;
};
