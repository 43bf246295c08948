/*
 * Changes the mute and background fields through references held in `m_fields`, so the owner of
 * those fields sees each edit at once. An edit first compares, then records the old and new values
 * in the history, then assigns. Undo and redo both pass the history's actions to `revert`, which
 * writes to the same fields and to the timeline.
 */
#include "Features/VideoEditor/Document/VideoEditorDocumentEdits.h"

#include "Features/VideoEditor/Document/VideoEditorTimeline.h"
#include "Features/VideoEditor/Document/VideoEditorUndoHistory.h"

#include <cmath>

bool VideoEditorDocumentEdits::setMuted(bool muted) {
    if (muted == m_fields.isMuted)
        return false;
    // Recorded before the assignment, while the field still holds the old value that undo needs.
    m_history.record(EditorAction::ToggleMute{m_fields.isMuted, muted});
    m_fields.isMuted = muted;
    return true;
}

bool VideoEditorDocumentEdits::applyBackground(const BackgroundStyle& style, double padding, double shadow,
                                               double corner, bool record) {
    if (style == m_fields.backgroundStyle && padding == m_fields.backgroundPadding &&
        shadow == m_fields.backgroundShadow && corner == m_fields.backgroundCorner)
        return false;
    // Without `record` the fields change but the history gets no step, so undo does not return to
    // the values in between.
    if (record)
        m_history.record(EditorAction::UpdateBackground{
            m_fields.backgroundStyle, style, m_fields.backgroundPadding, padding, m_fields.backgroundShadow,
            shadow, m_fields.backgroundCorner, corner});
    m_fields.backgroundStyle = style;
    m_fields.backgroundPadding = padding;
    m_fields.backgroundShadow = shadow;
    m_fields.backgroundCorner = corner;
    return true;
}

void VideoEditorDocumentEdits::revert(const EditorAction& action) {
    revertEditorAction(action, m_timeline, m_fields);
}

bool VideoEditorDocumentEdits::undo() {
    return m_history.undo([this](const EditorAction& a) { revert(a); });
}

bool VideoEditorDocumentEdits::redo() {
    return m_history.redo([this](const EditorAction& a) { revert(a); });
}

QString VideoEditorDocumentEdits::inconsistency() const {
    if (QString timeline = m_timeline.inconsistency(); !timeline.isEmpty())
        return timeline;
    // The negated test also catches NaN and infinity, which a plain `value < 0` would let through.
    for (const double value :
         {m_fields.backgroundPadding, m_fields.backgroundShadow, m_fields.backgroundCorner})
        if (!(std::isfinite(value) && value >= 0))
            return QStringLiteral("background value %1").arg(value);
    return {};
}
