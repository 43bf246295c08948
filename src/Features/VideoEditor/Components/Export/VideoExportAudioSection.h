#pragma once

#include "Features/VideoEditor/Models/VideoEditorAudioTrackRole.h"
#include "Shared/Components/EditorKit/SidebarSlider.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QSlider;
class QTimer;
class QVBoxLayout;
class SidebarPillButton;
class VideoEditorState;

// The audio tab of the export panel: keep, mute or a volume per track role. A slider's moves are
// written at most once a display frame (each write restarts the estimate and the preview mix); the
// value where a drag ends is always written.
class VideoExportAudioSection : public QWidget {
    Q_OBJECT
public:
    explicit VideoExportAudioSection(VideoEditorState& state, QWidget* parent = nullptr);

    void refresh();

    QList<SidebarPillButton*> modeButtons() const { return m_modeButtons; }
    struct Row {
        VideoEditorAudioTrackRole role;
        QLabel* label;
        SidebarSlider* slider;
        QLabel* percentage;
    };
    const std::vector<Row>& rows() const { return m_rows; }
    // Slider positions are hundredths of the gain (0...200).
    static constexpr int sliderScale = 100;
    // One write a 60 Hz frame at most while a slider moves.
    static constexpr int writeIntervalMs = 16;

private:
    void rebuildRows();
    void moved(size_t row, int position);
    // The row's percentage, shown and heard.
    static void showVolume(Row& row, float volume);
    void flush();

    VideoEditorState& m_state;
    QList<SidebarPillButton*> m_modeButtons;
    QWidget* m_rowsBox;
    QVBoxLayout* m_rowsLayout;
    std::vector<Row> m_rows;
    std::vector<VideoEditorAudioTrackRole> m_shownRoles;
    // The newest unwritten slider value and its row.
    std::optional<std::pair<size_t, float>> m_pending;
    QTimer* m_flushTimer;
    bool m_refreshing = false;
};
