#pragma once

#include <QImage>
#include <QWidget>
#include <optional>

class VideoEditorState;
class ZoomSettingsContent;

// The editor's right column: the zoom inspector, 320 points wide. Its centre picker shows the
// still the main layout hands it: the frame-strip image under the playhead.
class VideoEditorRightSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;

    explicit VideoEditorRightSidebar(VideoEditorState& state, QWidget* parent = nullptr);

    ZoomSettingsContent* content() const { return m_content; }
    // The still of the main layout; none shows the picker's placeholder.
    void setPreviewImage(const std::optional<QImage>& image);

private:
    ZoomSettingsContent* m_content;
};
