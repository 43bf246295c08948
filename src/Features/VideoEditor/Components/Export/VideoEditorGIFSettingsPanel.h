#pragma once

#include "Features/VideoEditor/Components/Inspector/VideoInspectorTabPanel.h"

#include <QSizeF>

class QLabel;
class VideoEditorState;
class VideoExportDimensionsView;
class VideoInspectorCapsule;

// The size a GIF is saved at and its facts, under the animated preview: the dimensions and info
// tabs, and the file's current size with the estimate for a resized output.
class VideoEditorGIFSettingsPanel : public VideoInspectorTabPanel {
    Q_OBJECT
public:
    enum Tab { dimensions, info };

    explicit VideoEditorGIFSettingsPanel(VideoEditorState& state, QWidget* parent = nullptr);

    static QString summary(Tab tab, const VideoEditorState& state);
    // "24 frames • 2.4s"; the size alone when neither is known; "—" for nothing.
    static QString factsText(int frameCount, double duration, QSizeF naturalSize);

    VideoExportDimensionsView* dimensionsView() const { return m_dimensions; }
    QList<VideoInspectorCapsule*> infoBadges() const;
    QLabel* currentSizeLabel() const { return m_current; }
    QLabel* estimatedSizeLabel() const { return m_estimate; }
    QLabel* estimatedSizeCaption() const { return m_estimateCaption; }

private:
    void refresh();

    VideoEditorState& m_state;
    VideoExportDimensionsView* m_dimensions;
    VideoInspectorCapsule* m_sizeBadge;
    VideoInspectorCapsule* m_framesBadge;
    VideoInspectorCapsule* m_durationBadge;
    QLabel* m_current;
    QLabel* m_estimateCaption;
    QLabel* m_estimate;
};
