/*
 * Keeps the list of annotations drawn during a recording and takes them away again by the clear
 * mode of the tool that made them. Two paths remove entries by mode: appending applies a count
 * limit at once, while a repeating timer runs removeExpired for time limits, so timed entries
 * neither fade nor go until startCleanupTimer has been called. Both look the mode up through
 * clearMode, where a tool without a setting counts as persistent. Changes are announced through
 * one signal without arguments, so listeners read the state again. The factory at the end turns a
 * finished gesture into an item and touches none of this state.
 */
#include "RecordingAnnotationState.h"

#include "Platform/Keyboard/KeyEvent.h"
#include "Services/Annotation/AnnotateShortcutManager.h"
#include "Shared/Localization/Texts/RecordingAnnotation.h"

#include <QPointer>
#include <algorithm>

QString AnnotationClearMode::displayName() const {
    // The cast drops the fraction, so 3 gives "3s" and 2.5 would give "2s".
    if (const auto* t = std::get_if<TimeBased>(&value))
        return QString::number(qint64(t->seconds)) + QLatin1Char('s');
    if (const auto* c = std::get_if<CountBased>(&value))
        return L10n::RecordingAnnotation::lastCount(c->count);
    return L10n::RecordingAnnotation::persist();
}

const std::array<AnnotationClearMode, 7>& RecordingAnnotationState::clearModePresets() {
    static const std::array<AnnotationClearMode, 7> presets{
        AnnotationClearMode::persist(),     AnnotationClearMode::timeBased(3),
        AnnotationClearMode::timeBased(5),  AnnotationClearMode::timeBased(10),
        AnnotationClearMode::countBased(3), AnnotationClearMode::countBased(5),
        AnnotationClearMode::countBased(10)};
    return presets;
}

RecordingAnnotationState::RecordingAnnotationState(QObject* parent, std::function<QDateTime()> now,
                                                   AnnotateShortcutManager* shortcuts)
    : QObject(parent),
      m_now(now ? std::move(now)
                : std::function<QDateTime()>([] { return QDateTime::currentDateTimeUtc(); })),
      m_shortcuts(shortcuts) {
    // The interval matches the half-second fade window in removeExpired, so a timed entry usually
    // gets about one dimmed step before it goes.
    m_cleanupTimer.setInterval(500);
    QPointer<RecordingAnnotationState> self(this);
    connect(&m_cleanupTimer, &QTimer::timeout, this, [self] {
        if (self)
            self->removeExpired();
    });
}

// Like the other setters here, this emits even when the value stays the same; a listener that
// calls a setter unconditionally from its handler would loop.
void RecordingAnnotationState::setSelectedTool(AnnotationToolType tool) {
    m_selectedTool = tool;
    Q_EMIT changed();
}

void RecordingAnnotationState::setSelectedAnnotationId(std::optional<QUuid> id) {
    m_selectedAnnotationId = id;
    Q_EMIT changed();
}

void RecordingAnnotationState::setStrokeColor(const QColor& color) {
    m_strokeColor = color;
    Q_EMIT changed();
}

void RecordingAnnotationState::setStrokeWidth(double width) {
    m_strokeWidth = width;
    Q_EMIT changed();
}

void RecordingAnnotationState::setAnnotationEnabled(bool enabled) {
    m_isAnnotationEnabled = enabled;
    // Reset before the signal, so listeners see the pen off and the selection tool together.
    if (!enabled)
        m_selectedTool = AnnotationToolType::selection;
    Q_EMIT changed();
}

void RecordingAnnotationState::setShortcutModeActive(bool active) {
    m_isShortcutModeActive = active;
    Q_EMIT changed();
}

// Entries already on screen follow the new mode too, since they store their tool and not a mode: a
// new time limit counts from their creation and applies at the next tick.
void RecordingAnnotationState::setClearMode(AnnotationToolType tool, const AnnotationClearMode& mode) {
    m_toolClearModes.insert(tool, mode);
    Q_EMIT changed();
}

AnnotationClearMode RecordingAnnotationState::clearMode(AnnotationToolType tool) const {
    return m_toolClearModes.value(tool, AnnotationClearMode::persist());
}

void RecordingAnnotationState::appendAnnotation(const AnnotationItem& item, AnnotationToolType tool) {
    // The entry reuses the item's id, which deleteSelected matches against. New entries go to the
    // back, so the list stays in drawing order, oldest first; enforceCountLimit relies on that.
    m_annotations.push_back({item.id, item, m_now(), tool, 1.0});
    enforceCountLimit(tool);
    Q_EMIT changed();
}

// Only when an annotation of the tool is appended: choosing a count mode removes nothing itself.
void RecordingAnnotationState::enforceCountLimit(AnnotationToolType tool) {
    const AnnotationClearMode mode = clearMode(tool);
    const auto* count = std::get_if<AnnotationClearMode::CountBased>(&mode.value);
    if (!count)
        return;
    const auto ofTool =
        std::count_if(m_annotations.begin(), m_annotations.end(),
                      [&](const RecordingAnnotationEntry& e) { return e.createdByTool == tool; });
    // With a limit of 3 and a fourth arrow just appended, the excess is 1 and the oldest arrow
    // goes. Entries of other tools are not counted.
    qsizetype excess = qsizetype(ofTool) - count->count;
    if (excess <= 0)
        return;
    // The walk starts at the oldest entry and stops matching once the excess is used up, which
    // leaves the newest ones. The counter is captured by reference because the algorithm may copy
    // the predicate.
    std::erase_if(m_annotations, [&](const RecordingAnnotationEntry& e) {
        if (excess > 0 && e.createdByTool == tool) {
            --excess;
            return true;
        }
        return false;
    });
}

