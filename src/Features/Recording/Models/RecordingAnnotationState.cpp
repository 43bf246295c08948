#include "RecordingAnnotationState.h"

RecordingAnnotationState::RecordingAnnotationState(QObject* parent) : QObject(parent) {}

void RecordingAnnotationState::setAnnotationEnabled(bool enabled) {
    const bool differs = m_isAnnotationEnabled != enabled;
    m_isAnnotationEnabled = enabled;
    if (!enabled)
        m_selectedTool = AnnotationToolType::selection;
    if (differs)
        Q_EMIT changed();
}

void RecordingAnnotationState::setSelectedTool(AnnotationToolType tool) {
    m_selectedTool = tool;
    Q_EMIT changed();
}
