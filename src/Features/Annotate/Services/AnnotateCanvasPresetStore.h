#pragma once

#include "Features/Annotate/Models/AnnotateCanvasPreset.h"

#include <QList>
#include <QUuid>

#include <optional>

class UserDefaults;

// The user's canvas presets and the default preset applied to new screenshots, in the defaults
// domain. It keeps no list of its own: every call reads or writes the domain. Main thread only.
//
// A stored preset this version cannot read is skipped by loadPresets and written back after the
// given ones by savePresets, so one bad entry never costs the others.
class AnnotateCanvasPresetStore {
public:
    static inline const QString presetsKey = QStringLiteral("annotate.canvasPresets.v1");
    static inline const QString defaultPresetIdKey = QStringLiteral("annotate.defaultCanvasPresetId.v1");

    explicit AnnotateCanvasPresetStore(UserDefaults& defaults);
    static AnnotateCanvasPresetStore& shared();

    // Most recently updated first; equal dates keep their stored order.
    QList<AnnotateCanvasPreset> loadPresets();
    // False when the list could not be written; the stored presets and default are then unchanged.
    bool savePresets(const QList<AnnotateCanvasPreset>& presets);
    std::optional<QUuid> loadDefaultPresetId(const QList<AnnotateCanvasPreset>& validating);
    bool saveDefaultPresetId(const std::optional<QUuid>& id);

private:
    std::optional<QUuid> loadDefaultPresetId();
    void pruneDefaultPresetIfNeeded(const QSet<QUuid>& validIds);
    void clearDefault();
    // The stored array, or nothing (after setting it aside) when the data is not one.
    std::optional<QJsonArray> storedArray();

    UserDefaults& m_defaults;
};
