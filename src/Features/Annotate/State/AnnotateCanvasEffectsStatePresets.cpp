// The user's canvas presets in the editor: the list from the preset store, which preset the
// canvas came from and whether it has been changed since, and the default preset for new images.
#include "Features/Annotate/Services/AnnotateCanvasPresetStore.h"
#include "Features/Annotate/State/AnnotateCanvasEffectsState.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Ties the live canvas to a list of stored presets by comparing payloads, within this tolerance so
// that rounding in a number doesn't count as an edit. Selection and default are kept as ids and
// looked up in the list on demand, so reordering the list leaves them valid. Applying a preset
// writes through the effect setters with tracking suspended and then settles the flags itself.
// Saving, updating and deleting change the list in memory first and then write it to the store.
constexpr double presetTolerance = 0.0001;

// Two missing payloads count as equal, while one missing and one present differ; so moving between
// a storable and an unstorable background registers as a change.
bool samePayload(const std::optional<AnnotateCanvasPresetPayload>& a,
                 const std::optional<AnnotateCanvasPresetPayload>& b) {
    if (!a || !b)
        return !a && !b;
    return a->approximatelyEquals(*b, presetTolerance);
}

} // namespace

// Returns a copy, so a caller may keep it while the list is reordered. An empty id and an id that
// isn't in the list both give an empty result.
std::optional<AnnotateCanvasPreset>
AnnotateCanvasEffectsState::canvasPreset(const std::optional<QUuid>& id) const {
    if (!id)
        return std::nullopt;
    const auto it = std::ranges::find(m_canvasPresets, *id, &AnnotateCanvasPreset::id);
    if (it == m_canvasPresets.end())
        return std::nullopt;
    return *it;
}

std::optional<AnnotateCanvasPreset> AnnotateCanvasEffectsState::selectedCanvasPreset() const {
    return canvasPreset(m_selectedCanvasPresetId);
}

std::optional<AnnotateCanvasPreset> AnnotateCanvasEffectsState::defaultCanvasPreset() const {
    return canvasPreset(m_defaultCanvasPresetId);
}

bool AnnotateCanvasEffectsState::canUpdateSelectedCanvasPreset() const {
    return m_selectedCanvasPresetId && m_isSelectedCanvasPresetDirty;
}

bool AnnotateCanvasEffectsState::isDefaultCanvasPreset(const AnnotateCanvasPreset& preset) const {
    return m_defaultCanvasPresetId == preset.id;
}

// Counts presets and doesn't look at names, so the suggestion may already be in use; saving then
// adds a number to it.
QString AnnotateCanvasEffectsState::nextSuggestedCanvasPresetName() const {
    return QStringLiteral("Preset %1").arg(m_canvasPresets.size() + 1);
}

// The list is loaded first because the store needs it to settle the default id. A selection whose
// preset isn't in the new list is dropped before the dirty flag is computed.
void AnnotateCanvasEffectsState::loadCanvasPresets() {
    m_canvasPresets = m_canvasPresetStore.loadPresets();
    m_defaultCanvasPresetId = m_canvasPresetStore.loadDefaultPresetId(m_canvasPresets);
    if (!selectedCanvasPreset())
        m_selectedCanvasPresetId.reset();
    recomputeCanvasPresetDirtyState();
}

// Without a selection the flag is false. With one, a canvas that has no storable payload counts as
// dirty, because a missing payload never equals the preset's.
void AnnotateCanvasEffectsState::recomputeCanvasPresetDirtyState() {
    const auto selected = selectedCanvasPreset();
    m_isSelectedCanvasPresetDirty = selected && !samePayload(currentCanvasPresetPayload(), selected->payload);
    Q_EMIT presetsChanged();
}

