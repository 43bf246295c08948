/*
 * Keeps the models in memory and writes the whole list back to the defaults after each change.
 * Loading splits the stored array into readable models and raw entries, and persist joins the two
 * again. Changes go through add, update and remove, which emit modelsChanged before they persist,
 * so a directly connected slot must read models() and not the defaults. setAPIKey touches the
 * keychain first and then records the outcome through update.
 */
#include "CustomOCRModelStore.h"

#include "OCRModelSelection.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Security/OCRKeychainStore.h"

#include <QJsonArray>
#include <QJsonDocument>

CustomOCRModelStore::CustomOCRModelStore(UserDefaults& defaults, OCRKeychainStoring& keychainStore,
                                         QObject* parent)
    : QObject(parent), m_defaults(defaults), m_keychainStore(keychainStore) {
    reloadFromDefaults();
}

CustomOCRModelStore& CustomOCRModelStore::shared() {
    // The keychain is built before the store that refers to it, so it is also destroyed after it.
    static OCRKeychainStore keychain;
    static CustomOCRModelStore store(UserDefaults::standard(), keychain);
    return store;
}

CustomOCRModelStore::Decoded CustomOCRModelStore::decode(const QByteArray& data, const QDateTime& now) {
    Decoded decoded;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // isArray stays false here, which lets the caller tell broken data from a valid empty list
    // "[]".
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return decoded;
    decoded.isArray = true;
    const QJsonArray entries = document.array();
    for (const auto& entry : entries) {
        auto model = CustomOCRModel::fromJson(entry, now);
        if (model)
            decoded.models.append(*model);
        else
            decoded.unreadable.append(entry);
    }
    return decoded;
}

// Replaces both lists, so unsaved state is dropped. The signal is emitted even when nothing is
// stored or the data was cleared.
void CustomOCRModelStore::reloadFromDefaults() {
    m_models.clear();
    m_unreadable = {};
    if (m_defaults.hasStoredValue(settingsKey)) {
        const Decoded decoded = decode(m_defaults.data(settingsKey), QDateTime::currentDateTimeUtc());
        if (!decoded.isArray) {
            logWarning(DiagnosticLogCategory::ocr,
                       QStringLiteral("Stored custom OCR models unreadable; list cleared"));
            m_defaults.remove(settingsKey);
        } else {
            m_models = decoded.models;
            m_unreadable = decoded.unreadable;
            if (!m_unreadable.isEmpty())
                logWarning(DiagnosticLogCategory::ocr, QStringLiteral("Skipped unreadable custom OCR models"),
                           LogContext{{QStringLiteral("count"), QString::number(m_unreadable.size())}});
        }
    }
    Q_EMIT modelsChanged();
}

std::optional<CustomOCRModel> CustomOCRModelStore::model(const QUuid& id) const {
    for (const auto& m : m_models)
        if (m.id == id)
            return m;
    return std::nullopt;
}

void CustomOCRModelStore::add(const CustomOCRModel& model) {
    m_models.append(model);
    Q_EMIT modelsChanged();
    persist();
}

// An unknown id changes nothing and emits nothing. The caller's updatedAt is overwritten with the
// current time.
void CustomOCRModelStore::update(const CustomOCRModel& model) {
    for (auto& m : m_models) {
        if (m.id != model.id)
            continue;
        m = model;
        m.updatedAt = QDateTime::currentDateTimeUtc();
        Q_EMIT modelsChanged();
        persist();
        return;
    }
}

void CustomOCRModelStore::remove(const QUuid& id) {
    if (!model(id))
        return;
    m_keychainStore.deleteKey(id);
    m_models.removeIf([&](const CustomOCRModel& m) { return m.id == id; });
    Q_EMIT modelsChanged();
    persist();
    // Compares the persisted forms, so the selection is reset only when it names the removed
    // model. Left alone, it would point to an id that is no longer in the list.
    if (m_defaults.optionalString(OCRModelSelection::setting.name()) ==
        OCRModelSelection::custom(id).persistedValue()) {
        m_defaults.set(OCRModelSelection::setting.name(), OCRModelSelection::builtIn().persistedValue());
        logInfo(DiagnosticLogCategory::ocr,
                QStringLiteral("Active custom OCR model removed; selection reset to built-in"),
                LogContext{{QStringLiteral("removedModelID"), canonicalUUIDString(id)}});
    }
}

std::expected<void, OCRKeychainError> CustomOCRModelStore::setAPIKey(const std::optional<QString>& key,
                                                                     const QUuid& id) {
    // This is a copy: the flag set below reaches the list only through update.
    auto found = model(id);
    if (!found)
        return {};
    if (key && !key->isEmpty()) {
        auto saved = m_keychainStore.saveKey(*key, id);
        // Returning before update leaves hasAPIKey as it was when the key could not be saved.
        if (!saved)
            return std::unexpected(saved.error());
        found->hasAPIKey = true;
    } else {
        m_keychainStore.deleteKey(id);
        found->hasAPIKey = false;
    }
    update(*found);
    return {};
}

void CustomOCRModelStore::persist() {
    QJsonArray array;
    for (const auto& m : m_models)
        array.append(m.toJson());
    // Unreadable entries go behind the models, so a bad entry that stood first in the stored array
    // moves to its end.
    for (const auto& entry : m_unreadable)
        array.append(entry);
    m_defaults.set(settingsKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
}
