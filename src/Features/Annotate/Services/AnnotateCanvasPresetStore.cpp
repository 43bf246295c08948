/*
 * Keeps canvas presets as a compact JSON array under one defaults key and the id of the default
 * preset under another. Loading and saving the list both go through storedArray, which moves data
 * that is not an array out of the way. A successful save then drops a default id that names none
 * of the saved presets, and the validating lookup does the same against the list it is given.
 */
#include "Features/Annotate/Services/AnnotateCanvasPresetStore.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Services/StoredDefaults.h"

#include <QJsonDocument>
#include <QSet>

#include <algorithm>

// Keeps a reference, so the defaults object must outlive the store.
AnnotateCanvasPresetStore::AnnotateCanvasPresetStore(UserDefaults& defaults) : m_defaults(defaults) {}

AnnotateCanvasPresetStore& AnnotateCanvasPresetStore::shared() {
    static AnnotateCanvasPresetStore store(UserDefaults::standard());
    return store;
}

std::optional<QJsonArray> AnnotateCanvasPresetStore::storedArray() {
    // A missing key is no error: it gives nothing, with no warning and no side copy.
    if (!m_defaults.object(presetsKey).isValid())
        return std::nullopt;
    const QByteArray data = m_defaults.data(presetsKey);
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isArray()) {
        // Kept under a side key rather than lost.
        m_defaults.set(presetsKey + QStringLiteral(".unreadable"), data);
        // With the key gone, later calls stop at the missing-key test above, so the same data is
        // set aside and logged once.
        m_defaults.remove(presetsKey);
        logWarning(DiagnosticLogCategory::annotate,
                   QStringLiteral("Set aside unreadable annotate canvas presets"));
        return std::nullopt;
    }
    return document.array();
}

QList<AnnotateCanvasPreset> AnnotateCanvasPresetStore::loadPresets() {
    QList<AnnotateCanvasPreset> presets;
    const auto array = storedArray();
    if (!array)
        return presets;
    int skipped = 0;
    for (const auto& value : *array) {
        // The default-constructed result for a non-object is not relied on to be a failure; the
        // next condition tests isObject again.
        const auto preset = value.isObject() ? AnnotateCanvasPreset::fromJson(value.toObject())
                                             : JsonDecoded<AnnotateCanvasPreset>{};
        if (value.isObject() && preset)
            presets.append(*preset);
        else
            ++skipped;
    }
    if (skipped > 0)
        logWarning(DiagnosticLogCategory::annotate,
                   QStringLiteral("Skipped unreadable annotate canvas presets"),
                   LogContext{{QStringLiteral("count"), QString::number(skipped)}});
    std::stable_sort(presets.begin(), presets.end(),
                     [](const AnnotateCanvasPreset& a, const AnnotateCanvasPreset& b) {
                         return a.updatedAt > b.updatedAt;
                     });
    return presets;
}

// Readable presets come from the argument alone, so one left out of it is deleted. With A, an
// unreadable entry and B stored, saving just B stores B and then the unreadable entry.
bool AnnotateCanvasPresetStore::savePresets(const QList<AnnotateCanvasPreset>& presets) {
    QJsonArray array = AnnotateCanvasPreset::listToJson(presets);
    // Entries this version cannot read go back after the given ones.
    if (const auto stored = storedArray())
        for (const auto& value : *stored)
            if (!value.isObject() || !AnnotateCanvasPreset::fromJson(value.toObject()))
                array.append(value);
    if (!StoredDefaults::writeThrough(m_defaults, presetsKey,
                                      QJsonDocument(array).toJson(QJsonDocument::Compact))) {
        logWarning(DiagnosticLogCategory::annotate, QStringLiteral("Failed to save annotate canvas presets"));
        return false;
    }
    // Reached only after the list was written; pruning earlier would drop the default while the
    // old list stayed in place.
    QSet<QUuid> ids;
    for (const AnnotateCanvasPreset& preset : presets)
        ids.insert(preset.id);
    pruneDefaultPresetIfNeeded(ids);
    return true;
}

void AnnotateCanvasPresetStore::clearDefault() {
    m_defaults.remove(defaultPresetIdKey);
}

std::optional<QUuid> AnnotateCanvasPresetStore::loadDefaultPresetId() {
    const QVariant stored = m_defaults.object(defaultPresetIdKey);
    if (!stored.isValid())
        return std::nullopt;
    // A value of another type or text that is no UUID is removed here, so this read can also
    // change the defaults.
    const auto id =
        stored.typeId() == QMetaType::QString ? JsonCoding::parseUuid(stored.toString()) : std::nullopt;
    if (!id)
        clearDefault();
    return id;
}

void AnnotateCanvasPresetStore::pruneDefaultPresetIfNeeded(const QSet<QUuid>& validIds) {
    if (const auto id = loadDefaultPresetId(); id && !validIds.contains(*id))
        clearDefault();
}

std::optional<QUuid>
AnnotateCanvasPresetStore::loadDefaultPresetId(const QList<AnnotateCanvasPreset>& validating) {
    const auto id = loadDefaultPresetId();
    if (!id)
        return std::nullopt;
    if (std::any_of(validating.begin(), validating.end(),
                    [&](const AnnotateCanvasPreset& p) { return p.id == *id; }))
        return id;
    clearDefault();
    return std::nullopt;
}

bool AnnotateCanvasPresetStore::saveDefaultPresetId(const std::optional<QUuid>& id) {
    // No id is passed as an invalid QVariant, the same form that loadDefaultPresetId reads as
    // having no default.
    const bool written = StoredDefaults::writeThrough(m_defaults, defaultPresetIdKey,
                                                      id ? QVariant(JsonCoding::uuidText(*id)) : QVariant());
    if (!written)
        logWarning(DiagnosticLogCategory::annotate,
                   QStringLiteral("Failed to save the default canvas preset"));
    return written;
}