// The payload before and after decides whether anything really changed, so applying a preset that
// matches the canvas doesn't mark the document. Inset, auto balance and alignment are not part of
// a preset and stay as they are.
void AnnotateCanvasEffectsState::applyCanvasPreset(const AnnotateCanvasPreset& preset, bool marksUnsaved) {
    const auto before = currentCanvasPresetPayload();
    const AnnotateCanvasPresetPayload& p = preset.payload;
    withCanvasEffectChangeTrackingSuspended([&] {
        const BackgroundStyle style = p.backgroundStyle.toBackgroundStyle();
        setBackgroundStyle(style);
        setBlurredBackgroundEnabled(p.isBlurredBackgroundEnabled && style.supportsBlurredBackgroundEffect());
        setBlurredBackgroundEffect(p.blurredBackgroundEffect);
        setPadding(p.padding);
        setShadowIntensity(p.shadowIntensity);
        setCanvasCornerRadius(p.cornerRadius);
        setAspectRatio(p.aspectRatio);
        setAspectRatioOrientation(p.aspectRatioOrientation);
        // A leftover slider preview would override the preset's value in the effective getters.
        setPreviewPadding(std::nullopt);
        setPreviewShadowIntensity(std::nullopt);
        setPreviewCornerRadius(std::nullopt);
    });
    recomputeCanvasPresetDirtyState();
    // Set only after the setters have run, as each of them recomputes the dirty flag against
    // whichever preset is selected at that moment.
    m_selectedCanvasPresetId = preset.id;
    m_isSelectedCanvasPresetDirty = false;
    const bool changed = !samePayload(before, currentCanvasPresetPayload());
    if (marksUnsaved) {
        if (changed) {
            m_isDefaultCanvasPresetAutoApplied = false;
            m_markDocumentChanged();
        }
    } else {
        // An automatic application is remembered only if it altered the canvas; the next tracked
        // effect change clears the flag.
        m_isDefaultCanvasPresetAutoApplied = changed;
    }
    Q_EMIT presetsChanged();
}

// Clears the flag first because the call below may return without applying anything, which would
// leave the previous image's flag standing.
void AnnotateCanvasEffectsState::applyDefaultCanvasPresetForNewImage() {
    m_isDefaultCanvasPresetAutoApplied = false;
    applyDefaultCanvasPresetForNewImageIfNeeded();
}

void AnnotateCanvasEffectsState::applyDefaultCanvasPresetForNewImageIfNeeded() {
    if (!m_appliesDefaultCanvasPresetOnNewImages)
        return;
    if (const auto preset = defaultCanvasPreset())
        applyCanvasPreset(*preset, false);
}

// Names are compared without regard to case, and an empty excluded id leaves out no preset.
QString AnnotateCanvasEffectsState::uniqueCanvasPresetName(const QString& name,
                                                           std::optional<QUuid> excludingId) const {
    QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return nextSuggestedCanvasPresetName();
    QSet<QString> taken;
    for (const AnnotateCanvasPreset& preset : m_canvasPresets)
        if (preset.id != excludingId)
            taken.insert(preset.name.toLower());
    if (!taken.contains(trimmed.toLower()))
        return trimmed;
    // Counting starts at 2, as the plain name stands for the first: with "Blue" and "blue 2"
    // taken, "Blue" becomes "Blue 3".
    for (int n = 2; n <= 999; ++n) {
        QString candidate = QStringLiteral("%1 %2").arg(trimmed).arg(n);
        if (!taken.contains(candidate.toLower()))
            return candidate;
    }
    return trimmed + QLatin1Char(' ') + QUuid::createUuid().toString(QUuid::WithoutBraces).left(4).toUpper();
}

// The checks run before anything is touched, so a refused save leaves list and selection alone.
// With the limit at 20, a save with 19 presets succeeds and the next one is refused.
AnnotateCanvasEffectsState::CanvasPresetMutationResult
AnnotateCanvasEffectsState::saveCurrentCanvasAsPreset(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return CanvasPresetMutationResult::emptyName;
    if (isCanvasPresetLimitReached())
        return CanvasPresetMutationResult::limitReached;
    const auto payload = currentCanvasPresetPayload();
    if (!payload)
        return CanvasPresetMutationResult::payloadUnavailable;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const AnnotateCanvasPreset preset{QUuid::createUuid(), uniqueCanvasPresetName(trimmed, std::nullopt),
                                      *payload, now, now};
    // Goes to the front to keep the newest first, the order in which matching presets are later
    // searched.
    m_canvasPresets.prepend(preset);
    m_selectedCanvasPresetId = preset.id;
    m_isSelectedCanvasPresetDirty = false;
    persistCanvasPresets();
    return CanvasPresetMutationResult::success;
}

