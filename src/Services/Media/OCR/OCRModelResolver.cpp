/*
 * Chooses the provider that serves a recognition request. storedSelection reads the user's choice
 * from the defaults, and resolve turns a selection into a provider: remote for a custom model that
 * can be loaded, Vision otherwise. Custom models are read from the defaults at each call, so a
 * change the store has persisted counts at the next resolve. Although the methods are const,
 * storedSelection and resolve can rewrite the stored selection.
 */
#include "OCRModelResolver.h"

#include "CustomOCRModelStore.h"
#include "Platform/Foundation/UserDefaults.h"
#include "RemoteOCRProvider.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "VisionOCRProvider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

bool UserDefaultsOCRModelAvailability::customModelExists(const QUuid& id) const {
    if (!m_defaults.hasStoredValue(CustomOCRModelStore::settingsKey))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(m_defaults.data(CustomOCRModelStore::settingsKey));
    if (!document.isArray())
        return false;
    bool found = false;
    // Runs to the end even after a match, since a later entry without a valid id still turns the
    // answer into false.
    for (const QJsonArray entries = document.array(); const auto& entry : entries) {
        const QJsonValue value = entry.toObject().value(QStringLiteral("id"));
        const auto entryID = value.isString() ? parseUUID(value.toString()) : std::nullopt;
        if (!entryID)
            return false; // an entry without a valid id makes the list unreadable
        found = found || *entryID == id;
    }
    return found;
}

// Without an availability check from the caller, the pointer refers to this object's own member.
// One that is passed in is not owned and must outlive the resolver, as must the referenced
// services.
OCRModelResolver::OCRModelResolver(UserDefaults& defaults, OCRService& service,
                                   OCRKeychainStoring& keychainStore, URLSessionProtocol& session,
                                   const OCRModelAvailabilityChecking* availability)
    : m_defaults(defaults), m_service(service), m_keychainStore(keychainStore), m_session(session),
      m_defaultAvailability(defaults), m_availability(availability ? availability : &m_defaultAvailability) {}

OCRModelSelection OCRModelResolver::storedSelection() const {
    const auto stored = m_defaults.optionalString(OCRModelSelection::setting.name());
    // No stored choice means built-in, and nothing is written for it.
    if (!stored)
        return OCRModelSelection::builtIn();
    const auto selection = OCRModelSelection::fromPersistedValue(*stored);
    // A stored text that reads as built-in but is spelled differently is replaced by the standard
    // form, so the next read finds "builtin" and writes nothing.
    if (selection.isBuiltIn() && *stored != u"builtin")
        m_defaults.set(OCRModelSelection::setting.name(), selection.persistedValue());
    return selection;
}

OCRModelResolution OCRModelResolver::resolve(const OCRModelSelection& selection) const {
    OCRModelSelection effective = selection;
    // A selection that is not built-in must carry an id, because it is dereferenced without a
    // check.
    if (!selection.isBuiltIn() && !m_availability->customModelExists(*selection.customModelID))
        effective = fallBackToBuiltIn(selection, QStringLiteral("custom model missing"));
    if (!effective.isBuiltIn())
        if (const auto model = loadCustomModel(*effective.customModelID))
            return {effective, std::make_shared<RemoteOCRProvider>(*model, m_keychainStore, m_session, 60)};
    return {effective, std::make_shared<VisionOCRProvider>(m_service)};
}

// The fallback lasts: the stored selection is overwritten, so the custom model is not chosen again
// by itself if it reappears. The log keeps the old selection.
OCRModelSelection OCRModelResolver::fallBackToBuiltIn(const OCRModelSelection& from,
                                                      const QString& reason) const {
    m_defaults.set(OCRModelSelection::setting.name(), OCRModelSelection::builtIn().persistedValue());
    logWarning(
        DiagnosticLogCategory::ocr,
        QStringLiteral("OCR model selection unavailable; falling back to built-in"),
        LogContext{{QStringLiteral("selection"), from.persistedValue()}, {QStringLiteral("reason"), reason}});
    return OCRModelSelection::builtIn();
}

// Returns the first model with this id. The current time only fills in missing dates and plays no
// part in the match.
std::optional<CustomOCRModel> OCRModelResolver::loadCustomModel(const QUuid& id) const {
    if (!m_defaults.hasStoredValue(CustomOCRModelStore::settingsKey))
        return std::nullopt;
    // Entry by entry, as the store reads them: one bad entry does not hide the others.
    const auto decoded = CustomOCRModelStore::decode(m_defaults.data(CustomOCRModelStore::settingsKey),
                                                     QDateTime::currentDateTimeUtc());
    for (const auto& model : decoded.models)
        if (model.id == id)
            return model;
    return std::nullopt;
}
