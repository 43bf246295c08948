#pragma once

#include "VideoBackgroundSidebarView.h"

#include <QWidget>

// The editor's left column: the background panel, 240 points wide at full height.
class VideoEditorLeftSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int columnWidth = 240;

    explicit VideoEditorLeftSidebar(VideoEditorState& state, QWidget* parent = nullptr);
    VideoEditorLeftSidebar(VideoEditorState& state, VideoBackgroundSidebarView::Services services,
                           QWidget* parent = nullptr);

    VideoBackgroundSidebarView* backgroundView() const { return m_background; }

private:
    void place();

    VideoBackgroundSidebarView* m_background;
};