// Works on a copy of the preset, which stays valid while the original is removed from the list.
// Its id is unchanged, so a preset that is the default remains so after moving to the front.
AnnotateCanvasEffectsState::CanvasPresetMutationResult
AnnotateCanvasEffectsState::updateSelectedCanvasPreset() {
    auto preset = selectedCanvasPreset();
    if (!preset)
        return CanvasPresetMutationResult::presetNotFound;
    const auto payload = currentCanvasPresetPayload();
    if (!payload)
        return CanvasPresetMutationResult::payloadUnavailable;
    preset->payload = *payload;
    preset->updatedAt = QDateTime::currentDateTimeUtc();
    m_canvasPresets.removeIf([&](const AnnotateCanvasPreset& p) { return p.id == preset->id; });
    m_canvasPresets.prepend(*preset);
    m_selectedCanvasPresetId = preset->id;
    m_isSelectedCanvasPresetDirty = false;
    persistCanvasPresets();
    return CanvasPresetMutationResult::success;
}

// An unknown id returns false without writing to the store.
bool AnnotateCanvasEffectsState::deleteCanvasPreset(const QUuid& id) {
    const bool wasSelected = m_selectedCanvasPresetId == id;
    if (m_canvasPresets.removeIf([&](const AnnotateCanvasPreset& p) { return p.id == id; }) == 0)
        return false;
    if (wasSelected) {
        m_selectedCanvasPresetId.reset();
        m_isSelectedCanvasPresetDirty = false;
    } else {
        recomputeCanvasPresetDirtyState();
    }
    // The default must not refer to a preset that has left the list, so it is cleared in memory
    // and in the store.
    if (m_defaultCanvasPresetId == id)
        clearDefaultCanvasPreset();
    persistCanvasPresets();
    return true;
}

// An unknown id is ignored and the present default stays.
void AnnotateCanvasEffectsState::setDefaultCanvasPreset(const QUuid& id) {
    if (!canvasPreset(id))
        return;
    m_defaultCanvasPresetId = id;
    m_canvasPresetStore.saveDefaultPresetId(id);
    Q_EMIT presetsChanged();
}

void AnnotateCanvasEffectsState::clearDefaultCanvasPreset() {
    m_defaultCanvasPresetId.reset();
    m_canvasPresetStore.saveDefaultPresetId(std::nullopt);
    Q_EMIT presetsChanged();
}

void AnnotateCanvasEffectsState::toggleDefaultCanvasPreset(const QUuid& id) {
    if (m_defaultCanvasPresetId == id)
        clearDefaultCanvasPreset();
    else
        setDefaultCanvasPreset(id);
}

// A preferred id is honoured only while its preset exists, and a dirty state passed with it is
// taken as given instead of being recomputed. Otherwise the selection is found by content.
void AnnotateCanvasEffectsState::restoreCanvasPresetSelection(
    std::optional<QUuid> preferredSelectedCanvasPresetId, std::optional<bool> preferredPresetDirtyState) {
    if (canvasPreset(preferredSelectedCanvasPresetId)) {
        m_selectedCanvasPresetId = preferredSelectedCanvasPresetId;
        if (preferredPresetDirtyState)
            m_isSelectedCanvasPresetDirty = *preferredPresetDirtyState;
        else
            recomputeCanvasPresetDirtyState();
        Q_EMIT presetsChanged();
        return;
    }
    m_selectedCanvasPresetId.reset();
    m_isSelectedCanvasPresetDirty = false;
    if (const auto current = currentCanvasPresetPayload()) {
        // The first match in list order wins when several presets have equal payloads. The match
        // is within tolerance, so the dirty flag stays false.
        const auto it = std::ranges::find_if(m_canvasPresets, [&](const AnnotateCanvasPreset& p) {
            return p.payload.approximatelyEquals(*current, presetTolerance);
        });
        if (it != m_canvasPresets.end())
            m_selectedCanvasPresetId = it->id;
    }
    Q_EMIT presetsChanged();
}

// Signals after the write, which is why saving, updating and deleting need no signal of their own
// for the new list.
void AnnotateCanvasEffectsState::persistCanvasPresets() {
    // The store reports a failed write in the diagnostic log and keeps what it had.
    m_canvasPresetStore.savePresets(m_canvasPresets);
    Q_EMIT presetsChanged();
}
