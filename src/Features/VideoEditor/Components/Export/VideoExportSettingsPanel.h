#pragma once

#include "Features/VideoEditor/Components/Inspector/VideoInspectorTabPanel.h"

class QLabel;
class SidebarPillButton;
class VideoEditorState;
class VideoExportAudioSection;
class VideoExportDimensionsView;

// The export choices of a movie under the player: the quality, dimensions and audio tabs, and
// the estimated size of the exported file.
class VideoExportSettingsPanel : public VideoInspectorTabPanel {
    Q_OBJECT
public:
    enum Tab { quality, dimensions, audio };

    explicit VideoExportSettingsPanel(VideoEditorState& state, QWidget* parent = nullptr);

    // The tabs' one-line summaries.
    static QString summary(Tab tab, const VideoEditorState& state);

    QList<SidebarPillButton*> qualityButtons() const { return m_qualityButtons; }
    VideoExportDimensionsView* dimensionsView() const { return m_dimensions; }
    VideoExportAudioSection* audioSection() const { return m_audio; }
    QLabel* estimatedSizeLabel() const { return m_estimate; }

private:
    void refresh();

    VideoEditorState& m_state;
    QList<SidebarPillButton*> m_qualityButtons;
    VideoExportDimensionsView* m_dimensions;
    VideoExportAudioSection* m_audio;
    QLabel* m_estimate;
};
