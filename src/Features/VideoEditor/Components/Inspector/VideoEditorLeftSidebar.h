#pragma once

#include "Features/VideoEditor/Components/Inspector/VideoBackgroundSidebarView.h"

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
    // As tall as the panel's content, so a column aligned to the top still takes the full height.
    QSize sizeHint() const override;

private:
    void place();

    VideoBackgroundSidebarView* m_background;
};
