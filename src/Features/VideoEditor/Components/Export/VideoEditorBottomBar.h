#pragma once

#include "Shared/Components/EditorKit/UploadProgressLine.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class BottomBarButton;
class QPushButton;
class VideoEditorState;

// The strip along the bottom of an editor window that holds a document: Cancel at the left; the
// cloud button and the primary action (Save or Convert, Ctrl+S) at the right; under the row a thin
// line that shows a running upload. It reads the document; what its buttons ask for goes out as
// signals to the window's save flows, which also drive the upload line.
class VideoEditorBottomBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int horizontalPadding = 16;
    static constexpr int verticalPadding = 12;
    static constexpr int itemSpacing = 12;
    static constexpr int progressHeight = 3;

    // Whether the cloud button shows (storage configured and the card action on) and whether the
    // capture's cloud copy is older than its file; both read each time the bar is drawn.
    struct CloudEnvironment {
        std::function<bool()> isShown;
        std::function<bool()> isStale;
    };

    VideoEditorBottomBar(VideoEditorState& state, const QString& primaryActionTitle,
                         QWidget* parent = nullptr);

    void setCloudEnvironment(CloudEnvironment environment);

    enum class CloudButtonState { upload, reupload, uploaded };
    // Uploaded while a link exists that still shows the file as it is (no unsaved edit, not
    // stale); re-upload once a key exists; else upload.
    static CloudButtonState cloudButtonState(const VideoEditorState& state, bool isStale);
    CloudButtonState cloudButtonState() const;
    bool shouldShowCloudButton() const;

    // The upload line, driven by the window's save flows.
    void setCloudUploading(bool uploading);
    // Animated over `durationMs` (at once for 0).
    void setCloudUploadProgress(double progress, int durationMs);
    bool isCloudUploading() const { return m_isCloudUploading; }

    // The window's request (its Ctrl+U): acted on only where the button would take a click.
    void requestCloudUpload();
    // Draws the cloud button again from the document and the environment.
    void refresh();

    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* primaryButton() const { return m_primary; }
    BottomBarButton* cloudButton() const { return m_cloud; }
    UploadProgressLine* progressLine() const { return m_progress; }

Q_SIGNALS:
    void cancelRequested();
    void primaryActionRequested();
    void cloudUploadRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPointer<VideoEditorState> m_state;
    CloudEnvironment m_environment;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_primary = nullptr;
    BottomBarButton* m_cloud = nullptr;
    UploadProgressLine* m_progress = nullptr;
    bool m_isCloudUploading = false;
};
