#pragma once

#include "Features/Annotate/Models/AnnotationToolType.h"

#include <QObject>

// The on-screen annotation of one recording session: the pen switch and the current tool.
class RecordingAnnotationState : public QObject {
    Q_OBJECT
public:
    explicit RecordingAnnotationState(QObject* parent = nullptr);

    bool isAnnotationEnabled() const { return m_isAnnotationEnabled; }
    // Switching the pen off goes back to the selection tool.
    void setAnnotationEnabled(bool enabled);
    AnnotationToolType selectedTool() const { return m_selectedTool; }
    void setSelectedTool(AnnotationToolType tool);

Q_SIGNALS:
    void changed();

private:
    bool m_isAnnotationEnabled = false;
    AnnotationToolType m_selectedTool = AnnotationToolType::selection;
};