void RecordingAnnotationState::deleteSelected() {
    if (!m_selectedAnnotationId)
        return;
    const QUuid id = *m_selectedAnnotationId;
    // An id that is no longer in the list erases nothing; the selection is still cleared and the
    // change announced.
    std::erase_if(m_annotations, [&](const RecordingAnnotationEntry& e) { return e.id == id; });
    m_selectedAnnotationId.reset();
    Q_EMIT changed();
}

void RecordingAnnotationState::clearAll() {
    m_annotations.clear();
    m_selectedAnnotationId.reset();
    Q_EMIT changed();
}

AnnotateShortcutManager& RecordingAnnotationState::shortcuts() const {
    return m_shortcuts ? *m_shortcuts : AnnotateShortcutManager::shared();
}

bool RecordingAnnotationState::selectTool(const KeyEvent& event) {
    if (!m_isAnnotationEnabled || !m_isShortcutModeActive)
        return false;
    const QString characters = event.charactersIgnoringModifiers.toLower();
    if (characters.isEmpty())
        return false;
    const std::optional<AnnotationToolType> tool = shortcuts().tool(characters.front());
    // The shortcut manager may name a tool that is not offered while recording; such a letter is
    // refused and the current tool stays.
    if (!tool || std::find(availableTools.begin(), availableTools.end(), *tool) == availableTools.end())
        return false;
    setSelectedTool(*tool);
    return true;
}

void RecordingAnnotationState::startCleanupTimer() {
    // Calling this while the timer runs starts the interval afresh, so the next tick comes a full
    // 500 ms later.
    m_cleanupTimer.stop();
    m_cleanupTimer.start();
}

void RecordingAnnotationState::stopCleanupTimer() {
    m_cleanupTimer.stop();
}

void RecordingAnnotationState::removeExpired() {
    const QDateTime now = m_now();
    bool changedAny = false;
    std::vector<RecordingAnnotationEntry> kept;
    kept.reserve(m_annotations.size());
    // Works on copies and swaps the list in at the end, so the opacity can be changed here without
    // touching the stored entries during the loop. Order is preserved.
    for (RecordingAnnotationEntry entry : m_annotations) {
        const AnnotationClearMode mode = clearMode(entry.createdByTool); // looked up at every tick
        const auto* timed = std::get_if<AnnotationClearMode::TimeBased>(&mode.value);
        if (!timed) {
            kept.push_back(std::move(entry));
            continue;
        }
        const double elapsed = double(entry.createdAt.msecsTo(now)) / 1000.0;
        if (elapsed >= timed->seconds) {
            changedAny = true;
            continue;
        }
        if (elapsed >= timed->seconds - 0.5) {
            // Falls linearly from 1 to 0 over the last half second: with a limit of 3 s, an entry
            // aged 2.75 s gets 1 - 0.25 * 2 = 0.5.
            entry.opacity = std::max(0.0, 1 - (elapsed - (timed->seconds - 0.5)) * 2);
            changedAny = true;
        }
        kept.push_back(std::move(entry));
    }
    m_annotations = std::move(kept);
    // Ticks that neither fade nor remove anything stay silent, which spares listeners needless
    // updates twice a second.
    if (changedAny)
        Q_EMIT changed();
}

namespace RecordingAnnotationFactory {

std::optional<AnnotationItem> createAnnotation(AnnotationToolType tool, QPointF from, QPointF to,
                                               const QList<QPointF>& path, const QColor& strokeColor,
                                               double strokeWidth) {
    // Normalised so that a drag in any direction gives a non-negative size: from (10, 40) to (4,
    // 12) becomes origin (4, 12), size 6 by 28.
    const QRectF spanned(QPointF(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                         QSizeF(std::abs(to.x() - from.x()), std::abs(to.y() - from.y())));
    std::optional<AnnotationType> type;
    QRectF bounds = spanned;
    switch (tool) {
    case AnnotationToolType::rectangle:
        type = AnnotationType(AnnotationType::Rectangle{});
        break;
    case AnnotationToolType::oval:
        type = AnnotationType(AnnotationType::Oval{});
        break;
    case AnnotationToolType::arrow: {
        const ArrowGeometry arrow(from, to, ArrowStyle::straight, ArrowBendDirection::primary, std::nullopt,
                                  ArrowType::tapered, ArrowEndpointStyle::none, ArrowEndpointStyle::arrow);
        // The arrow's own geometry supplies the bounds in place of the rectangle spanned by the
        // two end points.
        bounds = arrow.bounds();
        type = AnnotationType(AnnotationType::Arrow{arrow});
        break;
    }
    case AnnotationToolType::line:
        type = AnnotationType(AnnotationType::Line{from, to});
        break;
    case AnnotationToolType::pencil:
        if (path.size() < 2)
            return std::nullopt;
        type = AnnotationType(AnnotationType::Path{path});
        break;
    case AnnotationToolType::highlighter:
        if (path.size() < 2)
            return std::nullopt;
        type = AnnotationType(AnnotationType::Highlight{path});
        break;
    default:
        return std::nullopt;
    }
    AnnotationProperties properties;
    properties.strokeColor = strokeColor;
    properties.strokeWidth = strokeWidth;
    return AnnotationItem{QUuid::createUuid(), *type, bounds, properties};
}

} // namespace RecordingAnnotationFactory
