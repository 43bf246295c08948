#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QUuid>
#include <QWidget>
#include <optional>

class MediaFrameReader;
class VideoEditorState;
class ZoomSettingsContent;

// The editor's right column: the zoom inspector, 320 points wide. Its centre picker shows the
// still the main layout hands it (the frame-strip image under the playhead) until a sharper still
// of the movie at the selected zoom's start is read on a worker through the frame reader; a newer
// selection wins over a read still running, and shows the handed still until its own is read.
class VideoEditorRightSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;
    // The still's box: 16:9, twice the picker's size for sharp high-density screens.
    static constexpr QSize kStillSize{240, 135};

    // No reader: the movie module's.
    explicit VideoEditorRightSidebar(VideoEditorState& state, QWidget* parent = nullptr,
                                     MediaFrameReader* frameReader = nullptr);

    ZoomSettingsContent* content() const { return m_content; }
    // The still of the main layout; none shows the picker's placeholder while no read still is in.
    void setPreviewImage(const std::optional<QImage>& image);

Q_SIGNALS:
    void stillLoaded();

protected:
    void showEvent(QShowEvent*) override;

private:
    struct StillRequest {
        QUuid id;
        double time;
        bool operator==(const StillRequest&) const = default;
    };
    void requestStill();

    VideoEditorState& m_state;
    MediaFrameReader* m_reader;
    ZoomSettingsContent* m_content;
    std::optional<StillRequest> m_shown;
    std::optional<QImage> m_handed;
    bool m_showsReadStill = false;
    bool m_readAgain = false;
    QFutureWatcher<QImage> m_watcher;
};
