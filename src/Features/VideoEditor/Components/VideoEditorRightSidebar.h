#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QUuid>
#include <QWidget>
#include <optional>

class MediaFrameReader;
class VideoEditorState;
class ZoomSettingsContent;

// The editor's right column: the zoom inspector, 320 points wide. It shows the inspector's centre
// picker a still of the movie at the selected zoom's start, read on a worker through the frame
// reader; a newer selection wins over a read still running.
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
    bool m_readAgain = false;
    QFutureWatcher<QImage> m_watcher;
};
